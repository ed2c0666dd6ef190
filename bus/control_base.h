// Base of every component that uses the bus. What a component registers is
// recorded with it as owner and removed again by its destructor; there is no
// other way to unregister.
//
//   class reporter : public control_base {
//    public:
//     reporter() {
//       register_message_service<i_service_data_report>(
//           [this](const std::shared_ptr<i_service_data_report>& report) { Send(*report); });
//     }
//   };
#pragma once

#include <functional>
#include <memory>

#include "bus/comm_center.h"
#include "bus/string_adapters.h"

class control_base {
 public:
  control_base() = default;
  // Removes every service, then every subscription, this object made. A
  // service another object has since taken over is left to that object.
  virtual ~control_base();

  // The last registration of a name wins, whoever made it.
  void register_service(const char* name, service_handler handler);
  void register_string_service(const char* name, string_service_handler handler);
  // Appends to the name's subscribers; subscribing twice means being called
  // twice.
  void subscribe_broadcast(const char* name, broadcast_handler handler);
  void subscribe_string_broadcast(const char* name, string_broadcast_handler handler);

  // Both forms of a service for the message type T, string form first, with
  // a handler that sees only messages of type T.
  template <class T>
  void register_message_service(std::function<void(const std::shared_ptr<T>&)> handler) {
    service_handler typed = typed_handler<T>(std::move(handler));
    register_string_service(T::type_name(), string_service_adapter<T>(typed));
    register_service(T::type_name(), std::move(typed));
  }

  // Both forms of a subscription for the message type T, string form first.
  // An empty handler subscribes without acting on the broadcast.
  template <class T>
  void subscribe_message_broadcast(std::function<void(const std::shared_ptr<T>&)> handler) {
    broadcast_handler typed = typed_handler<T>(std::move(handler));
    subscribe_string_broadcast(T::type_name(), string_broadcast_adapter<T>(typed));
    subscribe_broadcast(T::type_name(), std::move(typed));
  }
};
