// TEA block cipher and the chained stream mode of the settings files. Pure
// computation apart from rand(); callable from any thread.
#include "common/tea_cipher.h"

#include <cstdlib>
#include <cstring>

namespace {

// Added to `sum` once per round. After kRounds rounds the sum equals kDelta * kRounds, the value
// TeaDecryptBlock starts from, so both functions must use the same round count.
constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kRounds = 16;
// Plain stream layout: one header byte, `pad` random bytes, kSaltBytes random bytes, the text,
// then kZeroTail zeros. That makes size + 10 + pad bytes, a multiple of 8.
constexpr int kZeroTail = 7;
constexpr int kSaltBytes = 2;

uint32_t LoadBigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void StoreBigEndian(uint32_t value, uint8_t* p) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

void XorBlock(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = a[i] ^ b[i];
}

// Only the low byte of rand() is kept. The context pointer is unused here, while TeaEncryptWith
// passes it to other generators.
uint8_t RandByte(void*) { return uint8_t(std::rand()); }

// Collects the plain stream byte by byte and enciphers each block as soon as
// it is full: C(i) = TEA(P(i) ^ C(i-1)) ^ X(i-1), X being the TEA input.
class ChainEncryptor {
 public:
  // `out` must have room for every full block. Nothing is written for a partial block, so the
  // caller must Put a multiple of 8 bytes.
  ChainEncryptor(const uint8_t* key, uint8_t* out) : m_key(key), m_out(out) {}

  // Both previous blocks start at zero, so the first block's cipher is plain TEA of the first
  // plain block.
  void Put(uint8_t byte) {
    m_plain[m_filled++] = byte;
    if (m_filled < 8) return;
    uint8_t input[8];
    uint8_t cipher[8];
    XorBlock(m_plain, m_prevCipher, input);
    TeaEncryptBlock(input, m_key, cipher);
    XorBlock(cipher, m_prevInput, cipher);
    std::memcpy(m_out + m_written, cipher, 8);
    std::memcpy(m_prevCipher, cipher, 8);
    std::memcpy(m_prevInput, input, 8);
    m_written += 8;
    m_filled = 0;
  }

  int32_t written() const { return m_written; }

 private:
  const uint8_t* m_key;
  uint8_t* m_out;
  uint8_t m_plain[8] = {};
  uint8_t m_prevCipher[8] = {};
  uint8_t m_prevInput[8] = {};
  int m_filled = 0;
  int32_t m_written = 0;
};

}  // namespace

// Each half of the block and each key word is read big-endian.
void TeaEncryptBlock(const uint8_t in[8], const uint8_t key[16], uint8_t out[8]) {
  uint32_t y = LoadBigEndian(in), z = LoadBigEndian(in + 4);
  const uint32_t k0 = LoadBigEndian(key), k1 = LoadBigEndian(key + 4);
  const uint32_t k2 = LoadBigEndian(key + 8), k3 = LoadBigEndian(key + 12);
  uint32_t sum = 0;
  for (int round = 0; round < kRounds; ++round) {
    sum += kDelta;
    y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
    z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
  }
  StoreBigEndian(y, out);
  StoreBigEndian(z, out + 4);
}

void TeaDecryptBlock(const uint8_t in[8], const uint8_t key[16], uint8_t out[8]) {
  uint32_t y = LoadBigEndian(in), z = LoadBigEndian(in + 4);
  const uint32_t k0 = LoadBigEndian(key), k1 = LoadBigEndian(key + 4);
  const uint32_t k2 = LoadBigEndian(key + 8), k3 = LoadBigEndian(key + 12);
  uint32_t sum = kDelta * kRounds;
  for (int round = 0; round < kRounds; ++round) {
    z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
    sum -= kDelta;
  }
  StoreBigEndian(y, out);
  StoreBigEndian(z, out + 4);
}

// For example, size 5: (5 + 10) % 8 = 7, so pad is 1 and the result is 16. Size 6: 16 % 8 = 0, so
// pad is 0 and the result is again 16.
int32_t TeaEncryptedSize(int32_t size) {
  int32_t pad = (8 - (size + 10) % 8) % 8;
  return size + 10 + pad;
}

void TeaEncrypt(const uint8_t* in, int32_t size, const uint8_t key[16], uint8_t* out, int32_t* outSize) {
  TeaEncryptWith(in, size, key, out, outSize, RandByte, nullptr);
}

void TeaEncryptWith(const uint8_t* in, int32_t size, const uint8_t key[16], uint8_t* out, int32_t* outSize,
                    TeaRandomByte nextByte, void* context) {
  if (size < 0) {
    *outSize = 0;
    return;
  }
  // This is the same pad as in TeaEncryptedSize, so `out` needs TeaEncryptedSize(size) bytes.
  const int pad = (8 - (size + 10) % 8) % 8;
  ChainEncryptor chain(key, out);
  // The low three bits of the header byte carry the pad (0 to 7). The other five bits are random.
  chain.Put(uint8_t((nextByte(context) & 0xF8) | pad));
  for (int i = 0; i < pad + kSaltBytes; ++i) chain.Put(nextByte(context));
  for (int32_t i = 0; i < size; ++i) chain.Put(in[i]);
  for (int i = 0; i < kZeroTail; ++i) chain.Put(0);
  *outSize = chain.written();
}

bool TeaDecrypt(const uint8_t* in, int32_t size, const uint8_t key[16], uint8_t* out, int32_t* inOutSize) {
  // The shortest output is 16 bytes: size 0 gives pad 6, and 0 + 10 + 6 = 16.
  if (size < 16 || size % 8 != 0) return false;
  uint8_t input[8];  // X(i): the TEA input of the current block
  TeaDecryptBlock(in, key, input);
  const int pad = input[0] & 7;
  const int32_t textSize = size - pad - 10;
  // On entry, `*inOutSize` is the capacity of `out`; on success it holds the text length. An
  // oversized or corrupt length fails here, before anything is written.
  if (textSize < 0 || textSize > *inOutSize) return false;
  *inOutSize = textSize;

  // Plain-stream positions: header, pad and salt, then the text, then zeros.
  const int32_t textStart = 1 + pad + kSaltBytes;
  const int32_t textEnd = textStart + textSize;
  bool zerosOk = true;
  uint8_t plain[8];
  std::memcpy(plain, input, 8);  // C(0) is zero, so P(1) = X(1)
  for (int32_t block = 0;; ++block) {
    for (int i = 0; i < 8; ++i) {
      int32_t pos = block * 8 + i;
      // Bytes before textStart (header, pad and salt) are dropped. Every byte from textEnd on must
      // be zero. A mismatch leaves the text already copied to `out` but makes the result false.
      if (pos >= textStart && pos < textEnd) {
        out[pos - textStart] = plain[i];
      } else if (pos >= textEnd && plain[i] != 0) {
        zerosOk = false;
      }
    }
    int32_t next = (block + 1) * 8;
    if (next >= size) break;
    uint8_t mixed[8];
    uint8_t nextInput[8];
    // This undoes C(i) = TEA(X(i)) ^ X(i-1). XOR with the previous input and decipher to get X(i),
    // then XOR with the previous cipher block to get P(i).
    XorBlock(in + next, input, mixed);
    TeaDecryptBlock(mixed, key, nextInput);
    XorBlock(nextInput, in + block * 8, plain);
    std::memcpy(input, nextInput, 8);
  }
  return zerosOk;
}
