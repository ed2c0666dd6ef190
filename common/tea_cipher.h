// The settings-file cipher: TEA with 16 rounds over big-endian words, in a
// padded, chained mode with random salt. Each stream carries a header byte
// (pad count in its low three bits), pad and salt bytes, the text and seven
// zero bytes, so that a wrong key is caught when the zeros do not come back.
#pragma once

#include <cstdint>

constexpr int32_t kTeaKeyBytes = 16;

void TeaEncryptBlock(const uint8_t in[8], const uint8_t key[16], uint8_t out[8]);
void TeaDecryptBlock(const uint8_t in[8], const uint8_t key[16], uint8_t out[8]);

// Output length of a text of `size` bytes: size + 10 rounded up to 8.
int32_t TeaEncryptedSize(int32_t size);

// `out` needs room for size + 17 bytes; *outSize receives the bytes written
// (0 for a negative size). Random bytes come from rand() on this thread.
void TeaEncrypt(const uint8_t* in, int32_t size, const uint8_t key[16], uint8_t* out, int32_t* outSize);

// Same, with the random bytes (header, pad, salt) taken from `nextByte`.
using TeaRandomByte = uint8_t (*)(void* context);
void TeaEncryptWith(const uint8_t* in, int32_t size, const uint8_t key[16], uint8_t* out, int32_t* outSize,
                    TeaRandomByte nextByte, void* context);

// *inOutSize holds the capacity of `out` on entry and the text's length on
// return once the header was read. False for a length that is not a
// multiple of 8 or below 16, a pad that leaves no room for the text, a text
// larger than the capacity, or trailing bytes that are not zero.
bool TeaDecrypt(const uint8_t* in, int32_t size, const uint8_t key[16], uint8_t* out, int32_t* inOutSize);
