// A registry for brush tests: drawers are copied from templates, initialised and flagged as
// selected or replaying exactly as the application does it. Create it after the engine.
#pragma once

#include <memory>
#include <string>

#include "brushes/brush_drawer_factory.h"
#include "brushes/brush_test_support.h"
#include "platform/engine.h"

namespace plimsy::testing {

class TestRegistry {
 public:
  TestRegistry() {
    templates = platform::GameObject::Create("Templates");
    templates->SetActive(false);
    data = std::make_shared<BrushDrawersData>();
    factory = platform::GameObject::Create("Factory")->AddComponent<BrushDrawerFactory>();
    factory->availableDrawers = data;
  }

  // Adds a brush template (the first one added is the default) and returns its drawer for
  // configuring; drawers made from it later copy these settings.
  template <class T>
  T* AddTemplate(const std::string& name, std::shared_ptr<FillRateAsset> fill = nullptr) {
    T* d = testing::AddBrushTemplate<T>(templates, *data, name,
                                        {.isDefault = data->drawersData.empty()});
    if (fill) d->fillRateAsset = std::move(fill);
    return d;
  }

  template <class T>
  T* ForDrawing(const std::string& name) {
    factory->SelectDrawerForDrawing(name);
    return dynamic_cast<T*>(factory->SelectedBrushDrawer());
  }
  // The replay twin: a fresh drawer of the same template.
  template <class T>
  T* ForReplay(const std::string& name) {
    factory->SelectDrawerForReplay(name);
    return dynamic_cast<T*>(factory->SelectedBrushDrawer());
  }

  platform::GameObject* templates = nullptr;
  std::shared_ptr<BrushDrawersData> data;
  BrushDrawerFactory* factory = nullptr;
};

// A recorded stroke as a drawing file gives it back: the same id, layer, colour and points,
// as fresh command objects.
struct RecordedStroke {
  int32_t id = 0;
  int32_t layer = 0;
  Color color{};
  Vector3 start{};
  struct Point {
    Vector3 at;
    float speed, pressure;
  };
  std::vector<Point> points;

  // Draws the stroke live on `drawer` (a new stroke command) and remembers what was accepted.
  static RecordedStroke DrawLive(BrushDrawerBase& drawer, Vector3 start,
                                 const std::vector<Point>& moves) {
    auto s = MakeStroke(drawer.name(), start);
    drawer.ProccessStroke(s);
    RecordedStroke r{s->Id(), s->Layer(), s->StrokeColor(), s->InputPoint(), {}};
    for (const Point& m : moves) {
      auto p = MakePoint(s, m.at, m.speed, m.pressure);
      if (drawer.ProccessPoint(p)) r.points.push_back({p.InputPoint(), m.speed, m.pressure});
    }
    return r;
  }
  // Feeds the recorded commands through the replay entry points.
  void Replay(BrushDrawerBase& drawer) const {
    auto s = std::make_shared<StrokeCommand>(id, drawer.name(), layer, color, start, 0.5f);
    drawer.ReplayStroke(s);
    for (const Point& p : points) {
      ProccessPointCommand cmd(id, s, p.at, p.speed, p.pressure);
      drawer.ReplayProccessPoint(cmd);
    }
  }
};

}  // namespace plimsy::testing
