// The QOS server stand-in: one UDP socket on a loopback address, served by
// one thread with a bounded loop.
#include "standins/qos_server/qos_server_standin.h"

#include <cstring>
#include <memory>

#include "cqos/qos_packets.h"

namespace {

// Longest wait of one select call, which bounds how long Stop and the lifetime check take to be
// noticed by Run.
constexpr int kPollMs = 50;

const PellaxMeta* CsMeta(const char* name) { return pellax_find_meta(qos_cs_lib(), name); }

// Only dotted addresses starting with "127." pass; a host name such as "localhost" is refused.
bool IsLoopback(const std::string& ip) { return ip.compare(0, 4, "127.") == 0; }

// Copies at most size - 1 characters and always terminates, so a longer string is cut.
void Fill(char* to, size_t size, const std::string& from) {
  strncpy(to, from.c_str(), size - 1);
  to[size - 1] = 0;
}

}  // namespace

QosServerStandin::QosServerStandin(QosServerConfig config) : config_(std::move(config)) {}

QosServerStandin::~QosServerStandin() { Stop(); }

bool QosServerStandin::Start() {
  // The loopback check comes before WSAStartup, so this refusal needs no cleanup.
  if (!IsLoopback(config_.bind_ip)) return false;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 0), &data) != 0) return false;
  sock_ = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = inet_addr(config_.bind_ip.c_str());
  local.sin_port = htons(config_.port);
  int length = sizeof local;
  // getsockname reads back the bound address so that port_ holds the port actually given when
  // config_.port is 0.
  if (sock_ == INVALID_SOCKET || bind(sock_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      getsockname(sock_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    if (sock_ != INVALID_SOCKET) closesocket(sock_);
    sock_ = INVALID_SOCKET;
    // Each failure after WSAStartup undoes it here, since Stop calls WSACleanup only while a
    // socket is open.
    WSACleanup();
    return false;
  }
  port_ = ntohs(local.sin_port);
  thread_ = std::thread([this] {
    // Exceptions from Run are swallowed so they cannot end the process through std::terminate.
    try {
      Run();
    } catch (...) {
    }
  });
  return true;
}

void QosServerStandin::Stop() {
  // The flag is set before the join, and Run sees it within one poll; a second call, as from the
  // destructor, finds nothing to join or close.
  InterlockedExchange(&stop_, 1);
  if (thread_.joinable()) thread_.join();
  if (sock_ != INVALID_SOCKET) {
    closesocket(sock_);
    sock_ = INVALID_SOCKET;
    WSACleanup();
  }
}

std::vector<QosRequestSeen> QosServerStandin::requests() const {
  // Returns a copy under the lock, because the worker thread appends while callers read.
  scoped_lock hold(lock_);
  return requests_;
}

void QosServerStandin::Run() {
  const DWORD start = GetTickCount();
  std::unique_ptr<char[]> datagram(new char[sizeof(QOSCSPkg)]);
  // Unsigned tick subtraction keeps the lifetime check right across a GetTickCount wrap.
  while (InterlockedCompareExchange(&stop_, 0, 0) == 0 &&
         GetTickCount() - start < static_cast<DWORD>(config_.lifetime_ms)) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(sock_, &set);
    timeval tv{0, kPollMs * 1000};
    // A time-out or select error just loops again, so the stop flag and lifetime are rechecked.
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
    sockaddr_in from{};
    int from_length = sizeof from;
    // The buffer holds one QOSCSPkg; a longer datagram makes recvfrom fail on Windows, so it is
    // not served.
    int length = recvfrom(sock_, datagram.get(), sizeof(QOSCSPkg), 0, reinterpret_cast<sockaddr*>(&from),
                          &from_length);
    if (length > 0) Serve(datagram.get(), length, from);
  }
}

void QosServerStandin::Serve(const char* data, int length, const sockaddr_in& from) {
  std::unique_ptr<QOSCSPkg> request(new QOSCSPkg());
  PellaxBuffer net{const_cast<char*>(data), length};
  PellaxBuffer host{reinterpret_cast<char*>(request.get()), sizeof(QOSCSPkg)};
  // A datagram that does not unpack is dropped without being recorded.
  if (pellax_unpack(CsMeta("QOSCSPkg"), &host, &net, 0) != 0) return;
  const QOSCSPkgHead& head = request->Head;
  const QOSGetReq& req = request->Body.QOSGetReq;
  size_t index;
  {
    scoped_lock hold(lock_);
    // index is this request's position among all recorded ones, speed tests included, and
    // BuildAnswer treats index 0 as the first.
    index = requests_.size();
    requests_.push_back({head.Cmd, head.Seq, req.BusinessID, req.QosResFlag, req.SpdFlag, GetTickCount()});
  }
  // kSilent still records every request; it only never answers.
  if (config_.answer == QosAnswer::kSilent) return;
  std::string answer;
  if (head.Cmd == QOS_GET_REQ) {
    answer = BuildAnswer(head.Seq, req.QosResFlag, index);
  } else if (head.Cmd == QOS_SPDTST_REQ) {
    answer = BuildSpeedAnswer(*request);
  }
  // Other commands and packing failures give an empty answer, and nothing is sent.
  if (answer.empty()) return;
  sendto(sock_, answer.data(), static_cast<int>(answer.size()), 0, reinterpret_cast<const sockaddr*>(&from),
         sizeof from);
}

std::string QosServerStandin::BuildSpeedAnswer(const QOSCSPkg& request) const {
  std::unique_ptr<QOSCSPkg> pkg(new QOSCSPkg());
  pkg->Head = {
      static_cast<uint16_t>(QOS_CS_MAGIC), 0, 0, QOS_SPDTST_RES, QOS_CS_PROTO_VERSION, request.Head.Seq};
  QOSSpdTstRes& res = pkg->Body.TestRes;
  res.CSendTime = request.Body.TestReq.CSendTime;
  res.SRecvTime = {1, 500000};  // held 0 ms
  res.SSendTime = {1, 500000};
  return Pack(*pkg);
}

std::string QosServerStandin::Pack(const QOSCSPkg& pkg) const {
  std::string net(sizeof(QOSCSPkg), '\0');
  PellaxBuffer n{&net[0], static_cast<int32_t>(net.size())};
  PellaxBuffer host{reinterpret_cast<char*>(const_cast<QOSCSPkg*>(&pkg)), sizeof(QOSCSPkg)};
  // On success pellax_pack leaves the packed length in n.iBuff, which trims the string; on failure
  // the empty string tells Serve not to send.
  if (pellax_pack(CsMeta("QOSCSPkg"), &n, &host, 0) != 0) return std::string();
  net.resize(static_cast<size_t>(n.iBuff));
  return net;
}

std::string QosServerStandin::BuildAnswer(uint32_t seq, uint16_t flags, size_t index) const {
  std::unique_ptr<QOSCSPkg> pkg(new QOSCSPkg());
  QOSCSPkgHead& head = pkg->Head;
  head.Magic = QOS_CS_MAGIC;
  head.Cmd = QOS_GET_RES;
  head.ProtoVer = QOS_CS_PROTO_VERSION;
  head.Seq = seq;
  const bool first = index == 0;
  // The Once kinds alter only the answer to the very first recorded request; if that one was a
  // speed test, no get answer is altered.
  if (config_.answer == QosAnswer::kWrongSeqOnce && first) head.Seq = seq - 1;
  if (config_.answer == QosAnswer::kWrongCmdOnce && first) head.Cmd = QOS_SPDTST_RES;
  if (config_.answer == QosAnswer::kVersion9) head.ProtoVer = 9;

  QOSGetRes& res = pkg->Body.QOSGetRes;
  // The requested flags are echoed for every kind; group, score and the game server list are
  // fixed.
  res.QosResFlag = flags;
  res.GroupID = 2;
  res.Score = 90;
  Fill(res.GameSvrList.Mask, sizeof res.GameSvrList.Mask, "255.255.255.0");
  res.GameSvrList.GameSvrNum = 2;
  Fill(res.GameSvrList.GameSvrIPList[0], 32, "10.20.30.1");
  Fill(res.GameSvrList.GameSvrIPList[1], 32, "10.20.30.2");
  std::vector<std::pair<std::string, uint32_t>> connds;
  switch (config_.answer) {
    case QosAnswer::kListEmpty:
      break;
    case QosAnswer::kListOther:
      connds.push_back({config_.other_ip, config_.other_port});
      connds.push_back({config_.bind_ip, port_});
      break;
    case QosAnswer::kListTooMany:
      for (int i = 0; i < QOS_CS_MAX_CONNDIP; ++i) connds.push_back({config_.bind_ip, port_});
      break;
    // kListSelf, kConnd and the Once and version kinds each list only this server at its bound
    // port.
    default:
      connds.push_back({config_.bind_ip, port_});
      break;
  }
  res.ConndIPPortNum = static_cast<uint32_t>(connds.size());
  for (size_t i = 0; i < connds.size(); ++i) {
    Fill(res.ConndIPPortList[i].ConndIP, 32, connds[i].first);
    res.ConndIPPortList[i].ConndPort = connds[i].second;
  }
  std::string net = Pack(*pkg);
  // One above the bound cannot be packed: raise the count in the bytes.
  if (config_.answer == QosAnswer::kListTooMany && !net.empty()) net[16 + 8 + 3] = QOS_CS_MAX_CONNDIP + 1;
  return net;
}
