// services/authorization_tracking_controller.h: the tracking-authorisation request. On this
// product's platforms it only writes a warning (services/tracking.h); nothing calls it.
#pragma once

#include "platform/engine.h"

namespace plimsy {

class AuthorizationTrackingController : public platform::Component {
 public:
  PLIMSY_COMPONENT(AuthorizationTrackingController)

  void Initialize() {}
  void RequestAuthorizationTracking();
};

}  // namespace plimsy
