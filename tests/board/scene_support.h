// The drawing scene from the shipped designer data on a headless engine with a small software
// renderer, and builders of command lists as a drawing file may hold them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/drawing_scene.h"
#include "brushes/polyline_brushes.h"
#include "brushes/strokes.h"
#include "platform/engine.h"
#include "render/world_renderer.h"
#include "util/ids.h"

namespace plimsy::testing {

class ShippedScene {
 public:
  explicit ShippedScene(int width = 320, int height = 200) : engine(width, height, true) {
    Utilities::ResetIntegerGenerator(0);
    platform::WorldRenderer::Of(engine);
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    auto page = scene->board->NewPageAsync();
    Run(page);
  }

  template <class T>
  void Run(platform::Task<T>& task, int maxFrames = 2000) {
    task.Start();
    for (int i = 0; i < maxFrames && !task.IsDone(); ++i) {
      engine.Step(1.0 / 60);
      if (!task.IsDone() && i > 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(task.IsDone());
  }

  // Opens the list as opening a drawing file does; the opening's own error is rethrown.
  void Open(std::vector<std::shared_ptr<Command>> list) {
    auto open = scene->OpenCommandsAsync(SerializableRecordedCommands(std::move(list)));
    Run(open);
    open.Get();
    engine.Step(1.0 / 60);  // and draws a frame
  }

  // The names of every brush of the designer data, hidden ones included.
  std::vector<std::string> AllBrushes() const {
    std::vector<std::string> out;
    for (const DrawerData& d : scene->catalog->drawers->drawersData)
      out.push_back(d.TemplateName());
    return out;
  }

  BrushDrawerBase* Drawer(const std::string& name) { return scene->factory->GetDrawer(name); }

  // Live strokes of a drawer whose stroke bookkeeping is the generic one (every shipped brush
  // but the debug brush); -1 for others.
  int LiveStrokes(const std::string& name) {
    BrushDrawerBase* d = Drawer(name);
    if (!d) return 0;
    if (auto* p = dynamic_cast<PolylineBased*>(d)) return static_cast<int>(p->Strokes().size());
    if (auto* u = dynamic_cast<UndoableBrush<ComponentsListStroke<platform::SpriteRenderer>>*>(d))
      return static_cast<int>(u->Strokes().size());
    return -1;
  }

  const std::vector<std::shared_ptr<Command>>& Recorded() const {
    return scene->recorder->recordedCommands().CapturedCommands();
  }

  platform::HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
};

// Commands built with the reading constructors, as the file reader builds them.
inline std::shared_ptr<PageCommand> ReadPage(int32_t id = 1) {
  return std::make_shared<PageCommand>(id, Color{1, 1, 0.9f, 1}, std::nullopt);
}
inline std::shared_ptr<StrokeCommand> ReadStroke(const std::string& brush, int32_t id,
                                                 Vector3 at = {}, int32_t layer = -1) {
  return std::make_shared<StrokeCommand>(id, brush, layer == -1 ? id : layer, Color{1, 0, 0, 1}, at,
                                         0.5f);
}
inline std::shared_ptr<ProccessPointCommand> ReadPoint(const std::shared_ptr<StrokeCommand>& s,
                                                       Vector3 at, float speed = 0.3f) {
  return std::make_shared<ProccessPointCommand>(s->Id(), s, at, speed, 0.5f);
}

}  // namespace plimsy::testing
