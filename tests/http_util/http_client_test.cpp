// The HTTP client against the loopback stand-in: headers, ids, ordering,
// delivery on the UI thread (also inside a modal loop), failures, TLS, and
// messages under the client's ids that it did not post.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http_util/curl_wrapper.h"
#include "http_util/http_mgr.h"
#include "http_util/http_settings.h"
#include "http_util/main_thread.h"
#include "common/scoped_handle.h"
#include "standin_test.h"

using omra_kiv::http_util::http_res;

namespace {

constexpr DWORD kWaitMs = 20000;

struct Completion {
  bool ran = false;
  http_res res;
  DWORD thread = 0;
};

CurlWrapper::HttpCallback Recorder(Completion& into) {
  return [&into](const http_res& res) {
    into.ran = true;
    into.res = res;
    into.thread = GetCurrentThreadId();
  };
}

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  reader.parse(text, value);
  return value;
}

std::vector<std::string> SentHeaders(const Json::Value& echo, const std::string& name) {
  std::vector<std::string> values;
  for (const Json::Value& pair : echo["headers"]) {
    if (_stricmp(pair[0].asCString(), name.c_str()) == 0) values.push_back(pair[1].asString());
  }
  return values;
}

class HttpClientTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    omra_kiv::http_util::SetCaFile("");
  }
};

TEST(RefererRule, TakesSchemeAndHostOfHttpAndHttpsUrlsWithAPath) {
  const std::string longPath = "https://svc.example.com/" + std::string(1000000, 'p');
  const std::string longHost = "http://" + std::string(1000000, 'h') + "/x";
  struct Case {
    std::string url;
    std::string header;
  } cases[] = {
      // A million characters: cut in one pass, no recursion per character.
      {longPath, "Referer:https://svc.example.com/"},
      {longHost, "Referer:" + longHost.substr(0, longHost.size() - 1)},
      {"https://svc.example.com" + std::string(1000000, 'q'), ""},
      {"https:///path", ""},    // no host
      {"http://a b/path", ""},  // white space in the host
      {"http://host\t/path", ""},
      {"https://h/a\nb", "Referer:https://h/"},  // a line break after the host
      {"https://svc.example.com/api/v1/x?y=1", "Referer:https://svc.example.com/"},
      {"http://127.0.0.1:8080/version", "Referer:http://127.0.0.1:8080/"},
      {"http://host/", "Referer:http://host/"},
      {"https://svc.example.com", ""},      // no "/" after the host
      {"HTTPS://svc.example.com/api", ""},  // scheme in capitals
      {"ftp://svc.example.com/file", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurlWrapper::RefererHeaderFor(c.url), c.header) << c.url.substr(0, 60);
  }
}

TEST_F(HttpClientTest, PostJsonSendsBodyRefererAndContentType) {
  Completion done;
  const std::string url = standin_->HttpBase() + "/echo";
  ASSERT_GT(CurlWrapper::PostJson(url, "{\"a\":1}\n", Recorder(done)), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return done.ran; }, kWaitMs));
  EXPECT_EQ(done.res.error, 0);
  EXPECT_EQ(done.res.http_code, 200);
  EXPECT_TRUE(done.res.done);
  EXPECT_EQ(done.res.url, url);
  EXPECT_NE(done.res.finish_tick, 0u);
  const Json::Value echo = ParseJson(done.res.body);
  EXPECT_EQ(echo["method"].asString(), "POST");
  EXPECT_EQ(echo["body"].asString(), "{\"a\":1}\n");
  EXPECT_EQ(SentHeaders(echo, "Referer"), std::vector<std::string>{standin_->HttpBase() + "/"});
  EXPECT_EQ(SentHeaders(echo, "Content-Type"), std::vector<std::string>{"application/json"});
}

TEST_F(HttpClientTest, MissingArgumentsQueueNothing) {
  bool ran = false;
  auto callback = [&ran](const http_res&) { ran = true; };
  const std::string url = standin_->HttpBase() + "/echo";
  EXPECT_EQ(CurlWrapper::PostJson("", "{}", callback), 0);
  EXPECT_EQ(CurlWrapper::PostJson(url, "", callback), 0);
  EXPECT_EQ(CurlWrapper::PostJson(url, "{}", nullptr), 0);
  EXPECT_EQ(CurlWrapper::DownloadToFile("", L"x.bin", callback), -1);
  EXPECT_EQ(CurlWrapper::DownloadToFile(url, L"", callback), 0);
  PumpMessagesUntil([] { return false; }, 300);
  EXPECT_FALSE(ran);
}

TEST_F(HttpClientTest, TaskIdsGrowByOnePerSubmission) {
  Completion a, b;
  const std::string url = standin_->HttpBase() + "/echo";
  const int first = CurlWrapper::PostJson(url, "{}", Recorder(a));
  const int second = CurlWrapper::PostJson(url, "{}", Recorder(b));
  ASSERT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  ASSERT_TRUE(PumpMessagesUntil([&] { return a.ran && b.ran; }, kWaitMs));
  EXPECT_EQ(a.res.task_id, first);
  EXPECT_EQ(b.res.task_id, second);
}

TEST_F(HttpClientTest, CompletionsArriveInSubmissionOrderBehindASlowReply) {
  std::vector<std::string> order;
  auto record = [&order](const http_res& res) { order.push_back(res.body); };
  const std::string base = standin_->HttpBase();
  ASSERT_GT(CurlWrapper::PostJson(base + "/slow?ms=700&tag=first", "{}", record), 0);
  ASSERT_GT(CurlWrapper::PostJson(base + "/slow?ms=0&tag=second", "{}", record), 0);
  ASSERT_GT(CurlWrapper::DownloadToFile(base + "/slow?ms=0&tag=third", L"fifo.txt", record), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return order.size() == 3; }, kWaitMs));
  EXPECT_EQ(order, (std::vector<std::string>{"slow first", "slow second", ""}));
}

TEST_F(HttpClientTest, FailuresStillCompleteWithTheirCodes) {
  Completion notFound, refused;
  ASSERT_GT(CurlWrapper::PostJson(standin_->HttpBase() + "/status/404", "{}", Recorder(notFound)), 0);
  // Port 1 on loopback: nothing listens there.
  ASSERT_GT(CurlWrapper::PostJson("http://127.0.0.1:1/x", "{}", Recorder(refused)), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return notFound.ran && refused.ran; }, kWaitMs));
  EXPECT_EQ(notFound.res.error, 0);
  EXPECT_EQ(notFound.res.http_code, 404);
  EXPECT_EQ(notFound.res.body, "status 404");
  EXPECT_EQ(refused.res.error, 1024);
  EXPECT_EQ(refused.res.curl_code, -7);
  EXPECT_EQ(refused.res.http_code, 0);
  EXPECT_TRUE(refused.res.done);
}

// An exception must not unwind through the message hook's frame (that ends
// the process under this toolchain): it stays in the client, and later
// completions still arrive.
TEST_F(HttpClientTest, AThrowingCompletionStaysInsideTheClient) {
  Completion later;
  const std::string url = standin_->HttpBase() + "/echo";
  ASSERT_GT(CurlWrapper::PostJson(url, "{}", [](const http_res&) { throw std::runtime_error("reply"); }), 0);
  ASSERT_GT(CurlWrapper::PostJson(url, "{}", [](const http_res&) { throw 7; }), 0);
  ASSERT_GT(CurlWrapper::PostJson(url, "{}", Recorder(later)), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return later.ran; }, kWaitMs));
  EXPECT_EQ(later.res.http_code, 200);
}

TEST_F(HttpClientTest, CompletionsRunOnTheUiThreadEvenForOtherThreadsSubmissions) {
  Completion fromWorker;
  int taskId = 0;
  const std::string url = standin_->HttpBase() + "/echo";
  std::thread sender(
      [&] { taskId = CurlWrapper::PostForm(url, "cqos={}", GetMainThreadId(), Recorder(fromWorker)); });
  sender.join();
  ASSERT_GT(taskId, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return fromWorker.ran; }, kWaitMs));
  EXPECT_EQ(fromWorker.thread, GetCurrentThreadId());
  const Json::Value echo = ParseJson(fromWorker.res.body);
  EXPECT_EQ(echo["body"].asString(), "cqos={}");
  EXPECT_TRUE(SentHeaders(echo, "Referer").empty());
  EXPECT_EQ(SentHeaders(echo, "Content-Type"), std::vector<std::string>{"application/x-www-form-urlencoded"});
}

// The completion closes the message box it was delivered in; a thread timer
// closes it anyway after the wait so a failure cannot hang the run.
BOOL CALLBACK KeepDialog(HWND hwnd, LPARAM param) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (wcscmp(name, L"#32770") != 0) return TRUE;
  *reinterpret_cast<HWND*>(param) = hwnd;
  return FALSE;
}

HWND FindThreadDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &KeepDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

void CALLBACK CloseBoxAfterWait(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = FindThreadDialog();
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(HttpClientTest, CompletionIsDeliveredInsideAModalLoop) {
  bool ranInsideBox = false;
  bool ran = false;
  auto callback = [&](const http_res&) {
    ran = true;
    HWND box = FindThreadDialog();
    ranInsideBox = box != nullptr;
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
  ASSERT_GT(CurlWrapper::PostJson(standin_->HttpBase() + "/slow?ms=300", "{}", callback), 0);
  const UINT_PTR timer = SetTimer(nullptr, 0, kWaitMs, &CloseBoxAfterWait);
  MessageBoxW(nullptr, L"waiting for the completion", L"http test", MB_OK);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranInsideBox);
}

TEST_F(HttpClientTest, DownloadToFileWritesTheBodyIntoTheFile) {
  Completion done;
  const wchar_t* path = L"download.bin";
  DeleteFileW(path);
  ASSERT_GT(CurlWrapper::DownloadToFile(standin_->HttpBase() + "/bytes?n=300000", path, Recorder(done)), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return done.ran; }, kWaitMs));
  EXPECT_EQ(done.res.error, 0);
  EXPECT_EQ(done.res.http_code, 200);
  EXPECT_TRUE(done.res.body.empty());
  WIN32_FILE_ATTRIBUTE_DATA info = {};
  ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &info));
  EXPECT_EQ(info.nFileSizeLow, 300000u);
}

// Posts to every thread of this process, as another program can post to
// the threads of ours; how many posts were accepted.
size_t PostToEveryThread(UINT msg, WPARAM wParam, LPARAM lParam) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.is_valid()) return 0;
  size_t posted = 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    posted += PostThreadMessageW(entry.th32ThreadID, msg, wParam, lParam) ? 1 : 0;
  }
  return posted;
}

// The client's message ids are registered under names any program can read
// and register too. Messages under them with a pointer's worth in their
// parameters, posted to every thread (the worker's and the UI thread's),
// run nothing and free nothing; the client's own requests go on.
TEST_F(HttpClientTest, MessagesUnderTheClientsIdsFromOutsideRunNothing) {
  const std::string url = standin_->HttpBase() + "/echo";
  Completion before;
  ASSERT_GT(CurlWrapper::PostJson(url, "{}", Recorder(before)), 0);  // the manager runs
  ASSERT_TRUE(PumpMessagesUntil([&] { return before.ran; }, kWaitMs));
  const std::wstring owner =
      std::to_wstring(reinterpret_cast<uintptr_t>(&omra_kiv::http_util::http_mgr::Instance()));
  for (const wchar_t* name :
       {L"work finish msg id", L"get_progress_change_msg_id msg id", L"do work msg id"}) {
    SCOPED_TRACE(testing::Message() << name);
    const UINT id = RegisterWindowMessageW((owner + name).c_str());
    ASSERT_NE(id, 0u);
    EXPECT_GT(PostToEveryThread(id, 0x41414141, 0x41414141), 0u);
  }
  Completion after;
  ASSERT_GT(CurlWrapper::PostJson(url, "{}", Recorder(after)), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return after.ran; }, kWaitMs));
  EXPECT_EQ(after.res.http_code, 200);
}

// A completion whose wake-up its thread refuses (the thread's message queue
// is full) waits in the client's queue, and the next message the thread
// takes brings it.
TEST_F(HttpClientTest, ACompletionArrivesWhenItsWakeUpIsRefused) {
  Completion done;
  omra_kiv::http_util::http_mgr::RefuseReplyWakeForTest(true);
  const int id = CurlWrapper::PostJson(standin_->HttpBase() + "/echo", "{}", Recorder(done));
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);  // the thread goes on taking messages
  const bool arrived = id > 0 && PumpMessagesUntil([&] { return done.ran; }, kWaitMs);
  KillTimer(nullptr, timer);
  omra_kiv::http_util::http_mgr::RefuseReplyWakeForTest(false);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(done.res.http_code, 200);
  EXPECT_EQ(done.thread, GetCurrentThreadId());
}

// A worker's wake-up refused (its queue full) leaves the request queued:
// the submission keeps its id and the next message of any kind the worker
// gets has it performed.
TEST_F(HttpClientTest, ARequestWaitsWhenItsWorkerRefusesTheWakeUp) {
  Completion done;
  omra_kiv::http_util::http_mgr::RefuseWorkWakeForTest(true);
  const int id = CurlWrapper::PostJson(standin_->HttpBase() + "/echo", "{}", Recorder(done));
  omra_kiv::http_util::http_mgr::RefuseWorkWakeForTest(false);
  ASSERT_GT(id, 0) << "the request was dropped";
  EXPECT_GT(PostToEveryThread(WM_NULL, 0, 0), 0u);
  ASSERT_TRUE(PumpMessagesUntil([&] { return done.ran; }, kWaitMs));
  EXPECT_EQ(done.res.task_id, id);
  EXPECT_EQ(done.res.http_code, 200);
}

// Another program's WM_QUIT to the workers' threads ends neither: queries
// and reports made after it still go out.
TEST_F(HttpClientTest, WorkersGoOnAfterAForeignQuit) {
  Completion warm;
  ASSERT_GT(CurlWrapper::PostJson(standin_->HttpBase() + "/echo", "{}", Recorder(warm)),
            0);  // the manager runs
  ASSERT_TRUE(PumpMessagesUntil([&] { return warm.ran; }, kWaitMs));
  EXPECT_GT(PostToEveryThread(WM_QUIT, 0, 0), 1u) << "not posted to the workers";
  Completion query, report;
  ASSERT_GT(CurlWrapper::PostJson(standin_->HttpBase() + "/echo", "{}", Recorder(query)), 0);
  ASSERT_GT(CurlWrapper::PostForm(standin_->HttpBase() + "/", "cqos={}", GetMainThreadId(), Recorder(report)),
            0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return query.ran && report.ran; }, kWaitMs))
      << "query " << query.ran << ", report " << report.ran;
  EXPECT_EQ(query.res.http_code, 200);
}

// What a file write really stored is what the transfer is told: a stream
// that refuses writes (as a full disk does) stops the transfer.
TEST(FileWriteCallback, ReportsOnlyTheBytesReallyWritten) {
  char data[10] = "123456789";
  FILE* writable = _wfopen(L"writable.bin", L"wb");
  ASSERT_NE(writable, nullptr);
  EXPECT_EQ(omra_kiv::http_util::WriteChunkToFile(data, 1, 10, writable), 10u);
  EXPECT_EQ(omra_kiv::http_util::WriteChunkToFile(data, 2, 5, writable), 10u);
  fclose(writable);
  FILE* readOnly = _wfopen(L"writable.bin", L"rb");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(omra_kiv::http_util::WriteChunkToFile(data, 1, 10, readOnly), 0u);
  fclose(readOnly);
}

TEST_F(HttpClientTest, DownloadIntoAMissingFolderQueuesNothing) {
  bool ran = false;
  const int id = CurlWrapper::DownloadToFile(standin_->HttpBase() + "/bytes?n=10", L"no_such_folder\\x.bin",
                                             [&ran](const http_res&) { ran = true; });
  EXPECT_EQ(id, 0);
  PumpMessagesUntil([] { return false; }, 300);
  EXPECT_FALSE(ran);
}

TEST_F(HttpClientTest, TlsAcceptsTheStandinOnlyWithItsCa) {
  const std::string url = standin_->HttpsBase() + "/echo";
  Completion withoutCa;
  ASSERT_GT(CurlWrapper::PostJson(url, "{}", Recorder(withoutCa)), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return withoutCa.ran; }, kWaitMs));
  EXPECT_EQ(withoutCa.res.error, 1024);
  EXPECT_EQ(withoutCa.res.curl_code, -static_cast<int>(CURLE_PEER_FAILED_VERIFICATION));

  omra_kiv::http_util::SetCaFile(standin_->CaFile());
  Completion withCa, byName;
  ASSERT_GT(CurlWrapper::PostJson(url, "{}", Recorder(withCa)), 0);
  const std::string named = "https://localhost:" + standin_->HttpsAuthority().substr(10) + "/echo";
  ASSERT_GT(CurlWrapper::DownloadToFile(named, L"tls.json", Recorder(byName)), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return withCa.ran && byName.ran; }, kWaitMs));
  EXPECT_EQ(withCa.res.error, 0) << withCa.res.curl_code;
  EXPECT_EQ(withCa.res.http_code, 200);
  EXPECT_EQ(ParseJson(withCa.res.body)["scheme"].asString(), "https");
  EXPECT_EQ(byName.res.error, 0) << byName.res.curl_code;
}

}  // namespace
