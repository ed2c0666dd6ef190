// One initialisation of OpenSSL and libcurl per process, made before the
// first easy handle.
#include "http_util/curl_global.h"

#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <stdlib.h>

#include <curl/curl.h>
#include <openssl/crypto.h>

namespace omra_kiv {
namespace http_util {
namespace {

// The program runs elevated: what the player's environment names must not
// decide what it writes. libcurl appends the TLS secrets of every transfer to
// the file SSLKEYLOGFILE names, and opens that file in curl_global_init. It
// reads the process environment; the C runtime keeps copies of its own (one
// narrow, one wide), so the name goes from all of them.
void ForgetKeyLogFile() {
  SetEnvironmentVariableW(L"SSLKEYLOGFILE", nullptr);
  _wputenv(L"SSLKEYLOGFILE=");
  _putenv("SSLKEYLOGFILE=");
}

// The first initialisation of OpenSSL decides for the whole process, so it
// comes before curl's and says:
// - no configuration file: its baked-in folder, OPENSSL_CONF and the files
//   those name could load engines and providers (any DLL) into the process;
// - no exit-time handler: it would free OpenSSL's tables while the workers,
//   which the exit does not wait for, may still be inside a TLS transfer.
CURLcode InitLibraries() {
  ForgetKeyLogFile();
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr);
  return curl_global_init(CURL_GLOBAL_ALL);
}

}  // namespace

void InitCurlOnce() {
  static const CURLcode initResult = InitLibraries();
  (void)initResult;
}

}  // namespace http_util
}  // namespace omra_kiv
