/*
 * Logs one fixed warning per call and returns; no state is kept.
 */
#include "services/tracking.h"

#include "platform/log.h"

namespace plimsy {

using namespace platform;

void RequestTrackingAuthorization() {
  LogWarning("Tracking authorisation was requested on a platform that is not iOS; nothing asked");
}

}  // namespace plimsy
