// services/connectivity.h: whether the internet can be reached, asked before online work.
// Main thread (the probe is an HTTP request of the engine's, platform/http.h).
#pragma once

#include <string>

#include "platform/tasks.h"

namespace plimsy::Utilities {

// A real reachability probe: HTTP HEAD to the probe address (the product setting
// "probeAddress") with a 5-second time-out; true only for status 200 without connection or
// protocol error. With the product setting "developmentHost" set, or no probe address, it sends
// nothing and answers whether some non-loopback network interface is up.
platform::Task<bool> IsConnectedToInternetAsync();
// The probe itself, to any address and time-out: true only for status 200 without connection
// or protocol error. An unexpected failure (no engine running) reaches the awaiting caller.
platform::Task<bool> ProbeAsync(std::string url, double timeoutSeconds);
// True when some network interface other than loopback is up and has an address; sends
// nothing.
[[deprecated("This method is deprecated, use IsConnectedToInternetAsync instead.")]] bool
IsConnectedToInternet();

}  // namespace plimsy::Utilities
