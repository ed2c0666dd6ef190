// libFuzzer harness: datagrams from the network through the runtime the way
// the QOS client reads them (head first, then the whole packet at the head's
// version), and arbitrary host structures through pack. Built natively by
// run_fuzz.sh; not part of the Windows build.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cqos/qos_cs_desc.h"
#include "lib_src/pellax/pellax.h"

namespace {

const PellaxMeta* Meta(const char* name) { return pellax_find_meta(pellax_lib(g_qos_cs_metalib), name); }

void UnpackLikeTheClient(const uint8_t* data, size_t size) {
  // Exact-size heap copies so that the sanitiser sees every stray byte.
  std::vector<char> net(data, data + size);
  QOSCSPkg* pkg = new QOSCSPkg;
  memset(pkg, 0, sizeof *pkg);
  PellaxBuffer host{reinterpret_cast<char*>(pkg), sizeof *pkg};
  PellaxBuffer n{net.data(), static_cast<int32_t>(net.size())};
  if (pellax_unpack(Meta("QOSCSPkgHead"), &host, &n, 0) == 0) {
    host = {reinterpret_cast<char*>(pkg), sizeof *pkg};
    n = {net.data(), static_cast<int32_t>(net.size())};
    if (pellax_unpack(Meta("QOSCSPkg"), &host, &n, pkg->Head.ProtoVer) == 0) {
      std::vector<char> out(sizeof(QOSCSPkg) * 2);
      PellaxBuffer o{out.data(), static_cast<int32_t>(out.size())};
      host = {reinterpret_cast<char*>(pkg), sizeof *pkg};
      pellax_pack(Meta("QOSCSPkg"), &o, &host, 0);
    }
  }
  delete pkg;
}

void PackArbitraryHost(const uint8_t* data, size_t size) {
  std::vector<char> host(sizeof(QOSCSPkg), 0);
  memcpy(host.data(), data, size < host.size() ? size : host.size());
  std::vector<char> out(4096);
  PellaxBuffer h{host.data(), static_cast<int32_t>(host.size())};
  PellaxBuffer o{out.data(), static_cast<int32_t>(out.size())};
  pellax_pack(Meta("QOSCSPkg"), &o, &h, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] == 0xFF) {
    PackArbitraryHost(data + 1, size - 1);
  } else {
    UnpackLikeTheClient(data, size);
  }
  return 0;
}
