// The start-up against what the network does, and the rating question against the close and
// the build's store: the main menu never waits for a server, what the network brings arrives
// later (into the cache folder, never among the drawings), and closing the window asks nothing
// but whether to keep the drawing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app/shell_support.h"
#include "platform/http.h"
#include "platform/images.h"
#include "services/services_test_support.h"

namespace plimsy {
namespace {


using testing::ShellApp;
using testing::ShellAppOptions;

// One local server for every address of the start-up (the probe, the configuration, the
// promotion picture, analytics); the step named in `held` does not answer until Release().
class StartUpNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OnlineServices::Shutdown();
    if (const char* v = std::getenv("PLIMSY_ANALYTICS_KEY")) savedKey = v;
    unsetenv("PLIMSY_ANALYTICS_KEY");
    std::vector<uint8_t> png = platform::EncodePng(platform::Image(30, 20, Color{1, 0.5f, 0, 1}));
    picture.assign(png.begin(), png.end());
    httplib::Server& http = server.server();
    http.Get("/probe", [this](const httplib::Request&, httplib::Response& r) {
      Answer("probe");
      r.status = 200;
    });
    http.Post("/config", [this](const httplib::Request&, httplib::Response& r) {
      Answer("config");
      r.set_content(R"({"google_other_event":"spring","google_crosspromo":{"key":"b","link":")" +
                        server.Url("/promo.png") + "\"}}",
                    "application/json");
    });
    http.Get("/promo.png", [this](const httplib::Request&, httplib::Response& r) {
      Answer("picture");
      r.set_content(picture, "image/png");
    });
    server.Start();
  }
  void TearDown() override {
    Release();
    OnlineServices::Shutdown();
    server.Stop();
    if (savedKey)
      setenv("PLIMSY_ANALYTICS_KEY", savedKey->c_str(), 1);
    else
      unsetenv("PLIMSY_ANALYTICS_KEY");
  }
  // The product settings of a build in a store whose every address is this server; set before
  // the application is made (its destruction forgets them).
  ShellAppOptions Settings() {
    ProductSettings::Override("analyticsEndpoint", server.Url(""));
    ProductSettings::Override("analyticsPayloadKey", testing::kTestPayloadKey);
    ProductSettings::Override("remoteConfigAddress", server.Url("/config"));
    ShellAppOptions o;
    o.startUp = false;
    o.inAStore = true;
    o.probeAddress = server.Url("/probe");
    return o;
  }
  // In a handler: notes the step, and waits while it is the held one.
  void Answer(const std::string& step) {
    std::unique_lock lock(mutex);
    heard.insert(step);
    wake.wait_for(lock, std::chrono::seconds(30), [&] { return released || held != step; });
  }
  void Release() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    wake.notify_all();
  }
  bool Heard(const std::string& step) {
    std::lock_guard lock(mutex);
    return heard.count(step) > 0;
  }
  static bool AnyMessageShowing(ShellApp& s) {
    for (const auto& c : s.Controls())
      if (c.name.rfind("dialog:", 0) == 0) return true;
    return false;
  }

  std::optional<std::string> savedKey;
  std::string picture;
  std::mutex mutex;
  std::condition_variable wake;
  std::string held;
  bool released = false;
  std::set<std::string> heard;
  testing::AnalyticsServer server;
};

// Whichever step is slow (here: never answers until the menu is up), the main menu comes
// without waiting for it; once the server answers, the configuration applies (its exposure
// event sent once) and the picture is kept in the cache folder, and the child was never told
// anything about the network.
TEST_F(StartUpNetworkTest, TheMainMenuNeverWaitsForTheNetworkWhichAppliesWhenItAnswers) {
  for (const char* step : {"probe", "config", "picture"}) {
    SCOPED_TRACE(step);
    {
      std::lock_guard lock(mutex);
      held = step;
      released = false;
      heard.clear();
    }
    const size_t eventsBefore = server.Events().size();
    OnlineServices::Shutdown();  // a new run of the application
    ShellApp s(Settings());
    ASSERT_TRUE(s.StartUp());
    EXPECT_TRUE(s.InMainMenu());
    EXPECT_FALSE(s.app->splash->activeSelf());
    // The held step was not over when the menu came: not yet asked for, or still in flight.
    EXPECT_TRUE(!Heard(step) || platform::ActiveHttpTransferCount() > 0)
        << "the start-up waited for the " << step << " to time out";
    EXPECT_FALSE(AnyMessageShowing(s));
    Release();
    const std::string cached = s.File("cache/cross-promo-picture.png");
    ASSERT_TRUE(s.StepUntil([&] {
      return std::filesystem::exists(cached) && server.Events().size() > eventsBefore &&
             platform::ActiveHttpTransferCount() == 0;
    })) << "what the network brings arrives after the menu";
    EXPECT_EQ(testing::ReadRaw(cached), picture);
    EXPECT_EQ(server.Events().size(), eventsBefore + 1) << "one exposure event";
    EXPECT_NE(server.Events().back().plaintext.find("spring_properties"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(s.File("cross-promo-picture.png")));
    EXPECT_FALSE(std::filesystem::exists(s.File("remote-config.json")));
    EXPECT_TRUE(s.InMainMenu()) << "nothing moved the child elsewhere";
    EXPECT_FALSE(AnyMessageShowing(s));
    EXPECT_FALSE(s.app->IsBusy());
  }
}

// A picture that arrived is none of the child's drawings.
TEST_F(StartUpNetworkTest, ThePromotionPictureIsNoTileOfMyDrawings) {
  ShellApp s(Settings());
  ASSERT_TRUE(s.StartUp());
  ASSERT_TRUE(
      s.StepUntil([&] { return !s.app->remoteConfigController->CrossPromoPicturePath().empty(); }));
  ASSERT_TRUE(s.Tap("myDrawingsBtn"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.Visible("backFromEmptyMyCreation"));
  for (const auto& c : s.Controls()) EXPECT_NE(c.name.rfind("drawing:", 0), 0u) << c.name;
}

// ---- The rating question -------------------------------------------------------------------

// Closing with unsaved strokes asks whether to keep them, and nothing more: after keep the
// window closes, even where a rating question is due.
TEST(AppRating, CloseKeepClosesWithNoRatingQuestion) {
  ShellAppOptions o;
  o.rated = false;
  o.inAStore = true;
  ShellApp s(o);
  ASSERT_TRUE(s.app->shouldRateUsAfterHeFinisDrawing) << "a rating question is due";
  ASSERT_TRUE(s.Tap("playBtn"));
  ASSERT_TRUE(s.Settle());
  s.Stroke();
  bool quit = false;
  EXPECT_FALSE(s.app->OnCloseRequested([&] { quit = true; }));
  ASSERT_TRUE(s.Tap("dialog:saveDialog:0"));
  bool ratingShown = false;
  EXPECT_TRUE(s.StepUntil([&] {
    ratingShown = ratingShown || s.Visible("dialog:rateUsDialog:0");
    return quit || ratingShown;
  }));
  EXPECT_TRUE(quit) << "the window closes after keep";
  EXPECT_FALSE(ratingShown);
  EXPECT_EQ(platform::ListFiles(s.data.path(), "Drawing-*.json").size(), 1u);
  EXPECT_FALSE(s.app->rateUsController->WasAskedToRateUsThisSession());
}

// The question comes after a save only where the build names a store with a rating page: the
// shipped settings (the desktop's) name none, so a family there is never asked.
TEST(AppRating, OnlyABuildInAStoreAsksAfterASave) {
  for (bool inAStore : {true, false}) {
    SCOPED_TRACE(inAStore ? "in a store" : "the shipped settings");
    ShellAppOptions o;
    o.rated = false;
    o.inAStore = inAStore;
    ShellApp s(o);
    ASSERT_TRUE(s.Tap("playBtn"));
    ASSERT_TRUE(s.Settle());
    s.Stroke();
    ASSERT_TRUE(s.Tap("backButton"));
    ASSERT_TRUE(s.Tap("dialog:saveDialog:0"));
    bool ratingShown = false;
    s.StepUntil([&] {
      ratingShown = ratingShown || s.Visible("dialog:rateUsDialog:0");
      return ratingShown || (s.InMainMenu() && !s.app->IsBusy());
    });
    EXPECT_EQ(ratingShown, inAStore);
    if (ratingShown) {
      ASSERT_TRUE(s.Tap("dialog:rateUsDialog:0"));
    }
    ASSERT_TRUE(s.Settle());
    EXPECT_TRUE(s.InMainMenu());
    EXPECT_EQ(platform::ListFiles(s.data.path(), "Drawing-*.json").size(), 1u);
  }
}

}  // namespace
}  // namespace plimsy
