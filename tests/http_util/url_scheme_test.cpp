// The client fetches http and https URLs only: a file, ftp or dict URL (or a
// URL without a scheme that libcurl would take for one of those) is refused
// when the request is made, before any connection and before a file target
// is created; its callback never runs.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "http_util/curl_wrapper.h"
#include "http_util/main_thread.h"
#include "http_util/transfer_limits.h"
#include "http_util/url_scheme.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_files.h"

using omra_kiv::http_util::http_res;
using omra_kiv::http_util::IsHttpUrl;
using omra_kiv::http_util::SetTransferLimits;
using omra_kiv::http_util::TransferKind;
using omra_kiv::http_util::TransferLimits;

namespace {

// Only for a request that was queued after all: it then ends within its
// short bounds, and what it did shows.
constexpr DWORD kWaitMs = 60000;

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// "file:///Z:/..." for a Windows path.
std::string FileUrl(const std::wstring& path) {
  std::string url = "file:///";
  for (wchar_t c : path) url += c == L'\\' ? '/' : static_cast<char>(c);
  return url;
}

TEST(UrlScheme, OnlyHttpAndHttpsAsLibcurlReadsThem) {
  struct Case {
    const char* url;
    bool http;
  } cases[] = {
      {"http://127.0.0.1/x", true},
      {"https://example.com/api?a=1", true},
      {"HTTPS://example.com/", true},
      {"example.com/guessed/as/http", true},
      {"file:///C:/Windows/win.ini", false},
      {"FILE://server/share/picture.png", false},
      {"ftp://127.0.0.1/x", false},
      {"dict://127.0.0.1/d:word", false},
      {"ftp.example.com/guessed/as/ftp", false},
      {"dict.example.com/guessed/as/dict", false},
      {"gopher://127.0.0.1/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHttpUrl(c.url), c.http) << c.url;
}

class RefusedSchemeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    GetMainThreadId();
    SetTransferLimits(TransferKind::kReply, TransferLimits{3000, 3000, 0, 0, 1024 * 1024});
    SetTransferLimits(TransferKind::kFile, TransferLimits{3000, 3000, 0, 0, 0});
  }
};

TEST_F(RefusedSchemeTest, NothingIsFetchedConnectedOrWritten) {
  ScratchDir scratch;
  const std::wstring source = scratch.Join(L"secret.txt");
  ASSERT_TRUE(WriteBytes(source, "not for the network"));
  // A listener under every host and port the URLs name: a connection would show.
  testsupport::LoopbackHttpServer listener(
      testsupport::LoopbackHttpServer::Reply("200 OK", "text/plain", "x"));
  ASSERT_NE(listener.port(), 0);
  const std::string at = "127.0.0.1:" + std::to_string(listener.port());
  struct Case {
    const char* what;
    std::string url;
    bool toFile;
  } cases[] = {
      {"file URL into a file", FileUrl(source), true},
      {"file URL as a reply", FileUrl(source), false},
      {"ftp URL into a file", "ftp://" + at + "/picture.png", true},
      {"ftp URL as a reply", "ftp://" + at + "/api", false},
      {"dict URL into a file", "dict://" + at + "/d:word", true},
      {"dict URL as a reply", "dict://" + at + "/d:word", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::wstring target = scratch.Join(L"target" + std::to_wstring(index++) + L".bin");
    bool ran = false;
    auto done = [&ran](const http_res&) { ran = true; };
    const int id = c.toFile ? CurlWrapper::DownloadToFile(c.url, target, done)
                            : CurlWrapper::PostJson(c.url, "{}", done);
    EXPECT_EQ(id, 0) << c.what;
    if (id > 0) testsupport::PumpUntil([&] { return ran; }, kWaitMs, testsupport::QuitMessage::kDropped);
    EXPECT_FALSE(ran) << c.what;
    EXPECT_FALSE(FileExists(target)) << c.what;
    EXPECT_EQ(listener.connections(), 0) << c.what;
  }
}

}  // namespace
