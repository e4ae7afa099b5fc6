#include "services/rate_us_controller.h"

#include "platform/prefs.h"
#include "platform/url.h"
#include "services/grown_ups_page.h"

namespace plimsy {

RateUsController::RateUsController(const RateUsController& other)
    : Component(other), ratingURL(other.ratingURL) {}

bool RateUsController::WasRatedBefore() const {
  return platform::Prefs().GetInt(kWasRatedBeforeKey, 0) == 1;
}

void RateUsController::SetWasRatedBefore(bool rated) {
  platform::PreferenceStore& prefs = platform::Prefs();
  prefs.SetInt(kWasRatedBeforeKey, rated ? 1 : 0);
  prefs.Save();
}

bool RateUsController::HasStorePage() const {
  return platform::IsWebAddress(ratingURL);
}

void RateUsController::Initialize() {
  if (!GrownUpsSettings::RatingQuestionOn()) return;  // switched off on the grown-ups' page
  if (HasStorePage() && !WasRatedBefore() && !wasAskedThisSession_)
    ShouldRateUsAfterPlayingABit.Invoke();
}

platform::Task<void> RateUsController::AskToRateUsAsync(float delayInSec) {
  // Stars that lead nowhere are not asked for.
  if (!HasStorePage()) co_return;
  if (delayInSec > 0) co_await platform::WaitSeconds(delayInSec);
  if (!GrownUpsSettings::RatingQuestionOn()) co_return;  // switched off since it was due
  int32_t rate = 0;
  if (DialogController* dialog = rateUsDialog.Get()) {
    platform::Task<int32_t> shown = dialog->ShowDialogAsync();
    rate = co_await std::move(shown);
  }
  wasAskedThisSession_ = true;
  if (rate <= 0) {
    Cancel();
    co_return;
  }
  platform::Task<void> rated = RateUs(rate);
  co_await std::move(rated);
}

platform::Task<void> RateUsController::RateUs(int32_t rate) {
  if (rate <= 3) {
    if (DialogController* form = feedBackForm.Get()) {
      platform::Task<int32_t> shown = form->ShowDialogAsync();
      (void)co_await std::move(shown);
    }
  } else {
    platform::Task<bool> open = OpenOutsideAsync(ratingURL, parentalGate.Get());
    (void)co_await std::move(open);
  }
  userRate = rate;
  SetWasRatedBefore(true);
}

void RateUsController::Cancel() {
  SetWasRatedBefore(userRate != -1);
}

}  // namespace plimsy
