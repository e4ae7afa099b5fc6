// Builders shared by the brush tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "brushes/brush_colors.h"
#include "brushes/brush_drawer_base.h"
#include "brushes/brush_drawer_factory.h"
#include "brushes/polyline_brushes.h"
#include "platform/engine.h"
#include "util/ids.h"
#include "util/random.h"

namespace plimsy::testing {

inline std::shared_ptr<ColorsDescriptorsAsset> MakePalette(std::vector<Color> colors) {
  auto p = std::make_shared<ColorsDescriptorsAsset>();
  for (Color c : colors) {
    auto d = std::make_shared<ColorDescriptor>();
    d->color = c;
    p->colorsDescriptors.push_back(d);
  }
  return p;
}

inline std::shared_ptr<StrokeCommand> MakeStroke(const std::string& brush, Vector3 at = {},
                                                 float pressure = 0.5f) {
  return std::make_shared<StrokeCommand>(brush, at, pressure);
}

inline ProccessPointCommand MakePoint(const std::shared_ptr<StrokeCommand>& stroke, Vector3 at,
                                      float speed = 0, float pressure = 0) {
  return ProccessPointCommand(stroke, at, speed, pressure);
}

// A drawer of type T on a fresh active object, initialised like the registry does.
template <class T>
T* MakeDrawer(const std::string& name, std::shared_ptr<FillRateAsset> fill = nullptr) {
  auto* obj = platform::GameObject::Create(name);
  T* d = obj->AddComponent<T>();
  d->fillRateAsset = fill ? std::move(fill) : std::make_shared<FillRateAsset>();
  return d;
}

struct TemplateFlags {
  bool isDefault = false;
  bool isHidden = false;
  bool isEraser = false;
};

// Adds a brush to the list: a template object under `templates` carrying a drawer T (a polyline
// brush by default) with default settings. Returns the template's drawer.
template <class T = PolylineBased>
T* AddBrushTemplate(platform::GameObject* templates, BrushDrawersData& data,
                    const std::string& name, TemplateFlags flags = {}) {
  auto* obj = platform::GameObject::Create(name, templates);
  T* d = obj->AddComponent<T>();
  if constexpr (requires { d->polylineAsset; })
    d->polylineAsset = std::make_shared<PolylineAsset>();
  d->fillRateAsset = std::make_shared<FillRateAsset>();
  DrawerData dd;
  dd.brushDrawerTemplate = obj;
  dd.isDefault = flags.isDefault;
  dd.isHidden = flags.isHidden;
  dd.isEraser = flags.isEraser;
  data.drawersData.push_back(dd);
  return d;
}

}  // namespace plimsy::testing
