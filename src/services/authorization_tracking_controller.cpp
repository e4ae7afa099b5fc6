#include "services/authorization_tracking_controller.h"

#include "services/tracking.h"

namespace plimsy {

void AuthorizationTrackingController::RequestAuthorizationTracking() {
  RequestTrackingAuthorization();
}

}  // namespace plimsy
