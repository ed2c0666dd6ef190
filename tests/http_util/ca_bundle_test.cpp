// The CA bundle beside the executable is trusted besides the Windows store:
// the stand-in's CA, found in no store and named by no CaFile, is trusted
// once the bundle holds it, and a bundle of other roots still refuses it.
#include <winsock2.h>  // before windows.h: libcurl needs Winsock 2
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "http_util/ca_bundle.h"
#include "http_util/curl_wrapper.h"
#include "http_util/http_settings.h"
#include "standin_test.h"
#include "tests/support/test_files.h"

using omra_kiv::http_util::http_res;

namespace {

constexpr DWORD kWaitMs = 20000;

// Debian's bundle as the build ships it, read through Wine's drive Z:.
std::wstring DebianBundle() {
  std::wstring path = L"Z:" + std::wstring(QUILLRUN_DEBIAN_CA_BUNDLE,
                                           QUILLRUN_DEBIAN_CA_BUNDLE + strlen(QUILLRUN_DEBIAN_CA_BUNDLE));
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

class CaBundleTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    omra_kiv::http_util::SetCaFile("");
  }
  void TearDown() override { DeleteFileW(BundlePath().c_str()); }

  static std::wstring BundlePath() { return ExeDir() + L"\\" + omra_kiv::http_util::kCaBundleName; }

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

TEST_F(CaBundleTest, TrustsTheBundlesRootsAndNoOthers) {
  std::string debian;
  ASSERT_TRUE(ReadBytes(DebianBundle(), debian)) << "Debian's ca-certificates bundle";
  ASSERT_NE(debian.find("BEGIN CERTIFICATE"), std::string::npos);
  struct Case {
    const char* what;
    std::string bundle;
    bool trusted;
  } cases[] = {
      {"the stand-in's CA alone", StandinCa(), true},
      {"Debian's roots and the stand-in's CA", debian + "\n" + StandinCa(), true},
      {"Debian's roots only", debian, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBytes(BundlePath(), c.bundle)) << c.what;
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

TEST_F(CaBundleTest, WithoutABundleTheStandinIsRefused) {
  DeleteFileW(BundlePath().c_str());
  const http_res res = Fetch();
  EXPECT_EQ(res.error, 1024);
  EXPECT_EQ(res.curl_code, -static_cast<int>(CURLE_PEER_FAILED_VERIFICATION));
}

}  // namespace
