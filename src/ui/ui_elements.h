// ui/ui_elements.h: the words every screen is built from. A screen (the shell's, the dialogs,
// the gallery, the debug window, the services' screens, the photo picker) is a tree of
// elements, each made by one of these:
//   Element       a new element under a parent, placed (anchors, pivot, position, size);
//   Stretched     a new element filling its parent;
//   Pin           moves an element to one point of its parent;
//   RoundedPanel  a rounded face of one colour with a soft shadow (cards, pills, discs);
//   Picture       a picture keeping its shape; Decoration, the same taking no touches;
//   Words         a text, centred, taking no touches;
//   PictureButton a square button showing a picture.
// They set nothing else, so what a screen looks like is in its own designer data or builder.
// The designer-data element builder (interface/element_builder.h) is made of these.
// Main thread only, like the rest of the UI toolkit.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "render/sprites.h"
#include "ui/ui.h"

namespace plimsy::platform::ui {

// Where an element sits in its parent, as a RectTransform takes it.
struct Place {
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{};
  Vector2 size{100, 100};
};

// Fills the parent whole.
inline constexpr Place kStretch{{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}};

// The look of a rounded face: its colour, the radius of its corners and its shadow.
struct PanelLook {
  Color color{1, 1, 1, 1};
  float cornerRadius = 40;
  Color shadowColor{0.1f, 0.08f, 0.3f, 0.3f};
  float shadowBlur = 18;
  Vector2 shadowOffset{0, -6};
};

// A new element under `parent`, placed at `p`.
GameObject* Element(GameObject* parent, std::string name, const Place& p);
// A new element filling `parent`.
GameObject* Stretched(GameObject* parent, std::string name);

RectTransform* RectOf(GameObject* o);
// Moves `o` to one point of its parent (both anchors at `anchor`), keeping its size.
void Pin(GameObject* o, Vector2 anchor, Vector2 pivot, Vector2 position);

// These add the graphic to `o` and return it.
Image* RoundedPanel(GameObject* o, const PanelLook& look);
Image* Picture(GameObject* o, std::shared_ptr<Sprite> sprite);
Image* Decoration(GameObject* o, std::shared_ptr<Sprite> sprite);
Text* Words(GameObject* o, std::string text, int fontSize, Color color,
            FontStyle style = FontStyle::Normal);

// A square button `size` units wide, centred in `parent`, its picture its target graphic and
// darkened to `pressed` while pressed.
Button* PictureButton(GameObject* parent, std::string name, std::shared_ptr<Sprite> sprite,
                      float size, Color pressed);

}  // namespace plimsy::platform::ui
