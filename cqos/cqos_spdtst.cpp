// The speed test: probes every 100 ms, round-trip statistics and the
// quality score. The start-up exchange never starts it (no record enters
// the speed-test state), but every step works when a caller does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "cqos/cqos_internal.h"

namespace {

// True while any of the record's probes is unsent or waiting for an answer.
bool ProbesPending(const cqos_handle* h, const cqos_connd_state* record) {
  for (int j = 0; j < h->probe_count; ++j) {
    const int32_t status = record->probes[j].status;
    if (status == CQOS_PROBE_UNSENT || status == CQOS_PROBE_WAITING) return true;
  }
  return false;
}

// Resets the count of failed sends before the quality request; a failed first send leaves the
// record for cqos_check_timeout to retry.
void StartAsking(cqos_handle* h, cqos_connd_state* record) {
  record->state = CQOS_STATE_TO_ASK;
  record->failed_sends = 0;
  cqos_send_get_req(h, record);
}

}  // namespace

// The packet carries the handle's wall clock. The probe keeps the packet's sequence number and
// tick, so an answer can be matched and timed. The fourth failed send marks the probe lost; an
// earlier failure leaves it unsent for the next pass.
int cqos_send_spdtst_req(cqos_handle* h, cqos_connd_state* record, int probe) {
  CqosPkgPtr pkg(cqos_new_pkg());
  if (!pkg) return -1;
  pkg->Body.TestReq.CSendTime.tv_sec = h->clock.tv_sec;
  pkg->Body.TestReq.CSendTime.tv_usec = h->clock.tv_usec;
  cqos_spd_sample& sample = record->probes[probe];
  if (cqos_send_pkg(h, QOS_SPDTST_REQ, record->sock, pkg.get()) <= 0) {
    if (++record->failed_sends > CQOS_MAX_FAILED_SENDS) sample.status = CQOS_PROBE_LOST;
    return -1;
  }
  sample.seq = pkg->Head.Seq;
  sample.send_tick = h->tick;
  sample.status = CQOS_PROBE_WAITING;
  return 0;
}

// Probe j is due once j × 100 ms have passed since the test started: at 250 ms, probes 0, 1 and 2
// are due. Due unsent probes are sent, waiting ones older than 3000 ticks count as lost, and a
// record with no probe pending goes on to the quality request.
void cqos_schedule_spdtst(cqos_handle* h) {
  const uint32_t due = cqos_ticks_since(h, h->spdtst_start_tick) / CQOS_PROBE_INTERVAL_MS;
  for (int i = 0; i < h->server_count; ++i) {
    cqos_connd_state* record = &h->states[i];
    if (record->state != CQOS_STATE_SPDTST || record->probes == nullptr) continue;
    for (int j = 0; j < h->probe_count && static_cast<uint32_t>(j) <= due; ++j) {
      cqos_spd_sample& sample = record->probes[j];
      if (sample.status == CQOS_PROBE_UNSENT) {
        cqos_send_spdtst_req(h, record, j);
      } else if (sample.status == CQOS_PROBE_WAITING &&
                 cqos_ticks_since(h, sample.send_tick) > CQOS_LOST_PROBE_MS) {
        sample.status = CQOS_PROBE_LOST;
      }
    }
    if (!ProbesPending(h, record)) StartAsking(h, record);
  }
}

void cqos_finish_spdtst(cqos_handle* h, cqos_connd_state* record) {
  if (!ProbesPending(h, record)) StartAsking(h, record);
}

// Matches the answer to a probe by sequence number; an unknown number, or a record outside the
// speed test, gives -1.
int cqos_on_spdtst_res(cqos_handle* h, cqos_connd_state* record, const QOSCSPkg& pkg) {
  if (record->state != CQOS_STATE_SPDTST || record->probes == nullptr) return -1;
  for (int j = 0; j < h->probe_count; ++j) {
    cqos_spd_sample& sample = record->probes[j];
    if (sample.seq != pkg.Head.Seq) continue;
    const QOSSpdTstRes& res = pkg.Body.TestRes;
    const SockTimeval received{res.SRecvTime.tv_sec, res.SRecvTime.tv_usec};
    const SockTimeval sent{res.SSendTime.tv_sec, res.SSendTime.tv_usec};
    // The server's holding time is not part of the round trip. Its times come
    // from the datagram, so the difference is taken wide and kept to 32 bits.
    const int64_t rtt =
        static_cast<int64_t>(cqos_ticks_since(h, sample.send_tick)) - cqos_elapsed_ms(sent, received);
    // For example, 80 ticks since the send and 5 ms of server holding give 75 ms; a negative or
    // very large value is stored as is and later left out by cqos_calc_spd_stat.
    sample.rtt_ms = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, rtt)));
    sample.status = CQOS_PROBE_ANSWERED;
    // Each answer checks whether all of the record's probes are settled, so the last answer starts
    // the quality request without waiting for the next pass.
    cqos_finish_spdtst(h, record);
    return 0;
  }
  return -1;
}

// A lost probe counts as a 3000 ms round trip; any other probe counts when its round trip lies
// between 0 and 6000 ms, and is left out otherwise. LostRate is the whole-percent share of lost
// probes among all probes, so 1 lost of 8 gives 12; it is set even when -1 returns because no
// probe counts.
int cqos_calc_spd_stat(const cqos_connd_state* record, int probes, QOSSpdData* out) {
  if (probes <= 0 || record->probes == nullptr) return -1;
  int64_t sum = 0;
  int64_t squares = 0;
  int lost = 0;
  int invalid = 0;
  for (int j = 0; j < probes; ++j) {
    const cqos_spd_sample& sample = record->probes[j];
    if (sample.status == CQOS_PROBE_LOST) {
      sum += CQOS_LOST_PROBE_MS;
      squares += static_cast<int64_t>(CQOS_LOST_PROBE_MS) * CQOS_LOST_PROBE_MS;
      ++lost;
    } else if (sample.rtt_ms >= 0 && sample.rtt_ms <= CQOS_MAX_VALID_RTT_MS) {
      sum += sample.rtt_ms;
      squares += static_cast<int64_t>(sample.rtt_ms) * sample.rtt_ms;
    } else {
      ++invalid;
    }
  }
  const int valid = probes - invalid;
  out->LostRate = static_cast<uint16_t>(lost * 100 / probes);
  if (valid <= 0) return -1;
  // The mean is an integer; the variance is the mean of squares minus the square of that mean. For
  // example, 100 and 120 give a mean of 110, variance (10000 + 14400) / 2 − 12100 = 100 and
  // deviation 10.
  const int64_t rtt = sum / valid;
  const double variance =
      static_cast<double>(squares) / valid - static_cast<double>(rtt) * static_cast<double>(rtt);
  out->Rtt = static_cast<uint16_t>(rtt);
  // A variance of 0 or below, which rounding can give, yields deviation 0.
  out->StdDev = static_cast<uint16_t>(variance > 0 ? std::sqrt(variance) : 0);
  out->Res = 0;
  return 0;
}

// Piecewise linear from 1 at 50 ms down to 0 at 2000 ms, with bends at 100, 300 and 1000 ms: 200
// ms gives 0.8 + 0.1 × 100 / 200 = 0.85.
double cqos_rtt_factor(uint16_t x) {
  if (x <= 50) return 1;
  if (x <= 100) return 0.9 + 0.1 * (100 - x) / 50;
  if (x <= 300) return 0.8 + 0.1 * (300 - x) / 200;
  if (x <= 1000) return 0.5 + 0.3 * (1000 - x) / 700;
  if (x <= 2000) return 0.5 * (2000 - x) / 1000;
  return 0;
}

// For example, 20 ms gives 0.8 + 0.2 × 10 / 20 = 0.9, and 500 ms or more gives 0.
double cqos_stddev_factor(uint16_t x) {
  if (x <= 10) return 1;
  if (x <= 30) return 0.8 + 0.2 * (30 - x) / 20;
  if (x <= 100) return 0.6 + 0.2 * (100 - x) / 70;
  if (x <= 300) return 0.5 + 0.1 * (300 - x) / 200;
  if (x <= 500) return 0.5 * (500 - x) / 200;
  return 0;
}

// Loss in percent: 0 gives 1, 2 gives 0.9, 10 gives 0.8, 30 gives 0.5, and 60 or more gives 0.
double cqos_lost_factor(uint16_t x) {
  if (x <= 2) return 0.9 + 0.1 * (2 - x) * 0.5;
  if (x <= 10) return 0.8 + 0.1 * (10 - x) * 0.125;
  if (x <= 30) return 0.5 + 0.3 * (30 - x) / 20;
  if (x <= 60) return 0.5 * (60 - x) / 30;
  return 0;
}

// The product is truncated: round trip 200 (0.85), deviation 20 (0.9) and loss 0 (1) give 76.5,
// stored as 76.
uint16_t cqos_score(const QOSSpdData& spd) {
  return static_cast<uint16_t>(cqos_stddev_factor(spd.StdDev) * cqos_rtt_factor(spd.Rtt) * 100 *
                               cqos_lost_factor(spd.LostRate));
}
