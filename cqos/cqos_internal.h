// State of the UDP QOS client and its internal steps, shared by the client's
// files and its tests.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cqos/cqos.h"
#include "cqos/qos_packets.h"
#include "lib_src/pellax/pellax_sock.h"

enum CqosConndState : int32_t {
  CQOS_STATE_SPDTST = 1,
  CQOS_STATE_TO_ASK = 2,
  CQOS_STATE_WAITING = 3,
  CQOS_STATE_DONE = 4,
};

enum CqosProbeStatus : int32_t {
  CQOS_PROBE_UNSENT = 0,
  CQOS_PROBE_WAITING = 1,
  CQOS_PROBE_LOST = 2,
  CQOS_PROBE_ANSWERED = 3,
};

constexpr uint32_t CQOS_RESULT_TIMED_OUT = 0x80000000u;
constexpr int CQOS_LIST_ATTEMPTS = 3;
constexpr int CQOS_LIST_WAIT_MS = 2000;
constexpr int CQOS_ANSWER_TIMEOUT_MS = 3000;
constexpr int CQOS_MAX_FAILED_SENDS = 3;
constexpr int CQOS_LIST_BUSINESS_ID = 100;
constexpr int CQOS_PROBE_INTERVAL_MS = 100;
constexpr int CQOS_LOST_PROBE_MS = 3000;
constexpr int CQOS_MAX_VALID_RTT_MS = 6000;

// Slots of the description table.
enum CqosProto {
  CQOS_PROTO_CS_LIB,
  CQOS_PROTO_CS_HEAD,
  CQOS_PROTO_CS_BODY,
  CQOS_PROTO_CS_PKG,
  CQOS_PROTO_SS_LIB,
  CQOS_PROTO_SS_HEAD,
  CQOS_PROTO_SS_BODY,
  CQOS_PROTO_SS_PKG,
  CQOS_PROTO_COUNT,
};

struct cqos_spd_sample {
  uint32_t seq;
  uint32_t send_tick;  // the handle's tick when sent
  int32_t rtt_ms;
  int32_t status;
};

struct cqos_connd_state {
  int32_t sock;
  int32_t result_index;
  int32_t state;
  cqos_spd_sample* probes;
  uint32_t send_tick;  // the handle's tick when the quality request went out
  QOSSpdData spd;
  int32_t failed_sends;
};

struct cqos_connd_addr {
  char ip[32];
  uint32_t port;
};

struct cqos_connd_result {
  char address[128];
  uint32_t flags;
  uint16_t score;
  uint16_t qos_num;
  uint16_t group_id;
  QOSCSQos qos_list[QOS_CS_MAX_QOSLIST];
  int32_t connd_count;
  cqos_connd_addr connds[QOS_CS_MAX_CONNDIP];
  char mask[32];
  int32_t game_count;
  char games[QOS_CS_MAX_GAMESVR][32];
};

// The millisecond tick the waits are measured on; null in a handle means
// GetTickCount. Waits are differences of two readings, right across a wrap.
using CqosTickSource = uint32_t (*)();

struct cqos_handle {
  const void** protohandle;
  uint32_t requested_flags;
  int32_t business_id;
  int32_t queried_index;
  int32_t server_count;
  cqos_connd_state* states;
  cqos_connd_result* results;
  SockTimeval clock;  // wall clock: the time the speed-test packets carry
  uint32_t tick;      // monotonic: every wait, so a stepped clock changes none
  CqosTickSource tick_source;
  uint32_t spdtst_start_tick;
  fd_set read_set;
  int32_t max_sock;
  uint32_t seq;
  int32_t probe_count;
};

// Whole milliseconds from `earlier` to `later`.
int32_t cqos_elapsed_ms(const SockTimeval& later, const SockTimeval& earlier);
// Reads both clocks into the handle.
void cqos_read_clocks(cqos_handle* h);
// Milliseconds since `earlier`, a reading of the handle's tick.
uint32_t cqos_ticks_since(const cqos_handle* h, uint32_t earlier);

int cqos_create_protohandle(cqos_handle* h);
const PellaxMeta* cqos_meta(const cqos_handle* h, CqosProto slot);

int cqos_send_pkg(cqos_handle* h, uint16_t cmd, int sock, QOSCSPkg* pkg);
int cqos_unpack_pkg(const cqos_handle* h, const char* data, int length, QOSCSPkg* pkg);
// A zeroed packet on the heap (20 KB), freed by CqosPkgPtr.
QOSCSPkg* cqos_new_pkg();
struct CqosPkgFree {
  void operator()(QOSCSPkg* pkg) const;
};
using CqosPkgPtr = std::unique_ptr<QOSCSPkg, CqosPkgFree>;
// Copies a NUL-terminated text, cut to size - 1 characters.
void cqos_copy_cut(char* to, size_t size, const char* from);

int cqos_get_qosconnd_iplist(cqos_handle* h, uint16_t port, const char* address);
int cqos_build_connd_table(cqos_handle* h, const QOSGetRes& res, const char* address);

int cqos_exchange(cqos_handle* h, const char* address);
// The exchange loop alone: runs until every record is done (each record
// times out after 3 s, or after four failed sends).
void cqos_run_exchange(cqos_handle* h);
bool cqos_all_connd_done(const cqos_handle* h);
void cqos_check_timeout(cqos_handle* h);
int cqos_send_get_req(cqos_handle* h, cqos_connd_state* record);
int cqos_recv_pkg(cqos_handle* h, cqos_connd_state* record);
int cqos_on_get_res(cqos_handle* h, cqos_connd_state* record, const QOSCSPkg& pkg);

// The speed test: complete and callable, but nothing in the client starts it.
void cqos_schedule_spdtst(cqos_handle* h);
int cqos_send_spdtst_req(cqos_handle* h, cqos_connd_state* record, int probe);
int cqos_on_spdtst_res(cqos_handle* h, cqos_connd_state* record, const QOSCSPkg& pkg);
void cqos_finish_spdtst(cqos_handle* h, cqos_connd_state* record);
int cqos_calc_spd_stat(const cqos_connd_state* record, int probes, QOSSpdData* out);
double cqos_rtt_factor(uint16_t rtt_ms);
double cqos_stddev_factor(uint16_t stddev_ms);
double cqos_lost_factor(uint16_t lost_percent);
uint16_t cqos_score(const QOSSpdData& spd);
// Sets the score flag and the score from the record's speed data.
void cqos_set_score(cqos_handle* h, cqos_connd_state* record);
