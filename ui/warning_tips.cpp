// The warning panel of the tips overlay: fills itself from a WarningTipsInfo
// JSON text and broadcasts the action of a pressed button. UI thread only.
#include "ui/warning_tips.h"

#include <json/json.h>

#include <cstring>

#include "bus/comm_center.h"
#include "common/json_text.h"
#include "bus/tips_messages.h"
#include "common/text_convert.h"
#include "lib_src/duilib/UIControlLookup.h"
#include "lib_src/duilib/UIManager.h"

// "提示" and "警告"
const wchar_t CWarningTips::kDefaultTitle[] = L"\u63D0\u793A";
// Both defaults are shown when a tip gives no title or no content; ResetDefaults copies them into
// the panel at each Show.
const wchar_t CWarningTips::kDefaultContent[] = L"\u8B66\u544A";

namespace {

// A button's settings read from its JSON parameter text. Keys the text leaves out keep these
// defaults (hidden, closing), and parsed tells whether the text parsed at all.
struct ButtonParam {
  bool parsed = false;
  bool visible = false;
  bool closes = true;
};

// A member that is a JSON integer sets the flag to (value > 0); any other
// type leaves it.
void ReadIntegerFlag(const Json::Value& object, const char* key, bool& flag) {
  const Json::Value* member = object.find(key, key + std::strlen(key));
  if (!member) return;
  if (member->type() == Json::intValue) {
    flag = member->asInt64() > 0;
  } else if (member->type() == Json::uintValue) {
    flag = member->asUInt64() > 0;
  }
}

// Empty or unparsable text gives parsed false, and the panel keeps its defaults and no action.
// Text that parses but is not an object gives parsed true with both defaults: "[1]", for example,
// leaves the button hidden but still becomes its action.
ButtonParam ReadButtonParam(const std::string& text) {
  ButtonParam param;
  Json::Value root;
  if (text.empty() || !json_parse_text(text.c_str(), text.c_str() + text.size(), root)) {
    return param;
  }
  param.parsed = true;
  if (root.isObject()) {
    ReadIntegerFlag(root, "visible", param.visible);
    ReadIntegerFlag(root, "close_wnd", param.closes);
  }
  return param;
}

// The record reads an absent key as the text "0"; a tip that leaves out a
// key means it empty, so that the defaults apply.
void ReadTipsInfo(const std::string& json, WarningTipsInfo& info) {
  Json::Value root;
  // Text that fails to parse, or is not an object, leaves info as constructed.
  if (!json_parse_text(json.c_str(), json.c_str() + json.size(), root) || !root.isObject()) return;
  info.from_json(root);
  // A key that is present with a JSON null is cleared as well, the same as an absent one.
  const auto clearIfAbsent = [&root](const char* key, std::string& field) {
    const Json::Value* member = root.find(key, key + std::strlen(key));
    if (!member || member->isNull()) field.clear();
  };
  clearIfAbsent("title", info.title);
  clearIfAbsent("content", info.content);
  clearIfAbsent("cancel_param", info.cancel_param);
  clearIfAbsent("confirm_param", info.confirm_param);
}

using DuiLib::SetControlVisible;

void SetText(DuiLib::CControlUI* control, const std::wstring& text) {
  if (control) control->SetText(text);
}

}  // namespace

std::shared_ptr<ISubTipsWnd> CreateWarningTips() { return std::make_shared<CWarningTips>(); }

// Init must come before Show. Without a tips window or paint manager the control pointers stay
// null, and SetText then skips them.
void CWarningTips::Init(std::shared_ptr<ITipsWnd> tips) {
  m_tips = tips;
  DuiLib::CPaintManagerUI* pm = tips ? tips->GetPaintManager() : nullptr;
  if (!pm) return;
  m_container = pm->FindControl(L"WarningTipsCtn");
  m_titleLabel = pm->FindControl(L"WTCTitle");
  m_contentLabel = pm->FindControl(L"WTCContent");
  m_cancelButton = pm->FindControl(L"WTCCancel");
  m_okButton = pm->FindControl(L"WTCOK");
}

void CWarningTips::Show(bool show, const std::string& json) {
  if (show) {
    WarningTipsInfo info;
    ReadTipsInfo(json, info);
    // Defaults come first, so nothing from the previous tip carries over, and ApplyTipsInfo
    // overrides only what the new tip gives. A tip with only a title, shown after one with two
    // buttons, shows the default content and no buttons.
    ResetDefaults();
    ApplyTipsInfo(info);
    UpdateControls();
  }
  // Hiding ignores json and leaves the fields as they were, so the getters still report the last
  // tip shown.
  SetControlVisible(m_container, show);
}

void CWarningTips::ResetDefaults() {
  m_title = kDefaultTitle;
  m_content = kDefaultContent;
  m_cancelVisible = false;
  m_cancelCloses = true;
  m_okVisible = false;
  m_okCloses = true;
  m_cancelAction.clear();
  m_okAction.clear();
}

void CWarningTips::ApplyTipsInfo(const WarningTipsInfo& info) {
  // An empty title or content keeps the default. Otherwise the UTF-8 text is converted into the
  // member.
  if (!info.title.empty()) Utf8ToWideString(info.title, m_title);
  if (!info.content.empty()) Utf8ToWideString(info.content, m_content);
  const ButtonParam cancel = ReadButtonParam(info.cancel_param);
  if (cancel.parsed) {
    m_cancelAction = info.cancel_param;
    m_cancelVisible = cancel.visible;
    m_cancelCloses = cancel.closes;
  }
  const ButtonParam ok = ReadButtonParam(info.confirm_param);
  if (ok.parsed) {
    m_okAction = info.confirm_param;
    m_okVisible = ok.visible;
    m_okCloses = ok.closes;
  }
}

void CWarningTips::UpdateControls() {
  SetControlVisible(m_cancelButton, m_cancelVisible);
  SetControlVisible(m_okButton, m_okVisible);
  SetText(m_titleLabel, m_title);
  SetText(m_contentLabel, m_content);
}

// Only clicks count, and they are matched by control name: the same names Init looks up.
void CWarningTips::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType != DuiLib::kNotifyClick || !msg.pSender) return;
  const std::wstring& sender = msg.pSender->GetName();
  if (sender == L"WTCCancel") {
    OnClickCancel();
  } else if (sender == L"WTCOK") {
    OnClickOk();
  }
}

void CWarningTips::OnClickCancel() { SendAction(m_cancelAction, m_cancelCloses); }

void CWarningTips::OnClickOk() { SendAction(m_okAction, m_okCloses); }

// An empty action sends nothing and never closes, even when closes is true. The broadcast goes out
// before the close. If the tips window is already gone, the lock fails and only the broadcast
// happens.
void CWarningTips::SendAction(const std::string& action, bool closes) {
  if (action.empty()) return;
  auto message = std::make_shared<i_broadcast_tips_wnd_msg>();
  message->msg = action;
  send_broadcast(message);
  if (!closes) return;
  if (std::shared_ptr<ITipsWnd> tips = m_tips.lock()) tips->Close();
}
