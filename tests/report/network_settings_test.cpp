// The platform service hosts read from the settings file.
#include "report/network_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/config.h"
#include "tests/support/test_support.h"

namespace {

TEST(HostSettings, AreReadFromTheSettingsFile) {
  const testsupport::ScratchDir scratch;
  const std::wstring file = scratch.Join(L"Quillrun.xml");
  const char xml[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillrun>\n    <Network>\n"
      "        <ReportHost> 127.0.0.1:9 </ReportHost>\n"
      "        <ShortLinkHost>links.example</ShortLinkHost>\n"
      "        <QosHost />\n        <CaFile>certs\\ca.pem</CaFile>\n    </Network>\n</Quillrun>\n";
  ASSERT_TRUE(testsupport::WriteTextFile(file, xml));
  CConfig config;
  config.Open(file, false);
  const NetworkSettings settings = ReadNetworkSettings(config);
  EXPECT_EQ(settings.report_host, "127.0.0.1:9");
  EXPECT_EQ(settings.short_link_host, "links.example");
  // The self-closing QosHost element reads as an empty host, not as a failure.
  EXPECT_EQ(settings.qos_host, "");
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring expected(exe);
  // The relative CaFile is expected to be resolved against the test executable's folder. That
  // folder is the module path up to its last backslash, followed by "\certs\ca.pem".
  expected = expected.substr(0, expected.rfind(L'\\')) + L"\\certs\\ca.pem";
  // The wide path is narrowed one character at a time, which matches the setting only while the
  // path is plain ASCII.
  EXPECT_EQ(settings.ca_file, std::string(expected.begin(), expected.end()));
}

}  // namespace
