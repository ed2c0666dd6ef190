// Every message and record type of the bus.
#pragma once

#include "bus/comm_center_data.h"
#include "bus/login_messages.h"
#include "bus/repo_messages.h"
#include "bus/report_messages.h"
#include "bus/tips_messages.h"
