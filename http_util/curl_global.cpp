// One curl_global_init per process, made before the first easy handle.
#include "http_util/curl_global.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

namespace omra_kiv {
namespace http_util {
namespace {

// OpenSSL would otherwise free its tables in an exit-time handler while the
// worker, which the exit does not wait for, may still be inside a TLS
// transfer. The first initialisation decides, so it comes before curl's.
CURLcode InitLibraries() {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  return curl_global_init(CURL_GLOBAL_ALL);
}

}  // namespace

void InitCurlOnce() {
  static const CURLcode initResult = InitLibraries();
  (void)initResult;
}

}  // namespace http_util
}  // namespace omra_kiv
