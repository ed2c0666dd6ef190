// A name resolution counts toward the connect time-out: a resolver that
// does not answer ends the request with the time-out (error 3, libcurl 28)
// while it still has not answered, instead of holding the worker until it
// gives up. The resolver is the system's own, held by the host helper
// slow_resolver.py through the file HOSTALIASES names (set by ctest).
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/scoped_handle.h"
#include "common/text_convert.h"
#include "http_util/curl_wrapper.h"
#include "http_util/main_thread.h"
#include "http_util/transfer_limits.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_files.h"

using omra_kiv::http_util::http_res;
using omra_kiv::http_util::SetTransferLimits;
using omra_kiv::http_util::TransferKind;
using omra_kiv::http_util::TransferLimits;

namespace {

constexpr long kConnectMs = 2000;
// Long beyond the connect time-out: a request still unanswered by then has
// waited for the resolver (the verdict is what the resolver still does).
constexpr DWORD kWaitMs = 60000;
constexpr DWORD kHelperWaitMs = 30000;
// No dot: glibc reads HOSTALIASES for such names only.
constexpr char kSlowName[] = "quillrun-slow-resolver";

std::wstring WindowsPathOf(const char* unixPath) {
  std::wstring path = L"Z:" + WideFromUtf8(unixPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// Runs the helper on the host (Wine starts a Unix program given by its
// absolute path, but gives no handle to wait on) and returns what it wrote
// into its result file; empty when it did not.
std::string RunHelper(const char* command) {
  const std::wstring result = WindowsPathOf(QUILLRUN_RESOLVER_RESULT);
  DeleteFileW(result.c_str());
  std::wstring line = L"\"" + WideFromUtf8(QUILLRUN_PYTHON) + L"\" \"" +
                      WideFromUtf8(QUILLRUN_SLOW_RESOLVER) + L"\" " + WideFromUtf8(command) + L" \"" +
                      WideFromUtf8(QUILLRUN_RESOLVER_ALIASES) + L"\" \"" +
                      WideFromUtf8(QUILLRUN_RESOLVER_RESULT) + L"\"";
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return "";
  }
  const ScopedHandle processHandle(process.hProcess);
  const ScopedHandle threadHandle(process.hThread);
  std::string text;
  const DWORD start = GetTickCount();
  while (!ReadBytes(result, text) && GetTickCount() - start < kHelperWaitMs) Sleep(50);
  return text;
}

TEST(ResolveBound, AResolverThatDoesNotAnswerEndsTheRequestAtTheConnectTimeout) {
  ASSERT_EQ(RunHelper("hold"), "held");
  GetMainThreadId();
  SetTransferLimits(TransferKind::kReply, TransferLimits{kConnectMs, 0, 0, 0, 1024 * 1024});
  bool ran = false;
  http_res result;
  const std::string url = std::string("http://") + kSlowName + "/version";
  ASSERT_GT(CurlWrapper::PostJson(url, "{}",
                                  [&](const http_res& res) {
                                    ran = true;
                                    result = res;
                                  }),
            0);
  testsupport::PumpUntil([&] { return ran; }, kWaitMs, testsupport::QuitMessage::kDropped);
  // Lets the resolver go; says whether it was still held.
  const std::string resolver = RunHelper("release");
  ASSERT_FALSE(resolver.empty()) << "the helper did not answer";
  if (resolver == "none" && !ran) FAIL() << "the request neither ended nor waited for the resolver";
  if (resolver == "none")
    GTEST_SKIP() << "this machine's resolver does not read HOSTALIASES: nothing was held";
  EXPECT_TRUE(ran) << "the request waited for the resolver beyond its connect time-out";
  EXPECT_EQ(result.error, 3);
  EXPECT_EQ(result.curl_code, 28);
}

}  // namespace
