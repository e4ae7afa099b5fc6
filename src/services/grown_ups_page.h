// services/grown_ups_page.h: the grown-ups' page, the application's own settings screen behind
// the parental gate, and the preferences it switches. Main thread only.
//
//   co_await page->OpenAsync();   // the sum first (when the product setting "parentalGate" is
//                                 // on), then the page; true when the page was shown
//
// The page holds four big switches: music, sounds (the buttons' clicks), the rating question and
// full screen; a button that opens the full terms inside the application (the terms panel's own
// reader, services/terms_and_condition_controller.h); a button to the product's web page, shown
// only when the product setting "grownUpsAddress" names one; and an about line with the version
// and the licence. Each switch stores its preference and saves the preferences at once, then
// tells the shell through its hook (music starts or stops, the window leaves or enters full
// screen). The page is built from designer data by services/services_ui.h.
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/tasks.h"
#include "ui/ui.h"
#include "services/parental_gate.h"
#include "services/terms_and_condition_controller.h"

namespace plimsy {

// The preferences the grown-ups' page switches. Every setter saves the preferences at once, so a
// choice survives the window being closed right after.
struct GrownUpsSettings {
  // 1: the music is off. The key the main menu's switch has always written.
  static constexpr const char* kMusicMutedKey = "IsMuted";
  // 1: the buttons' clicks are off. Without it the clicks follow the music's key, as they did
  // when one switch silenced both.
  static constexpr const char* kSoundsMutedKey = "SoundsMuted";
  // 1: the rating question is never asked.
  static constexpr const char* kRatingOffKey = "RatingQuestionOff";
  // 1: the window opens full screen.
  static constexpr const char* kFullscreenKey = "Fullscreen";

  static bool MusicOn();
  static void SetMusicOn(bool on);
  static bool SoundsOn();
  static void SetSoundsOn(bool on);
  static bool RatingQuestionOn();
  static void SetRatingQuestionOn(bool on);
  static bool FullscreenOn();
  static void SetFullscreenOn(bool on);
};

// "0.1.0": the project's version as the build gives it.
std::string ProductVersion();
// The licence the application is distributed under, as an SPDX expression.
inline constexpr const char* kProductLicence = "GPL-3.0-or-later";

class GrownUpsPageController : public platform::Component {
 public:
  PLIMSY_COMPONENT(GrownUpsPageController)

  // The page and its parts (set by the builder).
  platform::Ref<platform::GameObject> pagePanel;
  platform::Ref<platform::ui::Toggle> musicToggle;
  platform::Ref<platform::ui::Toggle> soundsToggle;
  platform::Ref<platform::ui::Toggle> ratingToggle;
  platform::Ref<platform::ui::Toggle> fullscreenToggle;
  platform::Ref<platform::ui::Button> termsButton;
  platform::Ref<platform::ui::Button> webButton;
  platform::Ref<platform::ui::Button> closeButton;
  platform::Ref<ParentalGateController> parentalGate;
  // Shows the full terms; without it the terms button is hidden.
  platform::Ref<TermsAndConditionController> terms;

  // The product's web page for grown-ups; empty: no web button, nothing outside is opened.
  std::string webAddress;

  // What the shell does when a switch changes (after the preference is stored).
  std::function<void(bool on)> onMusicChanged;
  std::function<void(bool on)> onSoundsChanged;
  std::function<void(bool on)> onFullscreenChanged;
  // Whether the rating question can be asked at all (a store page is configured); without it,
  // or when it answers false, the rating switch is hidden, since it would switch nothing.
  std::function<bool()> canAskForRating;
  // Whether the window is full screen now (it may have been made so by --fullscreen); without
  // it the stored preference is shown.
  std::function<bool()> isFullscreen;

  // Asks the sum (when the product setting "parentalGate" is on), then shows the page with the
  // switches as the preferences are. False when the sum was not passed.
  platform::Task<bool> OpenAsync();
  // Shows the page at once, the switches set from the preferences (the gate is the caller's).
  void Show();
  void Close();
  bool IsOpen() const;

  // What the page's buttons do.
  void OpenFullTerms();
  // Opens webAddress outside the application (the sum was done to open the page); false, with
  // nothing opened, when there is none.
  bool OpenWebPage();

 private:
  void Wire();
  bool wired_ = false;
};

}  // namespace plimsy
