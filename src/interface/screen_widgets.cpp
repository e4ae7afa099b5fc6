/*
 * Builds a pill-shaped button and fits elements to the size and orientation of the screen. The
 * DriveSelf methods rewrite an element's rectangle values during layout, from the context they are
 * given. OrientedRow goes furthest: it first settles its direction and the room it has, then
 * Arrange closes gaps, shrinks or wraps the items to fit. What passes between those steps is kept
 * in the component, so the order of the calls matters.
 */
#include "interface/screen_widgets.h"

#include <algorithm>

#include "interface/interface_builder.h"
#include "interface/interface_design.h"
#include "ui/ui_elements.h"

namespace plimsy {

namespace ui = platform::ui;
using platform::GameObject;
using ui::Element;

// Does not size o: the caller gives it the height passed here, or the half-height corners no
// longer make round ends. At height 100 the icon is 86 wide and starts at 7, and the label runs
// from 96 to 15 short of the right edge.
ui::Button* BuildPill(GameObject* o, InterfaceBuilder& builder, float height, Color color,
                      const PictureRef& icon, std::string text, int fontSize,
                      ui::HorizontalWrapMode overflow) {
  const float h = height;
  ui::Image* face = ui::RoundedPanel(o, {.color = color,
                                         .cornerRadius = h / 2,
                                         .shadowColor = {0.2f, 0.1f, 0.35f, 0.35f},
                                         .shadowBlur = 14,
                                         .shadowOffset = {0, -6}});
  auto* button = o->AddComponent<ui::Button>();
  button->targetGraphic = face;
  button->colors.pressedColor = builder.design().pressedColor;
  const float iconSize = h * 0.86f;
  GameObject* iconObject =
      Element(o, "Icon", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {h * 0.07f, 0}, {iconSize, iconSize}});
  ui::Decoration(iconObject, builder.SpriteOf(icon));
  GameObject* label =
      Element(o, "Label",
              {{0, 0}, {1, 1}, {0, 0.5f}, {iconSize + h * 0.1f, 2}, {-(iconSize + h * 0.25f), 0}});
  ui::Text* words = builder.Label(label, std::move(text), fontSize);
  words->color = {1, 1, 1, 1};
  words->horizontalOverflow = overflow;
  return button;
}

// The size is remembered even without a Canvas, so the Canvas has to be there before the first
// call.
void ScreenFit::Fit() {
  platform::Engine& engine = platform::Engine::Current();
  const int w = engine.ScreenWidth(), h = engine.ScreenHeight();
  if (w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  if (auto* canvas = gameObject().GetComponent<ui::Canvas>()) FitCanvasToScreen(*canvas, w, h);
}

void OrientedPlacement::DriveSelf(const ui::UiLayoutContext& context,
                                  ui::RectValues& values) const {
  if (!IsUpright(context)) return;
  if (uprightAnchor) values.anchorMin = values.anchorMax = *uprightAnchor;
  if (uprightPivot) values.pivot = *uprightPivot;
  // Adds the difference instead of assigning, so an offset that something else put on top of
  // position survives the turn.
  if (uprightPosition)
    values.anchoredPosition = values.anchoredPosition + (*uprightPosition - position);
}

// The three fields are set before the base class takes over, as Arrange reads them; RoomFor
// already needs column_. A column flips the pivot because its items run downwards: pinned at the
// top, pivot.y is 1 and the alignment 0, so a short column starts at the top.
void OrientedRow::DriveSelf(const ui::UiLayoutContext& context, ui::RectValues& values) const {
  column_ = turns && IsUpright(context);
  room_ = RoomFor(context, values);
  lineAlign_ = column_ ? 1 - values.pivot.y : values.pivot.x;
  LayoutGroup::DriveSelf(context, values);
}

void OrientedRow::BeginChildren(const ui::UiLayoutContext& context,
                                const platform::GameObject& self) const {
  column_ = turns && IsUpright(context);
  LayoutGroup::BeginChildren(context, self);
}

std::optional<float> OrientedRow::RoomFor(const ui::UiLayoutContext& context,
                                          const ui::RectValues& values) const {
  const platform::GameObject* parent = gameObject().parent();
  if (parent && parent->GetComponent<ui::LayoutGroup>()) return std::nullopt;
  const Rect& p = context.parentRect;
  const float extent = column_ ? p.h : p.w;
  const float anchor = column_ ? values.anchorMin.y : values.anchorMin.x;
  const float pivot = column_ ? values.pivot.y : values.pivot.x;
  const float at =
      anchor * extent + (column_ ? values.anchoredPosition.y : values.anchoredPosition.x);
  float room = extent;
  // Each side limits the extent by the share of it lying on that side, and the tests avoid
  // dividing by zero. For a parent of 1000, an element centred by anchor and pivot and an
  // edgeMargin of 20, both give 480 / 0.5 = 960.
  if (pivot > 0) room = std::min(room, (at - edgeMargin) / pivot);
  if (pivot < 1) room = std::min(room, (extent - edgeMargin - at) / (1 - pivot));
  return std::max(0.0f, room);
}

namespace {

float AlongOf(Vector2 v, bool column) {
  return column ? v.y : v.x;
}
float AcrossOf(Vector2 v, bool column) {
  return column ? v.x : v.y;
}

}  // namespace

Vector2 OrientedRow::Arrange(std::vector<Item>& items, const Rect& inner) const {
  if (items.empty()) return {};
  const bool column = column_;
  const size_t n = items.size();
  const auto gaps = static_cast<float>(n - 1);
  float along = 0, smallest = 0;
  bool nested = false;
  for (const Item& it : items) {
    along += AlongOf(it.size, column);
    const float side = std::min(it.size.x, it.size.y);
    smallest = smallest > 0 ? std::min(smallest, side) : side;
    const platform::GameObject* child = gameObject().Child(it.childIndex);
    nested = nested || (child && child->GetComponent<ui::LayoutGroup>());
  }
  // What does not fit its room closes its gaps, then shrinks (nested groups keep their size,
  // and no button gets smaller than a finger), then wraps into lines of even counts.
  float gap = spacing, scale = 1;
  size_t lines = 1;
  if (room_ && along + spacing * gaps > *room_ + 1e-3f) {
    const float room = *room_;
    const float closest = std::min(spacing, minSpacing);
    const float least = smallest > 0 ? std::min(1.0f, kMinTouchTarget / smallest) : 1.0f;
    const float fit = along > 0 ? (room - closest * gaps) / along : 1.0f;
    // Three items of 100 with spacing 20 and minSpacing 8 in a room of 324 get a gap of (324 -
    // 300) / 2 = 12.
    if (along + closest * gaps <= room) {
      gap = gaps > 0 ? (room - along) / gaps : 0;
    } else if (!nested && fit >= least) {
      // With minSpacing 8, three buttons of 120 in a room of 340 shrink to (340 - 16) / 360 = 0.9,
      // above their least of 96 / 120 = 0.8.
      scale = fit;
      gap = closest;
    } else {
      // Only counts the lines, at full spacing and size; an item longer than the room still gets a
      // line.
      float run = 0;
      for (const Item& it : items) {
        const float size = AlongOf(it.size, column);
        if (run > 0 && run + spacing + size > room) {
          ++lines;
          run = size;
        } else {
          run += (run > 0 ? spacing : 0) + size;
        }
      }
    }
  }
  struct Line {
    size_t begin = 0, end = 0;
    float along = 0, across = 0;
  };
  std::vector<Line> rows;
  for (size_t l = 0, begin = 0; l < lines; ++l) {
    // Shares the items out evenly, the first lines taking the remainder: 7 items in 3 lines go 3,
    // 2, 2.
    const size_t count = n / lines + (l < n % lines ? 1 : 0);
    Line line{begin, begin + count};
    for (size_t i = line.begin; i < line.end; ++i) {
      line.along += AlongOf(items[i].size, column) * scale + (i > line.begin ? gap : 0);
      line.across = std::max(line.across, AcrossOf(items[i].size, column) * scale);
    }
    rows.push_back(line);
    begin = line.end;
  }
  float blockAlong = 0, blockAcross = spacing * static_cast<float>(rows.size() - 1);
  for (const Line& line : rows) {
    blockAlong = std::max(blockAlong, line.along);
    blockAcross += line.across;
  }
  const Vector2 block =
      column ? Vector2{blockAcross, blockAlong} : Vector2{blockAlong, blockAcross};
  const Vector2 origin = BlockOrigin(block, inner);
  // Rows run left to right, the first line on top; columns run top to bottom, the first line
  // on the left. A shorter line sits on the side the element is pinned by.
  float lineAt = column ? origin.x : origin.y + block.y;
  for (const Line& line : rows) {
    const float offset = (blockAlong - line.along) * lineAlign_;
    float x = origin.x + offset, top = origin.y + block.y - offset;
    for (size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const Vector2 size{it.size.x * scale, it.size.y * scale};
      if (column) {
        it.placed = {lineAt + 0.5f * (line.across - size.x), top - size.y, size.x, size.y};
        top -= size.y + gap;
      } else {
        // y grows upwards and lineAt is the line's top, so this is the bottom edge of an item
        // centred in it: 60 high in a line of 100 leaves 20 above and below.
        it.placed = {x, lineAt - 0.5f * (line.across + size.y), size.x, size.y};
        x += size.x + gap;
      }
    }
    lineAt += column ? line.across + spacing : -(line.across + spacing);
  }
  return block;
}

void CoverFit::DriveSelf(const ui::UiLayoutContext& context, ui::RectValues& values) const {
  const Rect& parent = context.parentRect;
  if (parent.w <= 0 || parent.h <= 0 || pictureSize.x <= 0 || pictureSize.y <= 0) return;
  const float aspect = pictureSize.x / pictureSize.y;
  values.anchorMin = values.anchorMax = {0.5f, 0.5f};
  values.pivot = {0.5f, 0.5f};
  values.anchoredPosition = {};
  // With both anchors at one point sizeDelta is the full size. A square picture on a 1280 x 800
  // parent becomes 1280 x 1280, overhanging by 240 above and below.
  values.sizeDelta = {std::max(parent.w, parent.h * aspect), std::max(parent.h, parent.w / aspect)};
}

}  // namespace plimsy
