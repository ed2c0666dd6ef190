// The kit's one log channel, "DuiLib"; any thread.
#pragma once

#include "common/logger.h"

namespace DuiLib {

Logger& KitLog();

}  // namespace DuiLib
