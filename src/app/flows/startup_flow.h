// app/flows/startup_flow.h: the start-up sequence, from the splash to the main menu.
// Main thread only.
//
// RunAsync (every step waits for the one before, except 5 and 6):
//    1. the board's object is deactivated (nothing is drawn, and the board does not update,
//       behind the start-up screens);
//    2. the terms gate: the panel is shown and the sequence waits, frame by frame, until the
//       agreement is accepted (no time-out, nothing else runs, nothing is sent);
//    3. playMusicIfAllowed;
//    4. the online services are initialised with `environment` (a failure is logged);
//    5. the connectivity probe, started here and run beside the steps after it
//       (FetchRemoteConfigAsync), so the main menu is on screen at once whatever the network
//       does (a server that never answers included);
//    6. then, only when connected: InitializeRemoteConfig, and only if that gave usable values
//       the remote pictures (RemoteConfigController::DownloadSkinsAndApply), into the cache
//       folder. What they bring applies when it arrives (the exposure event is sent then, once
//       per event name); a failure is a log line, never a message to the child;
//    7. playUI and mainMenuUI hidden;  8. vsync off, 60 frames per second;
//    9. every pointer move delivered (no merging);  10. the gallery hidden;
//   11. the board's object active again;
//   12. the splash hidden, and showMainMenu (the controller's EnableMainMenuUI: the main menu,
//       the music switch, the click sounds);
//   13. wireHandlers (the controller's buttons and events);
//   14. the rate-us controller's Initialize, so its readiness event finds its handler attached.
// It returns true once step 14 is done; false when the controller went away on the way.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/gallery_controller.h"
#include "board/board_controller.h"
#include "platform/engine.h"
#include "platform/tasks.h"
#include "services/rate_us_controller.h"
#include "services/remote_config_controller.h"
#include "services/terms_and_condition_controller.h"

namespace plimsy {

struct StartupParts {
  // The controller's settings, read when the step that uses them comes (4 and 6).
  const std::string& environment;
  const TargetStore& targetStore;
  platform::Ref<BoardController> board;
  platform::Ref<TermsAndConditionController> terms;
  platform::Ref<RemoteConfigController> remoteConfig;
  platform::Ref<RateUsController> rateUs;
  platform::Ref<GalleryController> gallery;
  platform::Ref<platform::GameObject> playUI, mainMenuUI, splash;
  std::function<void()> playMusicIfAllowed;
  std::function<void()> showMainMenu;
  std::function<void()> wireHandlers;
};

class StartupFlow {
 public:
  explicit StartupFlow(StartupParts parts) : p_(std::move(parts)) {}

  platform::Task<bool> RunAsync();
  // Step 4.
  platform::Task<void> InitializeOnlineServicesAsync();
  // The anonymous sign-in and the remote values; true when they are usable.
  platform::Task<bool> InitializeRemoteConfig();

  std::weak_ptr<const void> Liveness() const { return life_.Weak(); }

 private:
  platform::Task<void> WaitForAgreementAsync();
  // Steps 5 and 6, beside the rest.
  platform::Task<void> FetchRemoteConfigAsync();

  StartupParts p_;
  platform::LifeToken life_;
};

}  // namespace plimsy
