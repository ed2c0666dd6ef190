// The data report sent when the program crashes.
#pragma once

#include <memory>
#include <string>

#include "bus/report_messages.h"

// Action "crash", subaction "main_process_crash", ext_content
// {"crash_info":"<text>"} with the text JSON-escaped; every other field at
// its default. Runs on the crashing thread: builds only local objects.
std::shared_ptr<i_service_data_report> MakeCrashReport(const std::string& crashText);
