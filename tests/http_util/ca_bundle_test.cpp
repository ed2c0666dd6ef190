// The CA bundle built into the program is trusted besides the Windows store:
// Quillrun.exe carries Debian's bundle as a resource; a bundle's roots are
// trusted (the stand-in's CA, found in no store and named by no CaFile, once
// the bundle holds it), other CAs are refused, and a bundle file beside the
// executable, where less trusted programs can write, adds nothing.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/scoped_handle.h"
#include "http_util/ca_bundle.h"
#include "http_util/curl_wrapper.h"
#include "http_util/http_settings.h"
#include "standin_test.h"
#include "tests/support/test_files.h"

using omra_kiv::http_util::http_res;

namespace {

constexpr DWORD kWaitMs = 20000;
// Where the program looked for its bundle before it was built in.
constexpr wchar_t kOldBundleName[] = L"ca-bundle.pem";

// Debian's bundle as the build takes it, read through Wine's drive Z:.
std::wstring DebianBundle() {
  std::wstring path = L"Z:" + std::wstring(QUILLRUN_DEBIAN_CA_BUNDLE,
                                           QUILLRUN_DEBIAN_CA_BUNDLE + strlen(QUILLRUN_DEBIAN_CA_BUNDLE));
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// The build tree's Quillrun.exe, which the test's own folder sits beside.
std::wstring ProgramPath() { return ExeDir() + L"\\..\\..\\entry\\Quillrun.exe"; }

class CaBundleTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    omra_kiv::http_util::SetCaFile("");
  }
  void TearDown() override {
    omra_kiv::http_util::UseCaBundleForTest(nullptr);
    DeleteFileW(OldBundlePath().c_str());
  }

  static std::wstring OldBundlePath() { return ExeDir() + L"\\" + kOldBundleName; }

  std::string StandinCa() {
    std::string pem;
    EXPECT_TRUE(ReadBytes(std::wstring(standin_->CaFile().begin(), standin_->CaFile().end()), pem));
    return pem;
  }

  http_res Fetch() {
    bool ran = false;
    http_res result;
    EXPECT_GT(CurlWrapper::PostJson(standin_->HttpsBase() + "/echo", "{}",
                                    [&](const http_res& res) {
                                      ran = true;
                                      result = res;
                                    }),
              0);
    EXPECT_TRUE(PumpMessagesUntil([&] { return ran; }, kWaitMs));
    return result;
  }
};

TEST_F(CaBundleTest, TheProgramCarriesDebiansBundle) {
  std::string debian;
  ASSERT_TRUE(ReadBytes(DebianBundle(), debian)) << "Debian's ca-certificates bundle";
  ASSERT_NE(debian.find("BEGIN CERTIFICATE"), std::string::npos);
  const ScopedModule program(LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(program.is_valid()) << "cannot read Quillrun.exe, error " << GetLastError();
  EXPECT_TRUE(omra_kiv::http_util::CaBundleOf(program.get()) == debian);
  // This test program carries it the same way.
  EXPECT_TRUE(omra_kiv::http_util::CaBundleOf(GetModuleHandleW(nullptr)) == debian);
}

TEST_F(CaBundleTest, TrustsTheBundlesRootsAndNoOthers) {
  const std::string debian(omra_kiv::http_util::CaBundleOf(GetModuleHandleW(nullptr)));
  ASSERT_FALSE(debian.empty());
  const std::string standinAlone = StandinCa();
  const std::string both = debian + "\n" + standinAlone;
  struct Case {
    const char* what;
    const std::string* bundle;  // null: the executable's own
    bool fileBeside;            // the stand-in's CA in a bundle file beside the executable
    bool trusted;
  } cases[] = {
      {"the built-in bundle", nullptr, false, false},
      {"the stand-in's CA alone", &standinAlone, false, true},
      {"Debian's roots and the stand-in's CA", &both, false, true},
      {"the built-in bundle, the stand-in's CA in a bundle file beside", nullptr, true, false},
  };
  for (const Case& c : cases) {
    omra_kiv::http_util::UseCaBundleForTest(c.bundle);
    DeleteFileW(OldBundlePath().c_str());
    if (c.fileBeside) {
      ASSERT_TRUE(WriteBytes(OldBundlePath(), standinAlone)) << c.what;
    }
    const http_res res = Fetch();
    if (c.trusted) {
      EXPECT_EQ(res.error, 0) << c.what << ": " << res.curl_code;
      EXPECT_EQ(res.http_code, 200) << c.what;
    } else {
      EXPECT_EQ(res.error, 1024) << c.what;
      EXPECT_EQ(res.curl_code, -static_cast<int>(CURLE_PEER_FAILED_VERIFICATION)) << c.what;
    }
  }
}

}  // namespace
