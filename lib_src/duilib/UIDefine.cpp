// Notification type texts; windows compare against these exact strings.
#include "lib_src/duilib/UIDefine.h"

namespace DuiLib {

const wchar_t kNotifyClick[] = L"click";
const wchar_t kNotifySelectChanged[] = L"selectchanged";
const wchar_t kNotifyTextChanged[] = L"textchanged";
const wchar_t kNotifySetFocus[] = L"setfocus";
const wchar_t kNotifyKillFocus[] = L"killfocus";
const wchar_t kNotifyItemSelect[] = L"itemselect";

}  // namespace DuiLib
