// Loads the shipped CA bundle into each TLS context; runs on the worker (or
// a crashing thread sending its report).
#include "http_util/ca_bundle.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "common/logger.h"
#include "common/path_util.h"
#include "common/text_convert.h"

namespace omra_kiv {
namespace http_util {
namespace {

volatile LONG g_failureLogged = 0;

}  // namespace

std::string CaBundlePath() { return Utf8FromWide(std::wstring(GetExeDir()) + L"\\" + kCaBundleName); }

CURLcode AddCaBundle(CURL*, void* sslContext, void*) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  const std::string path = CaBundlePath();
  // OpenSSL reads a UTF-8 path as such on Windows.
  if (store == nullptr || path.empty() || X509_STORE_load_file(store, path.c_str()) != 1) {
    const unsigned long error = ERR_get_error();
    ERR_clear_error();
    if (InterlockedExchange(&g_failureLogged, 1) == 0) {
      LogMsg(kLogE, "CurlWrapper",
             "CA bundle %s not loaded (OpenSSL error %lx); the system roots still apply", path.c_str(),
             error);
    }
  }
  return CURLE_OK;
}

}  // namespace http_util
}  // namespace omra_kiv
