// Removal of the install folder through the file API.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "app/folder_identity.h"
#include "app/install_dir_remover.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "attribution_test_support.h"
#include "tests/support/test_support.h"

using testsupport::ScratchDir;
using testsupport::WriteTextFile;

namespace {

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A directory link at `link` to `target` made by the system, where the
// runtime can make one.
bool MakeSystemFolderLink(const std::wstring& link, const std::wstring& target) {
  using CreateLinkFn = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  auto createLink = reinterpret_cast<CreateLinkFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "CreateSymbolicLinkW")));
  if (!createLink || !createLink(link.c_str(), target.c_str(), 1 /* directory */)) return false;
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Directory links for one test. Wine 8 makes none (its junction request
// fails and its symbolic link call makes nothing), so there the link is
// played by its target itself, moved to the link's name and met by the
// remover as a link: entering it reaches what a real link points to, and
// removing it as a link moves it back where it came from.
class FolderLinks {
 public:
  FolderLinks() {
    m_standIns.isLink = [this](const std::wstring& path) { return Find(path) != m_links.end(); };
    m_standIns.removeLink = [this](const std::wstring& path) {
      const auto found = Find(path);
      if (found == m_links.end() || !MoveFileW(found->first.c_str(), found->second.c_str())) return false;
      m_links.erase(found);
      return true;
    };
    SetLinkStandInsForTest(&m_standIns);
  }
  ~FolderLinks() { SetLinkStandInsForTest(nullptr); }

  bool Make(const std::wstring& link, const std::wstring& target) {
    if (MakeSystemFolderLink(link, target)) return true;
    if (!MoveFileW(target.c_str(), link.c_str())) return false;
    m_links.emplace_back(link, target);
    return true;
  }

 private:
  using Links = std::vector<std::pair<std::wstring, std::wstring>>;  // link, target

  // The remover names an entry by its full path, with the long-path prefix.
  Links::iterator Find(const std::wstring& path) {
    for (auto it = m_links.begin(); it != m_links.end(); ++it) {
      const std::wstring& link = it->first;
      if (path.size() >= link.size() &&
          lstrcmpiW(path.c_str() + path.size() - link.size(), link.c_str()) == 0) {
        return it;
      }
    }
    return m_links.end();
  }

  LinkStandIns m_standIns;
  Links m_links;
};

void MakeTree(const std::wstring& root) {
  ASSERT_TRUE(CreateDirectoryRecursive((root + L"\\a\\b\\c").c_str()));
  ASSERT_TRUE(WriteTextFile(root + L"\\top.txt", "1"));
  ASSERT_TRUE(WriteTextFile(root + L"\\a\\b\\deep.txt", "2"));
  ASSERT_TRUE(WriteTextFile(root + L"\\a\\b\\c\\locked.txt", "3"));
  ASSERT_TRUE(SetFileAttributesW((root + L"\\a\\b\\c\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW((root + L"\\a\\b").c_str(), FILE_ATTRIBUTE_READONLY));
}

}  // namespace

TEST(InstallDirRemover, RemovesNestedAndReadOnlyEntries) {
  ScratchDir dir;
  const std::wstring game = dir.Join(L"Morvessa");
  MakeTree(game);
  ASSERT_TRUE(WriteTextFile(dir.Join(L"beside.txt"), "stays"));
  EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger()));
  EXPECT_FALSE(Exists(game));
  EXPECT_TRUE(Exists(dir.Join(L"beside.txt")));
}

TEST(InstallDirRemover, NamesThatACommandInterpreterWouldExpandRemoveOnlyThemselves) {
  ScratchDir dir;  // itself inside %TEMP%: expanding the name would remove it
  ASSERT_TRUE(WriteTextFile(dir.Join(L"beside.txt"), "stays"));
  for (const wchar_t* name : {L"%TEMP%", L"a & rd b", L"x%TEMP%y", L"游戏 目录"}) {
    const std::wstring game = dir.Join(name);
    MakeTree(game);
    EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger())) << name;
    EXPECT_FALSE(Exists(game)) << name;
  }
  EXPECT_TRUE(Exists(dir.Join(L"beside.txt")));
}

TEST(InstallDirRemover, TrailingSeparatorAndMissingFolder) {
  ScratchDir dir;
  const std::wstring game = dir.Join(L"game");
  MakeTree(game);
  EXPECT_TRUE(RemoveDirectoryTree(game + L"\\", TestLogger()));
  EXPECT_FALSE(Exists(game));
  EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger()));  // already gone
  EXPECT_TRUE(Exists(dir.path()));
}

TEST(InstallDirRemover, RefusesRootsEmptyPathsAndFiles) {
  ScratchDir dir;
  ASSERT_TRUE(WriteTextFile(dir.Join(L"file.txt"), "x"));
  LogCapture log;
  EXPECT_FALSE(RemoveDirectoryTree(L"", TestLogger()));
  EXPECT_FALSE(RemoveDirectoryTree(L"C:\\", TestLogger()));
  EXPECT_FALSE(RemoveDirectoryTree(L"\\\\server\\share", TestLogger()));
  EXPECT_FALSE(RemoveDirectoryTree(dir.Join(L"file.txt"), TestLogger()));
  EXPECT_TRUE(Exists(dir.Join(L"file.txt")));
  EXPECT_TRUE(log.Contains(L"refused"));
}

TEST(InstallDirRemover, ALinkInsideIsRemovedWithoutTouchingItsTarget) {
  ScratchDir dir;
  const std::wstring outside = dir.Join(L"outside");
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(outside + L"\\precious.txt", "keep"));
  const std::wstring game = dir.Join(L"game");
  MakeTree(game);
  FolderLinks links;
  ASSERT_TRUE(links.Make(game + L"\\link", outside));
  std::vector<std::wstring> entered;
  const auto record = [&](const std::wstring& folder) { entered.push_back(folder); };
  EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger(), record));
  EXPECT_FALSE(Exists(game));
  EXPECT_TRUE(Exists(outside + L"\\precious.txt"));
  for (const std::wstring& folder : entered) EXPECT_FALSE(EndsWith(folder, L"\\link")) << "entered the link";
}

// A file someone linked into the folder under a second name is not only
// the folder's: neither its read-only flag nor the name is touched (a
// cancel must not change a file elsewhere), and everything else goes.
TEST(InstallDirRemover, AFileWithASecondNameIsLeftAsItIs) {
  ScratchDir dir;
  const std::wstring victim = dir.Join(L"victim.txt");
  ASSERT_TRUE(WriteTextFile(victim, "keep"));
  ASSERT_TRUE(SetFileAttributesW(victim.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::wstring game = dir.Join(L"game");
  MakeTree(game);
  const std::wstring linked = game + L"\\a\\linked.txt";
  ASSERT_TRUE(CreateHardLinkW(linked.c_str(), victim.c_str(), nullptr));

  LogCapture log;
  EXPECT_FALSE(RemoveDirectoryTree(game, TestLogger()));
  const DWORD attributes = GetFileAttributesW(victim.c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      << "the flag of a file elsewhere was cleared";
  EXPECT_TRUE(Exists(linked));
  EXPECT_TRUE(log.Contains(L"left: the file has another name"));
  EXPECT_FALSE(Exists(game + L"\\top.txt"));
  EXPECT_FALSE(Exists(game + L"\\a\\b"));
  SetFileAttributesW(victim.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Every folder on the way down is held while its entries go: neither it nor
// a folder above it can be renamed meanwhile, so no other folder can be put
// in its place. Each held folder is tried from the hook.
TEST(InstallDirRemover, HeldFoldersCannotBeRenamed) {
  ScratchDir dir;
  const std::wstring game = dir.Join(L"game");
  MakeTree(game);
  std::vector<std::wstring> held;
  std::vector<std::wstring> renamed;
  const auto tryRename = [&](const std::wstring& folder) {
    held.push_back(folder);
    for (const std::wstring& path : held) {  // this folder and every one above it
      if (MoveFileW(path.c_str(), (path + L"-moved").c_str())) {
        renamed.push_back(path);
        MoveFileW((path + L"-moved").c_str(), path.c_str());
      }
    }
  };
  EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger(), tryRename));
  EXPECT_EQ(4u, held.size()) << "game, a, a\\b, a\\b\\c";
  EXPECT_TRUE(renamed.empty()) << renamed.size() << " held folder(s) renamed";
  EXPECT_FALSE(Exists(game));
}

// A folder swapped for a link after its parent was listed is met as the
// link: removed, never entered, and what it points to stays.
TEST(InstallDirRemover, AFolderSwappedForALinkIsNotEntered) {
  ScratchDir dir;
  const std::wstring outside = dir.Join(L"outside");
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(outside + L"\\precious.txt", "keep"));
  const std::wstring game = dir.Join(L"game");
  for (const wchar_t* name : {L"\\one", L"\\two"}) {
    ASSERT_TRUE(CreateDirectoryRecursive((game + name + L"\\inner").c_str()));
    ASSERT_TRUE(WriteTextFile(game + name + L"\\inner\\file.txt", "x"));
  }
  FolderLinks links;

  // When the first of the two is entered, the other one (listed already,
  // not yet entered) is moved aside and a link to `outside` takes its name.
  int swaps = 0;
  const auto swapSibling = [&](const std::wstring& folder) {
    const std::wstring one = game + L"\\one";
    const std::wstring two = game + L"\\two";
    if (swaps > 0 || !(EndsWith(folder, L"\\one") || EndsWith(folder, L"\\two"))) return;
    const std::wstring sibling = EndsWith(folder, L"\\one") ? two : one;
    if (MoveFileW(sibling.c_str(), dir.Join(L"aside").c_str()) && links.Make(sibling, outside)) ++swaps;
  };
  EXPECT_TRUE(RemoveDirectoryTree(game, TestLogger(), swapSibling));
  EXPECT_EQ(1, swaps);
  EXPECT_FALSE(Exists(game));
  EXPECT_TRUE(Exists(outside + L"\\precious.txt"));
}

// A recorded folder goes only while its path names that very folder.
TEST(InstallDirRemover, ARecordedFolderGoesOnlyWhileThePathStillNamesIt) {
  enum class Change { kNone, kReplaced, kUnrecorded };
  struct Case {
    Change change;
    bool removed;
  };
  const Case cases[] = {{Change::kNone, true}, {Change::kReplaced, false}, {Change::kUnrecorded, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    ScratchDir dir;
    const std::wstring game = dir.Join(L"game");
    ASSERT_TRUE(CreateDirectoryRecursive((game + L"\\a\\b").c_str()));
    ASSERT_TRUE(WriteTextFile(game + L"\\a\\b\\deep.txt", "2"));
    const FolderIdentity recorded =
        c.change == Change::kUnrecorded ? FolderIdentity() : ReadFolderIdentity(game);
    if (c.change == Change::kReplaced) {
      ASSERT_TRUE(MoveFileW(game.c_str(), dir.Join(L"aside").c_str()));
      ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
      ASSERT_TRUE(WriteTextFile(game + L"\\other.txt", "keep"));
    }
    LogCapture log;
    EXPECT_EQ(c.removed, RemoveRecordedFolder(game, recorded, TestLogger()));
    EXPECT_EQ(c.removed, !Exists(game));
    EXPECT_EQ(!c.removed, log.Contains(L"not the folder this run made"));
    if (c.change == Change::kReplaced) {
      EXPECT_TRUE(Exists(dir.Join(L"aside\\a\\b\\deep.txt")));
    }
  }
}

// The empty folders this run made above the install folder go with it; a
// folder that was there before, one with anything in it, or one put in the
// place of a folder made stays, and so does every folder above it.
TEST(InstallDirRemover, TheEmptyParentsThisRunMadeGoWithIt) {
  enum class Change { kNone, kFileInNearest, kNearestReplaced, kTopExisted };
  struct Case {
    const char* name;
    Change change;
    bool nearestGone;
    bool topGone;
  };
  const Case cases[] = {
      {"both made, both empty", Change::kNone, true, true},
      {"a file in the nearest", Change::kFileInNearest, false, false},
      {"the nearest replaced", Change::kNearestReplaced, false, false},
      {"the top there before", Change::kTopExisted, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::wstring top = dir.Join(L"Games");
    const std::wstring nearest = top + L"\\Morvessa";
    const std::wstring game = nearest + L"\\launcher";
    ASSERT_TRUE(CreateDirectoryRecursive((game + L"\\bin").c_str()));
    ASSERT_TRUE(WriteTextFile(game + L"\\bin\\engine.dll", "x"));
    const FolderIdentity gameIdentity = ReadFolderIdentity(game);
    std::vector<MadeFolder> made = {{nearest, ReadFolderIdentity(nearest)}};
    if (c.change != Change::kTopExisted) made.push_back({top, ReadFolderIdentity(top)});
    if (c.change == Change::kFileInNearest) ASSERT_TRUE(WriteTextFile(nearest + L"\\saved.txt", "keep"));
    if (c.change == Change::kNearestReplaced) {
      ASSERT_TRUE(MoveFileW(nearest.c_str(), dir.Join(L"aside").c_str()));
      ASSERT_TRUE(CreateDirectoryRecursive((game).c_str()));
    }
    const FolderIdentity removedIdentity =
        c.change == Change::kNearestReplaced ? ReadFolderIdentity(game) : gameIdentity;
    ASSERT_TRUE(RemoveRecordedFolder(game, removedIdentity, TestLogger()));
    RemoveMadeParents(made, TestLogger());
    EXPECT_EQ(c.nearestGone, !Exists(nearest));
    EXPECT_EQ(c.topGone, !Exists(top));
    EXPECT_TRUE(Exists(dir.path())) << "a folder nobody recorded went";
    if (c.change == Change::kFileInNearest) EXPECT_TRUE(Exists(nearest + L"\\saved.txt"));
  }
}
