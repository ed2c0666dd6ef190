// Start and end of the UDP QOS client: the handle, the description table
// and the lookup of a server record. Runs on the caller's thread.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cqos/cqos_internal.h"

namespace {

// Writes at most size - 1 characters and a NUL; a null buffer or a size of 0 or less writes
// nothing. For example, size 5 with "calloc err" leaves "call".
void WriteError(char* error, int size, const char* text) {
  if (error == nullptr || size <= 0) return;
  strncpy(error, text, static_cast<size_t>(size));
  error[size - 1] = 0;
}

}  // namespace

// Any slot left null frees the table and returns -1, so a handle holds either a complete table or
// none.
int cqos_create_protohandle(cqos_handle* h) {
  const void** table = static_cast<const void**>(calloc(CQOS_PROTO_COUNT, sizeof(void*)));
  if (table == nullptr) return -1;
  const PellaxLib* cs = qos_cs_lib();
  const PellaxLib* ss = qos_ss_lib();
  table[CQOS_PROTO_CS_LIB] = cs;
  table[CQOS_PROTO_CS_HEAD] = pellax_find_meta(cs, "QOSCSPkgHead");
  table[CQOS_PROTO_CS_BODY] = pellax_find_meta(cs, "QOSCSPkgBody");
  table[CQOS_PROTO_CS_PKG] = pellax_find_meta(cs, "QOSCSPkg");
  table[CQOS_PROTO_SS_LIB] = ss;
  table[CQOS_PROTO_SS_HEAD] = pellax_find_meta(ss, "QOSSSPkgHead");
  table[CQOS_PROTO_SS_BODY] = pellax_find_meta(ss, "QOSSSPkgBody");
  table[CQOS_PROTO_SS_PKG] = pellax_find_meta(ss, "QOSSSPkg");
  for (int i = 0; i < CQOS_PROTO_COUNT; ++i) {
    if (table[i] == nullptr) {
      free(table);
      return -1;
    }
  }
  h->protohandle = table;
  return 0;
}

// slot must be below CQOS_PROTO_COUNT, and cqos_create_protohandle must have succeeded on the
// handle.
const PellaxMeta* cqos_meta(const cqos_handle* h, CqosProto slot) {
  return static_cast<const PellaxMeta*>(h->protohandle[slot]);
}

// The first match wins; a null handle, address or result array gives -1.
int cqos_find_connd_by_ip(const cqos_handle* h, const char* address) {
  if (h == nullptr || address == nullptr || h->results == nullptr) return -1;
  for (int i = 0; i < h->server_count; ++i) {
    if (strcmp(h->results[i].address, address) == 0) return i;
  }
  return -1;
}

// Order matters: packing needs the description table, and the exchange needs the server records.
// Each sent packet increments the sequence number, which starts at a random value seeded from the
// time. On failure the text is written, the partly built handle is destroyed and *handle is left
// as it was.
int cqos_init(cqos_handle** handle, int32_t business_id, const char* address, uint16_t port, char* error,
              int error_size) {
  cqos_handle* h = static_cast<cqos_handle*>(calloc(1, sizeof(cqos_handle)));
  if (h == nullptr) {
    WriteError(error, error_size, "calloc err");
    return -1;
  }
  srand(static_cast<unsigned>(time(nullptr)));
  h->seq = static_cast<uint32_t>(rand());
  h->business_id = business_id;
  sock_startup(2, 0);
  // A null address reads as empty text, so the later comparisons never get null.
  if (address == nullptr) address = "";

  const char* failure = nullptr;
  if (cqos_create_protohandle(h) != 0) {
    failure = "cqos_create_protohandle err";
  } else if (cqos_get_qosconnd_iplist(h, port, address) != 0) {
    failure = "cqos_get_qosconnd_iplist fail";
  } else {
    cqos_exchange(h, address);
    // Succeeds only when the first listed server's address equals the queried one, since only that
    // server gets a record.
    h->queried_index = cqos_find_connd_by_ip(h, address);
    if (h->queried_index == -1) failure = "cqos_find_connd_by_ip fail";
  }
  if (failure != nullptr) {
    WriteError(error, error_size, failure);
    cqos_destroy(&h);
    return -1;
  }
  *handle = h;
  return 0;
}

// Does nothing for a null pointer or handle. Each record's socket is closed if open and its probes
// are freed; free ignores null, so a handle that failed halfway through cqos_init can be
// destroyed.
int cqos_destroy(cqos_handle** handle) {
  if (handle == nullptr || *handle == nullptr) return 0;
  cqos_handle* h = *handle;
  for (int i = 0; i < h->server_count && h->states != nullptr; ++i) {
    if (h->states[i].sock >= 0) sock_close(h->states[i].sock);
    free(h->states[i].probes);
  }
  h->server_count = 0;
  sock_cleanup();
  free(h->states);
  free(h->results);
  free(h->protohandle);
  free(h);
  *handle = nullptr;
  return 0;
}
