// services/tracking.h: the operating system's tracking-authorisation request. Main thread only.
// Backends: [x] log (no desktop system has such a dialog: one warning, nothing asked)
//           [ ] iOS App Tracking Transparency (not a platform this product is built for)
#pragma once

namespace plimsy {

// Asks the system's tracking-authorisation dialog where one exists; elsewhere it writes one
// warning saying that the dialog was requested on a platform that is not iOS.
void RequestTrackingAuthorization();

}  // namespace plimsy
