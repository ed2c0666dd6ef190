// The in-process message bus. Components (control_base) register services
// and broadcast subscriptions under message names; anyone calls a service or
// sends a broadcast with a message object whose name picks the receivers.
// Every call runs synchronously on the caller's thread.
//
// Threads: the tables are guarded by one lock, held only while an entry is
// looked up or changed, never while a handler runs. So invoke_service and
// send_broadcast may run on any thread at once (the download engine's
// threads send data reports while the UI thread dispatches), and
// registrations may change at any time. What the lock cannot do is wait for a
// handler already running on another thread: a component must outlive every
// dispatch that may be inside its handlers. In the program only the UI thread
// registers and removes entries, and the services the engine's threads reach
// belong to components that live for the whole run.
//
// Re-entrancy: a handler may register, subscribe, or destroy components
// (its own included) while it runs. A broadcast walks the list as it stood
// when the broadcast began, skipping entries removed since; a subscriber
// added during a broadcast gets the next one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bus/msg_base.h"
#include "common/never_destroyed.h"

class control_base;

using service_handler = std::function<void(const std::shared_ptr<msg_base>&)>;
using broadcast_handler = std::function<void(const std::shared_ptr<msg_base>&)>;
using string_service_handler = std::function<void(const char* request, std::string& response)>;
using string_broadcast_handler = std::function<void(const char* json_text)>;

// Told of each message name on its first subscription: (key, the JSON text of
// a comm_center_data record, the text's length in bytes).
using outside_listener = void (*)(int32_t key, const char* text, uint32_t length);
// Called before every broadcast with (context word, message name).
using broadcast_hook_fn = void (*)(uint32_t context, const char* name);

// Runs the service registered under the message's name with the message
// itself, which the service fills with its answer. Without a service nothing
// happens and the message keeps its values. A null message does nothing.
void invoke_service(std::shared_ptr<msg_base> message);

// Logs "send_broadcast:<name>, from cpp" (module "comm_center", level T) and
// runs every subscriber of the message's name in subscription order, each
// with the same message object. Exceptions thrown by a handler pass through
// and the later subscribers are not called.
void send_broadcast(std::shared_ptr<msg_base> message);

class comm_center {
 public:
  static comm_center& instance();

  void invoke_service_by_name(const char* name, const std::shared_ptr<msg_base>& message);
  void send_broadcast_by_name(const char* name, const std::shared_ptr<msg_base>& message);

  // Table updates made by control_base.
  void add_service(const char* name, service_handler handler, const control_base* owner);
  void add_string_service(const char* name, string_service_handler handler, const control_base* owner);
  void add_broadcast_subscriber(const char* name, broadcast_handler handler, const control_base* owner);
  void add_string_broadcast_subscriber(const char* name, string_broadcast_handler handler,
                                       const control_base* owner);
  void remove_services_of(const control_base* owner);
  void remove_subscriptions_of(const control_base* owner);

  // Nothing in the program listens from outside or hooks broadcasts; these
  // exist for tools and tests. A null listener or hook clears the slot.
  void set_outside_listener(int32_t key, outside_listener listener);
  void set_broadcast_hook(broadcast_hook_fn hook, uint32_t context);

  // Observers for tests and diagnostics.
  bool has_service(const char* name) const;
  bool has_string_service(const char* name) const;
  size_t subscriber_count(const char* name) const;
  size_t string_subscriber_count(const char* name) const;
  // Whether the name has ever had a subscriber, and whether a listener was
  // told of it.
  bool is_name_noted(const char* name) const;
  bool is_name_announced(const char* name) const;

 private:
  struct tables;  // the maps and their lock, in comm_center.cpp

  friend class NeverDestroyed<comm_center>;
  comm_center();

  void note_subscribed_name(const char* name);
  void send_request_to_reg_msg(const char* name);

  tables* const tables_;  // never freed: components may outlive static destruction
};
