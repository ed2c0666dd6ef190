// Hostile datagrams, read the way the QOS client reads them (head first,
// then the packet at the head's version), must be refused or read without
// a byte written outside the host structure. Inputs the fuzzer
// (tests/pellax/fuzz/run_fuzz.sh) finds go into kFuzzFindings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pellax/qos_packet_util.h"

namespace {

// Hex of every input the fuzzer has reported; none so far.
const char* const kFuzzFindings[] = {""};

// Number of guard bytes after the host structure. They start as 0xA5, so any write past
// sizeof(QOSCSPkg) changes at least one of them and ReadLikeTheClient reports guard_intact false.
constexpr size_t kGuard = 64;

// Outcome of one read. code is 0 when both unpack steps succeed, and otherwise the code of the
// step that failed. guard_intact tells whether every guard byte still holds 0xA5.
struct Read {
  int code;
  bool guard_intact;
};

Read ReadLikeTheClient(const Bytes& datagram) {
  // The whole buffer is filled with 0xA5 and the packet part is then zeroed, so only the kGuard
  // tail keeps the fill pattern.
  std::vector<unsigned char> host(sizeof(QOSCSPkg) + kGuard, 0xA5);
  auto* pkg = reinterpret_cast<QOSCSPkg*>(host.data());
  memset(pkg, 0, sizeof(QOSCSPkg));
  // The host size given is sizeof(QOSCSPkg), not host.size(), so the unpacker is only allowed the
  // structure itself. The head's ProtoVer read here selects the version for the full read below.
  int code = UnpackMeta(CsMeta("QOSCSPkgHead"), pkg, sizeof(QOSCSPkg), datagram).code;
  // The full packet is read only after the head read returns 0. A refused head therefore ends the
  // read with the head's code.
  if (code == 0) code = UnpackPkg(pkg, datagram, pkg->Head.ProtoVer).code;
  bool intact = true;
  for (size_t i = sizeof(QOSCSPkg); i < host.size(); ++i) intact = intact && host[i] == 0xA5;
  return {code, intact};
}

// Overwrites bytes from offset at onward. Values that would land past the end are dropped, not
// appended, so a patch never lengthens the datagram. For example, patching a 3-byte datagram at 2
// with {1, 2} changes only byte 2.
Bytes Patched(Bytes bytes, size_t at, std::initializer_list<unsigned char> values) {
  for (unsigned char v : values) {
    if (at < bytes.size()) bytes[at] = v;
    ++at;
  }
  return bytes;
}

// A well-formed QOS_GET_RES with two connection servers and one game server, packed at version 0.
// The hostile cases patch or cut copies of it.
Bytes GetRes() {
  return PackPkg(*NewGetRes(1, {"127.0.0.1", "127.0.0.2"}, 8000, "0.0.0.0", {"1.1.1.1"})).net;
}

// A QOS_REP with eight entries whose AppendDescFlag cycles 0, 1, 2, 0, ... so several description
// variants are packed.
Bytes Report() {
  auto pkg = NewPkg(QOS_REP, 3);
  QOSRep& rep = pkg->Body.QOSRep;
  rep.QosNum = 8;
  for (int i = 0; i < 8; ++i) {
    rep.QosList[i].AppendDescFlag = i % 3;
    rep.QosList[i].AppendDesc.Dovrel.AdInfo.Bloblen = 512;
    rep.QosList[i].AppendDesc.Comm.StrNum = 0;
  }
  return PackPkg(*pkg).net;
}

TEST(PellaxHostileDatagrams, AreRefusedWithinTheirBuffers) {
  const Bytes res = GetRes();
  const Bytes rep = Report();
  // Both base datagrams must read cleanly. Otherwise a refusal below could come from the base
  // rather than from the patch.
  ASSERT_EQ(0, ReadLikeTheClient(res).code);
  ASSERT_EQ(0, ReadLikeTheClient(rep).code) << pellax_error_text();
  struct Case {
    const char* what;
    Bytes datagram;
    bool refused;
  } cases[] = {
      {"BodyLen 0xFFFF", Patched(res, 4, {0xFF, 0xFF}), true},
      {"HeadLen 0xFFFF", Patched(res, 2, {0xFF, 0xFF}), true},
      {"HeadLen 0", Patched(res, 2, {0, 0}), true},
      {"ProtoVer -1", Patched(res, 8, {0xFF, 0xFF, 0xFF, 0xFF}), true},
      {"ProtoVer huge", Patched(res, 8, {0x7F, 0xFF, 0xFF, 0xFF}), false},
      {"QosNum 0xFFFF", Patched(res, 18, {0xFF, 0xFF}), true},
      {"ConndIPPortNum 2^32-1", Patched(res, 24, {0xFF, 0xFF, 0xFF, 0xFF}), true},
      {"string length 2^31", Patched(res, 28, {0x80, 0, 0, 0}), true},
      {"string length 2^31-1", Patched(res, 28, {0x7F, 0xFF, 0xFF, 0xFF}), true},
      {"string length 2^32-1", Patched(res, 28, {0xFF, 0xFF, 0xFF, 0xFF}), true},
      {"cut in a string", Bytes(res.begin(), res.begin() + 35), true},
      {"cut in the game list", Bytes(res.begin(), res.end() - 3), true},
      {"report QosNum 9", Patched(rep, 16 + 4 + 5 + 5, {0, 0, 0, 9}), true},
      {"report, all its bytes but one", Bytes(rep.begin(), rep.end() - 1), true},
      {"empty", Bytes(), true},
      {"one byte", Bytes(1, 0x75), true},
  };
  // Each case must leave the guard intact whether it is refused or not. Refused cases need a
  // nonzero code; the others must read with 0.
  for (const Case& c : cases) {
    Read r = ReadLikeTheClient(c.datagram);
    EXPECT_TRUE(r.guard_intact) << c.what;
    if (c.refused) {
      EXPECT_NE(0, r.code) << c.what;
    } else {
      EXPECT_EQ(0, r.code) << c.what << pellax_error_text();
    }
  }
}

TEST(PellaxHostileDatagrams, FuzzFindingsStayHarmless) {
  for (const char* hex : kFuzzFindings) {
    // The single empty entry in kFuzzFindings is skipped. For real findings only the guard is
    // checked, since either outcome of the read is allowed.
    if (*hex == 0) continue;
    EXPECT_TRUE(ReadLikeTheClient(HexBytes(hex)).guard_intact) << hex;
  }
}

}  // namespace
