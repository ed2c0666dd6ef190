// Registration on behalf of a component; called on the thread that builds
// and destroys the component (the UI thread in the program).
#include "bus/control_base.h"

control_base::~control_base() {
  comm_center::instance().remove_services_of(this);
  comm_center::instance().remove_subscriptions_of(this);
}

void control_base::register_service(const char* name, service_handler handler) {
  comm_center::instance().add_service(name, std::move(handler), this);
}

void control_base::register_string_service(const char* name, string_service_handler handler) {
  comm_center::instance().add_string_service(name, std::move(handler), this);
}

void control_base::subscribe_broadcast(const char* name, broadcast_handler handler) {
  comm_center::instance().add_broadcast_subscriber(name, std::move(handler), this);
}

void control_base::subscribe_string_broadcast(const char* name, string_broadcast_handler handler) {
  comm_center::instance().add_string_broadcast_subscriber(name, std::move(handler), this);
}
