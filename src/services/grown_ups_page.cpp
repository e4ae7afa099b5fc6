#include "services/grown_ups_page.h"

#include "platform/log.h"
#include "platform/prefs.h"
#include "services/product_settings.h"
#include "platform/url.h"

#ifndef PLIMSY_VERSION
#define PLIMSY_VERSION "0"
#endif

namespace plimsy {
namespace {

// A flag stored as 1 or 0, saved at once.
void StoreFlag(const char* key, bool value) {
  platform::PreferenceStore& prefs = platform::Prefs();
  prefs.SetInt(key, value ? 1 : 0);
  prefs.Save();
}

bool Flag(const char* key, bool fallback) {
  platform::PreferenceStore& prefs = platform::Prefs();
  return prefs.HasKey(key) ? prefs.GetInt(key) != 0 : fallback;
}

}  // namespace

bool GrownUpsSettings::MusicOn() {
  return !Flag(kMusicMutedKey, false);
}
void GrownUpsSettings::SetMusicOn(bool on) {
  // The clicks follow the music's key until they have their own: pin them before it changes.
  if (!platform::Prefs().HasKey(kSoundsMutedKey)) platform::Prefs().SetInt(kSoundsMutedKey, !SoundsOn());
  StoreFlag(kMusicMutedKey, !on);
}
bool GrownUpsSettings::SoundsOn() {
  return !Flag(kSoundsMutedKey, Flag(kMusicMutedKey, false));
}
void GrownUpsSettings::SetSoundsOn(bool on) {
  StoreFlag(kSoundsMutedKey, !on);
}
bool GrownUpsSettings::RatingQuestionOn() {
  return !Flag(kRatingOffKey, false);
}
void GrownUpsSettings::SetRatingQuestionOn(bool on) {
  StoreFlag(kRatingOffKey, !on);
}
bool GrownUpsSettings::FullscreenOn() {
  return Flag(kFullscreenKey, false);
}
void GrownUpsSettings::SetFullscreenOn(bool on) {
  StoreFlag(kFullscreenKey, on);
}

std::string ProductVersion() {
  return PLIMSY_VERSION;
}

void GrownUpsPageController::Wire() {
  if (wired_) return;
  wired_ = true;
  platform::Ref<GrownUpsPageController> self(this);
  auto onSwitch = [self](platform::ui::Toggle* toggle, void (*store)(bool),
                         std::function<void(bool)> GrownUpsPageController::*hook) {
    if (!toggle) return;
    toggle->onValueChanged.AddListener([self, store, hook](bool on) {
      store(on);
      if (GrownUpsPageController* page = self.Get(); page && page->*hook) (page->*hook)(on);
    });
  };
  onSwitch(musicToggle.Get(), &GrownUpsSettings::SetMusicOn,
           &GrownUpsPageController::onMusicChanged);
  onSwitch(soundsToggle.Get(), &GrownUpsSettings::SetSoundsOn,
           &GrownUpsPageController::onSoundsChanged);
  onSwitch(fullscreenToggle.Get(), &GrownUpsSettings::SetFullscreenOn,
           &GrownUpsPageController::onFullscreenChanged);
  if (platform::ui::Toggle* rating = ratingToggle.Get())
    rating->onValueChanged.AddListener([](bool on) { GrownUpsSettings::SetRatingQuestionOn(on); });
  auto onClick = [self](platform::ui::Button* button, void (*action)(GrownUpsPageController&)) {
    if (!button) return;
    button->onClick.AddListener([self, action] {
      if (GrownUpsPageController* page = self.Get()) action(*page);
    });
  };
  onClick(termsButton.Get(), [](GrownUpsPageController& p) { p.OpenFullTerms(); });
  onClick(webButton.Get(), [](GrownUpsPageController& p) { p.OpenWebPage(); });
  onClick(closeButton.Get(), [](GrownUpsPageController& p) { p.Close(); });
}

platform::Task<bool> GrownUpsPageController::OpenAsync() {
  if (!pagePanel) {
    platform::LogWarning("The grown-ups' page has no panel");
    co_return false;
  }
  if (ProductSettings::GetBool("parentalGate")) {
    ParentalGateController* gate = parentalGate.Get();
    if (!gate) {
      platform::LogWarning("No grown-up check is set up; the grown-ups' page stays closed");
      co_return false;
    }
    platform::Ref<GrownUpsPageController> self(this);
    platform::Task<bool> ask = gate->AskAsync();
    const bool passed = co_await std::move(ask);
    if (!passed || !self) co_return false;
  }
  Show();
  co_return true;
}

void GrownUpsPageController::Show() {
  Wire();
  auto set = [](const platform::Ref<platform::ui::Toggle>& toggle, bool on) {
    if (platform::ui::Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(on);
  };
  set(musicToggle, GrownUpsSettings::MusicOn());
  set(soundsToggle, GrownUpsSettings::SoundsOn());
  set(ratingToggle, GrownUpsSettings::RatingQuestionOn());
  set(fullscreenToggle, isFullscreen ? isFullscreen() : GrownUpsSettings::FullscreenOn());
  // Without a store page the rating switch would switch nothing: it goes, and the full-screen
  // switch takes the middle of its row.
  const bool hasRating = canAskForRating && canAskForRating();
  if (platform::ui::Toggle* rating = ratingToggle.Get()) {
    rating->gameObject().SetActive(hasRating);
    auto* ratingPlace = rating->gameObject().GetComponent<platform::ui::RectTransform>();
    if (platform::ui::Toggle* full = fullscreenToggle.Get())
      if (auto* place = full->gameObject().GetComponent<platform::ui::RectTransform>();
          place && ratingPlace)
        place->anchoredPosition.x = hasRating ? -ratingPlace->anchoredPosition.x : 0;
  }
  const bool hasWeb = platform::IsWebAddress(webAddress);
  platform::ui::Button* web = webButton.Get();
  if (web) web->gameObject().SetActive(hasWeb);
  if (platform::ui::Button* button = termsButton.Get()) {
    button->gameObject().SetActive(static_cast<bool>(terms));
    // Alone on its row the terms button sits in the middle; beside the web button, opposite it.
    auto* place = button->gameObject().GetComponent<platform::ui::RectTransform>();
    auto* webPlace = web ? web->gameObject().GetComponent<platform::ui::RectTransform>() : nullptr;
    if (place) place->anchoredPosition.x = hasWeb && webPlace ? -webPlace->anchoredPosition.x : 0;
  }
  if (platform::GameObject* panel = pagePanel.Get()) panel->SetActive(true);
}

void GrownUpsPageController::Close() {
  if (platform::GameObject* panel = pagePanel.Get()) panel->SetActive(false);
}

bool GrownUpsPageController::IsOpen() const {
  const platform::GameObject* panel = pagePanel.Get();
  return panel && panel->activeSelf();
}

void GrownUpsPageController::OpenFullTerms() {
  if (TermsAndConditionController* t = terms.Get()) t->ShowFullTerms();
}

bool GrownUpsPageController::OpenWebPage() {
  if (!platform::IsWebAddress(webAddress)) return false;
  return platform::OpenURL(webAddress);
}

}  // namespace plimsy
