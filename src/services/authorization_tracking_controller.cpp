#include "services/authorization_tracking_controller.h"

#include "platform/tracking.h"

namespace plimsy {

void AuthorizationTrackingController::RequestAuthorizationTracking() {
  platform::RequestTrackingAuthorization();
}

}  // namespace plimsy
