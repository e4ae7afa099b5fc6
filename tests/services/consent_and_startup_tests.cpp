// The terms gate, the crash-reporting start-up and the tracking request, as the application's
// start-up uses them.
#include <gtest/gtest.h>

#include "platform/crash_reporting.h"
#include "services/authorization_tracking_controller.h"
#include "services/crash_reporting_controller.h"
#include "services/services_test_support.h"
#include "services/services_ui.h"
#include "services/terms_and_condition_controller.h"

namespace plimsy {
namespace {

using testing::LogCapture;

class TermsGateTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    Restart();
  }
  // A new run: the preferences read again from the file, a fresh panel.
  void Restart() {
    platform::Prefs().UseFolder(dir.path());
    ServicesLook look;
    ServicesPictures pictures(PLIMSY_GENERATED_DIR);
    terms = BuildTermsPanel(Canvas(), look, pictures);
    Frames(1);
  }
  // What the start-up does with the gate, followed by one more step of its own.
  platform::Task<void> StartUp() {
    if (!terms->HasAcceptedAgreement()) {
      terms->ShowTermsAndConditionsPanel();
      TermsAndConditionController* t = terms;
      platform::ConditionAwaiter accepted =
          platform::WaitUntil([t] { return t->HasAcceptedAgreement(); });
      co_await accepted;
    }
    startedAfterGate = true;
  }

  TermsAndConditionController* terms = nullptr;
  bool startedAfterGate = false;
};

TEST_F(TermsGateTest, TheFirstLaunchWaitsBehindThePanelUntilAccepted) {
  platform::Task<void> startUp = StartUp();
  startUp.Start();
  Frames(30);
  EXPECT_TRUE(terms->termsAndconditionsPanel->activeSelf());
  EXPECT_FALSE(startedAfterGate) << "nothing else starts";
  Tap(terms->acceptButton);  // one frame
  EXPECT_TRUE(startedAfterGate) << "the start-up continues within the frame";
  EXPECT_FALSE(terms->termsAndconditionsPanel->activeSelf());
  EXPECT_EQ(testing::ReadRaw(platform::Prefs().FilePath()).find("\"WasAcceptedAgreement\":1") !=
                std::string::npos,
            true)
      << "stored on disk at once";
}

TEST_F(TermsGateTest, LaterLaunchesWithTheKeyAtOneShowNoPanel) {
  platform::Prefs().SetInt("WasAcceptedAgreement", 1);
  platform::Prefs().Save();
  Restart();
  platform::Task<void> startUp = StartUp();
  startUp.Start();
  EXPECT_TRUE(startedAfterGate);
  EXPECT_FALSE(terms->termsAndconditionsPanel->activeSelf());
}

TEST_F(TermsGateTest, AnyOtherValueShowsThePanelAgain) {
  for (int value : {0, 2, -1}) {
    platform::Prefs().SetInt("WasAcceptedAgreement", value);
    EXPECT_FALSE(terms->HasAcceptedAgreement()) << value;
  }
  platform::Prefs().SetString("WasAcceptedAgreement", "1");
  EXPECT_FALSE(terms->HasAcceptedAgreement()) << "a text is not the integer 1";
}

TEST_F(TermsGateTest, ShowingThePanelTwiceThenAcceptingRunsTheAcceptOnce) {
  int saves = 0;
  terms->ShowTermsAndConditionsPanel();
  terms->ShowTermsAndConditionsPanel();
  terms->acceptButton->onClick.AddListener([&] { ++saves; });
  EXPECT_EQ(terms->acceptButton->onClick.ListenerCount(), 2u) << "one accept action, one probe";
  Tap(terms->acceptButton);
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(terms->HasAcceptedAgreement());
}

class CrashStartUpTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    platform::CrashReporting::ResetForTesting();
  }
  void TearDown() override {
    platform::CrashReporting::ResetForTesting();
    ServicesTest::TearDown();
  }
};

TEST_F(CrashStartUpTest, TheStartUpInitialisesWithTheBuildsCollectionRule) {
  auto* starter = platform::GameObject::Create("crash")->AddComponent<CrashReportingController>();
  (void)starter;
  platform::CrashReporting::WaitForDependencyChecks();
  EXPECT_EQ(platform::CrashReporting::GetLogLevel(), platform::CrashLogLevel::Info);
  EXPECT_TRUE(platform::CrashReporting::IsAppCreated());
  EXPECT_TRUE(platform::CrashReporting::ReportsUncaughtExceptionsAsFatal());
  EXPECT_EQ(platform::CrashReporting::ReportsFolder(), dir.File("crash-reports"));
#ifdef NDEBUG
  EXPECT_TRUE(platform::CrashReporting::IsCrashCollectionEnabled());
  EXPECT_TRUE(platform::CrashReporting::IsAnalyticsCollectionEnabled());
#else
  EXPECT_FALSE(platform::CrashReporting::IsCrashCollectionEnabled()) << "debug builds keep it off";
  EXPECT_FALSE(platform::CrashReporting::IsAnalyticsCollectionEnabled());
#endif
}

TEST_F(CrashStartUpTest, UnavailableDependenciesLeaveTheServiceUninitialised) {
  testing::WriteRaw(dir.File("crash-reports"), "a file in the folder's place");
  auto* starter = platform::GameObject::Create("crash")->AddComponent<CrashReportingController>();
  (void)starter;
  platform::CrashReporting::WaitForDependencyChecks();
  EXPECT_FALSE(platform::CrashReporting::IsAppCreated());
  EXPECT_FALSE(platform::CrashReporting::IsCrashCollectionEnabled());
}

TEST(AuthorizationTracking, TheRequestOnlyWarns) {
  platform::HeadlessEngine engine;
  auto* tracking =
      platform::GameObject::Create("tracking")->AddComponent<AuthorizationTrackingController>();
  LogCapture log;
  tracking->Initialize();
  EXPECT_TRUE(log.lines().empty());
  tracking->RequestAuthorizationTracking();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, platform::LogLevel::Warning);
}

}  // namespace
}  // namespace plimsy
