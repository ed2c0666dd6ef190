// Start-up registration of the login sub-windows. UI thread, once.
#include "ui/login_fail.h"
#include "ui/logining.h"
#include "ui/pict_check.h"
#include "ui/quick_login.h"
#include "ui/security_check.h"
#include "ui/sub_wnd.h"

// Return values are ignored: an id already registered keeps its earlier factory, and the rest are
// still entered.
void RegisterLoginSubWnds() {
  RegisterSubWnd(kSubWndLoginFail, &CreateLoginFail);
  RegisterSubWnd(kSubWndLogining, &CreateLogining);
  RegisterSubWnd(kSubWndPictCheck, &CreatePictCheck);
  RegisterSubWnd(kSubWndQuickLogin, &CreateQuickLogin);
  RegisterSubWnd(kSubWndSecurityCheck, &CreateSecurityCheck);
}
