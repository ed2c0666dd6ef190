// Enciphers a settings file as the program's cipher does, but with another
// key: the file a build with a different key setting would have written.
//   encipher_other_key <plain> <out>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "common/tea_cipher.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: encipher_other_key <plain> <out>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return 1;
  static const uint8_t kOtherKey[kTeaKeyBytes] = {'n', 'o', 't', ' ', 't', 'h', 'i',  's',
                                                  ' ', 'b', 'u', 'i', 'l', 'd', '\'', 's'};
  std::string cipher(text.size() + 20, '\0');
  int32_t size = 0;
  TeaEncrypt(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), kOtherKey,
             reinterpret_cast<uint8_t*>(&cipher[0]), &size);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(cipher.data(), size);
  return out.good() ? 0 : 1;
}
