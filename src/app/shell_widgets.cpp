#include "app/shell_widgets.h"

#include <algorithm>

#include "interface/interface_builder.h"

namespace plimsy {

namespace ui = platform::ui;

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
  if (uprightPosition)
    values.anchoredPosition = values.anchoredPosition + (*uprightPosition - position);
}

void OrientedRow::DriveSelf(const ui::UiLayoutContext& context, ui::RectValues& values) const {
  column_ = turns && IsUpright(context);
  LayoutGroup::DriveSelf(context, values);
}

void OrientedRow::BeginChildren(const ui::UiLayoutContext& context,
                                const platform::GameObject& self) const {
  column_ = turns && IsUpright(context);
  LayoutGroup::BeginChildren(context, self);
}

Vector2 OrientedRow::Arrange(std::vector<Item>& items, const Rect& inner) const {
  if (items.empty()) return {};
  const float gap = spacing * static_cast<float>(items.size() - 1);
  Vector2 block{column_ ? 0 : gap, column_ ? gap : 0};
  for (const Item& it : items) {
    if (column_) {
      block.x = std::max(block.x, it.size.x);
      block.y += it.size.y;
    } else {
      block.x += it.size.x;
      block.y = std::max(block.y, it.size.y);
    }
  }
  const Vector2 origin = BlockOrigin(block, inner);
  float x = origin.x, top = origin.y + block.y;
  for (Item& it : items) {
    if (column_) {
      it.placed = {origin.x + 0.5f * (block.x - it.size.x), top - it.size.y, it.size.x, it.size.y};
      top -= it.size.y + spacing;
    } else {
      it.placed = {x, origin.y + 0.5f * (block.y - it.size.y), it.size.x, it.size.y};
      x += it.size.x + spacing;
    }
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
  values.sizeDelta = {std::max(parent.w, parent.h * aspect), std::max(parent.h, parent.w / aspect)};
}

}  // namespace plimsy
