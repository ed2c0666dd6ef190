// Adapters between the bus's typed and string forms. A component registers,
// for each name, the string form first and the typed form right after it;
// the bus stores the string forms but dispatches only the typed ones.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bus/comm_center.h"

// Stores a number or boolean member "seq_num_" of a JSON object request in
// the message's seq_num_; leaves it for any other request.
void read_request_seq_num(const char* request, msg_base& message);

// A handler for the message type T only: a message of another type is
// ignored (the bus routes by name, so that is a misnamed message).
template <class T>
service_handler typed_handler(std::function<void(const std::shared_ptr<T>&)> handler) {
  return [handler](const std::shared_ptr<msg_base>& message) {
    if (!handler) {
      return;
    }
    if (std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(message)) {
      handler(typed);
    }
  };
}

// String service of T: a fresh T read from the request, answered by the
// typed handler and written back as the response.
template <class T>
string_service_handler string_service_adapter(service_handler handler) {
  return [handler](const char* request, std::string& response) {
    auto message = std::make_shared<T>();
    read_request_seq_num(request, *message);
    message->parse(request);
    if (handler) {
      handler(message);
    }
    response = message->to_string();
  };
}

// String subscription of T: a fresh T read from the text, handed to the
// typed handler (if the component acts on the name at all).
template <class T>
string_broadcast_handler string_broadcast_adapter(broadcast_handler handler) {
  return [handler](const char* json_text) {
    auto message = std::make_shared<T>();
    message->parse(json_text);
    if (handler) {
      handler(message);
    }
  };
}
