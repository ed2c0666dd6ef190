// Prints how many full QOS_GET_RES datagrams (32 connection servers, 64 game
// servers, 32 quality values) the runtime packs and unpacks per second,
// beside a memcpy of the same net bytes in the same run.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_timer.h"
#include "cqos/qos_packets.h"

namespace {

// Copies at most 31 characters and always writes the terminator at index 31, so the target needs
// at least 32 bytes.
void Fill(char* to, const std::string& text) {
  strncpy(to, text.c_str(), 31);
  to[31] = 0;
}

// Fills the quality, connection-server and game-server lists each to its maximum count.
std::unique_ptr<QOSCSPkg> FullGetRes() {
  std::unique_ptr<QOSCSPkg> pkg(new QOSCSPkg());
  pkg->Head = {QOS_CS_MAGIC, 0, 0, QOS_GET_RES, QOS_CS_PROTO_VERSION, 12345};
  QOSGetRes& res = pkg->Body.QOSGetRes;
  res.QosResFlag = 0x1C;
  res.QosNum = QOS_CS_MAX_QOSLIST;
  for (int i = 0; i < QOS_CS_MAX_QOSLIST; ++i) res.QosList[i] = {i, i * 7, 60};
  res.ConndIPPortNum = QOS_CS_MAX_CONNDIP;
  for (int i = 0; i < QOS_CS_MAX_CONNDIP; ++i) {
    Fill(res.ConndIPPortList[i].ConndIP, "10.100.200." + std::to_string(i));
    res.ConndIPPortList[i].ConndPort = 8000 + i;
  }
  Fill(res.GameSvrList.Mask, "255.255.255.0");
  res.GameSvrList.GameSvrNum = QOS_CS_MAX_GAMESVR;
  for (int i = 0; i < QOS_CS_MAX_GAMESVR; ++i) {
    Fill(res.GameSvrList.GameSvrIPList[i], "192.168.100." + std::to_string(i));
  }
  return pkg;
}

}  // namespace

int main() {
  const PellaxMeta* meta = pellax_find_meta(qos_cs_lib(), "QOSCSPkg");
  std::unique_ptr<QOSCSPkg> pkg = FullGetRes();
  std::unique_ptr<QOSCSPkg> back(new QOSCSPkg());
  // The net buffer gets as much room as the host struct; the packed length comes back in n.iBuff.
  std::vector<char> net(sizeof(QOSCSPkg));
  std::vector<char> copy(sizeof(QOSCSPkg));
  int32_t net_length = 0;

  auto pack = [&] {
    PellaxBuffer n{net.data(), static_cast<int32_t>(net.size())};
    PellaxBuffer h{reinterpret_cast<char*>(pkg.get()), sizeof(QOSCSPkg)};
    // Any failure ends the program with the library's error text, so no rate is ever printed for a
    // failed pack or unpack.
    if (pellax_pack(meta, &n, &h, 0) != 0) {
      fprintf(stderr, "pack failed: %s\n", pellax_error_text());
      exit(1);
    }
    net_length = n.iBuff;
  };
  // One pack and one unpack run before timing, and the round trip must give back the same
  // QOSGetRes bytes, so the rates are measured on a working codec.
  pack();
  auto unpack = [&] {
    PellaxBuffer n{net.data(), net_length};
    PellaxBuffer h{reinterpret_cast<char*>(back.get()), sizeof(QOSCSPkg)};
    if (pellax_unpack(meta, &h, &n, 0) != 0) {
      fprintf(stderr, "unpack failed: %s\n", pellax_error_text());
      exit(1);
    }
  };
  unpack();
  if (memcmp(&pkg->Body.QOSGetRes, &back->Body.QOSGetRes, sizeof(QOSGetRes)) != 0) {
    fprintf(stderr, "round trip differs\n");
    return 1;
  }
  auto copy_bytes = [&] {
    memcpy(copy.data(), net.data(), static_cast<size_t>(net_length));
    // Keep the copy from being optimised away.
    net[0] = copy[net_length - 1];
  };
  // copy_bytes overwrites net[0] with the copy's last byte, so the first byte is saved here and
  // put back after timing.
  const unsigned char first = static_cast<unsigned char>(net[0]);

  // Batches of 200 calls between clock checks.
  const double pack_rate = bench::Rate(pack, 200);
  const double unpack_rate = bench::Rate(unpack, 200);
  const double copy_rate = bench::Rate(copy_bytes, 200);
  net[0] = static_cast<char>(first);
  // Net megabytes per packet, so packets per second times this is MB/s: 5000 net bytes at 100000
  // packets a second give 500 MB/s.
  const double mb = net_length / 1e6;
  printf("pellax_bench: full QOS_GET_RES, %d net bytes, %u host bytes\n", net_length,
         static_cast<unsigned>(sizeof(QOSCSPkg)));
  printf("  pellax_pack    %12.0f packets/s  %8.1f MB/s of net bytes\n", pack_rate, pack_rate * mb);
  printf("  pellax_unpack  %12.0f packets/s  %8.1f MB/s of net bytes\n", unpack_rate, unpack_rate * mb);
  printf("  memcpy         %12.0f packets/s  %8.1f MB/s\n", copy_rate, copy_rate * mb);
  return 0;
}
