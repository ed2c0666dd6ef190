// The quality request to the connection servers: each record not the
// queried server is asked once and waited for up to 3 seconds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cqos/cqos_internal.h"

namespace {

// Wait of each loop pass in microseconds (10 ms), so while no datagram arrives, timeouts and due
// probes are rechecked about every 10 ms.
constexpr int kLoopWaitUs = 10000;

}  // namespace

// Borrows a second when the microsecond part goes negative, then truncates to whole milliseconds:
// later 5 s 100 µs minus earlier 4 s 900000 µs gives 0 s 100100 µs, which is 100 ms.
int32_t cqos_elapsed_ms(const SockTimeval& later, const SockTimeval& earlier) {
  int64_t seconds = static_cast<int64_t>(later.tv_sec) - earlier.tv_sec;
  int64_t micros = static_cast<int64_t>(later.tv_usec) - earlier.tv_usec;
  if (micros < 0) {
    seconds -= 1;
    micros += 1000000;
  }
  // Times far apart (a peer's clock against ours) do not fit
  // in 32 bits; they read as the nearest bound rather than wrapping.
  const int64_t ms = seconds * 1000 + micros / 1000;
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, ms)));
}

// Both clocks are read at one moment, so the wall time written into speed-test packets and the
// tick used for waits agree; a tick source set in the handle replaces GetTickCount.
void cqos_read_clocks(cqos_handle* h) {
  sock_gettimeofday(&h->clock);
  h->tick = h->tick_source != nullptr ? h->tick_source() : GetTickCount();
}

// Unsigned subtraction stays right across a 32-bit wrap: earlier 0xFFFFFFF0 and tick 0x10 give
// 0x20, which is 32 ms.
uint32_t cqos_ticks_since(const cqos_handle* h, uint32_t earlier) { return h->tick - earlier; }

// Also true for zero records, so the exchange loop ends at once when there is nothing to ask.
bool cqos_all_connd_done(const cqos_handle* h) {
  for (int i = 0; i < h->server_count; ++i) {
    if (h->states[i].state != CQOS_STATE_DONE) return false;
  }
  return true;
}

// Overwrites any score the result already holds, using whatever speed data the record last stored.
void cqos_set_score(cqos_handle* h, cqos_connd_state* record) {
  cqos_connd_result& result = h->results[record->result_index];
  result.flags |= QOS_RESFLAG_SCORE;
  result.score = cqos_score(record->spd);
}

// Speed statistics are attached, and kept in the record for a later score, only when a score is
// wanted, probes were taken and the statistics could be computed. A failed send leaves the record
// in its state, so cqos_check_timeout retries it on the next pass.
int cqos_send_get_req(cqos_handle* h, cqos_connd_state* record) {
  CqosPkgPtr pkg(cqos_new_pkg());
  if (!pkg) return -1;
  QOSGetReq& req = pkg->Body.QOSGetReq;
  req.BusinessID = h->business_id;
  req.QosResFlag = static_cast<uint16_t>(h->requested_flags & 0xFFFF);
  req.SpdFlag = 0;
  if ((h->requested_flags & QOS_RESFLAG_SCORE) != 0 && h->probe_count > 0 &&
      cqos_calc_spd_stat(record, h->probe_count, &req.SpdData) == 0) {
    req.SpdFlag = 1;
    record->spd = req.SpdData;
  }
  if (cqos_send_pkg(h, QOS_GET_REQ, record->sock, pkg.get()) <= 0) {
    // The count goes 1, 2, 3, 4, and only the fourth failure exceeds CQOS_MAX_FAILED_SENDS; the
    // record then ends without an answer and is scored from its speed data if a score was asked
    // for.
    if (++record->failed_sends > CQOS_MAX_FAILED_SENDS) {
      record->state = CQOS_STATE_DONE;
      if ((h->requested_flags & QOS_RESFLAG_SCORE) != 0) cqos_set_score(h, record);
    }
    return -1;
  }
  record->state = CQOS_STATE_WAITING;
  // The wait is measured from the tick of the last cqos_read_clocks, not from the exact moment of
  // sending.
  record->send_tick = h->tick;
  return 0;
}

// Moves each record one step per loop pass: a record still to ask gets a send attempt, and a
// waiting one whose request is more than 3000 ticks old ends with the timed-out bit in its result.
void cqos_check_timeout(cqos_handle* h) {
  for (int i = 0; i < h->server_count; ++i) {
    cqos_connd_state* record = &h->states[i];
    if (record->state == CQOS_STATE_TO_ASK) {
      cqos_send_get_req(h, record);
    } else if (record->state == CQOS_STATE_WAITING &&
               cqos_ticks_since(h, record->send_tick) > CQOS_ANSWER_TIMEOUT_MS) {
      record->state = CQOS_STATE_DONE;
      h->results[record->result_index].flags |= CQOS_RESULT_TIMED_OUT;
      if ((h->requested_flags & QOS_RESFLAG_SCORE) != 0) cqos_set_score(h, record);
    }
  }
}

// Only a record still waiting accepts an answer, so a duplicate, or one arriving after a timeout,
// gets -1 and cannot overwrite the result. Copies each part that the reply's flags announce.
int cqos_on_get_res(cqos_handle* h, cqos_connd_state* record, const QOSCSPkg& pkg) {
  if (record->state != CQOS_STATE_WAITING) return -1;
  record->state = CQOS_STATE_DONE;
  cqos_connd_result& result = h->results[record->result_index];
  const QOSGetRes& res = pkg.Body.QOSGetRes;
  result.group_id = res.GroupID;
  if ((res.QosResFlag & QOS_RESFLAG_SCORE) != 0) {
    result.flags |= QOS_RESFLAG_SCORE;
    result.score = res.Score;
  }
  if ((res.QosResFlag & QOS_RESFLAG_GAMESVR_LIST) != 0) {
    result.flags |= QOS_RESFLAG_GAMESVR_LIST;
    cqos_copy_cut(result.mask, sizeof result.mask, res.GameSvrList.Mask);
    // The count comes from the datagram, so it is kept within 0..QOS_CS_MAX_GAMESVR before it
    // indexes the fixed arrays.
    int count = res.GameSvrList.GameSvrNum;
    if (count < 0) count = 0;
    if (count > QOS_CS_MAX_GAMESVR) count = QOS_CS_MAX_GAMESVR;
    result.game_count = count;
    for (int i = 0; i < count; ++i) {
      cqos_copy_cut(result.games[i], sizeof result.games[i], res.GameSvrList.GameSvrIPList[i]);
    }
  }
  if ((res.QosResFlag & QOS_RESFLAG_QOSLIST) != 0) {
    result.flags |= QOS_RESFLAG_QOSLIST;
    // Cut to QOS_CS_MAX_QOSLIST so the copy stays within qos_list.
    const int count = res.QosNum > QOS_CS_MAX_QOSLIST ? QOS_CS_MAX_QOSLIST : res.QosNum;
    result.qos_num = static_cast<uint16_t>(count);
    memcpy(result.qos_list, res.QosList, sizeof(QOSCSQos) * count);
  }
  return 0;
}

// Reads one datagram into a buffer of a full packet's size, unpacks it and passes it to the
// handler for its command. An unknown command is ignored with 0; a failed allocation, read or
// unpack gives -1.
int cqos_recv_pkg(cqos_handle* h, cqos_connd_state* record) {
  std::unique_ptr<char[]> datagram(new (std::nothrow) char[sizeof(QOSCSPkg)]);
  CqosPkgPtr pkg(cqos_new_pkg());
  if (!datagram || !pkg) return -1;
  const int length = sock_recv(record->sock, datagram.get(), sizeof(QOSCSPkg), 0);
  if (length <= 0) return -1;
  if (cqos_unpack_pkg(h, datagram.get(), length, pkg.get()) != 0) return -1;
  switch (pkg->Head.Cmd) {
    case QOS_GET_RES:
      return cqos_on_get_res(h, record, *pkg);
    case QOS_SPDTST_RES:
      return cqos_on_spdtst_res(h, record, *pkg);
    default:
      return 0;
  }
}

// Starts with no probes and only the game-server list requested. The record whose address equals
// the queried one is done already, since its list came with the server-list reply; every other
// record is asked. Returns 0 whatever the outcome.
int cqos_exchange(cqos_handle* h, const char* address) {
  h->probe_count = 0;
  h->requested_flags = QOS_RESFLAG_GAMESVR_LIST;
  for (int i = 0; i < h->server_count; ++i) {
    const bool queried = strcmp(h->results[h->states[i].result_index].address, address) == 0;
    h->states[i].state = queried ? CQOS_STATE_DONE : CQOS_STATE_TO_ASK;
  }
  cqos_run_exchange(h);
  return 0;
}

// Each pass steps the speed test and the timeouts, rereads the clocks, then waits up to 10 ms on
// all record sockets and reads one datagram from each readable one. With no speed test running, a
// record ends by its answer, by 3 s of waiting or by its fourth failed send.
void cqos_run_exchange(cqos_handle* h) {
  cqos_read_clocks(h);
  while (!cqos_all_connd_done(h)) {
    cqos_schedule_spdtst(h);
    cqos_check_timeout(h);
    cqos_read_clocks(h);
    FD_ZERO(&h->read_set);
    // Stops adding once the set holds FD_SETSIZE sockets; a Windows fd_set counts its entries in
    // fd_count.
    for (int i = 0; i < h->server_count && h->read_set.fd_count < FD_SETSIZE; ++i) {
      // A record without an open socket (-1) stays out of the set.
      if (h->states[i].sock >= 0) FD_SET(static_cast<SOCKET>(h->states[i].sock), &h->read_set);
    }
    timeval tv{0, kLoopWaitUs};
    if (select(h->max_sock + 1, &h->read_set, nullptr, nullptr, &tv) > 0) {
      for (int i = 0; i < h->server_count; ++i) {
        if (FD_ISSET(static_cast<SOCKET>(h->states[i].sock), &h->read_set)) {
          cqos_recv_pkg(h, &h->states[i]);
        }
      }
    }
  }
}
