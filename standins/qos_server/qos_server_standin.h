// A loopback stand-in of the platform's UDP QOS server and of its
// connection servers: answers QOS_GET_REQ in a configurable way on its own
// thread, records every request, and stops by itself after its lifetime.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/critical_section.h"
#include "cqos/qos_packets.h"

enum class QosAnswer {
  kListSelf,      // the server lists itself first
  kListOther,     // another connection server first, then itself
  kListEmpty,     // no connection server
  kListTooMany,   // 33 connection servers (one above the bound)
  kSilent,        // never answers
  kWrongSeqOnce,  // first answer carries the previous sequence number
  kWrongCmdOnce,  // first answer carries command 2
  kVersion9,      // answers with protocol version 9
  kConnd,         // a connection server: returns what was asked for
  // Every answering kind also echoes speed-test requests.
};

struct QosServerConfig {
  std::string bind_ip = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port
  QosAnswer answer = QosAnswer::kListSelf;
  std::string other_ip;  // for kListOther
  uint16_t other_port = 0;
  int lifetime_ms = 60000;
};

struct QosRequestSeen {
  uint16_t cmd;
  uint32_t seq;
  int32_t business_id;
  uint16_t flags;
  uint16_t spd_flag;
  DWORD tick;
};

class QosServerStandin {
 public:
  explicit QosServerStandin(QosServerConfig config);
  ~QosServerStandin();
  QosServerStandin(const QosServerStandin&) = delete;
  QosServerStandin& operator=(const QosServerStandin&) = delete;

  // Binds (loopback addresses only) and starts answering.
  bool Start();
  void Stop();
  uint16_t port() const { return port_; }
  std::vector<QosRequestSeen> requests() const;

 private:
  void Run();
  void Serve(const char* data, int length, const sockaddr_in& from);
  std::string BuildAnswer(uint32_t seq, uint16_t flags, size_t index) const;
  std::string BuildSpeedAnswer(const QOSCSPkg& request) const;
  std::string Pack(const QOSCSPkg& pkg) const;

  QosServerConfig config_;
  SOCKET sock_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  volatile LONG stop_ = 0;
  std::thread thread_;
  mutable critical_section lock_;
  std::vector<QosRequestSeen> requests_;
};
