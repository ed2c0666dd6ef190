// Registry texts read into bounded buffers: what fits, what does not, and
// values stored without their terminator.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/registry_text.h"
#include "common/scoped_key.h"

namespace {

class HkcuStringTest : public ::testing::Test {
 protected:
  // The fixture creates this key under HKEY_CURRENT_USER for each test and deletes it afterwards.
  static constexpr const wchar_t* kKey = L"Software\\QuillrunTests\\HkcuString";
  void SetUp() override {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, m_key.out(), nullptr);
  }
  void TearDown() override {
    // The handle is closed before the key is deleted.
    m_key.reset();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  }
  // The stored size counts the terminator, at two bytes per unit.
  void Write(const wchar_t* name, const std::wstring& value) {
    ::RegSetValueExW(m_key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  ScopedKey m_key;
};

TEST_F(HkcuStringTest, ReadsValuesThatFitAndGivesEmptyForTheRest) {
  Write(L"short", L"1.2.3");
  Write(L"fits", std::wstring(129, L'a'));      // 260 bytes with its NUL
  Write(L"too_long", std::wstring(130, L'b'));  // 262 bytes
  Write(L"long", std::wstring(200, L'c'));
  EXPECT_EQ(L"1.2.3", ReadHkcuString(kKey, L"short"));
  EXPECT_EQ(std::wstring(129, L'a'), ReadHkcuString(kKey, L"fits"));
  // ReadHkcuString takes values up to 260 bytes, terminator included. A longer value gives an
  // empty string rather than a cut one, as a missing value or key does.
  EXPECT_EQ(L"", ReadHkcuString(kKey, L"too_long"));
  EXPECT_EQ(L"", ReadHkcuString(kKey, L"long"));
  EXPECT_EQ(L"", ReadHkcuString(kKey, L"missing"));
  EXPECT_EQ(L"", ReadHkcuString(L"Software\\QuillrunTests\\NoSuchKey", L"short"));
}

TEST_F(HkcuStringTest, AValueWithoutItsTerminatorStaysBounded) {
  // The stored 260 bytes hold exactly the 130 units and no terminator.
  const std::wstring value(130, L'z');
  ::RegSetValueExW(m_key.get(), L"unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   260);
  // The system may refuse it (no room for the terminator) or return it whole.
  const std::wstring text = ReadHkcuString(kKey, L"unterminated");
  EXPECT_TRUE(text.empty() || text == value) << text.size();
}

TEST_F(HkcuStringTest, QueryReadsUpToTheGivenBufferSize) {
  Write(L"path", std::wstring(259, L'p'));  // 520 bytes with its NUL
  ScopedKey key;
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, key.out()));
  std::wstring text = L"kept";
  // The size given is in bytes, so 260 is too small for the 520-byte value and the call fails.
  EXPECT_NE(ERROR_SUCCESS, QueryRegistryText(key.get(), L"path", 260, text));
  EXPECT_EQ(L"kept", text) << "a failed query leaves the text";
  EXPECT_EQ(ERROR_SUCCESS, QueryRegistryText(key.get(), L"path", 520, text));
  EXPECT_EQ(std::wstring(259, L'p'), text);
  Write(L"empty", L"");
  // An empty value reads as success with empty text, replacing what text held before.
  EXPECT_EQ(ERROR_SUCCESS, QueryRegistryText(key.get(), L"empty", 520, text));
  EXPECT_EQ(L"", text);
}

}  // namespace
