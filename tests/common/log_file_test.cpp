/*
 * Starts copies of log_child.exe in scratch folders, with or without a LogConfig.ini, and checks
 * the single log file under Logs: its name, its UTF-16 byte order mark and its
 * "<counter>\t<time>\t[P..][T..]" line prefixes. RunLogChild writes the config, runs the child and
 * splits the file into lines; WithoutPrefix and WithoutThread then strip each line down to its
 * body. Further tests plant old files, links and hard links to check which files a run deletes or
 * leaves alone. The last tests call LogFile::PurgeOld, SortByCreationTime and ClampTimeFields
 * directly in this process.
 */
#include "common/log_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/path_util.h"
#include "tests/support/child_process.h"
#include "tests/support/folder_link.h"
#include "tests/support/test_files.h"

using testsupport::RunChildCopy;

namespace {

// Returns either files or folders depending on the flag, always without "." and "..", sorted by
// name so that lists compare the same way every time.
std::vector<std::wstring> ListFiles(const std::wstring& pattern, bool folders = false) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::wstring name = data.cFileName;
    if (isFolder == folders && name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Files are made one after another: their creation times cannot be set.
void MakeFilesInOrder(const std::wstring& folder, const std::wstring& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    // The three-digit index makes name order match creation order.
    ASSERT_TRUE(WriteBytes(folder + StringPrintfW(L"%s%03d.log", prefix.c_str(), i), "x"));
    // The pause gives each file a later creation time than the one before it.
    Sleep(12);
  }
}

std::wstring OwnName() {
  const wchar_t* path = GetExePath();
  // The part after the last backslash, so that PurgeOld treats the planted files as this test
  // executable's own.
  return std::wcsrchr(path, L'\\') + 1;
}

struct ChildRun {
  DWORD exitCode = 0;
  std::vector<std::wstring> logFiles;
  std::string bytes;                // of the only log file
  std::vector<std::wstring> lines;  // split after each line feed
};

// Turns on file logging under [Default] for every level the child's lines use, including T, W, C
// and E.
const char kFileAll[] = "[Default]\nWriteToLogFile=ETVDWC\n";

ChildRun RunLogChild(const ScratchDir& dir, const std::string& ini, const wchar_t* scenario) {
  ChildRun run;
  // An empty ini writes no config at all.
  if (!ini.empty()) WriteBytes(dir.Join(L"LogConfig.ini"), ini);
  run.exitCode = RunChildCopy(L"log_child.exe", dir.path(), scenario);
  run.logFiles = ListFiles(dir.Join(L"Logs\\log_child.exe*.log"));
  // Lines are split only when exactly one log file exists.
  if (run.logFiles.size() != 1) return run;
  ReadBytes(dir.Join(L"Logs\\" + run.logFiles[0]), run.bytes);
  if (run.bytes.size() < 2) return run;
  // Skips the two-byte byte order mark and reads the rest as UTF-16 units.
  std::wstring text(reinterpret_cast<const wchar_t*>(run.bytes.data() + 2), (run.bytes.size() - 2) / 2);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    // Each line keeps its line feed, and a last line without one is still kept: "a\nb" gives "a\n"
    // and "b".
    end = end == std::wstring::npos ? text.size() : end + 1;
    run.lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return run;
}

// "<n>\t<hh:mm:ss>\t[P<pid>]" removed; checks its shape on the way.
std::wstring WithoutPrefix(const std::wstring& line, int expectedCounter) {
  std::wstring counter = std::to_wstring(expectedCounter) + L"\t";
  // The counter has to equal the line's index in the file.
  EXPECT_EQ(line.compare(0, counter.size(), counter), 0) << line;
  size_t time = counter.size();
  // The colons of hh:mm:ss come at fixed offsets: for counter 7, "7\t" is 2 units, so colons fall
  // at 4 and 7 and "\t[P" at 10.
  EXPECT_EQ(line.substr(time + 2, 1), L":");
  EXPECT_EQ(line.substr(time + 5, 1), L":");
  EXPECT_EQ(line.substr(time + 8, 3), L"\t[P");
  size_t close = line.find(L']', time);
  // Cuts through the ']' that closes [P<pid>], or returns the whole line if there is none.
  return close == std::wstring::npos ? line : line.substr(close + 1);
}

// "[T<tid>]" removed.
std::wstring WithoutThread(const std::wstring& line) {
  EXPECT_EQ(line.compare(0, 2, L"[T"), 0) << line;
  return line.substr(line.find(L']') + 1);
}

TEST(LogFileTest, FirstRunMakesTheFolderAndWritesPrefixedUtf16Lines) {
  ScratchDir dir;
  ChildRun run = RunLogChild(dir, kFileAll, L"lines");
  EXPECT_EQ(run.exitCode, 0u);
  ASSERT_EQ(run.logFiles.size(), 1u);
  // "log_child.exe" + "%Y%m%d_%H%M%S" + ".log"
  EXPECT_EQ(run.logFiles[0].size(), std::wstring(L"log_child.exe").size() + 15 + 4);
  ASSERT_GE(run.bytes.size(), 2u);
  // FF FE is the UTF-16 little-endian byte order mark.
  EXPECT_EQ(run.bytes.substr(0, 2), "\xFF\xFE");

  // Two lines come from a static object of another unit, before main.
  ASSERT_EQ(run.lines.size(), 8u);
  std::vector<std::wstring> bodies;
  for (size_t i = 0; i < 5; ++i) {
    bodies.push_back(WithoutThread(WithoutPrefix(run.lines[i], int(i))));
  }
  EXPECT_EQ(bodies[0], L"[StaticUnit][T]built before main\n");
  EXPECT_EQ(bodies[1], L"[static][W]default logger before main\n");
  EXPECT_EQ(bodies[2], L"[MainLog][T]hello 1\n");
  EXPECT_EQ(bodies[3], L"[MainLog][T]narrow text\n");
  // The UTF-8 bytes E4 B8 AD arrive as the single unit U+4E2D.
  EXPECT_EQ(bodies[4], L"[module][C]utf8 \x4E2D\n");
  // A line too long for the buffer is cut to 1023 units but keeps its line
  // break, so the next entry is not glued to it; a narrow one is cut before
  // a whole character.
  EXPECT_EQ(run.lines[5].size(), 1023u);
  EXPECT_EQ(run.lines[5].substr(1020), L"zz\n");
  const std::wstring narrow = run.lines[6];
  EXPECT_EQ(narrow.back(), L'\n');
  // The cut leaves the last character before the line feed whole.
  EXPECT_EQ(narrow[narrow.size() - 2], L'\x4E2D');
  EXPECT_GT(narrow.size(), 300u);
  EXPECT_EQ(WithoutThread(WithoutPrefix(run.lines[7], 7)), L"[MainLog][T]after long\n");
}

TEST(LogFileTest, WithoutConfigOrFileLevelsNoFolderIsMade) {
  ScratchDir dir;
  EXPECT_EQ(RunLogChild(dir, "", L"lines").exitCode, 0u);
  // No config means no Logs folder at all.
  EXPECT_EQ(GetFileAttributesW(dir.Join(L"Logs").c_str()), INVALID_FILE_ATTRIBUTES);
  ScratchDir debugOnly;
  // Levels sent only to OutputDebugString create no folder either.
  EXPECT_EQ(RunLogChild(debugOnly, "[Default]\nOutputDebugString=ET\n", L"lines").exitCode, 0u);
  EXPECT_EQ(GetFileAttributesW(debugOnly.Join(L"Logs").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(LogFileTest, LinesFromTwoThreadsStayWholeWithConsecutiveCounters) {
  ScratchDir dir;
  ChildRun run = RunLogChild(dir, "[MainLog]\nWriteToLogFile=T\n", L"threads");
  // 2 threads × 300 lines each.
  ASSERT_EQ(run.lines.size(), 600u);
  std::set<std::wstring> seen;
  for (size_t i = 0; i < run.lines.size(); ++i) {
    std::wstring body = WithoutThread(WithoutPrefix(run.lines[i], int(i)));
    ASSERT_EQ(body.rfind(L"[MainLog][T]thread ", 0), 0u) << body;
    ASSERT_EQ(body.back(), L'\n');
    seen.insert(body);
  }
  // Every body differs by thread and index, so 600 distinct bodies means no line was lost or
  // duplicated.
  EXPECT_EQ(seen.size(), 600u);
}

TEST(LogFileTest, AppendsAfterCloseWriteNothing) {
  ScratchDir dir;
  ChildRun run = RunLogChild(dir, kFileAll, L"close");
  EXPECT_EQ(run.exitCode, 0u);
  ASSERT_EQ(run.logFiles.size(), 1u);
  // Two static lines plus "before close": neither "after close" nor the reopened file's lines
  // appear.
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_NE(run.lines[2].find(L"before close"), std::wstring::npos);

  ScratchDir racing;
  // Exit code 3 shows that std::exit completed while the other thread was still logging.
  EXPECT_EQ(RunLogChild(racing, kFileAll, L"exit_while_logging").exitCode, 3u);
}

TEST(LogFileTest, NewRunKeepsTheEightNewestOldFilesOfItsOwnExecutable) {
  ScratchDir dir;
  const std::wstring logs = dir.Join(L"Logs\\");
  ASSERT_TRUE(CreateDirectoryW(logs.c_str(), nullptr));
  MakeFilesInOrder(logs, L"log_child.exe2020_", 12);
  ASSERT_TRUE(WriteBytes(logs + L"other.exe2020.log", "x"));
  ASSERT_TRUE(CreateDirectoryW((logs + L"log_child.exe_folder.log").c_str(), nullptr));

  ChildRun run = RunLogChild(dir, kFileAll, L"lines");
  EXPECT_EQ(run.exitCode, 0u);
  std::vector<std::wstring> left = ListFiles(logs + L"log_child.exe*.log");
  // The eight newest planted files (004 to 011) plus this run's own file.
  ASSERT_EQ(left.size(), 9u);
  for (int i = 4; i < 12; ++i)
    EXPECT_EQ(left[size_t(i - 4)], StringPrintfW(L"log_child.exe2020_%03d.log", i));
  // Files of another executable's name are not purged.
  EXPECT_EQ(ListFiles(logs + L"other.exe2020.log").size(), 1u);
  // A folder that matches the pattern is not a file, so it stays.
  EXPECT_EQ(ListFiles(logs + L"log_child.exe_folder.log", true).size(), 1u);
}

// Files of the log's name pattern in a folder outside, each holding its own
// name, and a check that they are all still there as they were.
class OutsideFiles {
 public:
  // Each file is rewritten to hold its own name, so any overwrite or swap shows up.
  explicit OutsideFiles(const std::wstring& folder) : m_folder(folder + L"\\") {
    MakeFilesInOrder(m_folder, L"log_child.exe2020_", 12);
    m_names = ListFiles(m_folder + L"*");
    for (const std::wstring& name : m_names)
      WriteBytes(m_folder + name, std::string(name.begin(), name.end()));
  }
  void ExpectUntouched() const {
    // m_names came from the sorted ListFiles, so a plain comparison is enough.
    EXPECT_EQ(ListFiles(m_folder + L"*"), m_names) << "a file was made or deleted outside";
    for (const std::wstring& name : m_names) {
      std::string bytes;
      ReadBytes(m_folder + name, bytes);
      EXPECT_EQ(bytes, std::string(name.begin(), name.end())) << name;
    }
  }

 private:
  std::wstring m_folder;
  std::vector<std::wstring> m_names;
};

TEST(LogFileTest, ALogsFolderThatIsALinkIsNotUsed) {
  ScratchDir dir;
  ScratchDir outside;
  OutsideFiles files(outside.path());
  // Logs is a link to the outside folder, so any write or purge through it would change those
  // files.
  if (!testsupport::MakeFolderLink(dir.Join(L"Logs"), outside.path())) GTEST_SKIP() << "no folder links here";
  ChildRun run = RunLogChild(dir, kFileAll, L"lines");
  EXPECT_EQ(run.exitCode, 0u);
  files.ExpectUntouched();
  EXPECT_TRUE(testsupport::RemoveFolderLink(dir.Join(L"Logs")));
}

// The run's log name for a start `offset` seconds from now.
std::wstring LogNameIn(int offset) {
  const time_t when = std::time(nullptr) + offset;
  wchar_t stamp[32] = {};
  // Uses local time in the same stamp format as the log file names.
  std::wcsftime(stamp, 32, L"%Y%m%d_%H%M%S", std::localtime(&when));
  return std::wstring(L"log_child.exe") + stamp + L".log";
}

TEST(LogFileTest, ALogNameWithASecondNameIsNotWritten) {
  ScratchDir dir;
  ScratchDir outside;
  const std::wstring victim = outside.Join(L"victim.txt");
  ASSERT_TRUE(WriteBytes(victim, "keep"));
  const std::wstring logs = dir.Join(L"Logs\\");
  ASSERT_TRUE(CreateDirectoryW(logs.c_str(), nullptr));
  // Every name the child can take while it starts, within a generous minute.
  for (int offset = -1; offset <= 60; ++offset)
    ASSERT_TRUE(CreateHardLinkW((logs + LogNameIn(offset)).c_str(), victim.c_str(), nullptr));
  const size_t planted = ListFiles(logs + L"*").size();

  ChildRun run = RunLogChild(dir, kFileAll, L"lines");
  EXPECT_EQ(run.exitCode, 0u);
  std::string bytes;
  ASSERT_TRUE(ReadBytes(victim, bytes));
  EXPECT_EQ(bytes, "keep");
  // Neither written nor purged: a file with another name is not only ours.
  EXPECT_EQ(ListFiles(logs + L"*").size(), planted);
}

TEST(LogFileTest, PurgeLeavesEightOrFewerAlone) {
  ScratchDir dir;
  const std::wstring folder = dir.path() + L"\\";
  // Exactly eight matching files means nothing is deleted.
  MakeFilesInOrder(folder, OwnName(), 8);
  LogFile::PurgeOld(folder.c_str());
  EXPECT_EQ(ListFiles(folder + L"*.log").size(), 8u);
}

TEST(LogFileTest, PurgeLooksAtNoMoreThanSixtyFourFiles) {
  ScratchDir dir;
  const std::wstring folder = dir.path() + L"\\";
  for (int i = 0; i < 70; ++i) {
    ASSERT_TRUE(WriteBytes(folder + OwnName() + StringPrintfW(L"%03d.log", i), "x"));
  }
  LogFile::PurgeOld(folder.c_str());
  // Only 64 of the 70 files are looked at, and 8 of those are kept, so 56 are deleted and 14
  // remain.
  EXPECT_EQ(ListFiles(folder + L"*.log").size(), 70u - 56u);
}

TEST(LogFileTest, SortStepKeepsAscendingTimesWithLaterListedFirstAmongEquals) {
  LogFile::PurgeEntry entries[4] = {};
  const DWORD times[4] = {5, 9, 5, 1};
  for (int i = 0; i < 4; ++i) {
    entries[i].name[0] = wchar_t(L'a' + i);
    entries[i].created.dwHighDateTime = 1;
    entries[i].created.dwLowDateTime = times[i];
    // Each call places entry i among the sorted entries before it. With times a5, b9, c5, d1: [a],
    // then [a,b], then c ties with a and goes first, giving [c,a,b], then [d,c,a,b].
    LogFile::SortByCreationTime(entries, i);
  }
  std::wstring order;
  for (const auto& entry : entries) order += entry.name[0];
  EXPECT_EQ(order, L"dcab");
}

TEST(LogFileTest, ClampTimeFieldsPutsFieldsIntoRange) {
  struct tm fields = {};
  fields.tm_year = 126;
  fields.tm_mon = 12;
  fields.tm_mday = 0;
  fields.tm_hour = 24;
  fields.tm_min = -1;
  fields.tm_sec = 61;
  fields.tm_wday = 7;
  fields.tm_yday = 366;
  // Each out-of-range field becomes the low end of its range, 1 for the day of the month and 0 for
  // the rest, not the nearest bound: hour 24 gives 0, not 23. The year is left as it is.
  ClampTimeFields(&fields);
  EXPECT_EQ(fields.tm_year, 126);
  EXPECT_EQ(fields.tm_mon, 0);
  EXPECT_EQ(fields.tm_mday, 1);
  EXPECT_EQ(fields.tm_hour, 0);
  EXPECT_EQ(fields.tm_min, 0);
  EXPECT_EQ(fields.tm_sec, 0);
  EXPECT_EQ(fields.tm_wday, 0);
  EXPECT_EQ(fields.tm_yday, 0);
}

}  // namespace
