// Fetches an account picture of the quick-login window so that its file
// only ever holds a whole picture: the transfer goes to a temporary file
// beside it, which takes the picture's name only after a complete 200 reply.
#pragma once

#include <functional>
#include <string>

#include "http_util/http_res.h"

// Starts the GET of the URL for the picture file `path` (its folder must
// exist); returns the task id, 0 or less when nothing started. `done` runs on
// the calling thread when the transfer ends, after the file was kept or
// discarded; a reply kept nothing unless it was 200, complete and not empty.
int FetchPictureFile(const std::string& utf8Url, const std::wstring& path,
                     std::function<void(const omra_kiv::http_util::http_res&)> done);
