// Socket layer: plain functions over Windows Sockets that open sockets from
// address texts "proto://host:port?key=value&...", send and receive with an
// optional wait, and read the wall clock. No shared state; any thread.
#pragma once

#include <cstdint>

struct SockOption {
  char name[32];
  char value[256];
};

enum { SOCK_MAX_OPTIONS = 16 };

struct SockAddress {
  char proto[16];
  char address[128];
  int32_t option_count;
  SockOption options[SOCK_MAX_OPTIONS];
};

struct SockProtocol {
  const char* name;
  int32_t id;
};

enum SockProtocolId {
  SOCK_PROTO_TCP = 1,
  SOCK_PROTO_UDP = 2,
  SOCK_PROTO_UNIX = 3,
  SOCK_PROTO_PIPE = 4,
  SOCK_PROTO_FILE = 5,
  SOCK_PROTO_SHM = 6,
  SOCK_PROTO_CHTTP = 7,
};

// Seconds since 1970-01-01 00:00 UTC and microseconds within the second.
struct SockTimeval {
  int32_t tv_sec;
  int32_t tv_usec;
};

// Waits: 0 no wait, -1 without limit, else milliseconds.
int sock_open(const char* address, int wait_ms);
int sock_send(int sock, const char* data, int length, int wait_ms);
int sock_recv(int sock, char* buffer, int size, int wait_ms);
int sock_close(int sock);
int sock_startup(int major, int minor);
int sock_cleanup();
int sock_gettimeofday(SockTimeval* now);
void sock_sleep_us(uint32_t microseconds);

// Internal steps, exposed for tests.
int sock_parse_address(const char* text, SockAddress* out);
const SockProtocol* sock_find_protocol(const char* name);
const SockOption* sock_find_option(const SockAddress* address, const char* name);
// Socket types known for the "type" option of "unix".
int sock_find_socket_type(const char* name);
// Returns 0 and the port (host order) and host text, or -1.
int sock_split_host_port(const char* text, char* host, int host_size, uint16_t* port);
