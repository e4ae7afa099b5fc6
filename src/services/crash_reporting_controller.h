// services/crash_reporting_controller.h: starts crash reporting (platform/crash_reporting.h)
// when its object is created, before the first frame it takes part in: informational log
// level, then the dependency check on its worker thread, whose completion (on that thread)
// creates the default app, reports uncaught exceptions as fatal and sets crash and usage
// collection on in release builds and off in debug builds. Nothing waits for the check; when
// the dependencies are unavailable the service stays uninitialised for the run.
#pragma once

#include "platform/crash_reporting.h"
#include "platform/engine.h"

namespace plimsy {

class CrashReportingController : public platform::Component {
 public:
  PLIMSY_COMPONENT(CrashReportingController)

  // What collection is set to when the check succeeds (the build's rule; tests may change it).
  bool collectionEnabled = platform::kCollectionOnByDefault;

  // The start-up above; Awake calls it. Creating the default app a second time does nothing.
  void StartCrashReporting();

 protected:
  void Awake() override { StartCrashReporting(); }
};

}  // namespace plimsy
