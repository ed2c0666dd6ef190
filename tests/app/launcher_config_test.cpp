// The distribution id in the launcher's enciphered configuration, and the
// launcher databases removed after the download.
#include <gtest/gtest.h>

#include <windows.h>

#include <json/json.h>

#include <string>

#include "app/launcher_config.h"
#include "common/json_text.h"
#include "common/config_file.h"
#include "common/logger.h"
#include "common/path_util.h"
#include "attribution_test_support.h"
#include "tests/support/planted_link.h"
#include "tests/support/test_support.h"

using testsupport::ScratchDir;
using testsupport::WriteTextFile;

namespace {

// Fixture giving each test a fresh scratch folder and the path of a config file in it. WriteConfig
// and ReadConfig both go through the config-file helpers with the cipher flag set, so each test
// deals only in the plain JSON that WriteLauncherDistributeId sees after deciphering.
class LauncherConfigTest : public testing::Test {
 protected:
  // ASSERT_TRUE in a void helper ends only this helper, not the calling test, but a failed write
  // is still reported as a failure.
  void WriteConfig(const std::string& json) { ASSERT_TRUE(WriteConfigFileText(path_, json, true)); }
  // Deciphers, then parses, and when text is given also hands back the deciphered bytes, so tests
  // can compare the exact layout as well as single fields. EXPECT is used because ASSERT cannot
  // return a value; on failure the returned root is simply null.
  Json::Value ReadConfig(std::string* text = nullptr) {
    std::string plain;
    Json::Value root;
    EXPECT_TRUE(ReadConfigFileText(path_, true, plain));
    EXPECT_TRUE(json_parse_text(plain.c_str(), root));
    if (text) *text = plain;
    return root;
  }

  ScratchDir dir_;
  // Members are built in declaration order, so this must stay below dir_: it calls Join on the
  // scratch folder while being initialised.
  const std::wstring path_ = dir_.Join(L"cfg.ini");
};

}  // namespace

// The input has a leading comment, a trailing line comment and no DistributeID key. The expected
// text shows the id inserted between Channel and Name, because object keys come out sorted, and
// both comments kept in their places.
TEST_F(LauncherConfigTest, SetsTheIdInTheStyledLayoutKeepingCommentsAndEnciphersAgain) {
  WriteConfig(
      "// launcher settings\n"
      "{\"LauncherInfo\":{\"Channel\":7, // the channel\n"
      "\"Name\":\"m\"},\"Top\":[1,2]}");
  EXPECT_EQ(WriteLauncherDistributeId(path_, L"dist_42", TestLogger()), DistributeIdResult::kWritten);
  std::string text;
  const Json::Value root = ReadConfig(&text);
  EXPECT_EQ(root["LauncherInfo"]["DistributeID"].asString(), "dist_42");
  // The styled writer's bytes: it puts a line break before a leading comment.
  const std::string styled =
      "\n// launcher settings\n"
      "{\n"
      "   \"LauncherInfo\" : {\n"
      "      \"Channel\" : 7, // the channel\n"
      "      \"DistributeID\" : \"dist_42\",\n"
      "      \"Name\" : \"m\"\n"
      "   },\n"
      "   \"Top\" : [ 1, 2 ]\n"
      "}\n";
  // Compared byte for byte, so any change in indentation, spacing or where a comment sits fails
  // this check.
  EXPECT_EQ(text, styled);
  // Written again, the comments neither move nor pile up.
  EXPECT_EQ(WriteLauncherDistributeId(path_, L"dist_42", TestLogger()), DistributeIdResult::kWritten);
  // The second write starts from the already styled text, so identical bytes show that rewriting
  // is stable and adds no further line breaks or comment copies.
  ReadConfig(&text);
  EXPECT_EQ(text, styled);
  // FileBytes reads the raw bytes on disk; the key name being absent there shows that the content
  // went back enciphered.
  EXPECT_EQ(FileBytes(path_).find("LauncherInfo"), std::string::npos);  // not in clear
}

// A null LauncherInfo is replaced by an object holding only the id. The next test shows that other
// values that are not objects are refused instead.
TEST_F(LauncherConfigTest, NullLauncherInfoBecomesAnObjectWithTheId) {
  WriteConfig("{\"LauncherInfo\":null,\"Top\":1}");
  EXPECT_EQ(WriteLauncherDistributeId(path_, L"d1", TestLogger()), DistributeIdResult::kWritten);
  std::string text;
  ReadConfig(&text);
  EXPECT_EQ(text, "{\n   \"LauncherInfo\" : {\n      \"DistributeID\" : \"d1\"\n   },\n   \"Top\" : 1\n}\n");
}

TEST_F(LauncherConfigTest, ReplacesAnEarlierIdAndKeepsNonAsciiText) {
  WriteConfig("{\"LauncherInfo\":{\"DistributeID\":\"old\"}}");
  // The id arrives as a wide string and is stored as UTF-8; the expected escapes are that UTF-8
  // form of the id.
  EXPECT_EQ(WriteLauncherDistributeId(path_, L"渠道-9", TestLogger()), DistributeIdResult::kWritten);
  EXPECT_EQ(ReadConfig()["LauncherInfo"]["DistributeID"].asString(), "\xE6\xB8\xA0\xE9\x81\x93-9");
}

// Each case must return its result and leave the file's bytes exactly as they were. A LauncherInfo
// that is not an object gives kNoLauncherInfo, a top level that is not an object or text that does
// not parse gives kUnreadable, and an empty id gives kNoId even when LauncherInfo is fine.
TEST_F(LauncherConfigTest, LeavesTheFileUntouchedWhenThereIsNothingToSet) {
  struct Case {
    const char* json;
    const wchar_t* id;
    DistributeIdResult result;
  } cases[] = {
      {"{\"Other\":{}}", L"d1", DistributeIdResult::kNoLauncherInfo},
      {"{\"LauncherInfo\":\"text\"}", L"d1", DistributeIdResult::kNoLauncherInfo},
      {"{\"LauncherInfo\":[1]}", L"d1", DistributeIdResult::kNoLauncherInfo},
      {"{\"LauncherInfo\":false}", L"d1", DistributeIdResult::kNoLauncherInfo},
      {"[{\"LauncherInfo\":{}}]", L"d1", DistributeIdResult::kUnreadable},
      {"not json", L"d1", DistributeIdResult::kUnreadable},
      {"{\"LauncherInfo\":{}}", L"", DistributeIdResult::kNoId},
  };
  // Every case rewrites the same path, so the bytes to compare against are taken again for each
  // case.
  for (const Case& c : cases) {
    WriteConfig(c.json);
    const std::string before = FileBytes(path_);
    EXPECT_EQ(WriteLauncherDistributeId(path_, c.id, TestLogger()), c.result) << c.json;
    EXPECT_EQ(FileBytes(path_), before) << c.json;
  }
}

TEST_F(LauncherConfigTest, PlainOrMissingFileIsNotWritten) {
  // Written without the cipher, so deciphering fails. Only a refusal of some kind is checked, not
  // which one.
  ASSERT_TRUE(WriteTextFile(path_, "{\"LauncherInfo\":{}}"));  // not enciphered
  const std::string before = FileBytes(path_);
  EXPECT_NE(WriteLauncherDistributeId(path_, L"d1", TestLogger()), DistributeIdResult::kWritten);
  EXPECT_EQ(FileBytes(path_), before);

  // A missing file is reported in the log and is not created by the attempt.
  LogCapture log;
  EXPECT_EQ(WriteLauncherDistributeId(dir_.Join(L"missing.ini"), L"d1", TestLogger()),
            DistributeIdResult::kNoFile);
  EXPECT_TRUE(log.Contains(L"[MiniManager][WriteDistributeId] cfg file not found!"));
  EXPECT_FALSE(FileExists(dir_.Join(L"missing.ini")));
}

// The file lies in the install folder, where other programs can write: one
// over the bound is not read at all, counts as unreadable and stays as it is.
TEST_F(LauncherConfigTest, ConfigurationOverTheBoundIsNotRead) {
  const std::string json = "{\"LauncherInfo\":{}}";
  struct Case {
    size_t padding;
    DistributeIdResult result;
  } cases[] = {
      {kMaxLauncherConfigBytes - 64, DistributeIdResult::kWritten},
      {kMaxLauncherConfigBytes, DistributeIdResult::kUnreadable},  // the cipher adds its bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padding);
    WriteConfig(json + std::string(c.padding, ' '));
    const std::string before = FileBytes(path_);
    LogCapture log;
    EXPECT_EQ(WriteLauncherDistributeId(path_, L"d1", TestLogger()), c.result);
    // Whether the file was refused, left unchanged and logged must all agree: a write must change
    // the bytes and log nothing about the size.
    const bool refused = c.result == DistributeIdResult::kUnreadable;
    EXPECT_EQ(refused, FileBytes(path_) == before);
    EXPECT_EQ(refused, log.Contains(L"[MiniManager][WriteDistributeId] cfg file larger than 1048576 bytes"));
  }
}

// Only the two named databases go; a third database in the same folder must survive. The later
// calls, with nothing left to delete and with a root that does not exist, must not disturb it
// either.
TEST(LauncherDatabases, DeletesBothDatabasesAndNothingElse) {
  ScratchDir dir;
  const std::wstring folder = dir.Join(L"brov_launcher");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  for (const wchar_t* name : {L"test_launcher.db", L"production_launcher.db", L"settings.db"}) {
    ASSERT_TRUE(WriteTextFile(folder + L"\\" + name, "db"));
  }
  DeleteLauncherDatabases(dir.path(), TestLogger());
  EXPECT_FALSE(FileExists(folder + L"\\test_launcher.db"));
  EXPECT_FALSE(FileExists(folder + L"\\production_launcher.db"));
  EXPECT_TRUE(FileExists(folder + L"\\settings.db"));
  DeleteLauncherDatabases(dir.path(), TestLogger());  // nothing left to delete: no harm
  DeleteLauncherDatabases(dir.Join(L"nowhere"), TestLogger());
  EXPECT_TRUE(FileExists(folder + L"\\settings.db"));
}

// Deletes reach only the launcher's own files: not a database name that is
// a second name of a file elsewhere, and nothing through a "brov_launcher"
// that is a link to another folder.
TEST(LauncherDatabases, NothingIsDeletedAsASecondNameOrThroughALink) {
  using testsupport::Plant;
  // Each case plants one link: a hard link for the database name, or a folder link for
  // brov_launcher itself. Each case also names the log fragment the refusal must produce.
  const struct {
    const char* what;
    Plant plant;
    const wchar_t* logged;
  } cases[] = {
      {"a database is a second name", Plant::kHardLink, L"is no plain file with one name, not deleted"},
      {"the folder is a link", Plant::kFolderLink, L"is no plain folder, nothing deleted"},
  };
  // Cases whose link could not be made are recorded and passed over; if any were, the whole test
  // is marked skipped with their rows after the loop.
  testsupport::PlantSkips skips;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ScratchDir outside;
    const std::wstring victim = outside.Join(L"test_launcher.db");
    ASSERT_TRUE(WriteTextFile(victim, "someone else's"));
    const std::wstring folder = dir.Join(L"brov_launcher");
    const std::wstring planted = folder + L"\\test_launcher.db";
    const bool folderLink = c.plant == Plant::kFolderLink;
    // For the folder-link case, brov_launcher must not exist yet, since the link itself takes that
    // name.
    if (!folderLink) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    // The hard link gives the database name a second name for the victim. The folder link points
    // brov_launcher at the outside folder. Either way the planted path reaches the victim's file.
    const testsupport::PlantedLink link(c.plant, folderLink ? folder : planted,
                                        folderLink ? outside.path() : victim);
    if (!skips.Made(link, c.what)) continue;
    LogCapture log;
    DeleteLauncherDatabases(dir.path(), TestLogger());
    EXPECT_EQ(FileBytes(victim), "someone else's");
    // The planted name still existing shows that neither the link name nor the file behind it was
    // removed.
    EXPECT_TRUE(FileExists(planted)) << "a name the launcher does not own was deleted";
    EXPECT_TRUE(log.Contains(c.logged));
  }
  if (skips.any()) GTEST_SKIP() << skips.rows();
}
