// A bounded name lookup: gethostbyname on a thread of its own, waited for at
// most the given time. The lookup's state is shared by the caller and the
// thread and freed by whichever lets go of it last.
#include "lib_src/pellax/pellax_resolve.h"

#include <windows.h>

#include <string>

#include "common/scoped_handle.h"

namespace {

struct Lookup {
  explicit Lookup(const char* name) : host(name) {}
  std::string host;
  ScopedHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  volatile LONG holders = 2;
  in_addr address = {};
  bool found = false;  // written before `done` is set
};

void LetGo(Lookup* lookup) {
  if (InterlockedDecrement(&lookup->holders) == 0) delete lookup;
}

DWORD WINAPI LookUp(void* parameter) {
  Lookup* lookup = static_cast<Lookup*>(parameter);
  const hostent* entry = gethostbyname(lookup->host.c_str());
  if (entry != nullptr && entry->h_addrtype == AF_INET && entry->h_length == 4 &&
      entry->h_addr_list != nullptr && entry->h_addr_list[0] != nullptr) {
    memcpy(&lookup->address, entry->h_addr_list[0], sizeof lookup->address);
    lookup->found = true;
  }
  SetEvent(lookup->done.get());
  LetGo(lookup);
  return 0;
}

}  // namespace

int sock_resolve_ipv4(const char* host, int wait_ms, in_addr* out) {
  if (host == nullptr || host[0] == 0) return -1;
  Lookup* lookup = new Lookup(host);
  if (!lookup->done.is_valid()) {
    delete lookup;
    return -1;
  }
  const ScopedHandle thread(CreateThread(nullptr, 0, &LookUp, lookup, 0, nullptr));
  if (!thread.is_valid()) {
    delete lookup;
    return -1;
  }
  const DWORD wait = wait_ms < 0 ? 0 : static_cast<DWORD>(wait_ms);
  int result = -1;
  if (WaitForSingleObject(lookup->done.get(), wait) == WAIT_OBJECT_0 && lookup->found) {
    *out = lookup->address;
    result = 0;
  }
  LetGo(lookup);
  return result;
}
