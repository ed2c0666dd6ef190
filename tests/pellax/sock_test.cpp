// The socket layer: address texts, the protocol table, opening, waits.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "lib_src/pellax/pellax_sock.h"

namespace {

// A bound on what must merely end, however loaded the machine.
constexpr DWORD kEndsWithinMs = 30000;

// Each case gives the expected return, protocol, address (nullptr skips that check) and option
// count. The limits shown are a protocol of 15 characters, an address of 127, an option name of 31
// and a value of 255; one character more gives -1. Text without "://" takes tcp.
TEST(SockAddressText, ParsesProtocolAddressAndOptions) {
  struct Case {
    std::string text;
    int result;
    const char* proto;
    const char* address;
    int options;
  } cases[] = {
      {"udp://10.0.0.1:8000", 0, "udp", "10.0.0.1:8000", 0},
      {"10.0.0.1:8000", 0, "tcp", "10.0.0.1:8000", 0},
      {"://10.0.0.1:8000", -1, "", "", 0},
      {std::string(15, 'p') + "://h", 0, "ppppppppppppppp", "h", 0},
      {std::string(16, 'p') + "://h", -1, "", "", 0},
      {"udp://" + std::string(127, 'a'), 0, "udp", nullptr, 0},
      {"udp://" + std::string(128, 'a'), -1, "", "", 0},
      {"udp://10.0.0.1:8000?a=1&&b=2", 0, "udp", "10.0.0.1:8000", 1},
      {"udp://h?flag&x=", 0, "udp", "h", 2},
      {"udp://h?" + std::string(31, 'n') + "=v", 0, "udp", "h", 1},
      {"udp://h?" + std::string(32, 'n') + "=v", -1, "", "", 0},
      {"udp://h?n=" + std::string(255, 'v'), 0, "udp", "h", 1},
      {"udp://h?n=" + std::string(256, 'v'), -1, "", "", 0},
  };
  for (const Case& c : cases) {
    SockAddress parsed;
    ASSERT_EQ(c.result, sock_parse_address(c.text.c_str(), &parsed)) << c.text;
    // After a refused parse, none of the fields of parsed are checked.
    if (c.result != 0) continue;
    EXPECT_STREQ(c.proto, parsed.proto) << c.text;
    if (c.address != nullptr) {
      EXPECT_STREQ(c.address, parsed.address) << c.text;
    }
    EXPECT_EQ(c.options, parsed.option_count) << c.text;
  }
}

// An empty item between "&&" adds no option, and a trailing '&' adds none either. Sixteen options
// parse, and a seventeenth makes the whole text fail with -1.
TEST(SockAddressText, OptionsKeepOrderAndSixteenAtMost) {
  SockAddress parsed;
  ASSERT_EQ(0, sock_parse_address("udp://h?a=1&&b=2", &parsed));
  EXPECT_STREQ("a", parsed.options[0].name);
  EXPECT_STREQ("1", parsed.options[0].value);
  ASSERT_EQ(0, sock_parse_address("unix://x?type=dgram&flag", &parsed));
  ASSERT_NE(nullptr, sock_find_option(&parsed, "flag"));
  EXPECT_STREQ("", sock_find_option(&parsed, "flag")->value);
  EXPECT_STREQ("dgram", sock_find_option(&parsed, "type")->value);
  EXPECT_EQ(nullptr, sock_find_option(&parsed, "none"));
  // The numbers match the Winsock values of SOCK_DGRAM (2) and SOCK_SEQPACKET (5).
  EXPECT_EQ(2, sock_find_socket_type("dgram"));
  EXPECT_EQ(5, sock_find_socket_type("seqpacket"));

  std::string text = "udp://h?";
  for (int i = 0; i < 16; ++i) text += "o" + std::to_string(i) + "=1&";
  EXPECT_EQ(0, sock_parse_address(text.c_str(), &parsed));
  EXPECT_EQ(16, parsed.option_count);
  text += "extra=1";
  EXPECT_EQ(-1, sock_parse_address(text.c_str(), &parsed));
}

// Protocol names must match exactly, case included. A port above 16 bits keeps its low 16 bits, so
// 70000 gives 4464. A host without a colon gives port 0.
TEST(SockAddressText, ProtocolNamesAreExactAndPortsSixteenBits) {
  EXPECT_EQ(SOCK_PROTO_UDP, sock_find_protocol("udp")->id);
  EXPECT_EQ(SOCK_PROTO_CHTTP, sock_find_protocol("chttp")->id);
  EXPECT_EQ(nullptr, sock_find_protocol("UDP"));
  EXPECT_EQ(nullptr, sock_find_protocol("udp6"));
  char host[128];
  uint16_t port = 1;
  ASSERT_EQ(0, sock_split_host_port("h:70000", host, sizeof host, &port));
  EXPECT_STREQ("h", host);
  EXPECT_EQ(70000 & 0xFFFF, port);
  ASSERT_EQ(0, sock_split_host_port("justhost", host, sizeof host, &port));
  EXPECT_EQ(0, port);
}

// Every test starts the socket layer with sock_startup(2, 0) and ends it with sock_cleanup, even
// after a failed assertion.
class SockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, sock_startup(2, 0)); }
  void TearDown() override { sock_cleanup(); }

  // A bound loopback socket of the type; its port in *port.
  SOCKET Bound(int type, uint16_t* port) {
    SOCKET s = socket(AF_INET, type, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
    int length = sizeof local;
    getsockname(s, reinterpret_cast<sockaddr*>(&local), &length);
    *port = ntohs(local.sin_port);
    return s;
  }
};

TEST_F(SockTest, RefusedProtocolsAndAddressesDoNotOpen) {
  for (const char* text :
       {"pipe://x", "file://x", "shm://x", "unix://x", "chttp://x", "udp://255.255.255.255:8000",
        "udp://:8000", "bogus://1.2.3.4:1", "udp://1.2.3.4.5:8000"}) {
    // Each text must make sock_open fail with -1. The list covers refused schemes, the broadcast
    // address, an empty host, an unknown protocol and a five-part dotted address.
    EXPECT_EQ(-1, sock_open(text, 0)) << text;
  }
}

TEST_F(SockTest, UdpExchangeOnAConnectedNonBlockingSocket) {
  uint16_t port = 0;
  SOCKET server = Bound(SOCK_DGRAM, &port);
  const std::string text = "udp://127.0.0.1:" + std::to_string(port);
  int client = sock_open(text.c_str(), 0);
  ASSERT_GE(client, 0);
  char buffer[64];
  const DWORD start = GetTickCount();
  // A wait of 0 returns 0 at once when nothing is queued.
  EXPECT_EQ(0, sock_recv(client, buffer, sizeof buffer, 0));  // nothing queued, no wait
  EXPECT_LT(GetTickCount() - start, kEndsWithinMs);
  // A 200 ms wait with nothing arriving also returns 0. The lower bound of 150 ms leaves room for
  // the coarse steps of GetTickCount.
  EXPECT_EQ(0, sock_recv(client, buffer, sizeof buffer, 200));  // the wait runs out
  EXPECT_GE(GetTickCount() - start, 150u);

  EXPECT_EQ(5, sock_send(client, "hello", 5, 0));
  sockaddr_in from{};
  int from_length = sizeof from;
  // The server learns the client's address from this datagram and replies to it, so the replies
  // reach the connected client socket.
  ASSERT_EQ(5, recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length));
  ASSERT_EQ(11, sendto(server, "hello again", 11, 0, reinterpret_cast<sockaddr*>(&from), from_length));
  EXPECT_EQ(11, sock_recv(client, buffer, sizeof buffer, 1000));
  ASSERT_EQ(11, sendto(server, "hello again", 11, 0, reinterpret_cast<sockaddr*>(&from), from_length));
  // A wait of -1 has no limit. It returns here only because a datagram is already queued.
  EXPECT_EQ(11, sock_recv(client, buffer, sizeof buffer, -1));  // no limit: waits for what is queued
  ASSERT_EQ(11, sendto(server, "hello again", 11, 0, reinterpret_cast<sockaddr*>(&from), from_length));
  // An 11-byte datagram offered a 4-byte buffer gives -2.
  EXPECT_EQ(-2, sock_recv(client, buffer, 4, 1000));  // the datagram does not fit
  EXPECT_EQ(0, sock_close(client));
  closesocket(server);
}

TEST_F(SockTest, HostWithLettersIsLookedUpByName) {
  uint16_t port = 0;
  SOCKET server = Bound(SOCK_DGRAM, &port);
  const std::string text = "udp://localhost:" + std::to_string(port);
  int client = sock_open(text.c_str(), 0);
  ASSERT_GE(client, 0);
  EXPECT_EQ(2, sock_send(client, "hi", 2, 1000));
  char buffer[8];
  // The raw SOCKET from Bound is cast to int, and sock_recv is expected to read from it as well.
  EXPECT_EQ(2, sock_recv(static_cast<int>(server), buffer, sizeof buffer, 1000));
  sock_close(client);
  closesocket(server);
}

TEST_F(SockTest, TcpWithoutProtocolConnects) {
  uint16_t port = 0;
  SOCKET listener = Bound(SOCK_STREAM, &port);
  ASSERT_EQ(0, listen(listener, 1));
  const std::string text = "127.0.0.1:" + std::to_string(port);
  // The text has no scheme, so tcp is used, with 2000 as the wait for the connection.
  int client = sock_open(text.c_str(), 2000);
  ASSERT_GE(client, 0);
  SOCKET accepted = accept(listener, nullptr, nullptr);
  ASSERT_NE(INVALID_SOCKET, accepted);
  EXPECT_EQ(3, send(accepted, "abc", 3, 0));
  char buffer[8];
  EXPECT_EQ(3, sock_recv(client, buffer, sizeof buffer, 1000));
  closesocket(accepted);
  // Once the accepted side is closed, sock_recv gives -3 rather than 0, unlike an empty wait on
  // UDP.
  EXPECT_EQ(-3, sock_recv(client, buffer, sizeof buffer, 1000));  // the peer ended it
  sock_close(client);
  closesocket(listener);
}

TEST_F(SockTest, WallClockMatchesTheCRuntime) {
  SockTimeval now{};
  EXPECT_EQ(0, sock_gettimeofday(&now));
  const time_t c_now = time(nullptr);
  // Apart by the time between the two reads; an epoch or zone off by hours.
  EXPECT_LE(std::abs(static_cast<long long>(now.tv_sec) - c_now), 60);
  EXPECT_GE(now.tv_usec, 0);
  EXPECT_LT(now.tv_usec, 1000000);
  const DWORD start = GetTickCount();
  sock_sleep_us(50000);
  // A 50 ms sleep is checked against 40 ms, which allows for the steps of GetTickCount.
  EXPECT_GE(GetTickCount() - start, 40u);
}

}  // namespace
