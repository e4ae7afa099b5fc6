// A small board scene for the board tests: brush templates, the registry, the recorder, the
// board with its page background and toolbar, on a headless engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board_controller.h"
#include "brushes/brush_test_support.h"
#include "brushes/polyline_brushes.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "render/sprites.h"
#include "ui/ui.h"
#include "util/ids.h"

namespace plimsy::testing {

class BoardScene {
 public:
  explicit BoardScene(int width = 1280, int height = 800, bool withRenderer = false)
      : engine(width, height, withRenderer) {
    Utilities::ResetIntegerGenerator(0);
    templates = platform::GameObject::Create("Templates");
    templates->SetActive(false);
    drawers = std::make_shared<BrushDrawersData>();
    for (const char* name : {"A", "B", "C"}) AddPolylineBrush(name, name == std::string("A"));

    factory = platform::GameObject::Create("Factory")->AddComponent<BrushDrawerFactory>();
    factory->availableDrawers = drawers;
    recorder = platform::GameObject::Create("Recorder")->AddComponent<CommandsRecorder>();
    toolbar = platform::GameObject::Create("Toolbar");

    auto* bgObject = platform::GameObject::Create("Background");
    background = bgObject->AddComponent<platform::SpriteRenderer>();
    background->SetPageBackground(true);
    background->SetSprite(platform::Sprite::Create(
        platform::Texture::Create(platform::Image(64, 64, Color::White()), "page")));

    // The board wakes up on activation, after its references are set.
    boardObject = platform::GameObject::Create("Board");
    boardObject->SetActive(false);
    board = boardObject->AddComponent<BoardController>();
    board->brushDrawerFactory = factory;
    board->recorder = recorder;
    board->tasksBar = toolbar;
    board->background = background;
    auto page = std::make_shared<ColorsDescriptorsAsset>();
    for (Color c : {Color{1, 0.9f, 0.9f, 1}, Color{0.9f, 1, 0.9f, 1}}) {
      auto d = std::make_shared<ColorDescriptor>();
      d->color = c;
      page->colorsDescriptors.push_back(d);
    }
    board->backgroundColorsAsset = page;
    recorder->replayBoard = board;
    boardObject->SetActive(true);
  }

  PolylineBased* AddPolylineBrush(const std::string& name, bool isDefault) {
    return AddBrushTemplate(templates, *drawers, name, {.isDefault = isDefault});
  }

  // Pixel positions with the origin at the bottom-left corner.
  void Down(float x, float y, int64_t finger = 1, float pressure = 0.055f) {
    engine.input().PushFingerDown(finger, {x, y}, pressure, 0);
  }
  void Move(float x, float y, int64_t finger = 1, float pressure = 0.055f) {
    engine.input().PushFingerMove(finger, {x, y}, pressure, 0);
  }
  void Up(float x, float y, int64_t finger = 1) { engine.input().PushFingerUp(finger, {x, y}, 0); }
  void Frame(double dt = 1.0 / 60) { engine.Step(dt); }
  // A whole stroke in one frame: down at (x, y), then moves 40 px apart along x.
  void Stroke(float x, float y, int moves = 3) {
    Down(x, y);
    for (int i = 1; i <= moves; ++i) Move(x + 40.0f * i, y);
    Up(x + 40.0f * moves, y);
    Frame();
  }

  const std::vector<std::shared_ptr<Command>>& Recorded() const {
    return recorder->recordedCommands().CapturedCommands();
  }
  BrushDrawerBase* Drawer(const std::string& name) { return factory->GetDrawer(name); }

  platform::HeadlessEngine engine;
  platform::GameObject* templates = nullptr;
  std::shared_ptr<BrushDrawersData> drawers;
  BrushDrawerFactory* factory = nullptr;
  CommandsRecorder* recorder = nullptr;
  platform::GameObject* toolbar = nullptr;
  platform::SpriteRenderer* background = nullptr;
  platform::GameObject* boardObject = nullptr;
  BoardController* board = nullptr;
};

}  // namespace plimsy::testing
