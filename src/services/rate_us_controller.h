// services/rate_us_controller.h: asks, at most once per run, only until a rating was given
// once, and only where there is a store page to rate on (ratingURL an http or https address:
// a build in no store, as the desktop's, never asks), how many stars the user would give. 4 or 5
// stars open the store's rating page (through the parental gate when it is on); 1 to 3 show the
// feedback form; either way the rating is remembered for good ("WasRatedBefore" = 1). Dismissing
// ends the question for this run only. Main thread only.
//
// The shell's part: subscribe to ShouldRateUsAfterPlayingABit, then call Initialize() at the
// end of start-up (it raises the event at once when a prompt is due); after each save of a
// drawing, while the event was heard and WasAskedToRateUsThisSession() is false:
//   co_await rateUs->AskToRateUsAsync(0);
// never on the way to closing the window: a close is never held up by a question of its own.
//
// The rating dialog's buttons: index 0 dismisses, 1 to 5 are that many stars. The feedback
// form's result is not used. A dialog that vanishes while open (result -1) counts as a
// dismissal. While the grown-ups' page has the rating question switched off
// (GrownUpsSettings::RatingQuestionOn), Initialize raises nothing and AskToRateUsAsync shows
// nothing and changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "interface/dialog_controller.h"
#include "platform/engine.h"
#include "util/event.h"
#include "platform/tasks.h"
#include "services/parental_gate.h"

namespace plimsy {

class RateUsController : public platform::Component {
 public:
  PLIMSY_COMPONENT(RateUsController)
  RateUsController() = default;
  RateUsController(const RateUsController& other);

  static constexpr const char* kWasRatedBeforeKey = "WasRatedBefore";

  // Settings: the store's rating page (the product setting "ratingAddress" where the build
  // names a store, else empty), the two dialogs and the grown-up check used before opening the
  // page.
  std::string ratingURL;
  platform::Ref<DialogController> rateUsDialog;
  platform::Ref<DialogController> feedBackForm;
  platform::Ref<ParentalGateController> parentalGate;

  int32_t userRate = -1;
  platform::Event<> ShouldRateUsAfterPlayingABit;

  // Persistent: true exactly when the stored integer is 1. Setting it stores 1 or 0 and saves
  // the preferences at once.
  bool WasRatedBefore() const;
  void SetWasRatedBefore(bool rated);
  bool WasAskedToRateUsThisSession() const { return wasAskedThisSession_; }
  // There is a store page to rate on. Without one Initialize raises nothing and
  // AskToRateUsAsync ends at once, showing nothing and storing nothing.
  bool HasStorePage() const;

  void Initialize();
  platform::Task<void> AskToRateUsAsync(float delayInSec);
  platform::Task<void> RateUs(int32_t rate);
  void Cancel();
  void ShowNativeRate() {}

 private:
  bool wasAskedThisSession_ = false;
};

}  // namespace plimsy
