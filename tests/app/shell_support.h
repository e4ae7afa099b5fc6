// The whole application headless: its scene and screens on a headless engine with the software
// renderer, a fresh data folder with its own preferences, and helpers that press controls by
// their trace names as a finger would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/gallery_previews.h"
#include "app/shell_builder.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "ui/photo_picker.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "services/product_settings.h"
#include "platform/tasks.h"
#include "support/test_http_server.h"
#include "ui/ui.h"
#include "render/world_renderer.h"
#include "support/test_support.h"

namespace plimsy::testing {

struct ShellAppOptions {
  int width = 640, height = 400;
  bool accepted = true;      // the terms were accepted on an earlier run
  std::optional<int> muted;  // the stored "IsMuted", none: no key
  bool rated = true;         // rated on an earlier run: no rating question
  // The build names a store with a rating page (the shipped settings name none, so no rating
  // question is ever asked without this).
  bool inAStore = false;
  std::string probeAddress;  // empty: a closed local port (offline at once)
  bool startUp = true;       // run the start-up to the main menu
  std::string openAtStart;
  bool showDebugWindow = false;
};

class ShellApp {
 public:
  explicit ShellApp(ShellAppOptions o = {}) : options(o) {
    platform::SetDataFolderOverride(data.path());
    platform::SetCacheFolderOverride(data.File("cache"));
    platform::SetPicturesFolderOverride(data.File("no-pictures"));
    platform::SetVideosFolderOverride(data.File("no-videos"));
    GalleryPreviews::SetRootOverride(data.File("previews"));
    platform::Prefs().UseFolder(data.path());
    if (o.accepted) platform::Prefs().SetInt("WasAcceptedAgreement", 1);
    if (o.muted) platform::Prefs().SetInt("IsMuted", *o.muted);
    if (o.rated) platform::Prefs().SetInt("WasRatedBefore", 1);
    platform::Prefs().Save();
    ProductSettings::Override("developmentHost", false);
    if (o.inAStore) {
      ProductSettings::Override("targetStore", "GoogleStore");
      ProductSettings::Override("ratingAddress", "https://store.example/plimsy");
    }
    ProductSettings::Override(
        "probeAddress", o.probeAddress.empty()
                            ? "http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/"
                            : o.probeAddress);
    engine = std::make_unique<platform::HeadlessEngine>(o.width, o.height, true);
    platform::WorldRenderer::Of(*engine);
    platform::ui::UiFonts fonts = platform::ui::FindUiFonts();
    if (!fonts.regular.empty())
      platform::ui::UiSystem::Of(*engine).SetFontFiles(fonts.regular, fonts.bold);
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    ShellOptions shellOptions;
    shellOptions.openAtStart = o.openAtStart;
    shellOptions.showDebugWindow = o.showDebugWindow;
    shell = BuildShell(*scene, shellOptions);
    app = shell->app;
    if (o.startUp) {
      EXPECT_TRUE(StartUp());
    }
  }
  ~ShellApp() {
    shell.reset();
    scene.reset();
    engine.reset();
    platform::SetDataFolderOverride("");
    platform::SetCacheFolderOverride("");
    platform::SetPicturesFolderOverride("");
    platform::SetVideosFolderOverride("");
    GalleryPreviews::SetRootOverride("");
    platform::Prefs().UseFolder("");
    ProductSettings::ResetOverrides();
  }

  // One frame of 1/60 s.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(1.0 / 60);
  }
  // Frames (with a little real time for the file worker and sockets) until `done` holds.
  bool StepUntil(const std::function<bool()>& done, double maxSeconds = 20) {
    auto start = std::chrono::steady_clock::now();
    int frame = 0;
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(maxSeconds))
        return false;
      engine->Step(1.0 / 60);
      if (++frame > 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool StartUp() {
    return StepUntil([this] { return app->IsStartedUp() && !app->IsBusy(); });
  }
  // Until no flow runs and no fire-and-forget work is left (saves, openings), a few frames on.
  bool Settle() {
    bool ok =
        StepUntil([this] { return !app->IsBusy() && !shell->scene->recorder->IsReplaying(); });
    Step(3);
    return ok && StepUntil([this] { return !app->IsBusy(); });
  }

  std::vector<platform::ui::UiSystem::TracedControl> Controls() {
    return platform::ui::UiSystem::Of(*engine).VisibleControls();
  }
  std::optional<platform::ui::UiSystem::TracedControl> Control(const std::string& name) {
    for (const auto& c : Controls())
      if (c.name == name) return c;
    return std::nullopt;
  }
  bool Visible(const std::string& name) { return Control(name).has_value(); }
  // A finger's tap on the middle of the visible control; false when it is not on the screen.
  bool Tap(const std::string& name) {
    std::optional<platform::ui::UiSystem::TracedControl> c;
    for (int frame = 0; frame < 60 && !(c = Control(name)); ++frame) Step();
    if (!c) return false;
    TapAt(static_cast<float>(c->x) + c->w / 2.0f,
          static_cast<float>(engine->ScreenHeight()) - (c->y + c->h / 2.0f));
    return true;
  }
  // A tap at a screen position (pixels, origin bottom-left).
  void TapAt(float x, float y) {
    platform::Input& input = engine->input();
    input.PushFingerDown(1, {x, y}, 0.055f, 0);
    Step();
    input.PushFingerUp(1, {x, y}, 0);
    Step();
  }
  // A wavy stroke across the middle of the board, one move per frame.
  void Stroke(float y = -1) {
    const float w = static_cast<float>(engine->ScreenWidth());
    if (y < 0) y = engine->ScreenHeight() * 0.45f;
    platform::Input& input = engine->input();
    const float x0 = w * 0.2f, span = w * 0.4f;
    input.PushFingerDown(1, {x0, y}, 0.055f, 0);
    Step();
    for (int i = 1; i <= 16; ++i) {
      const float t = static_cast<float>(i) / 16;
      input.PushFingerMove(1, {x0 + span * t, y + 30 * std::sin(t * 6.283f)}, 0.055f, 0);
      Step();
    }
    input.PushFingerUp(1, {x0 + span, y}, 0);
    Step();
  }
  // Presses a key as the keyboard would.
  void Key(int key, bool ctrl = false, bool shift = false) {
    platform::KeyPress k;
    k.key = key;
    k.ctrl = ctrl;
    k.shift = shift;
    engine->input().PushKeyDown(k);
    Step();
  }

  std::string File(const std::string& name) const { return data.File(name); }
  bool InMainMenu() { return app->mainMenu && app->mainMenu->activeInHierarchy(); }
  bool InDrawingMode() {
    return app->playUI && app->playUI->activeSelf() && !InMainMenu() &&
           !(app->galleyController && app->galleyController->mainPanel &&
             app->galleyController->mainPanel->activeInHierarchy());
  }
  size_t CommandCount() const {
    return shell->scene->recorder->recordedCommands().CapturedCommands().size();
  }

  ShellAppOptions options;
  TempDir data;
  std::unique_ptr<platform::HeadlessEngine> engine;
  std::unique_ptr<DrawingScene> scene;
  std::unique_ptr<Shell> shell;
  AppController* app = nullptr;
};

}  // namespace plimsy::testing
