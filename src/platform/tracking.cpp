#include "platform/tracking.h"

#include "platform/log.h"

namespace plimsy::platform {

void RequestTrackingAuthorization() {
  LogWarning("Tracking authorisation was requested on a platform that is not iOS; nothing asked");
}

}  // namespace plimsy::platform
