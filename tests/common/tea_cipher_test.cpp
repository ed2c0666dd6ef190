/*
 * Tests the cipher helpers, first on single 8-byte blocks against known answers. The stream form
 * is tested next; its output depends on random salt bytes unless a byte source is passed to
 * TeaEncryptWith. Encrypt and Decrypt wrap the stream calls with buffers sized for the worst case,
 * then resize them to the reported length. The cases cover padded sizes, round trips, and repeated
 * encryptions that differ. They also cover refusal of wrong keys, lengths, capacities and damaged
 * tails.
 */
#include "common/tea_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected bytes below come from a separate implementation of the cipher
// written from its description, not from this code.
const uint8_t kKey[16] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                          0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};

// Writes lowercase hex, high nibble first, two digits per byte.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Random bytes 0xA7, 0xA8, ... so the salt is known.
uint8_t CountingByte(void* context) { return (*static_cast<uint8_t*>(context))++; }

std::vector<uint8_t> Encrypt(const std::string& text, const uint8_t* key) {
  // The 17 spare bytes cover the most the stream adds: ten bytes plus up to seven of padding.
  std::vector<uint8_t> out(text.size() + 17);
  // Starting at -1 makes it visible if the call never sets the size.
  int32_t size = -1;
  TeaEncrypt(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), key, out.data(), &size);
  out.resize(size_t(size));
  return out;
}

bool Decrypt(const std::vector<uint8_t>& cipher, const uint8_t* key, std::string& text,
             int32_t capacity = 4096) {
  text.assign(size_t(capacity), '\0');
  // size goes in as the capacity and comes back as the text length, and the string is cut to that
  // length.
  int32_t size = capacity;
  bool ok =
      TeaDecrypt(cipher.data(), int32_t(cipher.size()), key, reinterpret_cast<uint8_t*>(&text[0]), &size);
  text.resize(size_t(size));
  return ok;
}

TEST(TeaCipherTest, BlockMatchesKnownAnswers) {
  const uint8_t plain[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const uint8_t zeros[16] = {};
  uint8_t out[8];
  uint8_t back[8];
  TeaEncryptBlock(plain, kKey, out);
  EXPECT_EQ(Hex(out, 8), "7461b429947ce609");
  TeaDecryptBlock(out, kKey, back);
  EXPECT_EQ(Hex(back, 8), "0001020304050607");
  TeaEncryptBlock(zeros, zeros, out);
  EXPECT_EQ(Hex(out, 8), "a889f798182d8083");
}

TEST(TeaCipherTest, StreamMatchesKnownAnswersWithFixedSalt) {
  const struct {
    std::string text;
    const char* cipher;
  } cases[] = {
      {"", "826a7d9a37367cb48faf2fac434d814c"},
      {"Hello!", "7dc3b839e4a86d6e03312af378f49f3d"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n",
       "826a7d9a37367cb46577b8788bd2ab6411489da8a3115fa4343623be99912a2b326cfff58bfe86e6"
       "11504947588ab6ce42705df8a7d7dd83"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(c.text.size() + 17);
    int32_t size = 0;
    // A counting byte source makes the salt, and so the cipher text, the same on every run.
    uint8_t next = 0xA7;
    TeaEncryptWith(reinterpret_cast<const uint8_t*>(c.text.data()), int32_t(c.text.size()), kKey, out.data(),
                   &size, CountingByte, &next);
    EXPECT_EQ(Hex(out.data(), size_t(size)), c.cipher) << c.text;
    out.resize(size_t(size));
    std::string back;
    EXPECT_TRUE(Decrypt(out, kKey, back));
    EXPECT_EQ(back, c.text);
  }
}

TEST(TeaCipherTest, PadsToTheDocumentedSizes) {
  // Cipher size is plain + pad + 10, with pad making the total a multiple of 8. For example, 13
  // bytes take pad 1 to reach 24, and 0 bytes take pad 6 to reach 16. The low three bits of the
  // first decrypted byte carry pad.
  const struct {
    int32_t plain;
    int32_t cipher;
    int pad;
  } cases[] = {{6, 16, 0}, {0, 16, 6}, {14, 24, 0}, {13, 24, 1}, {1, 16, 5}, {1000, 1016, 6}};
  for (const auto& c : cases) {
    std::vector<uint8_t> cipher = Encrypt(std::string(size_t(c.plain), 'x'), kKey);
    ASSERT_EQ(int32_t(cipher.size()), c.cipher) << c.plain;
    EXPECT_EQ(TeaEncryptedSize(c.plain), c.cipher);
    uint8_t first[8];
    TeaDecryptBlock(cipher.data(), kKey, first);
    EXPECT_EQ(first[0] & 7, c.pad) << c.plain;
  }
}

TEST(TeaCipherTest, RoundTripsAndChangesSaltEachTime) {
  std::string text = "<Quillrun><Product>\xE4\xB8\xAD</Product></Quillrun>";
  std::vector<uint8_t> first = Encrypt(text, kKey);
  std::vector<uint8_t> second = Encrypt(text, kKey);
  // Fresh salt makes two encryptions of the same text differ.
  EXPECT_NE(first, second);
  std::string back;
  EXPECT_TRUE(Decrypt(first, kKey, back));
  EXPECT_EQ(back, text);
  EXPECT_TRUE(Decrypt(second, kKey, back));
  EXPECT_EQ(back, text);
}

TEST(TeaCipherTest, RejectsWrongKeysLengthsAndCapacities) {
  std::vector<uint8_t> cipher = Encrypt("some settings text", kKey);
  uint8_t otherKey[16];
  std::copy(kKey, kKey + 16, otherKey);
  // Flipping a single key bit must be enough to make decryption fail.
  otherKey[15] ^= 1;
  std::string text;
  EXPECT_FALSE(Decrypt(cipher, otherKey, text));

  // 8 bytes is shorter than the 16 that even empty text encrypts to, and 12 and 17 are not whole
  // 8-byte blocks.
  for (size_t size : {0, 8, 12, 17}) {
    std::vector<uint8_t> cut(cipher.begin(), cipher.begin() + std::min(size, cipher.size()));
    cut.resize(size, 0);
    EXPECT_FALSE(Decrypt(cut, kKey, text)) << size;
  }
  // 18 text bytes do not fit a capacity of 17.
  EXPECT_FALSE(Decrypt(cipher, kKey, text, 17));
  EXPECT_TRUE(Decrypt(cipher, kKey, text, 18));

  // A damaged last block spoils the zero tail.
  std::vector<uint8_t> damaged = cipher;
  damaged.back() ^= 0x40;
  EXPECT_FALSE(Decrypt(damaged, kKey, text));
}

TEST(TeaCipherTest, NegativeSizeWritesNothing) {
  uint8_t out[32] = {};
  int32_t size = 99;
  // A negative length yields a reported size of 0.
  TeaEncrypt(out, -1, kKey, out, &size);
  EXPECT_EQ(size, 0);
}

}  // namespace
