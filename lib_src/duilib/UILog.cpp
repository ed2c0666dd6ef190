/*
 * Returns the kit's single logger "DuiLib", built once on first use and shared by every caller.
 */
#include "lib_src/duilib/UILog.h"

namespace DuiLib {

Logger& KitLog() {
  static Logger log("DuiLib");
  return log;
}

}  // namespace DuiLib
