// Corners of the runtime: refer bounds, strings, versions, unions, sizes,
// nesting depth, short datagrams, argument refusals and the error text.
#include <gtest/gtest.h>

#include <string>

#include "tests/pellax/pellax_fixture_desc.h"
#include "tests/pellax/qos_packet_util.h"

namespace {

// Looks a name up in the fixture metalib, which holds the test-only descriptions (Wide, Versioned,
// Indicated, ManyHolder, Prefixed and the Level chain) next to the QOS protocol ones.
const PellaxMeta* FixtureMeta(const char* name) {
  return pellax_find_meta(pellax_lib(g_pellax_fixture_metalib), name);
}

// Error texts are matched by their ending because what comes before it varies; the size check runs
// first so that a tail longer than the text gives false instead of an out-of-range compare.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds the 24-byte golden GetReq datagram (16-byte head, 8-byte body). A nonzero
// head_len_override replaces only the big-endian HeadLen in bytes 2 and 3, so the declared head
// size can disagree with the bytes that really follow.
Bytes PackedGetReq(uint16_t head_len_override = 0, int32_t business_id = 100) {
  auto pkg = NewPkg(QOS_GET_REQ, 0xA1B2C3D4);
  pkg->Body.QOSGetReq.BusinessID = business_id;
  pkg->Body.QOSGetReq.QosResFlag = 0x18;
  Bytes net = PackPkg(*pkg).net;
  if (head_len_override != 0) {
    net[2] = static_cast<unsigned char>(head_len_override >> 8);
    net[3] = static_cast<unsigned char>(head_len_override);
  }
  return net;
}

// --- refer ----------------------------------------------------------------

TEST(PellaxRefer, SpeedDataFollowsItsFlag) {
  // SpdFlag counts SpdData entries, and the array holds one. 0 leaves SpdData's 8 bytes out (24
  // bytes), 1 adds them (32), and 2 exceeds the count and fails with PELLAX_ERR_REFER while 24
  // bytes are still reported.
  struct Case {
    uint16_t spd_flag;
    int code;
    size_t bytes;
  } cases[] = {{0, 0, 24}, {1, 0, 32}, {2, PELLAX_ERR_REFER, 24}};
  for (const Case& c : cases) {
    auto pkg = NewPkg(QOS_GET_REQ, 1);
    pkg->Body.QOSGetReq.SpdFlag = c.spd_flag;
    pkg->Body.QOSGetReq.SpdData = {300, 20, 1, 0};
    PackResult r = PackPkg(*pkg);
    EXPECT_EQ(c.code, r.code) << c.spd_flag;
    EXPECT_EQ(c.bytes, r.net.size()) << c.spd_flag;
  }
  // The text left by the last case, flag 2, names the refer value, its allowed range, and the
  // entry and meta it belongs to.
  EXPECT_STREQ(
      "; invalid refer value: expect refer_value<2> in [0, array_count<1>] about "
      "entry<SpdData> of meta<QOSGetReq>",
      pellax_error_text());
}

// The host arrays hold at most 32 connection servers, 64 game servers and 32 quality values, so a
// datagram above a bound cannot be packed. Each case packs at or below the bounds, then overwrites
// the low byte of one big-endian count with the excess value.
TEST(PellaxRefer, UnpackRefusesCountsAboveTheirBounds) {
  struct Case {
    const char* what;
    int conndips, games, qos;
    int code;
  } cases[] = {
      {"at the bounds", 32, 64, 32, 0},
      {"33 connection servers", 33, 0, 0, PELLAX_ERR_REFER},
      {"65 game servers", 1, 65, 0, PELLAX_ERR_REFER},
      {"33 quality values", 1, 0, 33, PELLAX_ERR_REFER},
  };
  for (const Case& c : cases) {
    // Pack at the bounds, then raise the count in the net bytes.
    std::vector<std::string> connds(std::min(c.conndips, 32), "1.2.3.4");
    std::vector<std::string> games(std::min(c.games, 64), "5.6.7.8");
    auto pkg = NewGetRes(1, connds, 8000, "0.0.0.0", games);
    pkg->Body.QOSGetRes.QosNum = static_cast<uint16_t>(std::min(c.qos, 32));
    Bytes net = PackPkg(*pkg).net;
    // ConndIPPortNum is the 4-byte count at bytes 24 to 27, after the head and four 16-bit fields.
    // QosNum is zero in this case, so no quality entries come before it, and byte 27 is its low
    // byte.
    if (c.conndips > 32) net[16 + 8 + 12 * 0 + 3] = 33;
    // Byte 19 is the low byte of QosNum, the second 16-bit field of the body.
    if (c.qos > 32) net[16 + 3] = 33;
    if (c.games > 64) {
      // GameSvrNum follows the mask: find it just before the first game server.
      // Each "1.2.3.4" entry packs to 16 bytes, the mask to 12.
      size_t at = 16 + 8 + 12 * pkg->Body.QOSGetRes.QosNum + 4 + 16 * connds.size() + 12;
      // Worked for the 65 case: one connection server and QosNum 0 give 16 + 8 + 0 + 4 + 16 + 12 =
      // 56, so the count's low byte is byte 59.
      net[at + 3] = 65;
    }
    auto back = NewPkg();
    EXPECT_EQ(c.code, UnpackPkg(back.get(), net).code) << c.what << pellax_error_text();
  }
}

// A negative QosNum is refused at pack time with the same refer error as an oversized one.
TEST(PellaxRefer, NegativeReferIsRefused) {
  auto pkg = NewPkg(QOS_REP, 1);
  pkg->Body.QOSRep.QosNum = -1;
  EXPECT_EQ(PELLAX_ERR_REFER, PackPkg(*pkg).code);
}

// --- strings --------------------------------------------------------------

TEST(PellaxStrings, PackUsesTheCapacityAndNeedsTheNul) {
  // 31 characters plus the NUL fill the 32-byte ConndIP exactly. The length field therefore reads
  // 0x20, and the NUL lands at byte 63 = 28 + 4 + 31.
  auto pkg = NewGetRes(1, {std::string(31, 'a')});
  PackResult ok = PackPkg(*pkg);
  ASSERT_EQ(0, ok.code) << pellax_error_text();
  // The string starts after the head, four 16-bit fields and the count.
  EXPECT_EQ("00 00 00 20 61", Hex(Bytes(ok.net.begin() + 28, ok.net.begin() + 33)));
  EXPECT_EQ(0, ok.net[28 + 4 + 31]);

  // Filling all 32 bytes leaves no NUL inside the capacity, so pack fails with PELLAX_ERR_STRING
  // and the error text ends with the entry, the meta and a source location.
  memset(pkg->Body.QOSGetRes.ConndIPPortList[0].ConndIP, 'b', 32);
  PackResult full = PackPkg(*pkg);
  EXPECT_EQ(PELLAX_ERR_STRING, full.code);
  EXPECT_TRUE(EndsWith(pellax_error_text(),
                       "; entry<ConndIP> of meta<QOSConndIPPortList> lib_src\\pellax\\pellax_net:410"))
      << pellax_error_text();
}

TEST(PellaxStrings, UnpackChecksLengthAndNul) {
  // ConndIP's length field sits at offset 28 of the golden answer.
  struct Case {
    const char* what;
    uint32_t length;
    bool clear_nul;
    int code;
  } cases[] = {
      {"length 0", 0, false, PELLAX_ERR_NET_SHORT},
      {"huge length", 0xFFFFFFFFu, false, PELLAX_ERR_NET_SHORT},
      {"past the datagram", 200, false, PELLAX_ERR_NET_SHORT},
      {"last byte not NUL", 10, true, PELLAX_ERR_STRING},
  };
  for (const Case& c : cases) {
    Bytes net = PackPkg(*NewGetRes(1, {"127.0.0.1"})).net;
    net[28] = c.length >> 24;
    net[29] = (c.length >> 16) & 0xFF;
    net[30] = (c.length >> 8) & 0xFF;
    net[31] = c.length & 0xFF;
    // The string's characters run from byte 32 to 40, with the NUL at 41 = 32 + 9. Overwriting the
    // NUL keeps the length valid but leaves the string unterminated.
    if (c.clear_nul) net[32 + 9] = 'x';
    auto back = NewPkg();
    EXPECT_EQ(c.code, UnpackPkg(back.get(), net).code) << c.what;
  }
}

// With "x", the string occupies bytes 28 to 33 (4-byte length 2, 'x', NUL), and the datagram is
// rebuilt around them. For 31 characters: 28 + 4 + 31 + 1 + 20 trailing bytes = 84, BodyLen 68.
// Length 32 equals ConndIP's capacity and is accepted; 32 characters give length 33 and
// PELLAX_ERR_STRING.
TEST(PellaxStrings, UnpackAcceptsLengthEqualToCapacityOnly) {
  for (int chars : {31, 32}) {
    auto pkg = NewGetRes(1, {"x"});
    Bytes net = PackPkg(*pkg).net;
    // Replace "x\0" (length 2) by chars characters and a NUL.
    Bytes grown(net.begin(), net.begin() + 28);
    uint32_t length = static_cast<uint32_t>(chars + 1);
    // Only the low byte of the length is set, which is enough because the length never exceeds 33.
    grown.insert(grown.end(), {0, 0, 0, static_cast<unsigned char>(length)});
    grown.insert(grown.end(), static_cast<size_t>(chars), 'c');
    grown.push_back(0);
    grown.insert(grown.end(), net.begin() + 34, net.end());
    // BodyLen has to grow with the string, or unpack would take the old body size; bytes 4 and 5
    // hold it big-endian.
    uint16_t body = static_cast<uint16_t>(grown.size() - 16);
    grown[4] = body >> 8;
    grown[5] = body & 0xFF;
    auto back = NewPkg();
    int code = UnpackPkg(back.get(), grown).code;
    if (chars == 31) {
      EXPECT_EQ(0, code) << pellax_error_text();
      EXPECT_EQ(std::string(31, 'c'), back->Body.QOSGetRes.ConndIPPortList[0].ConndIP);
    } else {
      EXPECT_EQ(PELLAX_ERR_STRING, code);
      EXPECT_TRUE(EndsWith(pellax_error_text(), "pellax_net:828")) << pellax_error_text();
    }
  }
}

// Name's length prefix counts bytes, including the two-byte zero character, so "hi" gives 6. Each
// character's bytes appear low byte first, unlike the big-endian prefix, and After follows as two
// bytes.
TEST(PellaxStrings, WideTextsTravelWithTheirZeroCharacter) {
  Wide w{};
  w.Name[0] = 'h';
  w.Name[1] = 'i';
  w.After = 7;
  PackResult r = PackMeta(FixtureMeta("Wide"), &w, sizeof w);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  EXPECT_EQ("00 00 00 06 68 00 69 00 00 00 00 07", Hex(r.net));
  Wide back{};
  ASSERT_EQ(0, UnpackMeta(FixtureMeta("Wide"), &back, sizeof back, r.net).code);
  EXPECT_EQ('i', back.Name[1]);
  EXPECT_EQ(7, back.After);

  // A 1-byte length cannot hold a zero character and is reported as PELLAX_ERR_NET_SHORT. A 4-byte
  // "hi" with no zero character after it is PELLAX_ERR_STRING.
  Bytes one = HexBytes("00 00 00 01 00 00 07");
  EXPECT_EQ(PELLAX_ERR_NET_SHORT, UnpackMeta(FixtureMeta("Wide"), &back, sizeof back, one).code);
  Bytes unterminated = HexBytes("00 00 00 04 68 00 69 00 00 07");
  EXPECT_EQ(PELLAX_ERR_STRING, UnpackMeta(FixtureMeta("Wide"), &back, sizeof back, unterminated).code);
  // A Name with no zero character anywhere is refused on pack as well.
  for (auto& c : w.Name) c = 'x';
  EXPECT_EQ(PELLAX_ERR_STRING, PackMeta(FixtureMeta("Wide"), &w, sizeof w).code);
  EXPECT_EQ(0, strncmp(pellax_error_text(), "; wstring length error", 22));
}

// --- versions -------------------------------------------------------------

TEST(PellaxVersions, ReportFlagTravelsFromVersionEleven) {
  // The QOSRep size is head 16 + BusinessID 4 + two empty strings of 5 each (4-byte length 1 plus
  // NUL) + QosNum 4 = 34, and Flag adds 4 from version 11 on. Version 9 is refused with nothing
  // written and host_len 0; versions 12 and 0 both produce the version-11 bytes.
  auto pkg = NewPkg(QOS_REP, 1);
  pkg->Body.QOSRep.Flag = 1;
  struct Case {
    int version;
    int code;
    size_t bytes;
  } cases[] = {
      {9, PELLAX_ERR_VERSION, 0},      {10, 0, 16 + 4 + 5 + 5 + 4},    {11, 0, 16 + 4 + 5 + 5 + 4 + 4},
      {12, 0, 16 + 4 + 5 + 5 + 4 + 4}, {0, 0, 16 + 4 + 5 + 5 + 4 + 4},
  };
  for (const Case& c : cases) {
    PackResult r = PackPkg(*pkg, c.version);
    EXPECT_EQ(c.code, r.code) << c.version;
    EXPECT_EQ(c.bytes, r.net.size()) << c.version;
    if (c.code != 0) {
      EXPECT_EQ(0, r.host_len);
    }
  }
}

TEST(PellaxVersions, UnpackBelowElevenGivesTheDefaultFlag) {
  auto pkg = NewPkg(QOS_REP, 1);
  pkg->Body.QOSRep.Flag = 1;
  Bytes at11 = PackPkg(*pkg, 11).net;
  Bytes at10 = PackPkg(*pkg, 10).net;
  auto back = NewPkg();
  // Flag starts at 55 so the version-10 unpack can be seen writing the default 0 rather than
  // keeping the host value.
  back->Body.QOSRep.Flag = 55;
  ASSERT_EQ(0, UnpackPkg(back.get(), at10, 10).code) << pellax_error_text();
  EXPECT_EQ(0, back->Body.QOSRep.Flag);
  ASSERT_EQ(0, UnpackPkg(back.get(), at11, 11).code) << pellax_error_text();
  EXPECT_EQ(1, back->Body.QOSRep.Flag);

  // Version 9 lies below the accepted range [10, 11], so nothing is consumed and no host length is
  // reported.
  UnpackResult bad = UnpackPkg(back.get(), at11, 9);
  EXPECT_EQ(PELLAX_ERR_VERSION, bad.code);
  EXPECT_EQ(0, bad.net_used);
  EXPECT_EQ(0, bad.host_len);
  EXPECT_STREQ(
      "; invalid parameter: expect a_iVersion<9> in [base_ver<10>, cur_ver<11>] of "
      "meta<QOSCSPkg>",
      pellax_error_text());
}

// At version 10 only A travels ("00 00 00 01"); at version 11 the datagram grows to 8 bytes.
TEST(PellaxVersions, DefaultsFillEntriesNewerThanTheCutOff) {
  Versioned v{};
  v.A = 1;
  v.B = 2;
  strcpy(v.C, "abc");
  v.D[0] = 3;
  PackResult r10 = PackMeta(FixtureMeta("Versioned"), &v, sizeof v, 10);
  ASSERT_EQ(0, r10.code) << pellax_error_text();
  EXPECT_EQ("00 00 00 01", Hex(r10.net));
  EXPECT_EQ(8u, PackMeta(FixtureMeta("Versioned"), &v, sizeof v, 11).net.size());

  Versioned back;
  // The 0x5A fill shows that unpack writes entries past the cut-off instead of leaving them: B and
  // C receive the defaults 7 and "hi".
  memset(&back, 0x5A, sizeof back);
  UnpackResult u = UnpackMeta(FixtureMeta("Versioned"), &back, sizeof back, r10.net, 10);
  ASSERT_EQ(0, u.code) << pellax_error_text();
  EXPECT_EQ(1, back.A);
  EXPECT_EQ(7, back.B);
  EXPECT_STREQ("hi", back.C);
  EXPECT_EQ(0, back.D[0]);  // no default: zeroed
  EXPECT_EQ(0, back.D[2]);
}

// B is newer than the version carried in Ver, so it does not travel; unpack fills it from its
// default.
TEST(PellaxVersions, IndicatorInTheNetBytesSetsTheCutOff) {
  Indicated in{};
  in.A = 5;
  in.B = 6;
  PackResult r = PackMeta(FixtureMeta("Indicated"), &in, sizeof in, 11);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  EXPECT_EQ("00 0b 00 00 00 05", Hex(r.net));  // the cut-off travels in Ver

  Indicated back{};
  ASSERT_EQ(0, UnpackMeta(FixtureMeta("Indicated"), &back, sizeof back, r.net, 12).code);
  EXPECT_EQ(9, back.B);  // read at 11 although 12 was asked
  Bytes bad = r.net;
  // Raising Ver's low byte to 13 gives PELLAX_ERR_INDICATOR. Packing at version 10 is refused with
  // PELLAX_ERR_VERSION.
  bad[1] = 13;
  EXPECT_EQ(PELLAX_ERR_INDICATOR, UnpackMeta(FixtureMeta("Indicated"), &back, sizeof back, bad).code);
  EXPECT_EQ(PELLAX_ERR_VERSION, PackMeta(FixtureMeta("Indicated"), &in, sizeof in, 10).code);
}

// --- unions ---------------------------------------------------------------

TEST(PellaxUnions, CommandOutsideTheBodyWritesTheHeadOnly) {
  // Commands 0, 6 and 0xFFFF select no body member. Only the 16-byte head is written, and bytes 2
  // to 5 show HeadLen 16 and BodyLen 0.
  for (uint16_t cmd : {0, 6, 0xFFFF}) {
    auto pkg = NewPkg(cmd, 7);
    pkg->Head.BodyLen = 99;  // stale value: must be cleared
    PackResult r = PackPkg(*pkg);
    ASSERT_EQ(0, r.code) << cmd;
    ASSERT_EQ(16u, r.net.size()) << cmd;
    EXPECT_EQ("00 10 00 00", Hex(Bytes(r.net.begin() + 2, r.net.begin() + 6))) << cmd;
  }
}

TEST(PellaxUnions, AppendDescOutsideItsRangeIsLeftOut) {
  auto pkg = NewPkg(QOS_REP, 1);
  pkg->Body.QOSRep.QosNum = 1;
  // AppendDescFlag 3 selects no member of AppendDesc, so the item packs to its 12 fixed bytes and
  // pack still succeeds.
  pkg->Body.QOSRep.QosList[0].AppendDescFlag = 3;
  PackResult r = PackPkg(*pkg);
  ASSERT_EQ(0, r.code);
  // Head, BusinessID, two empty strings, QosNum, QosID, QosVal, flag, Flag.
  EXPECT_EQ(16u + 4 + 5 + 5 + 4 + 12 + 4, r.net.size());
}

// The 4 bytes are Sel itself; member bytes follow only when Sel falls in a member's id range. The
// table probes 20, 50, 55 and 59 for the 4-byte member and 60 and 150 for a 1-byte one. 5, 45, 151
// and -1 match nothing and still pack without error.
TEST(PellaxUnions, ManyMembersAreFoundByIdRange) {
  struct Case {
    int32_t selector;
    size_t member_bytes;  // 1, 2 or 4 by member; 0 when none matches
  } cases[] = {{0, 1},  {10, 2},  {20, 4}, {50, 4},  {55, 4}, {59, 4},
               {60, 1}, {150, 1}, {5, 0},  {151, 0}, {-1, 0}, {45, 0}};
  for (const Case& c : cases) {
    ManyHolder h{};
    h.Sel = c.selector;
    PackResult r = PackMeta(FixtureMeta("ManyHolder"), &h, sizeof h);
    ASSERT_EQ(0, r.code) << c.selector;
    EXPECT_EQ(4 + c.member_bytes, r.net.size()) << c.selector;
  }
}

// Passed as the top meta, the union QOSCSPkgBody is refused with PELLAX_ERR_ARGS on both pack and
// unpack.
TEST(PellaxUnions, UnionMetaIsRefusedAtTheTop) {
  char host[64] = {};
  EXPECT_EQ(PELLAX_ERR_ARGS, PackMeta(CsMeta("QOSCSPkgBody"), host, sizeof host).code);
  Bytes net(8, 0);
  EXPECT_EQ(PELLAX_ERR_ARGS, UnpackMeta(CsMeta("QOSCSPkgBody"), host, sizeof host, net).code);
}

// --- declared sizes ---------------------------------------------------------

TEST(PellaxSizes, LargerHeadLenSkipsUnknownBytes) {
  // HeadLen 20 declares a head 4 bytes longer than the description knows. The inserted 0xEE bytes
  // are skipped and the body is read from byte 20, so net_used is 20 + BodyLen 8 = 28.
  Bytes net = PackedGetReq(20);
  net.insert(net.begin() + 16, {0xEE, 0xEE, 0xEE, 0xEE});
  auto back = NewPkg();
  UnpackResult r = UnpackPkg(back.get(), net);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  EXPECT_EQ(100, back->Body.QOSGetReq.BusinessID);
  EXPECT_EQ(0x18, back->Body.QOSGetReq.QosResFlag);
  EXPECT_EQ(28, r.net_used);
}

TEST(PellaxSizes, SmallerHeadLenMovesTheReadPositionBack) {
  // HeadLen 12: the body is read from the Seq field on, so each body field
  // takes the bytes four places earlier.
  Bytes net = PackedGetReq(12, 0x00070000);
  auto back = NewPkg();
  UnpackResult r = UnpackPkg(back.get(), net);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  EXPECT_EQ(static_cast<int32_t>(0xA1B2C3D4), back->Body.QOSGetReq.BusinessID);
  EXPECT_EQ(7, back->Body.QOSGetReq.QosResFlag);  // high half of the BusinessID field
  EXPECT_EQ(0, back->Body.QOSGetReq.SpdFlag);
  EXPECT_EQ(20, r.net_used);  // 12 + BodyLen 8
}

// The 24-byte datagram cannot hold a 200-byte head, a 9-byte body (16 + 9 = 25) or a body of
// 0xFF08 bytes. Each case is reported as PELLAX_ERR_NET_SHORT.
TEST(PellaxSizes, DeclaredSizesBeyondTheDatagramFail) {
  struct Case {
    const char* what;
    size_t at;
    unsigned char value;
  } cases[] = {{"HeadLen", 3, 200}, {"BodyLen", 5, 9}, {"BodyLen high", 4, 0xFF}};
  for (const Case& c : cases) {
    Bytes net = PackedGetReq();
    net[c.at] = c.value;
    auto back = NewPkg();
    EXPECT_EQ(PELLAX_ERR_NET_SHORT, UnpackPkg(back.get(), net).code) << c.what;
  }
}

// With BodyLen 12, the four appended bytes are body bytes the description does not know. They are
// skipped, so net_used is 16 + 12 = 28.
TEST(PellaxSizes, LargerBodyLenSkipsTrailingBytes) {
  Bytes net = PackedGetReq();
  net[5] = 12;
  net.insert(net.end(), {1, 2, 3, 4});
  auto back = NewPkg();
  UnpackResult r = UnpackPkg(back.get(), net);
  ASSERT_EQ(0, r.code);
  EXPECT_EQ(28, r.net_used);
}

TEST(PellaxSizes, PrefixesPrecedeTheStructAndEachElement) {
  Prefixed p{};
  p.N = 2;
  p.Items[0] = {1, 2};
  p.Items[1] = {3, 4};
  p.Tail = 9;
  PackResult r = PackMeta(FixtureMeta("Prefixed"), &p, sizeof p);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  EXPECT_EQ("00 00 00 02 00 04 00 01 00 02 00 04 00 03 00 04 00 00 00 09", Hex(r.net));
  Prefixed back{};
  // The round trip shows that unpack consumes the prefixes rather than reading them into fields:
  // Items[1].X and Tail come back as packed.
  ASSERT_EQ(0, UnpackMeta(FixtureMeta("Prefixed"), &back, sizeof back, r.net).code);
  EXPECT_EQ(3, back.Items[1].X);
  EXPECT_EQ(9, back.Tail);
}

TEST(PellaxSizes, ShortHeadsFail) {
  Bytes full = PackedGetReq();
  auto back = NewPkg();
  // Every truncation from 1 to 15 bytes fails, both for the head alone and for the whole packet.
  for (size_t length = 1; length < 16; ++length) {
    Bytes net(full.begin(), full.begin() + length);
    EXPECT_EQ(PELLAX_ERR_NET_SHORT, UnpackMeta(CsMeta("QOSCSPkgHead"), back.get(), sizeof *back, net).code)
        << length;
    EXPECT_EQ(PELLAX_ERR_NET_SHORT, UnpackPkg(back.get(), net).code) << length;
  }
  // A head alone is a whole QOSCSPkgHead but a short QOSCSPkg.
  Bytes head(full.begin(), full.begin() + 16);
  EXPECT_EQ(0, UnpackMeta(CsMeta("QOSCSPkgHead"), back.get(), sizeof *back, head).code);
  // The head's BodyLen 8 promises body bytes that the 16-byte datagram lacks.
  EXPECT_EQ(PELLAX_ERR_NET_SHORT, UnpackPkg(back.get(), head).code);
}

TEST(PellaxSizes, NetBufferTooSmallForPacking) {
  auto pkg = NewGetRes(1, {"127.0.0.1"});
  // This packet needs 62 bytes, like the golden GetRes. Any smaller room fails with
  // PELLAX_ERR_NET_SHORT and reports no more bytes than the room; 62 succeeds.
  for (size_t room : {1, 15, 16, 40, 61}) {
    PackResult r = PackMeta(CsMeta("QOSCSPkg"), pkg.get(), sizeof *pkg, 0, room);
    EXPECT_EQ(PELLAX_ERR_NET_SHORT, r.code) << room;
    EXPECT_LE(r.net.size(), room);
  }
  EXPECT_EQ(0, PackMeta(CsMeta("QOSCSPkg"), pkg.get(), sizeof *pkg, 0, 62).code);
}

// --- depth, arguments, host room ------------------------------------------

TEST(PellaxDepth, ThirtyTwoFramesAtMost) {
  // Being static, the struct starts zero-filled. Starting from Level0 exceeds the 32-layer limit,
  // and unpack is refused the same way.
  static Level0 deep;  // Level32.Value at the bottom
  EXPECT_EQ(PELLAX_ERR_TOO_DEEP, PackMeta(FixtureMeta("Level0"), &deep, sizeof deep).code);
  EXPECT_STREQ("; meta<Level0> is too complex, contains more than 32 layers of children",
               pellax_error_text());
  Bytes net(4, 1);
  EXPECT_EQ(PELLAX_ERR_TOO_DEEP, UnpackMeta(FixtureMeta("Level0"), &deep, sizeof deep, net).code);
  // Starting one level lower, at Level1, stays within the limit and packs only the 4 bytes of
  // Level32.Value, read from the start of the same zeroed struct.
  PackResult ok = PackMeta(FixtureMeta("Level1"), &deep, sizeof deep);
  EXPECT_EQ(0, ok.code) << pellax_error_text();
  EXPECT_EQ(4u, ok.net.size());
}

// A null meta, a null net buffer, a zero-length net buffer and a null host pointer are all
// PELLAX_ERR_ARGS. The refused buffers keep their iBuff lengths (0 and 10) instead of being set to
// a used count.
TEST(PellaxArguments, RefusalsLeaveTheLengthsAlone) {
  auto pkg = NewPkg(QOS_GET_REQ);
  char net[64];
  PellaxBuffer n{net, sizeof net};
  PellaxBuffer h{reinterpret_cast<char*>(pkg.get()), sizeof(QOSCSPkg)};
  PellaxBuffer empty_net{net, 0};
  PellaxBuffer null_host{nullptr, 10};
  EXPECT_EQ(PELLAX_ERR_ARGS, pellax_pack(nullptr, &n, &h, 0));
  EXPECT_EQ(PELLAX_ERR_ARGS, pellax_pack(CsMeta("QOSCSPkg"), nullptr, &h, 0));
  EXPECT_EQ(PELLAX_ERR_ARGS, pellax_pack(CsMeta("QOSCSPkg"), &empty_net, &h, 0));
  EXPECT_EQ(0, empty_net.iBuff);
  EXPECT_EQ(PELLAX_ERR_ARGS, pellax_unpack(CsMeta("QOSCSPkg"), &null_host, &n, 0));
  EXPECT_EQ(10, null_host.iBuff);
  EXPECT_EQ(0, strncmp(pellax_error_text(), "; invalid parameters: a_pstNet->pszBuff<", 40));
}

TEST(PellaxArguments, ShortHostBufferIsNeverOverrun) {
  Bytes net = PackPkg(*NewGetRes(1, {"127.0.0.1"})).net;
  for (size_t room : {1, 16, 17, 30, 60}) {
    // The host buffer is 8 bytes longer than the room passed in and is filled with 0x11. Every
    // room here is below the packet's size, so unpack fails, and the bytes past the room must
    // still hold 0x11.
    std::vector<char> host(room + 8, 0x11);
    UnpackResult r = UnpackMeta(CsMeta("QOSCSPkg"), host.data(), room, net);
    EXPECT_NE(0, r.code) << room;
    for (size_t i = room; i < host.size(); ++i) ASSERT_EQ(0x11, host[i]) << room;
  }
}

TEST(PellaxErrorText, BufferIsBoundedAndClearedBySuccess) {
  auto pkg = NewPkg(QOS_GET_REQ);
  // SpdFlag 5 exceeds SpdData's array count of one, which sets an error text. The text stays
  // NUL-terminated within PELLAX_ERROR_TEXT_SIZE, and the next successful pack empties it.
  pkg->Body.QOSGetReq.SpdFlag = 5;
  ASSERT_NE(0, PackPkg(*pkg).code);
  EXPECT_STRNE("", pellax_error_text());
  EXPECT_EQ(0, pellax_error_text()[PELLAX_ERROR_TEXT_SIZE - 1]);
  pkg->Body.QOSGetReq.SpdFlag = 0;
  ASSERT_EQ(0, PackPkg(*pkg).code);
  EXPECT_STREQ("", pellax_error_text());
}

}  // namespace
