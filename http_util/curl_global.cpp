// One curl_global_init per process, made before the first easy handle.
#include "http_util/curl_global.h"

#include <curl/curl.h>

namespace omra_kiv {
namespace http_util {

void InitCurlOnce() {
  static const CURLcode initResult = curl_global_init(CURL_GLOBAL_ALL);
  (void)initResult;
}

}  // namespace http_util
}  // namespace omra_kiv
