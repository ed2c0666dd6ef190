// The tips overlay: the controller's tips services, the panel's content and
// the broadcast of a pressed tips button.
#pragma once

#include <string>

#include "bus/msg_base.h"

// `msg` is the pressed button's action text, itself a JSON text.
#define I_BROADCAST_TIPS_WND_MSG_FIELDS(F) F(std::string, msg)
class i_broadcast_tips_wnd_msg : public msg_base {
  BUS_MESSAGE(i_broadcast_tips_wnd_msg, I_BROADCAST_TIPS_WND_MSG_FIELDS)
};

class i_service_show_not_login_tips : public msg_base {
  BUS_MESSAGE(i_service_show_not_login_tips, BUS_NO_FIELDS)
};

class i_service_show_logout_tips : public msg_base {
  BUS_MESSAGE(i_service_show_logout_tips, BUS_NO_FIELDS)
};

// The warning panel's content; the two params are JSON texts of the buttons'
// settings.
#define WARNING_TIPS_INFO_FIELDS(F) \
  F(std::string, title)             \
  F(std::string, content)           \
  F(std::string, cancel_param)      \
  F(std::string, confirm_param)
class WarningTipsInfo : public json_record {
  BUS_RECORD(WarningTipsInfo, WARNING_TIPS_INFO_FIELDS)
};
