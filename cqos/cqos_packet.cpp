// Sending and reading QOSCSPkg datagrams.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cqos/cqos_internal.h"

QOSCSPkg* cqos_new_pkg() { return static_cast<QOSCSPkg*>(calloc(1, sizeof(QOSCSPkg))); }

void CqosPkgFree::operator()(QOSCSPkg* pkg) const { free(pkg); }

// size must be at least 1; strnlen stops at size - 1, so "abcdef" with size 4 yields "abc".
void cqos_copy_cut(char* to, size_t size, const char* from) {
  const size_t length = strnlen(from, size - 1);
  memcpy(to, from, length);
  to[length] = 0;
}

// Takes the next sequence number into the head, then packs the host structure into network form
// through the package description. Returns sock_send's result, or -1 when packing fails.
int cqos_send_pkg(cqos_handle* h, uint16_t cmd, int sock, QOSCSPkg* pkg) {
  pkg->Head.Cmd = cmd;
  pkg->Head.ProtoVer = QOS_CS_PROTO_VERSION;
  pkg->Head.Magic = QOS_CS_MAGIC;
  pkg->Head.Seq = ++h->seq;
  std::vector<char> net(sizeof(QOSCSPkg));
  PellaxBuffer n{net.data(), static_cast<int32_t>(net.size())};
  PellaxBuffer host{reinterpret_cast<char*>(pkg), sizeof(QOSCSPkg)};
  if (pellax_pack(cqos_meta(h, CQOS_PROTO_CS_PKG), &n, &host, 0) != 0) return -1;
  return sock_send(sock, net.data(), n.iBuff, 0);
}

// The head is unpacked first only to learn the sender's version; the whole package is then
// unpacked at that version.
int cqos_unpack_pkg(const cqos_handle* h, const char* data, int length, QOSCSPkg* pkg) {
  PellaxBuffer net{const_cast<char*>(data), length};
  PellaxBuffer host{reinterpret_cast<char*>(pkg), sizeof(QOSCSPkg)};
  if (pellax_unpack(cqos_meta(h, CQOS_PROTO_CS_HEAD), &host, &net, 0) != 0) return -1;
  // The sender's version decides what the body holds: below 10 is refused,
  // 0 and anything above ours read as ours.
  net = {const_cast<char*>(data), length};
  // The second unpack starts again from the datagram's first byte with its full length.
  host = {reinterpret_cast<char*>(pkg), sizeof(QOSCSPkg)};
  if (pellax_unpack(cqos_meta(h, CQOS_PROTO_CS_PKG), &host, &net, pkg->Head.ProtoVer) != 0) {
    return -1;
  }
  return 0;
}
