// The connectivity probe: a HEAD request to the product's probe address, or, on a development
// machine or without a probe address, a look at the network interfaces.
#include "services/connectivity.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "platform/http.h"
#include "services/product_settings.h"

namespace plimsy::Utilities {
namespace {

constexpr double kProbeTimeoutSeconds = 5.0;

// The platform's reachability flag: some interface other than loopback is up, running and
// has an IPv4 or IPv6 address.
bool AnyNetworkInterfaceUp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    unsigned flags = i->ifa_flags;
    up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up;
}

}  // namespace

platform::Task<bool> ProbeAsync(std::string url, double timeoutSeconds) {
  // The request lives in this frame and is released however the probe ends.
  platform::Task<platform::HttpResponse> send =
      platform::SendAsync(platform::HttpRequest::Head(std::move(url), timeoutSeconds));
  platform::HttpResponse response = co_await std::move(send);
  co_return response.outcome == platform::HttpOutcome::Success&& response.status == 200;
}

platform::Task<bool> IsConnectedToInternetAsync() {
  std::string address = ProductSettings::GetString("probeAddress");
  // Without an address to ask, the platform's flag answers, as it does on a development host.
  if (address.empty() || ProductSettings::GetBool("developmentHost"))
    co_return AnyNetworkInterfaceUp();
  platform::Task<bool> probe = ProbeAsync(std::move(address), kProbeTimeoutSeconds);
  co_return co_await std::move(probe);
}

bool IsConnectedToInternet() {
  return AnyNetworkInterfaceUp();
}

}  // namespace plimsy::Utilities
