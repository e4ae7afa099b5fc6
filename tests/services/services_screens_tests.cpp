// The services' screens as a child and a grown-up meet them: built from the designer data,
// drawn on the software renderer, and driven by taps through the real interface.
#include <gtest/gtest.h>

#include "ui/ui.h"
#include "services/parental_gate.h"
#include "services/services_test_support.h"
#include "services/services_ui.h"
#include "services/terms_and_condition_controller.h"

namespace plimsy {
namespace {

using testing::LogCapture;

class ServicesScreensTest : public testing::ServicesTest {
 protected:
  ServicesLook look = ServicesLook::Load(ServicesLook::DefaultPath());
  ServicesPictures pictures{PLIMSY_GENERATED_DIR};

  // Share of the screen's pixels near `colour` (each channel within 0.08).
  static double ShareOf(const platform::Image& shot, Color colour) {
    size_t near = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        Color c = shot.GetPixel(x, y);
        if (std::abs(c.r - colour.r) < 0.08f && std::abs(c.g - colour.g) < 0.08f &&
            std::abs(c.b - colour.b) < 0.08f)
          ++near;
      }
    return static_cast<double>(near) / (shot.width * shot.height);
  }
};

TEST_F(ServicesScreensTest, TheDesignerDataIsReadWithoutComplaint) {
  LogCapture log;
  ServicesLook fresh = ServicesLook::Load(ServicesLook::DefaultPath());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(fresh.rateTitle, "Do you like Plimsy?");
  EXPECT_EQ(fresh.feedbackChoices.size(), 4u);
}

TEST_F(ServicesScreensTest, DamagedDesignerDataKeepsTheBuiltInValuesWithALineEach) {
  testing::WriteRaw(dir.File("services.json"), R"({
    "colors": {"accent": [2, 0, 0, 1], "card": "white"},
    "sizes": {"title": -4},
    "rateUs": {"title": ""},
    "feedback": {"choices": []},
    "parentalGate": {"attempts": 0}
  })");
  LogCapture log;
  ServicesLook damaged = ServicesLook::Load(dir.File("services.json"));
  ServicesLook builtIn;
  EXPECT_EQ(damaged.colors.accent, builtIn.colors.accent);
  EXPECT_EQ(damaged.colors.card, builtIn.colors.card);
  EXPECT_EQ(damaged.titleSize, builtIn.titleSize);
  EXPECT_EQ(damaged.rateTitle, builtIn.rateTitle);
  EXPECT_EQ(damaged.feedbackChoices, builtIn.feedbackChoices);
  EXPECT_EQ(damaged.gateAttempts, builtIn.gateAttempts);
  EXPECT_EQ(log.lines().size(), 6u);
  for (const auto& line : log.lines())
    EXPECT_EQ(line.text.rfind("assets/services.json: ", 0), 0u) << line.text;

  testing::WriteRaw(dir.File("services.json"), "not json");
  LogCapture once;
  ServicesLook::Load(dir.File("services.json"));
  EXPECT_EQ(once.lines().size(), 1u);
}

TEST_F(ServicesScreensTest, EachScreenDrawsACardOverADimmedBoardAtBothShapes) {
  struct Shape {
    const char* name;
    int w, h;
  };
  for (Shape shape : {Shape{"desktop", 1280, 800}, Shape{"phone", 844, 390}}) {
    engine->Resize(shape.w, shape.h);
    DialogController* rate = BuildRateUsDialog(Canvas(), look, pictures);
    DialogController* feedback = BuildFeedbackForm(Canvas(), look, pictures);
    TermsAndConditionController* terms = BuildTermsPanel(Canvas(), look, pictures);
    ParentalGateController* gate = BuildParentalGate(Canvas(), look, pictures);
    Frames(1);
    platform::Image empty = Shot(std::string("empty-") + shape.name);

    auto show = [&](platform::GameObject* layer, const std::string& name) {
      layer->SetActive(true);
      platform::Image shot = Shot(name + "-" + shape.name);
      layer->SetActive(false);
      EXPECT_GT(ShareOf(shot, look.colors.card), 0.12) << name << ": the card shows";
      return shot;
    };
    platform::Image rateShot = show(rate->mainPanel.Get(), "rate-us");
    EXPECT_GT(ShareOf(rateShot, look.colors.starOff), 0.01) << "the stars show";
    show(feedback->mainPanel.Get(), "feedback");
    show(terms->termsAndconditionsPanel.Get(), "terms");
    platform::Task<bool> ask = gate->AskAsync();
    ask.Start();
    platform::Image gateShot = Shot(std::string("gate-") + shape.name);
    EXPECT_GT(ShareOf(gateShot, look.colors.accent), 0.003) << "the OK key shows";
    gate->PressClose();
    Frames(2);
    EXPECT_TRUE(ask.IsDone());
    for (auto* o :
         {&rate->gameObject(), &feedback->gameObject(), &terms->gameObject(), &gate->gameObject()})
      platform::GameObject::Destroy(o);
    Frames(1);
  }
}

TEST_F(ServicesScreensTest, TheStarRowAnswersWithTheNumberOfStarsAndNotNowWithZero) {
  DialogController* rate = BuildRateUsDialog(Canvas(), look, pictures);
  Frames(1);
  ASSERT_EQ(rate->buttons.size(), 6u);
  for (int index : {0, 1, 3, 5}) {
    platform::Task<int32_t> shown = rate->ShowDialogAsync();
    shown.Start();
    Frames(1);
    Tap(rate->buttons[index]);
    Frames(1);
    ASSERT_TRUE(shown.IsDone()) << index;
    EXPECT_EQ(shown.Get(), index);
    EXPECT_FALSE(rate->IsOpen());
  }
}

TEST_F(ServicesScreensTest, TheBackdropKeepsTouchesFromReachingTheBoard) {
  DialogController* rate = BuildRateUsDialog(Canvas(), look, pictures);
  platform::Task<int32_t> shown = rate->ShowDialogAsync();
  shown.Start();
  Frames(1);
  for (Vector2 corner : {Vector2{5, 5}, Vector2{1270, 790}}) {
    std::vector<platform::ui::UiRaycastHit> hits = platform::ui::RaycastAll(corner);
    ASSERT_FALSE(hits.empty()) << "something of the dialog takes the touch";
  }
}

TEST_F(ServicesScreensTest, TheTermsPanelStoresAcceptanceWhenTheButtonIsTapped) {
  TermsAndConditionController* terms = BuildTermsPanel(Canvas(), look, pictures);
  Frames(1);
  EXPECT_FALSE(terms->HasAcceptedAgreement());
  terms->ShowTermsAndConditionsPanel();
  Frames(1);
  Tap(terms->acceptButton);
  EXPECT_TRUE(terms->HasAcceptedAgreement());
  EXPECT_FALSE(terms->termsAndconditionsPanel->activeSelf());
}

TEST_F(ServicesScreensTest, AGrownUpPassesTheGateOnTheNumberPad) {
  ParentalGateController* gate = BuildParentalGate(Canvas(), look, pictures);
  gate->Seed(7);
  Frames(1);
  platform::Task<bool> ask = gate->AskAsync();
  ask.Start();
  Frames(1);
  int answer = gate->CurrentChallenge().Answer();
  EXPECT_GE(answer, 10) << "two digits";
  std::string question = gate->questionText->text;
  EXPECT_NE(question.find(NumberInWords(gate->CurrentChallenge().a)), std::string::npos);
  EXPECT_NE(question.find(" plus "), std::string::npos);
  EXPECT_EQ(question.find(std::to_string(answer)), std::string::npos) << "no digits to copy";
  Tap(gate->digitButtons[9]);
  Tap(gate->eraseButton);
  for (char digit : std::to_string(answer)) Tap(gate->digitButtons[digit - '0']);
  EXPECT_EQ(gate->answerText->text, std::to_string(answer));
  Tap(gate->okButton);
  Frames(1);
  ASSERT_TRUE(ask.IsDone());
  EXPECT_TRUE(ask.Get());
  EXPECT_FALSE(gate->gatePanel->activeSelf());
}

// A child tapping about: random keys never pass, and three wrong answers close the gate.
TEST_F(ServicesScreensTest, TappingAtRandomDoesNotPassTheGate) {
  ParentalGateController* gate = BuildParentalGate(Canvas(), look, pictures);
  gate->Seed(11);
  Frames(1);
  std::mt19937 child(3);
  int passed = 0;
  for (int round = 0; round < 40; ++round) {
    platform::Task<bool> ask = gate->AskAsync();
    ask.Start();
    for (int taps = 0; taps < 60 && gate->IsOpen(); ++taps) {
      int key = static_cast<int>(child() % 12);  // 0-9, erase, OK
      if (key < 10)
        gate->PressDigit(key);
      else if (key == 10)
        gate->PressErase();
      else
        gate->PressOk();
    }
    if (!ask.IsDone()) gate->PressClose();
    Frames(1);
    ASSERT_TRUE(ask.IsDone());
    passed += ask.Get() ? 1 : 0;
  }
  EXPECT_LE(passed, 1) << "random tapping should almost never pass";
}

TEST_F(ServicesScreensTest, ThreeWrongAnswersOrTheCloseButtonEndTheGateWithNo) {
  ParentalGateController* gate = BuildParentalGate(Canvas(), look, pictures);
  Frames(1);
  platform::Task<bool> ask = gate->AskAsync();
  ask.Start();
  for (int attempt = 0; attempt < 3; ++attempt) {
    int wrong = gate->CurrentChallenge().Answer() + 1;
    for (char digit : std::to_string(wrong)) gate->PressDigit(digit - '0');
    gate->PressOk();
    if (attempt < 2) {
      EXPECT_EQ(gate->hintText->text, look.gateWrong);
    }
  }
  Frames(1);
  ASSERT_TRUE(ask.IsDone());
  EXPECT_FALSE(ask.Get());

  platform::Task<bool> again = gate->AskAsync();
  again.Start();
  Frames(1);
  Tap(gate->closeButton);
  Frames(1);
  ASSERT_TRUE(again.IsDone());
  EXPECT_FALSE(again.Get());
}

TEST_F(ServicesScreensTest, OpeningOutsideGoesThroughTheGateOnlyWhenItIsOn) {
  ParentalGateController* gate = BuildParentalGate(Canvas(), look, pictures);
  Frames(1);
  // Off: exactly the plain opener, at once.
  ProductSettings::Override("parentalGate", false);
  platform::Task<bool> direct = OpenOutsideAsync("https://store.example/rate", gate);
  direct.Start();
  ASSERT_TRUE(direct.IsDone());
  EXPECT_TRUE(direct.Get());
  EXPECT_EQ(*openedUrls, std::vector<std::string>{"https://store.example/rate"});
  EXPECT_FALSE(gate->IsOpen());

  // On: nothing opens until the sum is answered.
  ProductSettings::Override("parentalGate", true);
  platform::Task<bool> gated = OpenOutsideAsync("https://store.example/rate2", gate);
  gated.Start();
  Frames(2);
  EXPECT_TRUE(gate->IsOpen());
  EXPECT_EQ(openedUrls->size(), 1u);
  for (char d : std::to_string(gate->CurrentChallenge().Answer())) gate->PressDigit(d - '0');
  gate->PressOk();
  Frames(1);
  ASSERT_TRUE(gated.IsDone());
  EXPECT_TRUE(gated.Get());
  EXPECT_EQ(openedUrls->back(), "https://store.example/rate2");

  // Refused by the grown-up, or an address that is not http(s): nothing opens.
  platform::Task<bool> refused = OpenOutsideAsync("https://store.example/rate3", gate);
  refused.Start();
  Frames(1);
  gate->PressClose();
  Frames(1);
  ASSERT_TRUE(refused.IsDone());
  EXPECT_FALSE(refused.Get());
  LogCapture log;
  platform::Task<bool> bad = OpenOutsideAsync("market://details?id=x", gate);
  bad.Start();
  ASSERT_TRUE(bad.IsDone());
  EXPECT_FALSE(bad.Get());
  EXPECT_FALSE(gate->IsOpen()) << "no gate for an address that would not open anyway";
  EXPECT_EQ(openedUrls->size(), 2u);
  EXPECT_EQ(log.lines().size(), 1u);
}

// The layout of the screens is designer data too: a file with its own layout lays the screen out
// with the look's texts and fewer choices leave their buttons out; a damaged layout is logged
// once and the shipped one is used, so the screen still works.
TEST_F(ServicesScreensTest, TheScreensAreLaidOutByTheFileOrAsShippedWhenItsLayoutIsDamaged) {
  testing::WriteRaw(dir.File("services.json"), R"({
    "feedback": {"choices": ["Yes", "No"], "close": "Bye"},
    "screens": {"feedback": {"card": [600, 400], "elements": [
      {"name": "Feedback close", "kind": "plate", "width": 200, "height": 100, "press": true,
       "text": "$feedback.close", "fontSize": "$button", "color": "$accent"},
      {"name": "Choice 1", "kind": "plate", "width": 200, "height": 100, "press": true,
       "text": "$feedback.choices.1", "place": {"position": [0, 120]}},
      {"name": "Choice 3", "kind": "plate", "width": 200, "height": 100, "press": true,
       "text": "$feedback.choices.3"}]}}
  })");
  LogCapture quiet;
  ServicesLook own = ServicesLook::Load(dir.File("services.json"));
  DialogController* feedback = BuildFeedbackForm(Canvas(), own, pictures);
  EXPECT_TRUE(quiet.lines().empty());
  ASSERT_EQ(feedback->buttons.size(), 3u) << "the close button and the two choices";
  ASSERT_TRUE(feedback->buttons[0]);
  EXPECT_FALSE(feedback->buttons[2]) << "the layout has no second choice";
  platform::GameObject& close = feedback->buttons[0]->gameObject();
  EXPECT_EQ(close.Child(0)->GetComponent<platform::ui::Text>()->text, "Bye");
  EXPECT_EQ(close.GetComponent<platform::ui::Image>()->color, own.colors.accent);
  EXPECT_EQ(feedback->buttons[1]->gameObject().ChildCount(), 1u);
  EXPECT_EQ(close.parent()->GetComponent<platform::ui::RectTransform>()->sizeDelta,
            (Vector2{600, 400}));

  testing::WriteRaw(dir.File("services.json"), R"({
    "screens": {"rateUs": {"card": [736, 536], "elements": [
      {"name": "Not now", "kind": "plate", "width": 300, "height": 120, "color": "$nothing"}]}}
  })");
  ServicesLook damaged = ServicesLook::Load(dir.File("services.json"));
  LogCapture log;
  DialogController* rate = BuildRateUsDialog(Canvas(), damaged, pictures);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text.rfind("assets/services.json: Not now.color: ", 0), 0u)
      << log.lines()[0].text;
  ASSERT_EQ(rate->buttons.size(), 6u);
  for (const auto& button : rate->buttons) EXPECT_TRUE(button) << "as shipped";
}

TEST_F(ServicesScreensTest, TheFullTermsReaderHasACloseButtonOnlyWhenATermsPanelOpensIt) {
  auto closes = [](platform::ui::ScrollRect* view) {
    platform::GameObject* card = view->gameObject().parent();
    for (size_t i = 0; i < card->ChildCount(); ++i)
      if (card->Child(i)->name() == "Full terms close") return true;
    return false;
  };
  platform::ui::ScrollRect* alone = BuildFullTermsReader(Canvas(), look, pictures, nullptr);
  EXPECT_FALSE(closes(alone));
  TermsAndConditionController* terms = BuildTermsPanel(Canvas(), look, pictures);
  platform::ui::ScrollRect* opened = BuildFullTermsReader(Canvas(), look, pictures, terms);
  EXPECT_TRUE(closes(opened));
  EXPECT_TRUE(terms->fullTermsCloseButton);
  EXPECT_EQ(opened->content->gameObject().ChildCount(), look.fullTerms.size());
}

}  // namespace
}  // namespace plimsy
