// The server-list request: up to three QOS_GET_REQ to the queried server,
// and the record of the first connection server it lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cqos/cqos_internal.h"

namespace {

int OpenUdp(const char* host, int port) {
  char text[256];
  snprintf(text, sizeof text, "udp://%s:%d", host, port);
  text[sizeof text - 1] = 0;
  return sock_open(text, 0);
}

// Converts the wait for select: 2000 ms becomes 2 s and 0 µs, 1500 ms becomes 1 s and 500000 µs.
bool WaitReadable(int sock, int wait_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<SOCKET>(sock), &set);
  timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &tv) > 0;
}

// Same clamping of the game-server count as in the quality answer.
void CopyGameServers(cqos_connd_result& r, const QosCSGameSvrList& list) {
  cqos_copy_cut(r.mask, sizeof r.mask, list.Mask);
  int count = list.GameSvrNum;
  if (count < 0) count = 0;
  if (count > QOS_CS_MAX_GAMESVR) count = QOS_CS_MAX_GAMESVR;
  r.game_count = count;
  for (int i = 0; i < count; ++i) cqos_copy_cut(r.games[i], sizeof r.games[i], list.GameSvrIPList[i]);
}

}  // namespace

// Fails with -1 on an empty list. Only one record is allocated, however many servers are listed,
// but its result keeps every listed address and port, up to QOS_CS_MAX_CONNDIP. When the first
// listed server is the queried one, its game list is taken from this reply. If the socket cannot
// be opened, -1 returns and the arrays stay for cqos_destroy to free.
int cqos_build_connd_table(cqos_handle* h, const QOSGetRes& res, const char* address) {
  if (res.ConndIPPortNum == 0) return -1;
  h->states = static_cast<cqos_connd_state*>(calloc(1, sizeof(cqos_connd_state)));
  h->results = static_cast<cqos_connd_result*>(calloc(1, sizeof(cqos_connd_result)));
  if (h->states == nullptr || h->results == nullptr) return -1;
  // Only the first listed connection server gets a record.
  h->server_count = 1;
  // Grows to the largest open socket, which becomes select's first argument in the exchange.
  h->max_sock = 0;
  cqos_connd_state& state = h->states[0];
  state.sock = -1;
  cqos_connd_result& result = h->results[0];
  const QOSConndIPPortList& first = res.ConndIPPortList[0];
  cqos_copy_cut(result.address, sizeof result.address, first.ConndIP);
  result.group_id = res.GroupID;
  uint32_t count = res.ConndIPPortNum;
  if (count > QOS_CS_MAX_CONNDIP) count = QOS_CS_MAX_CONNDIP;
  result.connd_count = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    cqos_copy_cut(result.connds[i].ip, sizeof result.connds[i].ip, res.ConndIPPortList[i].ConndIP);
    result.connds[i].port = res.ConndIPPortList[i].ConndPort;
  }
  result.flags = QOS_RESFLAG_CONNDIP_LIST;
  if (strcmp(address, result.address) == 0) {
    CopyGameServers(result, res.GameSvrList);
    result.flags |= QOS_RESFLAG_GAMESVR_LIST;
  }
  state.sock = OpenUdp(first.ConndIP, static_cast<int>(first.ConndPort));
  if (state.sock < 0) return -1;
  state.result_index = 0;
  if (state.sock > h->max_sock) h->max_sock = state.sock;
  return 0;
}

// Sends up to three list requests to the queried server and waits 2 s for each, about 6 s at most.
// A failed send, no reply or an empty read moves on to the next attempt; a reply that cannot be
// unpacked ends the request with -1. The socket is closed on every return.
int cqos_get_qosconnd_iplist(cqos_handle* h, uint16_t port, const char* address) {
  const int sock = OpenUdp(address, port);
  if (sock < 0) return -1;
  CqosPkgPtr request(cqos_new_pkg());
  CqosPkgPtr reply(cqos_new_pkg());
  std::unique_ptr<char[]> datagram(new (std::nothrow) char[sizeof(QOSCSPkg)]);
  if (!request || !reply || !datagram) {
    sock_close(sock);
    return -1;
  }
  for (int attempt = 0; attempt < CQOS_LIST_ATTEMPTS; ++attempt) {
    // The request is cleared on each attempt because cqos_send_pkg writes the head into it.
    memset(request.get(), 0, sizeof(QOSCSPkg));
    request->Body.QOSGetReq.BusinessID = CQOS_LIST_BUSINESS_ID;
    request->Body.QOSGetReq.QosResFlag = QOS_RESFLAG_GAMESVR_LIST | QOS_RESFLAG_CONNDIP_LIST;
    request->Body.QOSGetReq.SpdFlag = 0;
    if (cqos_send_pkg(h, QOS_GET_REQ, sock, request.get()) <= 0) continue;
    if (!WaitReadable(sock, CQOS_LIST_WAIT_MS)) continue;
    const int length = sock_recv(sock, datagram.get(), sizeof(QOSCSPkg), 0);
    if (length <= 0) continue;
    memset(reply.get(), 0, sizeof(QOSCSPkg));
    if (cqos_unpack_pkg(h, datagram.get(), length, reply.get()) != 0) {
      sock_close(sock);
      return -1;
    }
    // Replies to earlier attempts, or to anything else, never count.
    if (reply->Head.Seq != h->seq || reply->Head.Cmd != QOS_GET_RES) continue;
    // cqos_send_pkg increments h->seq before each send, so a matching reply answers the latest
    // attempt.
    const int result = cqos_build_connd_table(h, reply->Body.QOSGetRes, address);
    sock_close(sock);
    return result;
  }
  sock_close(sock);
  return -1;
}
