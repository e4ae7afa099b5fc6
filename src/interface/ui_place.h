// interface/ui_place.h: where a built interface element sits in its parent (anchors, pivot,
// position and size, as a RectTransform takes them), and making such an element.
#pragma once

#include <string>
#include <utility>

#include "ui/ui.h"

namespace plimsy {

struct Place {
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{};
  Vector2 size{100, 100};
};

// Fills the parent whole.
inline constexpr Place kStretch{{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}};

// A new interface object under `parent`, placed at `p`.
inline platform::GameObject* Element(platform::GameObject* parent, std::string name,
                                     const Place& p) {
  platform::GameObject* o = platform::ui::CreateUiObject(std::move(name), parent);
  auto* rt = o->GetComponent<platform::ui::RectTransform>();
  rt->anchorMin = p.anchorMin;
  rt->anchorMax = p.anchorMax;
  rt->pivot = p.pivot;
  rt->anchoredPosition = p.position;
  rt->sizeDelta = p.size;
  return o;
}

}  // namespace plimsy
