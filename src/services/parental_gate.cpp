#include "services/parental_gate.h"

#include "platform/log.h"
#include "services/product_settings.h"
#include "platform/url.h"

namespace plimsy {

std::string NumberInWords(int number) {
  static const char* const words[] = {"zero",    "one",     "two",       "three",    "four",
                                      "five",    "six",     "seven",     "eight",    "nine",
                                      "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                      "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  if (number < 0 || number > 19) return std::to_string(number);
  return words[number];
}

ParentalGateController::ParentalGateController() : random_(std::random_device{}()) {}

ParentalGateController::ParentalGateController(const ParentalGateController& other)
    : Component(other),
      questionPattern(other.questionPattern),
      plusWord(other.plusWord),
      wrongText(other.wrongText),
      attempts(other.attempts),
      random_(std::random_device{}()) {}

void ParentalGateController::Wire() {
  if (wired_) return;
  wired_ = true;
  platform::Ref<ParentalGateController> self(this);
  auto on = [self](platform::ui::Button* button, auto action) {
    if (!button) return;
    button->onClick.AddListener([self, action] {
      if (ParentalGateController* gate = self.Get()) action(*gate);
    });
  };
  for (size_t digit = 0; digit < digitButtons.size() && digit < 10; ++digit) {
    int d = static_cast<int>(digit);
    on(digitButtons[digit].Get(), [d](ParentalGateController& g) { g.PressDigit(d); });
  }
  on(eraseButton.Get(), [](ParentalGateController& g) { g.PressErase(); });
  on(okButton.Get(), [](ParentalGateController& g) { g.PressOk(); });
  on(closeButton.Get(), [](ParentalGateController& g) { g.PressClose(); });
}

void ParentalGateController::NewChallenge() {
  // Two-digit answers from 13 to 28: no single tap can be right.
  std::uniform_int_distribution<int> first(7, 19), second(6, 9);
  challenge_ = {first(random_), second(random_)};
  entered_.clear();
}

void ParentalGateController::ShowTexts() {
  std::string sum =
      NumberInWords(challenge_.a) + " " + plusWord + " " + NumberInWords(challenge_.b);
  std::string question = questionPattern;
  if (size_t at = question.find("{sum}"); at != std::string::npos)
    question.replace(at, 5, sum);
  else
    question += " " + sum;
  if (platform::ui::Text* t = questionText.Get()) t->text = question;
  if (platform::ui::Text* t = answerText.Get()) t->text = entered_.empty() ? "?" : entered_;
  if (platform::ui::Text* t = hintText.Get()) t->text = showWrong_ ? wrongText : "";
}

platform::Task<bool> ParentalGateController::AskAsync() {
  if (!gatePanel) {
    platform::LogWarning("The grown-up check has no panel; nothing outside the app is opened");
    co_return false;
  }
  Wire();
  if (!open_) {
    open_ = true;
    result_ = false;
    wrongAnswers_ = 0;
    showWrong_ = false;
    NewChallenge();
    ShowTexts();
    gatePanel->SetActive(true);
  }
  platform::Ref<ParentalGateController> self(this);
  // Built in its own statement: g++ 12 miscompiles a capturing lambda inside co_await.
  platform::ConditionAwaiter closed = platform::WaitUntil([self] {
    ParentalGateController* gate = self.Get();
    return !gate || !gate->open_;
  });
  co_await closed;
  ParentalGateController* gate = self.Get();
  co_return gate && gate->result_;
}

void ParentalGateController::PressDigit(int digit) {
  if (!open_ || digit < 0 || digit > 9 || entered_.size() >= 3) return;
  entered_ += static_cast<char>('0' + digit);
  showWrong_ = false;
  ShowTexts();
}

void ParentalGateController::PressErase() {
  if (!open_ || entered_.empty()) return;
  entered_.pop_back();
  ShowTexts();
}

void ParentalGateController::PressOk() {
  if (!open_ || entered_.empty()) return;
  if (std::stoi(entered_) == challenge_.Answer()) return Finish(true);
  if (++wrongAnswers_ >= attempts) return Finish(false);
  showWrong_ = true;
  NewChallenge();
  ShowTexts();
}

void ParentalGateController::PressClose() {
  if (open_) Finish(false);
}

void ParentalGateController::Finish(bool passed) {
  result_ = passed;
  open_ = false;
  entered_.clear();
  if (platform::GameObject* panel = gatePanel.Get()) panel->SetActive(false);
}

void ParentalGateController::OnDestroy() {
  open_ = false;
  result_ = false;
}

platform::Task<bool> OpenOutsideAsync(std::string url, ParentalGateController* gate) {
  if (!platform::IsWebAddress(url)) co_return platform::OpenURL(url);  // refuses, one line
  if (ProductSettings::GetBool("parentalGate")) {
    if (!gate) {
      platform::LogWarning("No grown-up check is set up; nothing outside the app is opened");
      co_return false;
    }
    platform::Task<bool> ask = gate->AskAsync();
    if (!co_await std::move(ask)) co_return false;
  }
  co_return platform::OpenURL(url);
}

}  // namespace plimsy
