#include "services/remote_config_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ui/ui.h"
#include "services/services_test_support.h"

namespace plimsy {
namespace {


using testing::AnalyticsServer;
using testing::LogCapture;

// A configuration server and an analytics server on 127.0.0.1; each "run" is a fresh sign-in
// and controller on the same data folder, as a new start of the application would be.
class RemoteConfigControllerTest : public testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    analyticsServer.Start();
    analyticsServer.server().Post("/config",
                                  [this](const httplib::Request&, httplib::Response& res) {
                                    std::lock_guard lock(mutex);
                                    res.set_content(config, "application/json");
                                  });
    analyticsServer.server().Get("/picture.png",
                                 [this](const httplib::Request&, httplib::Response& res) {
                                   std::lock_guard lock(mutex);
                                   res.set_content(picture, "image/png");
                                 });
    ProductSettings::Override("analyticsEndpoint", analyticsServer.Url("").c_str());
    ProductSettings::Override("remoteConfigAddress", analyticsServer.Url("/config").c_str());
  }
  void TearDown() override {
    ServicesTest::TearDown();
    analyticsServer.Stop();
  }
  void SetConfig(std::string text) {
    std::lock_guard lock(mutex);
    config = std::move(text);
  }
  // One start of the application up to the end of FetchValues; returns its result.
  bool Run(TargetStore store = TargetStore::GoogleStore) {
    OnlineServices::Shutdown();
    platform::Prefs().UseFolder(dir.path());  // read again from the file, as a new process
    auto* analytics = platform::GameObject::Create("analytics")->AddComponent<OurAnalytics>();
    controller = platform::GameObject::Create("remote")->AddComponent<RemoteConfigController>();
    controller->ourAnalytics = analytics;
    controller->defaultCrossPromoJson = R"({"key":"built-in","link":"","appUrl":""})";
    platform::Task<bool> fetch = controller->FetchValues(store);
    EXPECT_TRUE(ServicesTest::Run(fetch, 15));
    bool usable = fetch.IsDone() && fetch.Get();
    // Let any event reach the server.
    StepUntil([&] { return analytics->InFlightCount() == 0; });
    return usable;
  }
  std::vector<std::string> EventsSeen() {
    std::vector<std::string> out;
    for (const auto& e : analyticsServer.Events()) out.push_back(e.plaintext);
    return out;
  }
  static std::string Event(const std::string& name, const std::string& key) {
    return "{\"eventName\":\"" + name + "\",\"custom_params\":{\"crossPromo\":\"" + key + "\"}}";
  }

  AnalyticsServer analyticsServer;
  std::mutex mutex;
  std::string config = R"({"google_other_event":"E","google_crosspromo":{"key":"K"}})";
  std::string picture;
  RemoteConfigController* controller = nullptr;
};

TEST_F(RemoteConfigControllerTest, ANewEventNameIsReportedOnceWithItsVariantKey) {
  EXPECT_TRUE(Run());
  EXPECT_EQ(EventsSeen(), std::vector<std::string>{Event("E_properties", "K")});
  EXPECT_EQ(platform::Prefs().GetString("other_event"), "E");

  EXPECT_TRUE(Run());
  EXPECT_EQ(EventsSeen().size(), 1u) << "the same name is not reported again";

  SetConfig(R"({"google_other_event":"F","google_crosspromo":{"key":"K2"}})");
  EXPECT_TRUE(Run());
  ASSERT_EQ(EventsSeen().size(), 2u);
  EXPECT_EQ(EventsSeen()[1], Event("F_properties", "K2"));
}

TEST_F(RemoteConfigControllerTest, NoEventNameSendsTheBarePropertiesEventOnce) {
  SetConfig(R"({"google_crosspromo":{"key":"K"}})");
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Run());
  EXPECT_EQ(EventsSeen(), std::vector<std::string>{Event("_properties", "K")});
  EXPECT_TRUE(platform::Prefs().HasKey("other_event"));
  EXPECT_EQ(platform::Prefs().GetString("other_event", "x"), "");
}

TEST_F(RemoteConfigControllerTest, AnEmptyOrMissingDescriptorReportsTheBuiltInKey) {
  for (const char* answer :
       {R"({"google_other_event":"A","google_crosspromo":{}})", R"({"google_other_event":"B"})",
        R"({"google_other_event":"C","google_crosspromo":"{}"})",
        R"({"google_other_event":"D","google_crosspromo":null})"}) {
    SetConfig(answer);
    EXPECT_TRUE(Run());
    ASSERT_FALSE(EventsSeen().empty());
    EXPECT_NE(EventsSeen().back().find("\"crossPromo\":\"built-in\""), std::string::npos) << answer;
  }
  EXPECT_EQ(EventsSeen().size(), 4u);
}

TEST_F(RemoteConfigControllerTest, OnlyTheKeysOfTheBuildsStoreAreRead) {
  SetConfig(R"({"google_other_event":"G","google_crosspromo":{"key":"g"},
                "amazon_other_event":"Z","amazon_crosspromo":{"key":"z"},
                "apple_other_event":"P","apple_crosspromo":"{\"key\":\"p\"}"})");
  EXPECT_TRUE(Run(TargetStore::AmazonStore));
  EXPECT_TRUE(Run(TargetStore::AppStore));
  EXPECT_EQ(EventsSeen(),
            (std::vector<std::string>{Event("Z_properties", "z"), Event("P_properties", "p")}));
  EXPECT_EQ(TargetStoreFromName("AppStore"), TargetStore::AppStore);
  EXPECT_EQ(TargetStoreFromName("GoogleStore"), TargetStore::GoogleStore);
}

// A build in no store (the desktop's) reads no store's keys: no descriptor, no exposure event.
TEST_F(RemoteConfigControllerTest, ABuildInNoStoreReadsNoStoresKeys) {
  for (const char* name : {"", "whatever"}) EXPECT_EQ(TargetStoreFromName(name), TargetStore::None);
  EXPECT_TRUE(Run(TargetStore::None));
  EXPECT_FALSE(controller->crossPromo_Request);
  EXPECT_TRUE(EventsSeen().empty());
  EXPECT_FALSE(platform::Prefs().HasKey("other_event"));
}

TEST_F(RemoteConfigControllerTest, TheDefaultOriginSendsNothingAndAnswersFalse) {
  ProductSettings::Override(
      "remoteConfigAddress",
      ("http://127.0.0.1:" + std::to_string(testing::ClosedLocalPort()) + "/").c_str());
  EXPECT_FALSE(Run());
  EXPECT_FALSE(controller->weAreUsingCashedValues);
  EXPECT_FALSE(controller->crossPromo_Request);
  EXPECT_TRUE(EventsSeen().empty());
  EXPECT_FALSE(platform::Prefs().HasKey("other_event"));
}

TEST_F(RemoteConfigControllerTest, TheServerDownAfterOneGoodAnswerGivesTheCachedValues) {
  EXPECT_TRUE(Run());
  ProductSettings::Override(
      "remoteConfigAddress",
      ("http://127.0.0.1:" + std::to_string(testing::ClosedLocalPort()) + "/").c_str());
  EXPECT_TRUE(Run());
  EXPECT_EQ(RemoteConfigService::Instance().LastOrigin(), ConfigOrigin::Cached);
  ASSERT_TRUE(controller->crossPromo_Request);
  EXPECT_EQ(controller->crossPromo_Request->key, "K");
  EXPECT_EQ(EventsSeen().size(), 1u) << "the same event name from the cache is not new";
}

// Bad descriptors: built-in or no record, never a crash, at most one line of their own.
TEST_F(RemoteConfigControllerTest, BadDescriptorsGiveSoundRecords) {
  struct Case {
    const char* answer;
    bool record;
    const char* key;
  };
  for (const Case& c : {
           Case{R"({"google_other_event":"a1","google_crosspromo":{"link":"https://x/p.png"}})",
                true, ""},
           Case{R"({"google_other_event":"a2","google_crosspromo":{"key":7,"link":[1]}})", true,
                ""},
           Case{R"({"google_other_event":"a3","google_crosspromo":"not json"})", true, "built-in"},
           Case{R"({"google_other_event":"a4","google_crosspromo":[1,2]})", false, ""},
           Case{R"({"google_other_event":5,"google_crosspromo":{"key":"k5"}})", true, "k5"},
       }) {
    SCOPED_TRACE(c.answer);
    SetConfig(c.answer);
    LogCapture log;
    EXPECT_TRUE(Run());
    ASSERT_EQ(controller->crossPromo_Request.has_value(), c.record);
    if (c.record) {
      EXPECT_EQ(controller->crossPromo_Request->key, c.key);
    }
    EXPECT_LE(log.lines().size(), 1u);
  }
}

// The picture is fetched while the child plays: into the cache folder, never among the
// drawings.
TEST_F(RemoteConfigControllerTest, TheCrossPromotionPictureIsFetchedIntoTheCacheFolder) {
  platform::Image image;
  image.Resize(8, 8);
  image.SetPixel(1, 1, Color{1, 0, 0, 1});
  std::vector<uint8_t> png = platform::EncodePng(image);
  picture.assign(png.begin(), png.end());
  SetConfig(std::string(R"({"google_other_event":"E","google_crosspromo":{"key":"K","link":")") +
            analyticsServer.Url("/picture.png") + "\"}}");
  ASSERT_TRUE(Run());
  testing::WriteRaw(dir.File("cross-promo-picture.jpg"), "kept by an earlier version");
  platform::Task<void> download = controller->DownloadSkinsAndApply();
  download.Start();
  ASSERT_TRUE(StepUntil([&] { return download.IsDone(); }));
  const std::string cached = dir.File("cache/cross-promo-picture.png");
  EXPECT_EQ(controller->CrossPromoPicturePath(), cached);
  EXPECT_EQ(testing::ReadRaw(cached), picture);
  for (const char* name : {"cross-promo-picture.png", "cross-promo-picture.jpg"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name << " among the drawings";

  // Something that is not a picture, or a link that is not http(s), is not kept.
  for (std::string link : {analyticsServer.Url("/config"), std::string("file:///etc/hosts")}) {
    SetConfig(R"({"google_crosspromo":{"key":"K","link":")" + link + "\"}}");
    ASSERT_TRUE(Run());
    LogCapture log;
    platform::Task<void> again = controller->DownloadSkinsAndApply();
    ASSERT_TRUE(ServicesTest::Run(again));
    EXPECT_EQ(controller->CrossPromoPicturePath(), "");
    EXPECT_EQ(log.lines().size(), 1u) << link;
  }
  EXPECT_EQ(testing::ReadRaw(cached), picture) << "left as it was";
}

TEST_F(RemoteConfigControllerTest, IsJsonNullHoldsForNullEmptyAndEmptyObjectOnly) {
  for (const char* yes : {"", "null", "{}"}) EXPECT_TRUE(RemoteConfigController::IsJsonNull(yes));
  for (const char* no : {"{ }", "[]", "{\"key\":\"k\"}"})
    EXPECT_FALSE(RemoteConfigController::IsJsonNull(no)) << no;
}

}  // namespace
}  // namespace plimsy
