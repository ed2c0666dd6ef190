// The UDP QOS client: a short start-up exchange with the platform's QOS
// server. Plain functions on a handle; single-threaded, blocking the caller
// for up to about 9 seconds.
#pragma once

#include <cstdint>

struct cqos_handle;

// Asks the server at address:port for its connection servers and keeps a
// record of the first one. Returns 0 with *handle set when that first server
// is the queried one, else -1 with a text in error (at most size - 1
// characters and a NUL) and no handle.
int cqos_init(cqos_handle** handle, int32_t business_id, const char* address, uint16_t port, char* error,
              int error_size);
// Closes the records' sockets, ends the use of Windows Sockets, frees the
// handle and sets *handle to null. Returns 0.
int cqos_destroy(cqos_handle** handle);
// Index of the first server record whose address equals the text, or -1.
int cqos_find_connd_by_ip(const cqos_handle* handle, const char* address);
