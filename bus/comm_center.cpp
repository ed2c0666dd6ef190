// The bus tables and dispatch. Any thread may dispatch or register (see the
// header); the lock is never held while a handler, listener or hook runs, and
// entries taken out of a table are released only after it is unlocked, so a
// handler's destructor may use the bus too.
#include "bus/comm_center.h"

#include <atomic>
#include <map>
#include <vector>

#include "bus/comm_center_data.h"
#include "common/critical_section.h"
#include "common/logger.h"

namespace {

// One registration: the handler, the component that made it, and a flag set once the registration
// is gone, shared between the table and any dispatch already holding it.
template <class Handler>
struct entry {
  entry(Handler h, const control_base* o) : handler(std::move(h)), owner(o) {}
  const Handler handler;
  const control_base* const owner;  // only compared, never called through
  // Set when the entry leaves its table, so that a broadcast still walking
  // the list it started with skips it.
  std::atomic<bool> removed{false};
};

template <class Handler>
using entry_ptr = std::shared_ptr<entry<Handler>>;

// A subscriber list is replaced on every change, never changed in place: a
// broadcast holds the list it started with.
template <class Handler>
using entry_list = std::shared_ptr<const std::vector<entry_ptr<Handler>>>;

// Byte-order maps that look names up without copying them.
template <class Value>
using name_map = std::map<std::string, Value, std::less<>>;

// What a table update takes out; released after the lock is left.
using graveyard = std::vector<std::shared_ptr<const void>>;

// A new service replaces any old one under the same name; the old entry is flagged and moved to
// the graveyard, and a call that already copied it still finishes with it.
template <class Handler>
void PutService(name_map<entry_ptr<Handler>>& table, const char* name, Handler handler,
                const control_base* owner, graveyard& dead) {
  auto fresh = std::make_shared<entry<Handler>>(std::move(handler), owner);
  auto it = table.find(name);
  if (it == table.end()) {
    table.emplace(name, std::move(fresh));
    return;
  }
  it->second->removed = true;
  dead.push_back(it->second);
  it->second = std::move(fresh);
}

// Erases every service this owner registered, under any name, flagging each entry before it goes.
template <class Handler>
void RemoveServices(name_map<entry_ptr<Handler>>& table, const control_base* owner, graveyard& dead) {
  for (auto it = table.begin(); it != table.end();) {
    if (it->second->owner != owner) {
      ++it;
      continue;
    }
    it->second->removed = true;
    dead.push_back(it->second);
    it = table.erase(it);
  }
}

// Copy on write: the current list is copied, the new entry appended and the new vector put in
// place; a broadcast walking the old list, say [A, B], never sees C, and the old vector goes to
// the graveyard.
template <class Handler>
void AppendSubscriber(name_map<entry_list<Handler>>& table, const char* name, Handler handler,
                      const control_base* owner, graveyard& dead) {
  auto fresh = std::make_shared<std::vector<entry_ptr<Handler>>>();
  auto it = table.find(name);
  if (it != table.end()) {
    *fresh = *it->second;
  }
  fresh->push_back(std::make_shared<entry<Handler>>(std::move(handler), owner));
  if (it == table.end()) {
    table.emplace(name, std::move(fresh));
  } else {
    dead.push_back(it->second);
    it->second = std::move(fresh);
  }
}

// First checks whether the owner has any entry in a list, so untouched lists are left as they are.
// For [A of x, B of y] and owner x the list becomes [B] and A is flagged; a list left empty
// removes its name.
template <class Handler>
void RemoveSubscribers(name_map<entry_list<Handler>>& table, const control_base* owner, graveyard& dead) {
  for (auto it = table.begin(); it != table.end();) {
    const auto& list = *it->second;
    bool owns_any = false;
    for (const auto& e : list) {
      owns_any = owns_any || e->owner == owner;
    }
    if (!owns_any) {
      ++it;
      continue;
    }
    auto kept = std::make_shared<std::vector<entry_ptr<Handler>>>();
    for (const auto& e : list) {
      if (e->owner == owner) {
        e->removed = true;
      } else {
        kept->push_back(e);
      }
    }
    dead.push_back(it->second);
    if (kept->empty()) {
      it = table.erase(it);
    } else {
      it->second = std::move(kept);
      ++it;
    }
  }
}

// Returns a copy of the mapped pointer, empty on a miss, so the caller keeps the entry or list
// alive after the lock is left.
template <class Map>
typename Map::mapped_type Lookup(const Map& table, const char* name) {
  auto it = table.find(name);
  return it == table.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace

// All bus state sits behind the one lock.
struct comm_center::tables {
  critical_section lock;
  name_map<entry_ptr<service_handler>> service_table;
  name_map<entry_ptr<string_service_handler>> string_service_table;
  name_map<entry_list<broadcast_handler>> broadcast_table;
  name_map<entry_list<string_broadcast_handler>> string_broadcast_table;
  // A name is present once noted; its value turns true only after an announcement went to at least
  // one listener.
  name_map<bool> announced_names;
  std::map<int32_t, outside_listener> outside_listeners;
  broadcast_hook_fn broadcast_hook = nullptr;
  uint32_t broadcast_hook_context = 0;
};

comm_center::comm_center() : tables_(new tables) {}

comm_center& comm_center::instance() {
  // Never destroyed (common/never_destroyed.h): static components also
  // unregister in their destructors, whatever the order of static destruction.
  static NeverDestroyed<comm_center> center;
  return center.get();
}

// A null message is dropped; otherwise dispatch goes by the message's own name.
void invoke_service(std::shared_ptr<msg_base> message) {
  if (message) {
    comm_center::instance().invoke_service_by_name(message->name.c_str(), message);
  }
}

void send_broadcast(std::shared_ptr<msg_base> message) {
  if (message) {
    comm_center::instance().send_broadcast_by_name(message->name.c_str(), message);
  }
}

void comm_center::invoke_service_by_name(const char* name, const std::shared_ptr<msg_base>& message) {
  entry_ptr<service_handler> service;
  {
    scoped_lock hold(tables_->lock);
    // The entry is copied out under the lock and called after it, so the handler may register or
    // remove services itself.
    service = Lookup(tables_->service_table, name);
  }
  if (service && service->handler) {
    service->handler(message);
  }
}

void comm_center::send_broadcast_by_name(const char* name, const std::shared_ptr<msg_base>& message) {
  broadcast_hook_fn hook = nullptr;
  uint32_t hook_context = 0;
  entry_list<broadcast_handler> subscribers;
  {
    scoped_lock hold(tables_->lock);
    // Hook, context and list are read in one locked step; the hook hears the name first, also when
    // no one subscribes to it.
    hook = tables_->broadcast_hook;
    hook_context = tables_->broadcast_hook_context;
    subscribers = Lookup(tables_->broadcast_table, name);
  }
  if (hook != nullptr) {
    hook(hook_context, name);
  }
  LogMsg(kLogT, "comm_center", "send_broadcast:%s, from cpp", name);
  if (!subscribers) {
    return;
  }
  for (const auto& subscriber : *subscribers) {
    // An entry flagged after this broadcast took its list is skipped if the loop has not reached
    // it yet.
    if (!subscriber->removed) {
      subscriber->handler(message);
    }
  }
}

// Each update declares its graveyard before taking the lock, so whatever it
// takes out is released after the lock is left.

void comm_center::add_service(const char* name, service_handler handler, const control_base* owner) {
  // Locals are destroyed in reverse order: hold unlocks first, then dead releases the entries
  // taken out, so their destructors run unlocked.
  graveyard dead;
  scoped_lock hold(tables_->lock);
  PutService(tables_->service_table, name, std::move(handler), owner, dead);
}

void comm_center::add_string_service(const char* name, string_service_handler handler,
                                     const control_base* owner) {
  graveyard dead;
  scoped_lock hold(tables_->lock);
  PutService(tables_->string_service_table, name, std::move(handler), owner, dead);
}

void comm_center::add_broadcast_subscriber(const char* name, broadcast_handler handler,
                                           const control_base* owner) {
  {
    // The block ends the lock before note_subscribed_name, which takes the lock itself.
    graveyard dead;
    scoped_lock hold(tables_->lock);
    AppendSubscriber(tables_->broadcast_table, name, std::move(handler), owner, dead);
  }
  note_subscribed_name(name);
}

void comm_center::add_string_broadcast_subscriber(const char* name, string_broadcast_handler handler,
                                                  const control_base* owner) {
  {
    graveyard dead;
    scoped_lock hold(tables_->lock);
    AppendSubscriber(tables_->string_broadcast_table, name, std::move(handler), owner, dead);
  }
  note_subscribed_name(name);
}

// Both service tables are cleared for the owner in one locked step.
void comm_center::remove_services_of(const control_base* owner) {
  graveyard dead;
  scoped_lock hold(tables_->lock);
  RemoveServices(tables_->string_service_table, owner, dead);
  RemoveServices(tables_->service_table, owner, dead);
}

void comm_center::remove_subscriptions_of(const control_base* owner) {
  graveyard dead;
  scoped_lock hold(tables_->lock);
  RemoveSubscribers(tables_->broadcast_table, owner, dead);
  RemoveSubscribers(tables_->string_broadcast_table, owner, dead);
}

// Each name is announced once per run, on its first subscription of either
// kind, also when all its subscribers have gone since.
void comm_center::note_subscribed_name(const char* name) {
  {
    scoped_lock hold(tables_->lock);
    // The check and the insert are one step under the lock, so two threads subscribing to a new
    // name at once announce it only once.
    if (!tables_->announced_names.emplace(name, false).second) {
      return;
    }
  }
  send_request_to_reg_msg(name);
}

void comm_center::send_request_to_reg_msg(const char* name) {
  // Listeners are copied so that they run without the lock; one may change the listener map while
  // being called.
  std::map<int32_t, outside_listener> listeners;
  {
    scoped_lock hold(tables_->lock);
    listeners = tables_->outside_listeners;
  }
  comm_center_data announcement;
  announcement.type = 1;
  announcement.cmd = name;
  const std::string text = announcement.to_string();
  for (const auto& listener : listeners) {
    if (listener.second == nullptr) {
      continue;
    }
    // Each listener gets the key it was registered under and the text with its length; the name
    // counts as announced after the first listener, and with no listeners it stays noted only.
    listener.second(listener.first, text.c_str(), uint32_t(text.size()));
    scoped_lock hold(tables_->lock);
    tables_->announced_names[name] = true;
  }
}

void comm_center::set_outside_listener(int32_t key, outside_listener listener) {
  scoped_lock hold(tables_->lock);
  // A null listener removes the key, so a null is never stored.
  if (listener == nullptr) {
    tables_->outside_listeners.erase(key);
  } else {
    tables_->outside_listeners[key] = listener;
  }
}

void comm_center::set_broadcast_hook(broadcast_hook_fn hook, uint32_t context) {
  scoped_lock hold(tables_->lock);
  tables_->broadcast_hook = hook;
  // Clearing the hook also resets the stored context to 0.
  tables_->broadcast_hook_context = hook == nullptr ? 0 : context;
}

bool comm_center::has_service(const char* name) const {
  scoped_lock hold(tables_->lock);
  return tables_->service_table.count(name) != 0;
}

bool comm_center::has_string_service(const char* name) const {
  scoped_lock hold(tables_->lock);
  return tables_->string_service_table.count(name) != 0;
}

size_t comm_center::subscriber_count(const char* name) const {
  scoped_lock hold(tables_->lock);
  auto list = Lookup(tables_->broadcast_table, name);
  // Counts the entries in the current list; flagged entries have already left it.
  return list ? list->size() : 0;
}

size_t comm_center::string_subscriber_count(const char* name) const {
  scoped_lock hold(tables_->lock);
  auto list = Lookup(tables_->string_broadcast_table, name);
  return list ? list->size() : 0;
}

bool comm_center::is_name_noted(const char* name) const {
  scoped_lock hold(tables_->lock);
  return tables_->announced_names.count(name) != 0;
}

// Unlike is_name_noted, true only after at least one listener got the name's announcement.
bool comm_center::is_name_announced(const char* name) const {
  scoped_lock hold(tables_->lock);
  auto it = tables_->announced_names.find(name);
  return it != tables_->announced_names.end() && it->second;
}
