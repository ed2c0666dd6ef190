#pragma once

namespace omra_kiv {
namespace http_util {

// curl_global_init must not race with other threads' first transfers, so
// WinMain calls this on the UI thread at start-up, before any report can be
// sent from another thread. Request construction calls it too; after the
// first call it does nothing.
void InitCurlOnce();

}  // namespace http_util
}  // namespace omra_kiv
