// File hashing for the stand-in engine's verification (worker threads).
#include "file_md5.h"

#include <windows.h>
#include <wincrypt.h>

#include "common/scoped_handle.h"

namespace standin {
namespace {

// Holds a verify-context provider and an MD5 hash object; the destructor releases whichever of the
// two was obtained.
class CryptHash {
 public:
  CryptHash() {
    if (CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
      CryptCreateHash(m_provider, CALG_MD5, 0, 0, &m_hash);
    }
  }
  ~CryptHash() {
    if (m_hash) CryptDestroyHash(m_hash);
    if (m_provider) CryptReleaseContext(m_provider, 0);
  }
  CryptHash(const CryptHash&) = delete;
  CryptHash& operator=(const CryptHash&) = delete;

  // False when either the provider or the hash could not be created.
  bool ok() const { return m_hash != 0; }
  bool Add(const char* data, DWORD size) {
    return CryptHashData(m_hash, reinterpret_cast<const BYTE*>(data), size, 0) != FALSE;
  }
  // Each of the 16 digest bytes becomes two lower-case digits, high nibble first: 0xA3 gives "a3",
  // 32 characters in all. A failed query gives an empty string.
  std::string Hex() {
    BYTE digest[16];
    DWORD size = sizeof(digest);
    if (!CryptGetHashParam(m_hash, HP_HASHVAL, digest, &size, 0) || size != 16) return {};
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (BYTE b : digest) {
      hex += kDigits[b >> 4];
      hex += kDigits[b & 15];
    }
    return hex;
  }

 private:
  HCRYPTPROV m_provider = 0;
  HCRYPTHASH m_hash = 0;
};

}  // namespace

// Empty when no hash object can be made or the file cannot be opened. The file is fed in 64 KB
// reads until a read returns no bytes.
std::string FileMd5Hex(const std::wstring& path) {
  CryptHash hash;
  if (!hash.ok()) return {};
  const ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.is_valid()) return {};
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while (ok && ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    ok = hash.Add(buffer, read);
  }
  return ok ? hash.Hex() : std::string();
}

}  // namespace standin
