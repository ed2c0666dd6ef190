// The quick-login panel in a real host window: rows from the saved
// accounts, selection and confirmation by clicks, the switch request on the
// bus, and account pictures fetched once into the picture folder.
// Winsock before anything that includes windows.h: the loopback server needs it.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

#include "bus/control_base.h"
#include "bus/login_messages.h"
#include "tests/support/folder_link.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/ui/login_host.h"
#include "tests/support/loopback_http_server.h"
#include "ui/quick_login.h"
#include "ui/quick_login_picture.h"
#include "ui/quick_login_picture_fetch.h"

namespace ui_test {
namespace {

using HttpCallback = CQuickLogin::DownloadDone;

// One picture transfer the panel asked for, held until a test finishes it by hand; id is its
// 1-based place in the order of requests and is handed back as the task ID on completion.
struct Download {
  std::string url;
  std::wstring path;
  HttpCallback done;
  int id;
};

class QuickLoginTest : public LoginHostTest {
 protected:
  // Each test gets the quick-login sub-window open in the host, pictures rooted in a fresh scratch
  // folder, and a downloader that only records each request and returns its id, so nothing reaches
  // the network unless a test replaces it.
  void SetUp() override {
    LoginHostTest::SetUp();
    pictureRoot = pictures.path();
    panel = OpenSub<CQuickLogin>(kSubWndQuickLogin);
    ASSERT_NE(nullptr, panel);
    panel->SetPictureRoot(pictureRoot);
    panel->SetPictureDownloader([this](const std::string& url, const std::wstring& path, HttpCallback done) {
      const int id = static_cast<int>(downloads.size()) + 1;
      downloads.push_back(Download{url, path, std::move(done), id});
      return id;
    });
  }

  // Binary mode writes the bytes unchanged; an empty string makes an empty file.
  static void WriteFile(const std::wstring& path, const std::string& bytes) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }

  // The transfer wrote the file (when given bytes) and completes.
  void Finish(const Download& download, const std::string& bytes) {
    // An empty string writes nothing, as for a transfer that produced no file; either way the
    // callback runs with only the task ID set.
    if (!bytes.empty()) WriteFile(download.path, bytes);
    omra_kiv::http_util::http_res result;
    result.task_id = download.id;
    download.done(result);
  }

  DuiLib::CListUI* List() { return static_cast<DuiLib::CListUI*>(Control(L"QLCList")); }
  // Looks inside one list row, not the whole window, because every row has its own acc, head and
  // status parts under the same names.
  DuiLib::CControlUI* RowPart(int row, const wchar_t* name) {
    return window.pm.FindSubControlByName(List()->GetItemAt(row), name);
  }
  // A row's picture is its background image: the skin name default_head.png, or a downloaded
  // file's full path.
  std::wstring Head(int row) { return RowPart(row, L"head")->GetBkImage(); }
  // The account text of each row, in list order.
  std::vector<std::wstring> AccTexts() {
    std::vector<std::wstring> texts;
    for (int i = 0; i < List()->GetCount(); ++i) texts.push_back(RowPart(i, L"acc")->GetText());
    return texts;
  }

  testsupport::ScratchDir pictures;
  std::wstring pictureRoot;
  std::shared_ptr<CQuickLogin> panel;
  std::vector<Download> downloads;
};

// Two accounts with numbers and one with number 0, none with a picture address, so showing them
// starts no download.
const char kThreeAccounts[] =
    R"({"count":3,"list":[{"uin":1001,"name":"a","head":""},{"uin":1002,"name":"b","head":""},)"
    R"({"uin":0,"name":"c","head":""}]})";

TEST_F(QuickLoginTest, RowsFollowTheAccountsAndTheClickedRowIsConfirmed) {
  panel->Show(true, kThreeAccounts);
  EXPECT_TRUE(Visible(L"QuickLoginCtn"));
  // Account number 0 shows an empty text, not "0".
  EXPECT_EQ((std::vector<std::wstring>{L"1001", L"1002", L""}), AccTexts());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(RowPart(i, L"status")->IsVisible());
    EXPECT_EQ(L"default_head.png", Head(i));
  }
  EXPECT_TRUE(downloads.empty());

  ClickOn(L"QLCConfirm");  // nothing selected yet
  EXPECT_TRUE(calls.quickLogins.empty());
  // Clicking a part of a row selects the row holding it; only the selected row shows its status
  // mark.
  ClickOn(RowPart(1, L"acc"));
  EXPECT_EQ(1, List()->GetCurSel());
  EXPECT_TRUE(RowPart(1, L"status")->IsVisible());
  EXPECT_FALSE(RowPart(0, L"status")->IsVisible());
  ClickOn(RowPart(0, L"acc"));
  EXPECT_TRUE(RowPart(0, L"status")->IsVisible());
  EXPECT_FALSE(RowPart(1, L"status")->IsVisible());
  ClickOn(L"QLCConfirm");
  EXPECT_EQ(std::vector<std::string>{"1001"}, calls.quickLogins);

  List()->SelectItem(2);  // account number 0: no text to confirm
  ClickOn(L"QLCConfirm");
  EXPECT_EQ(std::vector<std::string>{"1001"}, calls.quickLogins);

  panel->Show(false, "");
  EXPECT_FALSE(Visible(L"QuickLoginCtn"));
}

// Pressing QLCSwitchNor publishes a switch request with status 1 on the bus and confirms no login.
TEST_F(QuickLoginTest, SwitchAsksTheBusToChangeTheLoginWay) {
  // A bus participant that records the status of each switch request it receives; it exists only
  // for this test.
  struct Switcher : control_base {
    std::vector<int32_t> statuses;
  } switcher;
  switcher.register_message_service<i_service_switch_login_status>(
      [&](const std::shared_ptr<i_service_switch_login_status>& request) {
        switcher.statuses.push_back(request->status);
      });
  panel->Show(true, kThreeAccounts);
  ClickOn(L"QLCSwitchNor");
  EXPECT_EQ(std::vector<int32_t>{1}, switcher.statuses);
  EXPECT_TRUE(calls.quickLogins.empty());
}

// A hidden show, or a visible one with an empty text, keeps the rows, and a hidden show hides the
// panel. The cases show how rows are derived: the smaller of count and the listed entries, e.g.
// count 1 with two entries gives one row and count 5 with two gives two; a negative or missing
// count, or text that is not JSON, gives none; a count and numbers written as strings are read,
// and 4294967296, past 32 bits, is kept whole.
TEST_F(QuickLoginTest, OnlyAVisibleShowWithATextReplacesTheRows) {
  panel->Show(true, kThreeAccounts);
  panel->Show(true, "");
  panel->Show(false, R"({"count":1,"list":[{"uin":7}]})");
  EXPECT_EQ(3, List()->GetCount());
  EXPECT_FALSE(Visible(L"QuickLoginCtn"));

  const struct {
    const char* json;
    std::vector<std::wstring> rows;
  } cases[] = {
      {R"({"count":1,"list":[{"uin":7},{"uin":8}]})", {L"7"}},
      {R"({"count":5,"list":[{"uin":7},{"uin":8}]})", {L"7", L"8"}},  // rows only for listed accounts
      {R"({"count":-1,"list":[{"uin":7}]})", {}},
      {R"({"list":[{"uin":7}]})", {}},
      {"not json", {}},
      {R"({"count":"2","list":[{"uin":"4294967296"},{"uin":9}]})", {L"4294967296", L"9"}},
  };
  // Every case is a visible show with text, so the rows are replaced each time and the panel stays
  // visible.
  for (const auto& c : cases) {
    panel->Show(true, c.json);
    EXPECT_EQ(c.rows, AccTexts()) << c.json;
    EXPECT_TRUE(Visible(L"QuickLoginCtn"));
  }
}

// A downloaded picture is a file the program names by path: shown in its
// row, where a skin's image name of that path would show nothing.
TEST_F(QuickLoginTest, ADownloadedPictureIsShownInItsRow) {
  // One picture address gives one download request as soon as the rows are shown.
  panel->Show(true, R"({"count":1,"list":[{"uin":7,"head":"https://img.example.cn/seven.png"}]})");
  ASSERT_EQ(1u, downloads.size());
  DuiLib::CControlUI* head = RowPart(0, L"head");
  // Every ancestor must be visible, or the pixel read below would not come from the picture.
  for (DuiLib::CControlUI* c = head; c != nullptr; c = c->GetParent()) ASSERT_TRUE(c->IsVisible());
  // Lays the window out, captures it and reads the pixel at the centre of the head control.
  auto centre = [this, head] {
    window.pm.UpdateLayout();
    const RECT place = head->GetPos();
    return uikit_test::Capture(window.GetHWND())
        .Pixel((place.left + place.right) / 2, (place.top + place.bottom) / 2);
  };
  constexpr DWORD kBlack = 0x000000;
  // Compared with a tolerance of 16 per the helper, so the default picture must not be near black
  // at its centre.
  EXPECT_FALSE(uikit_test::Near(kBlack, centre(), 16)) << "the default picture";
  Finish(downloads[0], uikit_test::ZeroPng(32, 32, 8, 2));  // all black
  EXPECT_TRUE(uikit_test::Near(kBlack, centre(), 16)) << "the downloaded picture";
}

// Every row gets its own request, even when two accounts share an address, and both go to the one
// file under dl named after the address's path. A completion sets the picture only of the account
// whose request it was, only once the file exists, and account 0 never gets one.
TEST_F(QuickLoginTest, EachDownloadUpdatesTheRowsOfItsOwnAccount) {
  const std::string url = "https://img.example.cn/head_1.png";
  panel->Show(true, R"({"count":3,"list":[{"uin":1001,"head":")" + url + R"("},{"uin":1002,"head":")" + url +
                        R"("},{"uin":0,"head":"https://img.example.cn/zero.png"}]})");
  ASSERT_EQ(3u, downloads.size());
  const std::wstring path = pictureRoot + L"\\dl\\head_1.png";
  EXPECT_EQ(url, downloads[0].url);
  EXPECT_EQ(path, downloads[0].path);
  EXPECT_EQ(path, downloads[1].path);  // same picture, fetched twice into one file
  EXPECT_EQ(pictureRoot + L"\\dl\\zero.png", downloads[2].path);

  Finish(downloads[1], "");  // nothing arrived: the default stays
  EXPECT_EQ(L"default_head.png", Head(1));
  Finish(downloads[0], "png bytes");
  EXPECT_EQ(path, Head(0));
  EXPECT_EQ(L"default_head.png", Head(1));
  Finish(downloads[1], "png bytes");
  EXPECT_EQ(path, Head(1));
  Finish(downloads[2], "png bytes");  // account number 0: never replaced
  EXPECT_EQ(L"default_head.png", Head(2));

  // A later show finds the file and starts nothing.
  panel->Show(true, R"({"count":1,"list":[{"uin":1002,"head":")" + url + R"("}]})");
  // The file from the earlier finish already exists, so the row shows it directly and no request
  // starts.
  EXPECT_EQ(3u, downloads.size());
  EXPECT_EQ(path, Head(0));
}

// A completion is matched by account, not row index: after the second show moves account 5 to row
// 1, finishing the first request updates row 1 and leaves row 0 on the default.
TEST_F(QuickLoginTest, ACompletionUpdatesWhicheverRowNowShowsItsAccount) {
  panel->Show(true, R"({"count":1,"list":[{"uin":5,"head":"https://a.example.com/p5.png"}]})");
  ASSERT_EQ(1u, downloads.size());
  panel->Show(true,
              R"({"count":2,"list":[{"uin":6,"head":""},{"uin":5,"head":"https://a.example.com/p5.png"}]})");
  ASSERT_EQ(2u, downloads.size());
  Finish(downloads[0], "png bytes");
  EXPECT_EQ(L"default_head.png", Head(0));
  EXPECT_EQ(pictureRoot + L"\\dl\\p5.png", Head(1));
}

// A cached file of zero bytes is not shown: it is deleted and the picture is requested again.
TEST_F(QuickLoginTest, AnEmptyCachedPictureIsFetchedAgain) {
  ::CreateDirectoryW(pictureRoot.c_str(), nullptr);
  ::CreateDirectoryW((pictureRoot + L"\\dl").c_str(), nullptr);
  const std::wstring path = pictureRoot + L"\\dl\\empty.png";
  WriteFile(path, "");
  panel->Show(true, R"({"count":1,"list":[{"uin":3,"head":"http://x.example.com/empty.png"}]})");
  ASSERT_EQ(1u, downloads.size());
  // The empty file is gone right after the show, before the new transfer has completed.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(path.c_str()));
  EXPECT_EQ(L"default_head.png", Head(0));
}

TEST_F(QuickLoginTest, APictureWithAPathIsStoredInItsFoldersInsideTheDlFolder) {
  panel->Show(true, R"({"count":2,"list":[{"uin":1,"head":"https://x.example.cn/a/b.png"},)"
                    R"({"uin":2,"head":"https://x.example.com/u/7/face.jpg"}]})");
  ASSERT_EQ(2u, downloads.size());
  const std::wstring dl = pictureRoot + L"\\dl\\";
  EXPECT_EQ(dl + L"a\\b.png", downloads[0].path);
  EXPECT_EQ(dl + L"u\\7\\face.jpg", downloads[1].path);
  for (const wchar_t* folder : {L"a", L"u", L"u\\7"}) {
    const DWORD attributes = ::GetFileAttributesW((dl + folder).c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << folder;
  }
  Finish(downloads[1], "jpg bytes");
  EXPECT_EQ(dl + L"u\\7\\face.jpg", Head(1));
  EXPECT_EQ(L"default_head.png", Head(0));
}

// Paths holding .. segments, backslashes or a reserved device name such as CON start no request,
// make no folder under dl and leave every row on the default picture.
TEST_F(QuickLoginTest, AFileNameThatIsNoPlainNameIsNeverFetched) {
  panel->Show(true, R"({"count":3,"list":[{"uin":1,"head":"https://x.example.cn/a/../../evil.exe"},)"
                    R"({"uin":2,"head":"https://x.example.cn/..\\..\\evil.exe"},)"
                    R"({"uin":3,"head":"https://x.example.com/CON/b.png"}]})");
  EXPECT_TRUE(downloads.empty());
  EXPECT_EQ((std::vector<std::wstring>{L"default_head.png", L"default_head.png", L"default_head.png"}),
            (std::vector<std::wstring>{Head(0), Head(1), Head(2)}));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((pictureRoot + L"\\dl\\a").c_str()));
}

// A "dl" that is a link to another folder is neither made into nor fetched
// into: the row keeps the default picture.
TEST_F(QuickLoginTest, NoPictureGoesThroughADlFolderThatIsALink) {
  // The link's target is a separate scratch folder, so anything made or written through the link
  // would show up there.
  testsupport::ScratchDir outside;
  const std::wstring dl = pictureRoot + L"\\dl";
  // Where a folder link can't be made the test is skipped rather than failed.
  if (!testsupport::MakeFolderLink(dl, outside.path())) GTEST_SKIP() << "no folder links here";
  panel->Show(true, R"({"count":2,"list":[{"uin":1,"head":"https://x.example.cn/a/b.png"},)"
                    R"({"uin":2,"head":"https://x.example.cn/c.png"}]})");
  EXPECT_TRUE(downloads.empty());
  EXPECT_EQ(L"default_head.png", Head(0));
  EXPECT_EQ(L"default_head.png", Head(1));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(outside.Join(L"a").c_str()))
      << "made through the link";
  EXPECT_TRUE(testsupport::RemoveFolderLink(dl));
}

// With the sub-window and the panel both released before the transfer ends, the late completion
// must leave the row still in the window's list unchanged.
TEST_F(QuickLoginTest, ACompletionAfterThePanelIsGoneIsIgnored) {
  panel->Show(true, R"({"count":1,"list":[{"uin":4,"head":"https://x.example.cn/late.png"}]})");
  ASSERT_EQ(1u, downloads.size());
  sub.reset();
  panel.reset();
  Finish(downloads[0], "png bytes");
  EXPECT_EQ(
      L"default_head.png",
      window.pm
          .FindSubControlByName(static_cast<DuiLib::CListUI*>(Control(L"QLCList"))->GetItemAt(0), L"head")
          ->GetBkImage());
}

// The account service names the picture's address: one of another scheme
// (a network share, a local file) is refused by the fetch itself, before any
// file is made or request handed on (the HTTP client's own refusal of some
// schemes is no guard the fetch may lean on).
TEST(PictureFetch, OnlyAnHttpOrHttpsAddressIsFetched) {
  // For each address of another scheme, and also for one with a single slash or no host, the fetch
  // returns an id of 0 or less, never calls back, logs exactly one refusal and makes no .part file
  // beside the target path.
  testsupport::ScratchDir folder;
  const std::wstring path = folder.Join(L"p.png");
  for (const char* url :
       {"file://server/share/p.png", "FILE:///C:/p.png", "ftp://x.example.cn/p.png",
        "\\\\server\\share\\p.png", "//server/share/p.png", "http:/x.example.cn/p.png", "https://"}) {
    // A fresh capture for each address, so the count of one refusal is per address.
    testsupport::LogCapture log;
    bool called = false;
    EXPECT_LE(FetchPictureFile(url, path, [&called](const omra_kiv::http_util::http_res&) { called = true; }),
              0)
        << url;
    EXPECT_FALSE(called) << url;
    EXPECT_EQ(1u, log.Count(L"picture refused, no http or https address")) << url << "\n" << log.Joined();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((path + L".part").c_str())) << url;
  }
}

// Lists the files of a folder and its subfolders, relative to it.
void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  // A missing folder lists nothing, so an absent dl compares equal to an empty list.
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // Subfolders are walked recursively with the prefix growing by one name each level, e.g. a
    // file at u\7\face.jpg is listed as u\7\face.jpg.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(folder + L"\\" + name, prefix + name + L"\\", out);
    } else {
      out.push_back(prefix + name);
    }
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

// Runs the real fetch against a loopback server for each reply. A picture is kept only for status
// 200 with a non-empty body as long as its Content-Length; otherwise the row keeps the default, no
// file is left in dl, and the next show requests the picture again.
TEST_F(QuickLoginTest, OnlyAWholeReplyOf200BecomesThePictureElseTheNextShowFetchesAgain) {
  using testsupport::LoopbackHttpServer;
  const std::string picture = "\x89PNG picture bytes";
  const struct {
    const char* what;
    std::string reply;
    bool kept;
  } cases[] = {
      {"an error page",
       LoopbackHttpServer::Reply("404 Not Found", "text/html", "<html>no such picture</html>"), false},
      {"a cut body",
       "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n" +
           picture,
       false},
      {"a server error", LoopbackHttpServer::Reply("500 Internal Server Error", "text/plain", "busy"), false},
      {"an empty picture", LoopbackHttpServer::Reply("200 OK", "image/png", ""), false},
      {"a whole picture", LoopbackHttpServer::Reply("200 OK", "image/png", picture), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server per case serving that case's reply; a port of 0 means there is no server to
    // test against.
    LoopbackHttpServer server(c.reply);
    ASSERT_NE(0, server.port());
    int started = 0;
    int finished = 0;
    // Counts requests handed to the real fetch and completions passed on to the panel, so the wait
    // below knows when the panel has received a result.
    panel->SetPictureDownloader([&](const std::string& url, const std::wstring& path, HttpCallback done) {
      ++started;
      return FetchPictureFile(url, path, [&finished, done](const omra_kiv::http_util::http_res& result) {
        ++finished;
        done(result);
      });
    });
    // Waits in steps of up to 20 ms, pumping this thread's messages between them, until count
    // completions have arrived or about 20 seconds have passed.
    auto waitUntilFinished = [&finished](int count) {
      const DWORD start = ::GetTickCount();
      while (finished < count && ::GetTickCount() - start < 20000) {  // a bound, not a measure
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        uikit_test::PumpMessages();
      }
      return finished == count;
    };
    const std::string url = server.Url("/head.png");
    const std::string accounts = R"({"count":1,"list":[{"uin":77,"head":")" + url + R"("}]})";
    // The path this address maps to under the picture root; an empty result would mean the
    // loopback address itself is refused.
    const std::wstring path = PicturePathOfUrl(pictureRoot, url);
    ASSERT_FALSE(path.empty());

    panel->Show(true, accounts);
    ASSERT_TRUE(waitUntilFinished(1));
    EXPECT_EQ(c.kept ? path : L"default_head.png", Head(0));
    std::vector<std::wstring> files;
    ListFiles(pictureRoot + L"\\dl", L"", files);
    // Only the file name is compared because the address path here is the single name head.png.
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    EXPECT_EQ(c.kept ? std::vector<std::wstring>{name} : std::vector<std::wstring>{},
              files);  // no temporary file stays behind

    // A kept picture is shown from its file; a refused one is fetched again.
    panel->Show(true, accounts);
    EXPECT_EQ(c.kept ? path : L"default_head.png", Head(0));
    // A kept picture needs no second request, so started stays 1; a refused one starts a second,
    // making it 2.
    EXPECT_EQ(c.kept ? 1 : 2, started);
    ASSERT_TRUE(waitUntilFinished(started));
    // Every started request must have reached the server, e.g. 2 for a refused case.
    EXPECT_EQ(started, server.requests());
    ::DeleteFileW(path.c_str());
  }
}

}  // namespace
}  // namespace ui_test
