// The CA bundle built into the program (Debian's ca-certificates, taken at
// build time into an RCDATA resource). Windows fetches most roots on demand,
// for its own TLS stack only, so on a fresh or old machine the store OpenSSL
// imports lacks them; the bundle is trusted together with that store. It is
// no file: the program runs elevated from a folder less trusted programs can
// change, and a file there would add roots of their choosing.
#pragma once

#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace omra_kiv {
namespace http_util {

// The RCDATA resource that holds the bundle's PEM text
// (http_util/ca_bundle.rc.in).
constexpr wchar_t kCaBundleResource[] = L"QUILLRUN_CA_BUNDLE";

// The bundle's text in `module`'s resources; empty when it has none.
std::string_view CaBundleOf(HMODULE module);

// CURLOPT_SSL_CTX_FUNCTION: adds the bundle's certificates to the context's
// store, which libcurl has already filled with the Windows roots and the
// configured CA file. A missing or unreadable bundle leaves those alone
// (logged once); the transfer goes on.
CURLcode AddCaBundle(CURL* easy, void* sslContext, void* unused);

// Tests: the contexts made afterwards take `pem` (the caller keeps it alive)
// instead of the executable's bundle; nullptr gives that back.
void UseCaBundleForTest(const std::string* pem);

}  // namespace http_util
}  // namespace omra_kiv
