#include "services/rate_us_controller.h"

#include <gtest/gtest.h>

#include "services/services_test_support.h"
#include "services/services_ui.h"

namespace plimsy {
namespace {

// The rate-us flow on the real dialogs, answered by taps; the URL opener is the test's
// recorder (see ServicesTest).
class RateUsControllerTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ProductSettings::Override("parentalGate", false);
    Start();
  }
  // A new run: fresh controller and dialogs, preferences read again from the file.
  void Start(const std::string& storePage = "https://store.example/plimsy") {
    if (controller) platform::GameObject::Destroy(&controller->gameObject());
    platform::Prefs().UseFolder(dir.path());
    ServicesLook look;
    ServicesPictures pictures(PLIMSY_GENERATED_DIR);
    controller = platform::GameObject::Create("Rate us")->AddComponent<RateUsController>();
    controller->ratingURL = storePage;
    controller->rateUsDialog = BuildRateUsDialog(Canvas(), look, pictures);
    controller->feedBackForm = BuildFeedbackForm(Canvas(), look, pictures);
    controller->parentalGate = BuildParentalGate(Canvas(), look, pictures);
    raised = 0;
    controller->ShouldRateUsAfterPlayingABit.AddListener([this] { ++raised; });
    Frames(1);
    controller->Initialize();
  }
  // Asks (as the shell does after a save) and answers with the button of that index.
  void AskAndAnswer(int index) {
    platform::Task<void> ask = controller->AskToRateUsAsync(0);
    ask.Start();
    Frames(1);
    ASSERT_TRUE(controller->rateUsDialog->IsOpen());
    Tap(controller->rateUsDialog->buttons[index]);
    Frames(2);
    if (!ask.IsDone() && controller->feedBackForm->IsOpen()) {
      Tap(controller->feedBackForm->buttons[1]);  // a choice closes the form
      Frames(2);
    }
    ASSERT_TRUE(ask.IsDone());
    ask.Get();
  }
  int StoredRating() { return platform::Prefs().GetInt("WasRatedBefore", -1); }

  RateUsController* controller = nullptr;
  int raised = 0;
};

TEST_F(RateUsControllerTest, AFreshInstallationIsAskedAfterItsFirstSaveAndNotBefore) {
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(controller->rateUsDialog->IsOpen()) << "no dialog before a save";
  EXPECT_FALSE(controller->WasAskedToRateUsThisSession());
}

TEST_F(RateUsControllerTest, EachAnswerDoesWhatItShould) {
  struct Case {
    int answer;
    bool storeOpened;
    bool formShown;
    int stored;
    int raisedNextRun;
  };
  for (Case c :
       {Case{5, true, false, 1, 0}, Case{4, true, false, 1, 0}, Case{3, false, true, 1, 0},
        Case{2, false, true, 1, 0}, Case{1, false, true, 1, 0}, Case{0, false, false, 0, 1}}) {
    SCOPED_TRACE(c.answer);
    platform::Prefs().DeleteKey("WasRatedBefore");
    platform::Prefs().Save();
    Start();
    openedUrls->clear();
    bool formSeen = false;
    controller->feedBackForm->onButtonPressed.AddListener([&](int) { formSeen = true; });
    AskAndAnswer(c.answer);
    EXPECT_EQ(!openedUrls->empty(), c.storeOpened);
    if (c.storeOpened) {
      EXPECT_EQ(openedUrls->front(), "https://store.example/plimsy");
    }
    EXPECT_EQ(formSeen, c.formShown);
    EXPECT_EQ(StoredRating(), c.stored);
    EXPECT_TRUE(controller->WasAskedToRateUsThisSession());
    EXPECT_EQ(controller->userRate, c.answer == 0 ? -1 : c.answer);
    Start();  // the next run
    EXPECT_EQ(raised, c.raisedNextRun);
  }
}

TEST_F(RateUsControllerTest, ADismissalEndsTheQuestionOnlyForThisRun) {
  AskAndAnswer(0);
  EXPECT_EQ(StoredRating(), 0);
  EXPECT_TRUE(controller->WasAskedToRateUsThisSession()) << "the shell asks no more this run";
  Start();
  EXPECT_EQ(raised, 1) << "the next run asks again after its first save";
}

TEST_F(RateUsControllerTest, ADelayWaitsBeforeTheDialogShows) {
  platform::Task<void> ask = controller->AskToRateUsAsync(3);
  ask.Start();
  engine->StepFrames(60 * 2, 1.0 / 60);
  EXPECT_FALSE(controller->rateUsDialog->IsOpen());
  engine->StepFrames(60 * 1 + 2, 1.0 / 60);
  EXPECT_TRUE(controller->rateUsDialog->IsOpen());
}

TEST_F(RateUsControllerTest, WithTheGateOnTheStorePageWaitsForAGrownUp) {
  ProductSettings::Override("parentalGate", true);
  platform::Task<void> ask = controller->AskToRateUsAsync(0);
  ask.Start();
  Frames(1);
  Tap(controller->rateUsDialog->buttons[5]);
  Frames(2);
  ParentalGateController* gate = controller->parentalGate.Get();
  ASSERT_TRUE(gate->IsOpen());
  EXPECT_TRUE(openedUrls->empty());
  for (char d : std::to_string(gate->CurrentChallenge().Answer())) Tap(gate->digitButtons[d - '0']);
  Tap(gate->okButton);
  Frames(2);
  ASSERT_TRUE(ask.IsDone());
  EXPECT_EQ(openedUrls->size(), 1u);
  EXPECT_EQ(StoredRating(), 1);
}

// Without a store page to rate on (a build in no store, or an address that is no web page) the
// question never comes: nothing is raised, nothing shown, stored or opened.
TEST_F(RateUsControllerTest, WithoutAStorePageTheQuestionIsNeverAsked) {
  for (const char* page : {"", "market://details?id=plimsy", "file:///etc/hosts"}) {
    SCOPED_TRACE(page);
    platform::Prefs().DeleteKey("WasRatedBefore");
    platform::Prefs().Save();
    Start(page);
    openedUrls->clear();
    EXPECT_FALSE(controller->HasStorePage());
    EXPECT_EQ(raised, 0);
    platform::Task<void> ask = controller->AskToRateUsAsync(0);
    ask.Start();
    Frames(1);
    EXPECT_TRUE(ask.IsDone());
    EXPECT_FALSE(controller->rateUsDialog->IsOpen());
    EXPECT_TRUE(openedUrls->empty());
    EXPECT_EQ(StoredRating(), -1);
  }
  Start();
  EXPECT_TRUE(controller->HasStorePage());
  EXPECT_EQ(raised, 1);
}

TEST_F(RateUsControllerTest, AMissingOrUnreadablePreferenceCountsAsNotRated) {
  platform::Prefs().SetString("WasRatedBefore", "yes");
  EXPECT_FALSE(controller->WasRatedBefore());
  platform::Prefs().SetInt("WasRatedBefore", 7);
  EXPECT_FALSE(controller->WasRatedBefore());
  platform::Prefs().SetInt("WasRatedBefore", 1);
  EXPECT_TRUE(controller->WasRatedBefore());
}

}  // namespace
}  // namespace plimsy
