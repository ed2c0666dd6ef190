// The CA bundle shipped beside the executable (taken from Debian's
// ca-certificates at build time). Windows fetches most roots on demand, for
// its own TLS stack only, so on a fresh or old machine the store OpenSSL
// imports lacks them; the bundle is trusted together with that store.
#pragma once

#include <curl/curl.h>

#include <string>

namespace omra_kiv {
namespace http_util {

constexpr wchar_t kCaBundleName[] = L"ca-bundle.pem";

// UTF-8 path of the bundle beside the executable.
std::string CaBundlePath();

// CURLOPT_SSL_CTX_FUNCTION: adds the bundle's certificates to the context's
// store, which libcurl has already filled with the Windows roots and the
// configured CA file. A missing or unreadable bundle leaves those alone
// (logged once); the transfer goes on.
CURLcode AddCaBundle(CURL* easy, void* sslContext, void* unused);

}  // namespace http_util
}  // namespace omra_kiv
