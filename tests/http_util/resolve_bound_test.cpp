// A name resolution counts toward the connect time-out: a resolver that
// does not answer ends the request with the time-out (error 3, libcurl 28)
// while it still has not answered, instead of holding the worker until it
// gives up. The resolver is the system's own, held by the host helper
// slow_resolver.py through the file HOSTALIASES names (set by ctest).
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/critical_section.h"
#include "common/logger.h"
#include "common/scoped_handle.h"
#include "common/text_convert.h"
#include "http_util/curl_wrapper.h"
#include "http_util/main_thread.h"
#include "http_util/transfer_limits.h"
#include "report/network_settings.h"
#include "report/quillrun_qos.h"
#include "standins/qos_server/qos_server_standin.h"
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

critical_section g_linesLock;
std::vector<std::wstring> g_lines;

void CaptureLine(const wchar_t* line) {
  scoped_lock hold(g_linesLock);
  g_lines.push_back(line);
}

bool Logged(const std::wstring& text) {
  scoped_lock hold(g_linesLock);
  for (const std::wstring& line : g_lines) {
    if (line.find(text) != std::wstring::npos) return true;
  }
  return false;
}

// Starts the reporter's QOS client against `qosHost` while the resolver is
// held. A watchdog lets the resolver go should the start-up still wait for
// it long after the bound, so a start-up that waits ends too. The verdict
// is whether the start-up returned while the resolver was still held.
struct HeldStart {
  bool started = true;
  bool endedWhileHeld = false;
  std::string resolver;  // what the release found: "waiting" or "none"
};

HeldStart StartQosWhileTheResolverIsHeld(const std::string& qosHost) {
  HeldStart outcome;
  if (RunHelper("hold") != "held") return outcome;
  SetTransferLimits(TransferKind::kReply, TransferLimits{kConnectMs, 0, 0, 0, 1024 * 1024});
  const ScopedHandle returned(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::string watchdogRelease;
  std::thread watchdog([&] {
    if (WaitForSingleObject(returned.get(), kWaitMs) != WAIT_OBJECT_0) watchdogRelease = RunHelper("release");
  });
  auto qos = std::make_shared<QuillrunQos>();
  NetworkSettings settings;
  settings.qos_host = qosHost;
  qos->UseNetworkSettings(settings);
  outcome.started = qos->Init(1, "");
  SetEvent(returned.get());
  watchdog.join();
  outcome.endedWhileHeld = watchdogRelease.empty();
  outcome.resolver = outcome.endedWhileHeld ? RunHelper("release") : watchdogRelease;
  SetTransferLimits(TransferKind::kReply, omra_kiv::http_util::DefaultTransferLimits(TransferKind::kReply));
  return outcome;
}

// The QOS host is looked up off the window's thread, within the connect
// time-out: a lookup that runs out is a QOS failure, logged.
TEST(ResolveBound, AQosHostWhoseResolverDoesNotAnswerIsAQosFailure) {
  GetMainThreadId();
  g_lines.clear();
  SetDebugSinkForTest(CaptureLine);
  const HeldStart outcome = StartQosWhileTheResolverIsHeld(std::string(kSlowName) + ":5000");
  SetDebugSinkForTest(nullptr);
  ASSERT_FALSE(outcome.resolver.empty()) << "the helper did not answer";
  if (outcome.resolver == "none") GTEST_SKIP() << "this machine's resolver does not read HOSTALIASES";
  EXPECT_TRUE(outcome.endedWhileHeld) << "the QOS start-up waited for the resolver";
  EXPECT_FALSE(outcome.started);
  EXPECT_TRUE(Logged(std::wstring(L"QosHost ") + WideFromUtf8(kSlowName) +
                     L" did not resolve within 2000 ms: no QOS start-up"));
}

// The same for a connection server the QOS reply names.
TEST(ResolveBound, AConnectionServerWhoseResolverDoesNotAnswerIsAQosFailure) {
  GetMainThreadId();
  QosServerConfig config;
  config.answer = QosAnswer::kListOther;
  config.other_ip = kSlowName;
  config.other_port = 5001;
  QosServerStandin server(config);
  ASSERT_TRUE(server.Start());
  const HeldStart outcome = StartQosWhileTheResolverIsHeld("127.0.0.1:" + std::to_string(server.port()));
  ASSERT_FALSE(outcome.resolver.empty()) << "the helper did not answer";
  if (outcome.resolver == "none") GTEST_SKIP() << "this machine's resolver does not read HOSTALIASES";
  EXPECT_TRUE(outcome.endedWhileHeld) << "the QOS start-up waited for the resolver";
  EXPECT_FALSE(outcome.started);
  EXPECT_FALSE(server.requests().empty());
}

}  // namespace
