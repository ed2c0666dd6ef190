// MD5 (RFC 1321) and its lower-case hexadecimal form. The reporter hashes
// the machine's hardware address with it.
#pragma once

#include <cstddef>
#include <cstdint>

struct Md5Context {
  uint32_t state[4];
  uint64_t bitCount;
  uint8_t buffer[64];
  uint8_t digest[16];
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* data, size_t size);
void Md5Final(Md5Context* context);

// Both return 32 lower-case hexadecimal characters in a malloc'ed buffer
// that the caller frees with free(); null when memory runs out.
char* Md5DigestToHex(const uint8_t digest[16]);
char* Md5HexString(const char* text);
