// The engine's install script: placeholders, escaping, the launcher filter
// and the template file, against golden files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/install_script.h"
#include "bus/control_base.h"
#include "common/json_text.h"
#include "bus/repo_messages.h"
#include "common/config.h"
#include "app/session_params.h"
#include "common/logger.h"
#include "tests/app/app_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"
#include "tests/support/test_support.h"

namespace {

Logger g_log("StageBaseLog");

std::string Repeated(const std::string& part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

// The finished script of a template that the engine takes.
std::string Built(const std::wstring& exeDir, CConfig& config, const std::string& managerExeName,
                  bool isLauncher) {
  std::string script;
  EXPECT_EQ(BuildInstallScript(exeDir, config, managerExeName, isLauncher, g_log, script),
            InstallScriptRead::kRead);
  return script;
}

// Answers the repository query with a version, as the version query does
// once the service replied.
class RepoVersionService : public control_base {
 public:
  explicit RepoVersionService(std::string version) : m_version(std::move(version)) {
    register_message_service<i_service_get_repo_info>(
        [this](const std::shared_ptr<i_service_get_repo_info>& query) {
          query->repo_info.version_id = m_version;
        });
  }

 private:
  std::string m_version;
};

struct ScriptCase {
  const char* name;
  const char* script;  // golden template
  bool is_launcher;
  const char* settings;  // inner XML of <Quillrun>
  const char* manager_exe_name;
  const char* repo_version;  // null: the version service has not answered
  const char* expected;      // golden result
};

const char kNames[] =
    "<Product><ProductName>Morvessa</ProductName><CompanyName>Corvane</CompanyName></Product>";

class InstallScriptGoldenTest : public ::testing::TestWithParam<ScriptCase> {
 protected:
  testsupport::ScratchDir scratch_;
};

TEST_P(InstallScriptGoldenTest, MatchesGolden) {
  const ScriptCase& c = GetParam();
  ASSERT_TRUE(testsupport::WriteTextFile(scratch_.Join(L"install_script.dat"),
                                         GoldenText("install_script", c.script)));
  CConfig config;
  config.Open(WriteSettings(scratch_, c.settings), false);
  std::unique_ptr<RepoVersionService> service;
  if (c.repo_version) service.reset(new RepoVersionService(c.repo_version));

  const std::string script = Built(scratch_.path(), config, c.manager_exe_name, c.is_launcher);
  EXPECT_EQ(GoldenText("install_script", c.expected), script);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallScriptGoldenTest,
    ::testing::Values(
        // Lines joined; the default launcher name; the version setting's default.
        ScriptCase{"game", "placeholders.dat", false, kNames, "", nullptr, "placeholders_game.expected"},
        ScriptCase{"launcher", "placeholders.dat", true, kNames, "launcher.exe", "3.2.1.0",
                   "placeholders_launcher.expected"},
        // A quote or backslash stays inside its JSON string; dollar signs are plain text.
        ScriptCase{"quote", "placeholders.dat", false,
                   "<Product><ProductName>Mor\"vessa\\x</ProductName><CompanyName>$$ and $&amp;</CompanyName>"
                   "</Product>",
                   "", "1.0\",\"evil\":\"1", "placeholders_quote.expected"},
        ScriptCase{"reg_launcher", "reg_two.dat", true, "", "launcher.exe", nullptr,
                   "reg_two_launcher.expected"},
        ScriptCase{"reg_game", "reg_two.dat", false, "", "launcher.exe", nullptr, "reg_two_game.expected"},
        ScriptCase{"reg_case", "reg_case.dat", true, "", "launcher.exe", nullptr,
                   "reg_case_launcher.expected"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(InstallScriptTest, QuotedVersionAddsNoMember) {
  InstallScriptInputs inputs;
  inputs.exe_name = "launcher.exe";
  inputs.repo_version = "1\",\"run\":\"calc.exe";
  std::string script;
  ASSERT_TRUE(FillInstallScript("{\"version\":\"%version%\"}", MakeInstallScriptValues(inputs),
                                kInstallScriptMaxBytes, script));
  Json::Value root;
  ASSERT_TRUE(json_parse_text(script.c_str(), root));
  EXPECT_EQ(1u, root.getMemberNames().size());
  EXPECT_EQ(inputs.repo_version, root["version"].asString());
}

TEST(InstallScriptTest, ValueHoldingAPlaceholderIsNotReplacedAgain) {
  InstallScriptValues values;
  values.app_name = "%version%";
  values.version = "9";
  std::string script;
  ASSERT_TRUE(FillInstallScript("%app_name% %version%", values, kInstallScriptMaxBytes, script));
  EXPECT_EQ("%version% 9", script);
}

TEST(InstallScriptTest, ExeNameLosesEveryExeSuffix) {
  InstallScriptInputs inputs;
  inputs.exe_name = "my.exe.launcher.exe";
  inputs.is_launcher = true;
  const InstallScriptValues values = MakeInstallScriptValues(inputs);
  EXPECT_EQ("my.launcher", values.exe_name);
  EXPECT_EQ("my.exe.launcher.exe", values.exe_path);
}

// In one pass from the left: what a removal brings together stays, and a
// name of a megabyte of suffixes costs one pass.
TEST(InstallScriptTest, ExeSuffixesAreLeftOutInOnePass) {
  struct Case {
    std::string name;
    std::string exeName;
  } cases[] = {
      {"a.e.exexe", "a.exe"},
      {Repeated(".exe", 256 * 1024) + "game", "game"},
  };
  for (const Case& c : cases) {
    InstallScriptInputs inputs;
    inputs.exe_name = c.name;
    EXPECT_EQ(c.exeName, MakeInstallScriptValues(inputs).exe_name) << c.name.substr(0, 16);
  }
}

TEST(InstallScriptTest, FilterKeepsNonObjectsAndEntriesWithoutKey) {
  const std::string script =
      "{\"script_content\":{\"reg\":[1,{\"a\":2},{\"reg_key\":\"GameInstallPath\"}]},\"z\":0}";
  EXPECT_EQ("{\"script_content\":{\"reg\":[1,{\"a\":2}]},\"z\":0}\n", DropGameInstallPathEntries(script));
  for (const char* unchanged : {"not json", "{\"script_content\":1}", "{\"script_content\":{\"reg\":[]}}",
                                "{\"script_content\":{\"reg\":{}}}", "[1,2]"}) {
    EXPECT_EQ(unchanged, DropGameInstallPathEntries(unchanged));
  }
}

TEST(InstallScriptTest, MissingOrEmptyTemplateGivesNoScript) {
  testsupport::ScratchDir scratch;
  CConfig config;
  config.Open(WriteSettings(scratch, ""), false);
  std::string script = "old";
  EXPECT_EQ(InstallScriptRead::kNone, BuildInstallScript(scratch.path(), config, "", false, g_log, script));
  EXPECT_EQ("", script);
  ASSERT_TRUE(testsupport::WriteTextFile(scratch.Join(L"install_script.dat"), ""));
  EXPECT_EQ("", Built(scratch.path(), config, "", false));
}

TEST(InstallScriptTest, LongLinesAreReadWhole) {
  testsupport::ScratchDir scratch;
  const std::string line(5000, 'x');
  ASSERT_TRUE(
      testsupport::WriteTextFile(scratch.Join(L"install_script.dat"), line + "\r\n" + line + "\n%company%"));
  CConfig config;
  config.Open(WriteSettings(scratch, kNames), false);
  EXPECT_EQ(line + line + "Corvane", Built(scratch.path(), config, "", false));
}

TEST(InstallScriptTest, SettingExeNameUsedWhenManagerHasNone) {
  testsupport::ScratchDir scratch;
  ASSERT_TRUE(testsupport::WriteTextFile(scratch.Join(L"install_script.dat"), "%exe_path%|%exe_name%"));
  CConfig config;
  config.Open(WriteSettings(scratch, "<GameParam><ExeName>client.exe</ExeName></GameParam>"), false);
  EXPECT_EQ("launcher\\\\client.exe|client", Built(scratch.path(), config, "", false));
  EXPECT_EQ("other.exe|other", Built(scratch.path(), config, "other.exe", true));
}

// The template is sized before it is read: one larger than its own cap is
// refused unread, whatever its size. Up to that cap it is read, since the
// engine's bound is on the finished script.
TEST(InstallScriptTest, TemplateLargerThanItsCapIsRefusedUnread) {
  struct Case {
    const char* name;
    unsigned long long bytes;
    InstallScriptRead read;
  } cases[] = {
      {"as long as the engine takes", kInstallScriptMaxBytes, InstallScriptRead::kRead},
      {"one byte more than the engine takes", kInstallScriptMaxBytes + 1, InstallScriptRead::kRead},
      {"at the cap", kInstallScriptTemplateMaxBytes, InstallScriptRead::kRead},
      {"one byte past the cap", kInstallScriptTemplateMaxBytes + 1, InstallScriptRead::kTooLong},
      {"400 MiB", 400ull << 20, InstallScriptRead::kTooLong},
      {"past 4 GiB", (4ull << 30) + 1, InstallScriptRead::kTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir scratch;
    ASSERT_TRUE(WriteSparseFile(scratch.Join(L"install_script.dat"), c.bytes));
    testsupport::LogCapture log;
    std::string text;
    EXPECT_EQ(c.read, ReadInstallScriptTemplate(scratch.path(), g_log, text));
    EXPECT_EQ(c.read == InstallScriptRead::kRead ? c.bytes : 0u, text.size());
    EXPECT_EQ(c.read == InstallScriptRead::kTooLong, log.Contains(L"install script too long"));
  }
}

// A template longer than the engine takes still makes a script when what
// it becomes fits: its line breaks are dropped, a launcher's is compacted.
TEST(InstallScriptTest, TemplateThatShrinksUnderTheBoundMakesAScript) {
  const std::string padding(kInstallScriptMaxBytes, ' ');
  const std::string reg =
      "\"script_content\":{\"reg\":[{\"reg_key\":\"GameInstallPath\"},{\"reg_key\":\"%company%\"}]}";
  struct Case {
    const char* name;
    std::string script;
    bool isLauncher;
    InstallScriptRead read;
    std::string built;
  } cases[] = {
      {"line breaks dropped", std::string(kInstallScriptMaxBytes, '\n') + "%company%\r\n", false,
       InstallScriptRead::kRead, "Corvane"},
      {"launcher's script compacted", "{" + padding + reg + "}", true, InstallScriptRead::kRead,
       "{\"script_content\":{\"reg\":[{\"reg_key\":\"Corvane\"}]}}\n"},
      {"a game's script is not compacted", "{" + padding + reg + "}", false, InstallScriptRead::kTooLong, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir scratch;
    ASSERT_TRUE(testsupport::WriteTextFile(scratch.Join(L"install_script.dat"), c.script));
    CConfig config;
    config.Open(WriteSettings(scratch, kNames), false);
    std::string script;
    EXPECT_EQ(c.read, BuildInstallScript(scratch.path(), config, "", c.isLauncher, g_log, script));
    EXPECT_EQ(c.built, script);
  }
}

// Filling stops at the bound: a long value put in many times is refused
// when the text passes it, not built whole first (a 65,000-byte template of
// one placeholder and a 100,000-character name would make 650 MB).
TEST(InstallScriptTest, FillingStopsAtTheBound) {
  InstallScriptValues values;
  values.app_name = std::string(100000, 'n');
  values.company = "Co";
  struct Case {
    const char* name;
    std::string script;
    size_t bound;
    bool filled;
    size_t bytes;
  } cases[] = {
      {"a long name many times", Repeated("%app_name%", 6500), kInstallScriptMaxBytes, false, 0},
      {"the long name once, bound the template cap", "%app_name%", kInstallScriptTemplateMaxBytes, true,
       100000},
      {"the long name once", "%app_name%", kInstallScriptMaxBytes, false, 0},
      {"exactly at the bound", std::string(kInstallScriptMaxBytes - 2, 'x') + "%company%",
       kInstallScriptMaxBytes, true, kInstallScriptMaxBytes},
      {"one byte past it", std::string(kInstallScriptMaxBytes - 1, 'x') + "%company%", kInstallScriptMaxBytes,
       false, 0},
      {"past it by text alone", std::string(kInstallScriptMaxBytes + 1, 'x'), kInstallScriptMaxBytes, false,
       0},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_EQ(c.filled, FillInstallScript(c.script, values, c.bound, out)) << c.name;
    EXPECT_EQ(c.bytes, out.size()) << c.name;
    // What the filling took stays within the bound (the string grows by
    // doubling at most), however much the whole text would have held.
    EXPECT_LE(out.capacity(), 2 * c.bound) << c.name;
  }
}

// Built whole, the same template and name: refused, logged, no script.
TEST(InstallScriptTest, LongNameInEveryPlaceholderIsRefused) {
  testsupport::ScratchDir scratch;
  ASSERT_TRUE(testsupport::WriteTextFile(scratch.Join(L"install_script.dat"), Repeated("%app_name%", 6500)));
  CConfig config;
  config.Open(WriteSettings(scratch,
                            "<Product><ProductName>" + std::string(100000, 'n') + "</ProductName></Product>"),
              false);
  for (bool isLauncher : {false, true}) {
    testsupport::LogCapture log;
    std::string script;
    EXPECT_EQ(InstallScriptRead::kTooLong,
              BuildInstallScript(scratch.path(), config, "", isLauncher, g_log, script));
    EXPECT_TRUE(script.empty()) << script.size();
    EXPECT_TRUE(log.Contains(L"install script too long[more than")) << isLauncher;
  }
}

// A template that fits can still grow past the field with its values.
TEST(InstallScriptTest, FinishedScriptLongerThanTheEngineTakesIsRefused) {
  testsupport::ScratchDir scratch;
  ASSERT_TRUE(testsupport::WriteTextFile(scratch.Join(L"install_script.dat"),
                                         std::string(kInstallScriptMaxBytes - 9, 'x') + "%company%"));
  CConfig config;
  config.Open(WriteSettings(scratch, "<Product><CompanyName>Corvane Interactive</CompanyName></Product>"),
              false);
  std::string script;
  EXPECT_EQ(InstallScriptRead::kTooLong,
            BuildInstallScript(scratch.path(), config, "", false, g_log, script));
  EXPECT_TRUE(script.empty()) << script.size();
  CConfig shorter;
  shorter.Open(WriteSettings(scratch, "<Product><CompanyName>Corv</CompanyName></Product>"), false);
  EXPECT_EQ(kInstallScriptMaxBytes - 5, Built(scratch.path(), shorter, "", false).size());
}

}  // namespace
