// Loads the built-in CA bundle into each TLS context; runs on the workers
// (or a crashing thread sending its report).
#include "http_util/ca_bundle.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <climits>
#include <memory>

#include "common/logger.h"

namespace omra_kiv {
namespace http_util {
namespace {

volatile LONG g_failureLogged = 0;
std::atomic<const std::string*> g_testBundle{nullptr};

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct InfoStackDeleter {
  void operator()(STACK_OF(X509_INFO) * infos) const { sk_X509_INFO_pop_free(infos, X509_INFO_free); }
};

std::string_view CurrentBundle() {
  if (const std::string* pem = g_testBundle.load()) return *pem;
  return CaBundleOf(GetModuleHandleW(nullptr));
}

// The certificates and revocation lists of the PEM text, read as OpenSSL
// reads a CA file; the count of certificates added, or -1 when the text
// cannot be read.
int AddPemToStore(std::string_view pem, X509_STORE* store) {
  if (pem.empty() || pem.size() > INT_MAX) return -1;
  const std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return -1;
  const std::unique_ptr<STACK_OF(X509_INFO), InfoStackDeleter> infos(
      PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr));
  if (!infos) return -1;
  int added = 0;
  for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
    const X509_INFO* info = sk_X509_INFO_value(infos.get(), i);
    if (info->x509 != nullptr && X509_STORE_add_cert(store, info->x509) == 1) ++added;
    if (info->crl != nullptr) X509_STORE_add_crl(store, info->crl);
  }
  return added;
}

}  // namespace

std::string_view CaBundleOf(HMODULE module) {
  HRSRC found = FindResourceW(module, kCaBundleResource, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (found == nullptr) return {};
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);  // lives as long as the module; never freed
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) return {};
  return std::string_view(static_cast<const char*>(data), size);
}

CURLcode AddCaBundle(CURL*, void* sslContext, void*) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  const int added = store != nullptr ? AddPemToStore(CurrentBundle(), store) : -1;
  const unsigned long error = ERR_peek_last_error();
  ERR_clear_error();  // the end of the text reads as an error too
  if (added <= 0 && InterlockedExchange(&g_failureLogged, 1) == 0) {
    LogMsg(kLogE, "CurlWrapper",
           "the built-in CA bundle added no certificate (OpenSSL error %lx); the system roots still apply",
           error);
  }
  return CURLE_OK;
}

void UseCaBundleForTest(const std::string* pem) { g_testBundle.store(pem); }

}  // namespace http_util
}  // namespace omra_kiv
