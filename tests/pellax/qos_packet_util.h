// Helpers of the QOS tests: packets built in host form, packed and unpacked
// through the runtime.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cqos/qos_packets.h"

using Bytes = std::vector<unsigned char>;

// Looks up a meta by name in the library qos_cs_lib returns. The pointer goes straight on to
// pellax_pack or pellax_unpack.
inline const PellaxMeta* CsMeta(const char* name) { return pellax_find_meta(qos_cs_lib(), name); }

// A zeroed packet on the heap (20 KB is too much for some test stacks).
inline std::unique_ptr<QOSCSPkg> NewPkg(uint16_t cmd = 0, uint32_t seq = 0) {
  // The memset gives every field not set below a value of zero, so each packet starts from the
  // same known state.
  std::unique_ptr<QOSCSPkg> pkg(new QOSCSPkg);
  memset(pkg.get(), 0, sizeof(QOSCSPkg));
  pkg->Head.Magic = QOS_CS_MAGIC;
  pkg->Head.Cmd = cmd;
  pkg->Head.ProtoVer = QOS_CS_PROTO_VERSION;
  pkg->Head.Seq = seq;
  return pkg;
}

// net holds the packed bytes, cut to the length the packer reported. host_len is the host buffer's
// iBuff after the call.
struct PackResult {
  int code;
  Bytes net;
  int32_t host_len;
};

inline PackResult PackMeta(const PellaxMeta* meta, const void* host, size_t host_size, int version = 0,
                           size_t net_size = 65536) {
  // The buffer is 65536 bytes by default and is resized afterwards to n.iBuff. net then holds only
  // the length pellax_pack left in n.
  Bytes net(net_size);
  PellaxBuffer n{reinterpret_cast<char*>(net.data()), static_cast<int32_t>(net.size())};
  // PellaxBuffer holds a non-const char*, so the const host pointer is cast to fit it.
  PellaxBuffer h{static_cast<char*>(const_cast<void*>(host)), static_cast<int32_t>(host_size)};
  int code = pellax_pack(meta, &n, &h, version);
  net.resize(static_cast<size_t>(n.iBuff));
  return {code, net, h.iBuff};
}

inline PackResult PackPkg(const QOSCSPkg& pkg, int version = 0) {
  return PackMeta(CsMeta("QOSCSPkg"), &pkg, sizeof pkg, version);
}

// net_used is the net buffer's iBuff after the call and host_len the host buffer's. Both are
// passed back unchanged from pellax_unpack.
struct UnpackResult {
  int code;
  int32_t net_used;
  int32_t host_len;
};

inline UnpackResult UnpackMeta(const PellaxMeta* meta, void* host, size_t host_size, const Bytes& net,
                               int version = 0) {
  // A private copy so that reads past the datagram would be caught by tools.
  std::unique_ptr<char[]> copy(new char[net.empty() ? 1 : net.size()]);
  // For an empty datagram the one-byte allocation is left unfilled, and the length of 0 keeps the
  // unpacker from reading it.
  if (!net.empty()) memcpy(copy.get(), net.data(), net.size());
  PellaxBuffer n{copy.get(), static_cast<int32_t>(net.size())};
  PellaxBuffer h{static_cast<char*>(host), static_cast<int32_t>(host_size)};
  if (net.empty()) n.iBuff = 0;
  // The host buffer comes before the net buffer here, the reverse of the pellax_pack call.
  int code = pellax_unpack(meta, &h, &n, version);
  return {code, n.iBuff, h.iBuff};
}

inline UnpackResult UnpackPkg(QOSCSPkg* pkg, const Bytes& net, int version = 0) {
  return UnpackMeta(CsMeta("QOSCSPkg"), pkg, sizeof *pkg, net, version);
}

// Any character that is not a hex digit is skipped, so the spaced text Hex writes parses back. A
// trailing lone digit is dropped: "1f a" gives {0x1f}.
inline Bytes HexBytes(const char* hex) {
  Bytes out;
  int nibble = -1;
  for (const char* p = hex; *p; ++p) {
    int v;
    if (*p >= '0' && *p <= '9')
      v = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      v = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      v = *p - 'A' + 10;
    else
      continue;
    // The first digit of a pair waits in nibble. The second completes the byte, so "a5" gives 0xa
    // << 4 | 5 = 0xA5.
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<unsigned char>(nibble << 4 | v));
      nibble = -1;
    }
  }
  return out;
}

// Writes two lowercase digits per byte with single spaces between: {0x0f, 0xa0} gives "0f a0", and
// an empty vector gives "".
inline std::string Hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// A QOS_GET_RES listing the given connection servers and game servers.
inline std::unique_ptr<QOSCSPkg> NewGetRes(uint32_t seq, const std::vector<std::string>& connds,
                                           uint32_t port = 8000, const char* mask = "0.0.0.0",
                                           const std::vector<std::string>& game_svrs = {}) {
  auto pkg = NewPkg(QOS_GET_RES, seq);
  QOSGetRes& res = pkg->Body.QOSGetRes;
  res.QosResFlag = 0x18;
  res.ConndIPPortNum = static_cast<uint32_t>(connds.size());
  // At most 32 connection servers are copied, at most 31 characters each. The rest of each field
  // stays zero from NewPkg.
  for (size_t i = 0; i < connds.size() && i < 32; ++i) {
    strncpy(res.ConndIPPortList[i].ConndIP, connds[i].c_str(), 31);
    res.ConndIPPortList[i].ConndPort = port;
  }
  strncpy(res.GameSvrList.Mask, mask, 31);
  res.GameSvrList.GameSvrNum = static_cast<int32_t>(game_svrs.size());
  // At most 64 game server addresses are copied, each cut to 31 characters like the connection
  // servers.
  for (size_t i = 0; i < game_svrs.size() && i < 64; ++i) {
    strncpy(res.GameSvrList.GameSvrIPList[i], game_svrs[i].c_str(), 31);
  }
  return pkg;
}
