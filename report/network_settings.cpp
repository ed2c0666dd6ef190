// Parsing of the service host settings; any thread.
#include "report/network_settings.h"

// Until the settings store is wired in, no host is configured: every
// service is off and says so in the log.
NetworkSettings ReadNetworkSettings() { return NetworkSettings(); }
