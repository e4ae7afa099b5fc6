// Shared by the services tests: an analytics server on 127.0.0.1 that decrypts every event
// with the key and keeps its plaintext, and a fixture that points the product settings, the
// data folder and the cache folder at the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/crypto.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/images.h"
#include "platform/input.h"
#include "services/online_services.h"
#include "platform/prefs.h"
#include "services/product_settings.h"
#include "support/test_http_server.h"
#include "ui/ui.h"
#include "platform/url.h"
#include "services/our_analytics.h"
#include "support/test_support.h"

namespace plimsy::testing {

inline constexpr const char* kTestPayloadKey = "K3y-0f-16-chars!";

struct ReceivedEvent {
  std::string body;         // as it arrived
  std::string contentType;  // of the request
  std::string origin;       // the "mainorigin" header
  std::string plaintext;    // decrypted with the key; empty when that failed
};

class AnalyticsServer {
 public:
  AnalyticsServer() {
    server_.server().Post(kAnalyticsPath, [this](const httplib::Request& req,
                                                 httplib::Response& res) {
      ReceivedEvent e{
          req.body, req.get_header_value("Content-Type"), req.get_header_value("mainorigin"), {}};
      if (auto cipher = platform::Base64Decode(req.body))
        if (auto plain = platform::Aes128EcbDecrypt(*cipher, kTestPayloadKey)) e.plaintext = *plain;
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(e));
      res.set_content("ok", "text/plain");
    });
  }
  httplib::Server& server() { return server_.server(); }
  void Start() { server_.Start(); }
  void Stop() { server_.Stop(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  std::vector<ReceivedEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<ReceivedEvent> events_;
  TestHttpServer server_;
};

// A data folder, preferences, settings and an engine of the test's own; the analytics key
// comes from the settings unless a test sets $PLIMSY_ANALYTICS_KEY.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("PLIMSY_ANALYTICS_KEY")) savedKey = v;
    unsetenv("PLIMSY_ANALYTICS_KEY");
    platform::SetDataFolderOverride(dir.path());
    platform::SetCacheFolderOverride(dir.File("cache"));
    platform::Prefs().UseFolder(dir.path());
    OnlineServices::Shutdown();
    ProductSettings::Override("developmentHost", false);
    ProductSettings::Override("analyticsPayloadKey", kTestPayloadKey);
    ProductSettings::Override("analyticsOrigin", "test-runtime");
    openedUrls = std::make_shared<std::vector<std::string>>();
    auto opened = openedUrls;
    previousOpener = platform::SetUrlOpener([opened](const std::string& url) {
      opened->push_back(url);
      return true;
    });
  }
  void TearDown() override {
    engine.reset();  // closes kept-alive connections, so servers stop at once
    platform::SetUrlOpener(previousOpener);
    OnlineServices::Shutdown();
    ProductSettings::ResetOverrides();
    platform::Prefs().UseFolder({});
    platform::SetDataFolderOverride({});
    platform::SetCacheFolderOverride({});
    if (savedKey)
      setenv("PLIMSY_ANALYTICS_KEY", savedKey->c_str(), 1);
    else
      unsetenv("PLIMSY_ANALYTICS_KEY");
  }

  // Frames with a little real time each, until the condition holds (or 10 s passed).
  template <class F>
  bool StepUntil(F condition, double maxSeconds = 10.0) {
    return plimsy::testing::StepUntil(*engine, condition, maxSeconds);
  }
  template <class T>
  bool Run(platform::Task<T>& task, double maxSeconds = 10.0) {
    return plimsy::testing::StepUntilDone(*engine, task, maxSeconds);
  }

  // ---- The interface: a canvas scaled like the application's, fonts, taps ----
  platform::GameObject* Canvas() {
    if (!canvas_) {
      std::string error;
      platform::ui::UiFonts fonts = platform::ui::FindUiFonts(&error);
      platform::ui::UiSystem::Of(*engine).SetFontFiles(fonts.regular, fonts.bold);
      canvas_ = platform::ui::CreateCanvas("Services canvas");
      canvas_->matchWidthOrHeight = 0.5f;
    }
    return &canvas_->gameObject();
  }
  static Vector2 CentreOf(const platform::GameObject& o) {
    Rect r = o.GetComponent<platform::ui::RectTransform>()->ScreenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  // A press and release on the object within one frame, through Input and the UiSystem.
  void Tap(const platform::GameObject& o) {
    Vector2 at = CentreOf(o);
    engine->input().PushFingerDown(1, at, 1, 0);
    engine->input().PushFingerUp(1, at, 0);
    engine->Step(1.0 / 60);
  }
  template <class C>
  void Tap(const platform::Ref<C>& c) {
    ASSERT_TRUE(c);
    Tap(c->gameObject());
  }
  void Frames(int n) { engine->StepFrames(n); }
  // The screen as a PNG in the test's folder (and a copy in $PLIMSY_SHOT_DIR when set, to look
  // at); returns the picture.
  platform::Image Shot(const std::string& name) {
    engine->Step(1.0 / 60);
    platform::Image shot;
    EXPECT_TRUE(engine->mainCamera().CaptureScreen(shot));
    std::vector<uint8_t> png = platform::EncodePng(shot);
    std::string bytes(png.begin(), png.end());
    WriteRaw(dir.File(name + ".png"), bytes);
    if (const char* out = std::getenv("PLIMSY_SHOT_DIR"))
      WriteRaw(std::string(out) + "/" + name + ".png", bytes);
    return shot;
  }

  TempDir dir;
  platform::ui::Canvas* canvas_ = nullptr;
  std::optional<std::string> savedKey;
  std::shared_ptr<std::vector<std::string>> openedUrls;
  platform::UrlOpener previousOpener;
  std::unique_ptr<platform::HeadlessEngine> engine =
      std::make_unique<platform::HeadlessEngine>(1280, 800, /*withRenderer=*/true);
};

}  // namespace plimsy::testing
