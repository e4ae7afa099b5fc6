#include "services/tracking.h"

#include "os/log.h"

namespace plimsy {

using namespace platform;

void RequestTrackingAuthorization() {
  LogWarning("Tracking authorisation was requested on a platform that is not iOS; nothing asked");
}

}  // namespace plimsy
