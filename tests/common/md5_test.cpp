/*
 * Checks the MD5 helpers in two ways. The one-call hex form is tried on the RFC 1321 suite and on
 * lengths around the 64-byte block. The Init, Update, Final context is fed in uneven pieces and
 * compared with the same context fed once. Each Md5HexString result is a heap string that the
 * caller frees.
 */
#include "common/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A null result becomes "" so that a failure shows as a mismatch; the digest is released with
// std::free.
std::string Hex(const char* text) {
  char* digest = Md5HexString(text);
  std::string result = digest ? digest : "";
  std::free(digest);
  return result;
}

TEST(Md5Test, GivesTheRfc1321Suite) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5Test, HandlesBlockBoundariesAndBytesAboveAscii) {
  // 55, 56 and 64 bytes put the length field and the padding on each side of
  // a block boundary.
  EXPECT_EQ(Hex(std::string(55, 'a').c_str()), "ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(Hex(std::string(56, 'a').c_str()), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(Hex(std::string(64, 'a').c_str()), "014842d480b571495a4a0363793f7367");
  EXPECT_EQ(Hex("\xE4\xB8\xAD\xFF"), "16af12191ee23b65a93d7ac80f330116");
}

TEST(Md5Test, StreamsInPiecesLikeOneBuffer) {
  std::string text(1000, '\0');
  // i * 7 + 1 runs through every byte value, zero included, and only the length-taking Md5Update
  // can carry zero bytes.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char(i * 7 + 1);
  Md5Context whole;
  Md5Init(&whole);
  Md5Update(&whole, text.data(), text.size());
  Md5Final(&whole);
  Md5Context pieces;
  Md5Init(&pieces);
  // Piece sizes run 1, 4, 7 up to 70, then 3, 6 and so on, with the last piece clipped to what
  // remains. The pieces therefore straddle block boundaries at many offsets.
  for (size_t at = 0, step = 1; at < text.size(); at += step, step = step % 70 + 3) {
    Md5Update(&pieces, text.data() + at, std::min(step, text.size() - at));
  }
  Md5Final(&pieces);
  EXPECT_EQ(0, memcmp(whole.digest, pieces.digest, 16));
}

}  // namespace
