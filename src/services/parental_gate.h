// services/parental_gate.h: the grown-up check before the application opens anything outside
// itself (the store's rating page, any link). It asks for a sum shown in words ("What is
// fourteen plus eight?") typed on a number pad: reading the words and doing the sum is beyond a
// young child, and tapping at random almost never hits a two-digit answer followed by OK.
// Main thread only.
//
//   bool grownUp = co_await gate->AskAsync();     // true: answered right
//   bool opened = co_await OpenOutsideAsync(url, gate);   // through the gate when it is on
//
// A wrong answer shows a new sum; after `attempts` wrong answers, or the close button, the
// check ends with false. Asking while it is already open waits for the same answer. With the
// product setting "parentalGate" off, OpenOutsideAsync opens the address at once, exactly as
// platform::OpenURL would; with it on and no gate to ask, nothing is opened.
// The panel is built from designer data by services/services_ui.h.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/tasks.h"
#include "ui/ui.h"

namespace plimsy {

// "zero" to "nineteen".
std::string NumberInWords(int number);

class ParentalGateController : public platform::Component {
 public:
  PLIMSY_COMPONENT(ParentalGateController)
  ParentalGateController();
  ParentalGateController(const ParentalGateController& other);

  // The panel and its parts (set by the builder or the scene).
  platform::Ref<platform::GameObject> gatePanel;
  platform::Ref<platform::ui::Text> questionText;
  platform::Ref<platform::ui::Text> answerText;
  platform::Ref<platform::ui::Text> hintText;
  std::vector<platform::Ref<platform::ui::Button>> digitButtons;  // index = digit
  platform::Ref<platform::ui::Button> eraseButton;
  platform::Ref<platform::ui::Button> okButton;
  platform::Ref<platform::ui::Button> closeButton;

  // Words (designer data).
  std::string questionPattern = "What is {sum}?";
  std::string plusWord = "plus";
  std::string wrongText = "Not quite. Try this one:";
  int attempts = 3;

  // Shows the check and completes with whether it was passed.
  platform::Task<bool> AskAsync();
  bool IsOpen() const { return open_; }

  // The sum being asked (a + b) and the digits typed so far.
  struct Challenge {
    int a = 0, b = 0;
    int Answer() const { return a + b; }
  };
  const Challenge& CurrentChallenge() const { return challenge_; }
  const std::string& Entered() const { return entered_; }
  // The same sums on every run from here on (tests).
  void Seed(uint32_t seed) { random_.seed(seed); }

  // What the pad's buttons do.
  void PressDigit(int digit);
  void PressErase();
  void PressOk();
  void PressClose();

 protected:
  void OnDestroy() override;

 private:
  void Wire();
  void NewChallenge();
  void ShowTexts();
  void Finish(bool passed);

  bool wired_ = false;
  bool open_ = false;
  bool result_ = false;
  int wrongAnswers_ = 0;
  bool showWrong_ = false;
  Challenge challenge_;
  std::string entered_;
  std::mt19937 random_;
};

// Opens a web address outside the application, through the gate when the product setting
// "parentalGate" is on. True when a handler was started.
platform::Task<bool> OpenOutsideAsync(std::string url, ParentalGateController* gate);

}  // namespace plimsy
