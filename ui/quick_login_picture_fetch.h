// Fetches an account picture of the quick-login window so that its file
// only ever holds a whole picture: the transfer goes to a temporary file
// made new beside it, which takes the picture's name only after a complete
// 200 reply.
#pragma once

#include <functional>
#include <string>

#include "http_util/http_res.h"

// Starts the GET of the URL for the picture file `path` (its folder must
// exist, and the caller holds it until `done` has run); returns the task id,
// 0 or less when nothing started. Only an http or https URL is fetched:
// any other is refused, logged, before any request. `done` runs on
// the calling thread when the transfer ends, after the file was kept or
// discarded; a reply kept nothing unless it was 200, complete and not empty.
int FetchPictureFile(const std::string& utf8Url, const std::wstring& path,
                     std::function<void(const omra_kiv::http_util::http_res&)> done);
