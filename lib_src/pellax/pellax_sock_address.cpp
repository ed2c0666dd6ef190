// Parsing of socket address texts and the protocol table; no Windows calls.
#include <cstdlib>
#include <cstring>

#include "lib_src/pellax/pellax_sock.h"

namespace {

// Protocol names that sock_find_protocol checks in table order with strcmp, so matching is exact
// and case-sensitive; an unlisted name gives nullptr.
const SockProtocol kProtocols[] = {
    {"tcp", SOCK_PROTO_TCP},     {"udp", SOCK_PROTO_UDP},   {"unix", SOCK_PROTO_UNIX},
    {"pipe", SOCK_PROTO_PIPE},   {"file", SOCK_PROTO_FILE}, {"shm", SOCK_PROTO_SHM},
    {"chttp", SOCK_PROTO_CHTTP},
};

struct SocketTypeName {
  const char* name;
  int type;
};

// Names accepted by sock_find_socket_type, matched exactly with strcmp; any other name gives -1.
const SocketTypeName kSocketTypes[] = {
    {"stream", 1}, {"dgram", 2}, {"seqpacket", 5}, {"raw", 3}, {"rdm", 4},
};

// Copies [begin, end) into a buffer of `size`; false when it does not fit
// with its NUL.
bool CopyPart(const char* begin, const char* end, char* out, size_t size) {
  size_t length = static_cast<size_t>(end - begin);
  // The test is >= so that the NUL still fits: a 32-byte name field takes at most 31 bytes of
  // text.
  if (length >= size) return false;
  memcpy(out, begin, length);
  out[length] = 0;
  return true;
}

// Splits the text after '?' at each '&' and cuts each item at its first '='. Options are appended
// after option_count. An item without '=' gets an empty value, so "a=1&b" yields {a,1} and {b,""}.
// An item past the sixteenth, or a name or value that is too long, fails the whole parse.
bool ParseOptions(const char* query, SockAddress* out) {
  const char* item = query;
  while (true) {
    const char* end = strchr(item, '&');
    if (end == nullptr) end = item + strlen(item);
    if (end == item) return true;  // the first empty item ends the list
    if (out->option_count >= SOCK_MAX_OPTIONS) return false;
    SockOption& option = out->options[out->option_count];
    // The search stops at the item's end, so an '=' in a later item is never taken. Any later '='
    // in this item stays in the value: "k=a=b" gives value "a=b".
    const char* equals = static_cast<const char*>(memchr(item, '=', end - item));
    const char* name_end = equals != nullptr ? equals : end;
    if (!CopyPart(item, name_end, option.name, sizeof option.name)) return false;
    const char* value = equals != nullptr ? equals + 1 : end;
    if (!CopyPart(value, end, option.value, sizeof option.value)) return false;
    ++out->option_count;
    if (*end == 0) return true;
    item = end + 1;
  }
}

}  // namespace

int sock_parse_address(const char* text, SockAddress* out) {
  if (text == nullptr || out == nullptr) return -1;
  memset(out, 0, sizeof *out);
  const char* rest = text;
  const char* scheme = strstr(text, "://");
  if (scheme != nullptr) {
    if (scheme == text || !CopyPart(text, scheme, out->proto, sizeof out->proto)) return -1;
    rest = scheme + 3;
  } else {
    strcpy(out->proto, "tcp");
  }
  // The query starts at the first '?' after the scheme. The address is everything before it and
  // may be empty.
  const char* query = strchr(rest, '?');
  const char* address_end = query != nullptr ? query : rest + strlen(rest);
  if (!CopyPart(rest, address_end, out->address, sizeof out->address)) return -1;
  if (query != nullptr && !ParseOptions(query + 1, out)) return -1;
  return 0;
}

const SockProtocol* sock_find_protocol(const char* name) {
  for (const SockProtocol& row : kProtocols) {
    if (strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

const SockOption* sock_find_option(const SockAddress* address, const char* name) {
  for (int i = 0; i < address->option_count; ++i) {
    if (strcmp(address->options[i].name, name) == 0) return &address->options[i];
  }
  return nullptr;
}

int sock_find_socket_type(const char* name) {
  for (const SocketTypeName& row : kSocketTypes) {
    if (strcmp(row.name, name) == 0) return row.type;
  }
  return -1;
}

// The host is the text before the first colon and the port is atoi of the rest, so "db:5432" gives
// "db" and 5432. A non-numeric port reads as 0, and text without a colon also gets port 0.
int sock_split_host_port(const char* text, char* host, int host_size, uint16_t* port) {
  const char* colon = strchr(text, ':');
  if (colon != nullptr) {
    // The host must fit both the 127-byte bound and the caller's host_size.
    if (colon - text >= 128 || !CopyPart(text, colon, host, host_size)) return -1;
    *port = static_cast<uint16_t>(atoi(colon + 1));
  } else {
    if (strlen(text) > 127 || !CopyPart(text, text + strlen(text), host, host_size)) return -1;
    *port = 0;
  }
  return 0;
}
