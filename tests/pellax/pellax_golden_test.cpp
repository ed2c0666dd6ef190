// Golden datagrams of the QOS protocol, and the metalib lookup.
#include <gtest/gtest.h>

#include "tests/pellax/qos_packet_util.h"

namespace {

// The datagram is the 16-byte head (HeadLen 16, BodyLen 8, Seq 0x12345678 in its last four bytes),
// then BusinessID 100 in 4 bytes and QosResFlag 0x18 and SpdFlag 0 in 2 bytes each. host_len
// reports the whole QOSCSPkg as read.
TEST(PellaxGolden, GetReqIsTwentyFourBytes) {
  auto pkg = NewPkg(QOS_GET_REQ, 0x12345678);
  pkg->Body.QOSGetReq.BusinessID = 100;
  pkg->Body.QOSGetReq.QosResFlag = 0x18;
  pkg->Body.QOSGetReq.SpdFlag = 0;
  PackResult r = PackPkg(*pkg);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  EXPECT_EQ("75 72 00 10 00 08 00 03 00 00 00 0b 12 34 56 78 00 00 00 64 00 18 00 00", Hex(r.net));
  EXPECT_EQ(static_cast<int32_t>(sizeof(QOSCSPkg)), r.host_len);
  EXPECT_STREQ("", pellax_error_text());
}

// The server's answer that lists itself: head plus a 46-byte body.
const char kGetResListingItself[] =
    "75 72 00 10 00 2e 00 04 00 00 00 0b 01 02 03 04"
    " 00 00 00 00 00 07 00 18"                                // Score, QosNum, GroupID, QosResFlag
    " 00 00 00 01"                                            // ConndIPPortNum
    " 00 00 00 0a 31 32 37 2e 30 2e 30 2e 31 00 00 00 1f 40"  // "127.0.0.1", 8000
    " 00 00 00 08 30 2e 30 2e 30 2e 30 00"                    // Mask "0.0.0.0"
    " 00 00 00 00";                                           // GameSvrNum

TEST(PellaxGolden, GetResPacksToTheGoldenBytes) {
  auto pkg = NewGetRes(0x01020304, {"127.0.0.1"});
  pkg->Body.QOSGetRes.GroupID = 7;
  PackResult r = PackPkg(*pkg);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  EXPECT_EQ(Hex(HexBytes(kGetResListingItself)), Hex(r.net));
  EXPECT_EQ(62u, r.net.size());
}

TEST(PellaxGolden, GetResUnpacksFromTheGoldenBytes) {
  auto pkg = NewPkg();
  // The packet is cleared first so that every checked field comes from the datagram.
  memset(pkg.get(), 0, sizeof *pkg);
  Bytes net = HexBytes(kGetResListingItself);
  UnpackResult r = UnpackPkg(pkg.get(), net);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  // net_used covers the whole datagram: 16 + BodyLen 46.
  EXPECT_EQ(62, r.net_used);
  EXPECT_EQ(QOS_GET_RES, pkg->Head.Cmd);
  EXPECT_EQ(46, pkg->Head.BodyLen);
  EXPECT_EQ(0x01020304u, pkg->Head.Seq);
  const QOSGetRes& res = pkg->Body.QOSGetRes;
  EXPECT_EQ(7, res.GroupID);
  EXPECT_EQ(0x18, res.QosResFlag);
  ASSERT_EQ(1u, res.ConndIPPortNum);
  EXPECT_STREQ("127.0.0.1", res.ConndIPPortList[0].ConndIP);
  EXPECT_EQ(8000u, res.ConndIPPortList[0].ConndPort);
  EXPECT_STREQ("0.0.0.0", res.GameSvrList.Mask);
  EXPECT_EQ(0, res.GameSvrList.GameSvrNum);
}

// Every count is at its bound: 32 connection servers, 32 quality items and 64 game servers. memcmp
// over the whole QOSGetRes also compares unused array slots and the bytes after each NUL, so these
// must come out equal in both packets.
TEST(PellaxGolden, FullGetResRoundTrips) {
  std::vector<std::string> connds, games;
  for (int i = 0; i < 32; ++i) connds.push_back("10.0.0." + std::to_string(i));
  for (int i = 0; i < 64; ++i) games.push_back("192.168.1." + std::to_string(i));
  auto pkg = NewGetRes(9, connds, 8001, "255.255.255.0", games);
  pkg->Body.QOSGetRes.QosNum = 32;
  for (int i = 0; i < 32; ++i) pkg->Body.QOSGetRes.QosList[i] = {i, -i, 1000 + i};
  PackResult packed = PackPkg(*pkg);
  ASSERT_EQ(0, packed.code) << pellax_error_text();
  auto back = NewPkg();
  UnpackResult r = UnpackPkg(back.get(), packed.net);
  ASSERT_EQ(0, r.code) << pellax_error_text();
  EXPECT_EQ(static_cast<int32_t>(packed.net.size()), r.net_used);
  EXPECT_EQ(0, memcmp(&pkg->Body.QOSGetRes, &back->Body.QOSGetRes, sizeof(QOSGetRes)));
}

// QOS_APPEND_DESC_COMM selects the Comm member of AppendDesc, whose int and string lists are
// counted by IntNum and StrNum. Flag survives because the default pack version includes it.
TEST(PellaxGolden, ReportPacketRoundTripsThroughTheCommonDescription) {
  auto pkg = NewPkg(QOS_REP, 5);
  QOSRep& rep = pkg->Body.QOSRep;
  rep.BusinessID = 1;
  strcpy(rep.CltID, "client");
  rep.QosNum = 1;
  rep.Flag = 1;
  QOSCSQosRep& item = rep.QosList[0];
  item.QosID = 16307;
  item.AppendDescFlag = QOS_APPEND_DESC_COMM;
  item.AppendDesc.Comm.IntNum = 2;
  item.AppendDesc.Comm.IntList[0] = 7;
  item.AppendDesc.Comm.IntList[1] = -1;
  item.AppendDesc.Comm.StrNum = 1;
  strcpy(item.AppendDesc.Comm.StrList[0], "launch");
  PackResult packed = PackPkg(*pkg);
  ASSERT_EQ(0, packed.code) << pellax_error_text();
  auto back = NewPkg();
  ASSERT_EQ(0, UnpackPkg(back.get(), packed.net).code) << pellax_error_text();
  EXPECT_EQ(1, back->Body.QOSRep.Flag);
  EXPECT_STREQ("client", back->Body.QOSRep.CltID);
  const QOSAppendDescComm& comm = back->Body.QOSRep.QosList[0].AppendDesc.Comm;
  EXPECT_EQ(-1, comm.IntList[1]);
  EXPECT_STREQ("launch", comm.StrList[0]);
}

// Both metalibs are searched. The host size 20156 and the current versions, 11 for QOSRep and 10
// for QOSGetRes, are the values the version tests depend on.
TEST(PellaxLookup, FindsEveryMetaTheClientNeeds) {
  for (const char* name : {"QOSCSPkg", "QOSCSPkgHead", "QOSCSPkgBody"}) {
    const PellaxMeta* meta = pellax_find_meta(qos_cs_lib(), name);
    ASSERT_NE(nullptr, meta) << name;
    EXPECT_STREQ(name, pellax_meta_name(meta));
  }
  for (const char* name : {"QOSSSPkg", "QOSSSPkgHead", "QOSSSPkgBody"}) {
    EXPECT_NE(nullptr, pellax_find_meta(qos_ss_lib(), name)) << name;
  }
  EXPECT_EQ(20156, pellax_meta_host_size(CsMeta("QOSCSPkg")));
  EXPECT_EQ(11, pellax_meta_current_version(CsMeta("QOSRep")));
  EXPECT_EQ(10, pellax_meta_current_version(CsMeta("QOSGetRes")));
}

// Lookup is exact and case-sensitive within one library; a null library or a null name gives null.
TEST(PellaxLookup, UnknownNamesAndNullArgumentsGiveNull) {
  EXPECT_EQ(nullptr, pellax_find_meta(qos_cs_lib(), "QOSSSPkg"));
  EXPECT_EQ(nullptr, pellax_find_meta(qos_cs_lib(), ""));
  EXPECT_EQ(nullptr, pellax_find_meta(qos_cs_lib(), "qoscspkg"));
  EXPECT_EQ(nullptr, pellax_find_meta(nullptr, "QOSCSPkg"));
  EXPECT_EQ(nullptr, pellax_find_meta(qos_cs_lib(), nullptr));
}

// Each case copies the metalib and changes one byte at offset 0, 2 or 4. Lookup then gives null,
// and pellax_last_error reports PELLAX_ERR_BAD_LIB. Working on a copy leaves the shared metalib
// intact for the other tests.
TEST(PellaxLookup, ForeignHeaderIsRefusedWithTheLastErrorWord) {
  struct Case {
    size_t offset;
    unsigned char value;
  } cases[] = {{0, 0xD7}, {2, 12}, {4, 33}};
  for (const Case& c : cases) {
    std::vector<unsigned char> copy(g_qos_cs_metalib, g_qos_cs_metalib + g_qos_cs_metalib_size);
    copy[c.offset] = c.value;
    EXPECT_EQ(nullptr, pellax_find_meta(pellax_lib(copy.data()), "QOSCSPkg")) << c.offset;
    EXPECT_EQ(PELLAX_ERR_BAD_LIB, pellax_last_error());
  }
}

}  // namespace
