// Move-only owners of the libcurl and C runtime handles a request holds.
#pragma once

#include <cstdio>
#include <memory>

#include <curl/curl.h>

namespace omra_kiv {
namespace http_util {

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using OutputFile = std::unique_ptr<FILE, FileCloser>;

}  // namespace http_util
}  // namespace omra_kiv
