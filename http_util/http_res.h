// The result of one HTTP transfer, handed by const reference to every
// completion callback on the reply thread.
#pragma once

#include <cstdint>
#include <string>

namespace omra_kiv {
namespace http_util {

enum HttpError : int32_t {
  kHttpOk = 0,
  kHttpNoHandle = 1,
  kHttpTimedOut = 3,
  kHttpFileNotOpened = 4,
  kHttpMissingArgument = 5,
  kHttpUrlRefused = 6,  // the URL is no http or https URL: nothing is fetched
  kHttpTransferFailed = 1024,
};

struct http_res {
  std::string body;  // memory transfers only; what arrived when the transfer failed
  int32_t error = kHttpOk;
  bool done = false;
  int32_t http_code = 0;  // 0 when the transfer failed or the status could not be read
  int32_t task_id = 0;
  int32_t curl_code = 0;  // 0, 28 on a time-out, otherwise the negated libcurl code
  uint32_t submit_tick = 0;
  uint32_t finish_tick = 0;
  std::string url;
};

}  // namespace http_util
}  // namespace omra_kiv
