#include "app/gallery_grid.h"

#include <algorithm>
#include <cmath>

namespace plimsy {

namespace ui = platform::ui;

namespace {
float Finite(float v, float fallback = 0) {
  return std::isfinite(v) ? v : fallback;
}
}  // namespace

GalleryGrid::GalleryGrid(const GalleryGrid& other)
    : Component(other),
      tileWidth(other.tileWidth),
      spacing(other.spacing),
      padding(other.padding),
      pictureInset(other.pictureInset),
      maxColumns(other.maxColumns),
      maxTileHeightShare(other.maxTileHeightShare),
      activeMargin(other.activeMargin),
      viewport(other.viewport) {}

GalleryGrid::Cells GalleryGrid::CellsFor(float width, float height, int screenWidth,
                                         int screenHeight) const {
  Cells c;
  const float gap = std::max(0.0f, Finite(spacing));
  const float inner = std::max(1.0f, Finite(width) - Finite(padding.left) - Finite(padding.right));
  const float aspect = screenWidth > 0 && screenHeight > 0
                           ? static_cast<float>(screenHeight) / static_cast<float>(screenWidth)
                           : 0.625f;
  const float inset = std::max(0.0f, Finite(pictureInset));
  const int most = std::max(1, maxColumns);
  const float wanted = std::max(1.0f, Finite(tileWidth, 360));
  c.columns = std::clamp(static_cast<int>(std::floor((inner + gap) / (wanted + gap))), 1, most);
  auto cellFor = [&](int columns) {
    const float w = std::max(
        1.0f, (inner - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns));
    return Vector2{w, std::max(1.0f, (w - 2 * inset) * aspect + 2 * inset)};
  };
  c.cell = cellFor(c.columns);
  const float tallest = Finite(height) * std::clamp(Finite(maxTileHeightShare, 1), 0.05f, 1.0f);
  while (height > 0 && c.cell.y > tallest && c.columns < most) {
    // Narrower tiles, but never narrower than half the wanted width.
    const Vector2 next = cellFor(c.columns + 1);
    if (next.x < wanted * 0.5f) break;
    ++c.columns;
    c.cell = next;
  }
  return c;
}

size_t GalleryGrid::TileCount() const {
  const platform::GameObject& self = gameObject();
  size_t n = 0;
  for (size_t i = 0; i < self.ChildCount(); ++i)
    if (!self.Child(i)->IsDestroyed()) ++n;
  return n;
}

float GalleryGrid::ContentHeight(const Cells& cells, size_t tiles) const {
  const size_t columns = static_cast<size_t>(std::max(1, cells.columns));
  const size_t rows = (tiles + columns - 1) / columns;
  const float gap = std::max(0.0f, Finite(spacing));
  const float body =
      rows > 0 ? static_cast<float>(rows) * cells.cell.y + static_cast<float>(rows - 1) * gap : 0;
  return Finite(padding.top) + body + Finite(padding.bottom);
}

void GalleryGrid::DriveSelf(const ui::UiLayoutContext& context, ui::RectValues& values) const {
  // Across: as wide as the anchors make it; down: as tall as the rows.
  const Rect& parent = context.parentRect;
  const float width = parent.w * (values.anchorMax.x - values.anchorMin.x) + values.sizeDelta.x;
  viewportHeight_ = parent.h;
  const Cells cells = CellsFor(width, parent.h, context.screenWidth, context.screenHeight);
  const float height = ContentHeight(cells, TileCount());
  values.sizeDelta.y = height - parent.h * (values.anchorMax.y - values.anchorMin.y);
}

void GalleryGrid::BeginChildren(const ui::UiLayoutContext& context,
                                const platform::GameObject& self) const {
  // The content's own width is what the tiles share; the viewport's height is the one DriveSelf
  // saw as the content's parent (it runs first in every pass and query).
  cells_ =
      CellsFor(context.parentRect.w, viewportHeight_, context.screenWidth, context.screenHeight);
  slotOfChild_.assign(self.ChildCount(), -1);
  int slot = 0;
  for (size_t i = 0; i < self.ChildCount(); ++i)
    if (!self.Child(i)->IsDestroyed()) slotOfChild_[i] = slot++;
}

void GalleryGrid::DriveChild(const ui::UiLayoutContext&, const platform::GameObject&,
                             size_t childIndex, ui::RectValues& values) const {
  if (childIndex >= slotOfChild_.size() || slotOfChild_[childIndex] < 0) return;
  const int slot = slotOfChild_[childIndex];
  const int columns = std::max(1, cells_.columns);
  const float gap = std::max(0.0f, Finite(spacing));
  const auto column = static_cast<float>(slot % columns);
  const auto row = static_cast<float>(slot / columns);
  values.anchorMin = values.anchorMax = {0, 1};
  values.pivot = {0.5f, 0.5f};
  values.sizeDelta = cells_.cell;
  values.anchoredPosition = {
      Finite(padding.left) + column * (cells_.cell.x + gap) + cells_.cell.x / 2,
      -(Finite(padding.top) + row * (cells_.cell.y + gap) + cells_.cell.y / 2)};
}

void GalleryGrid::LateUpdate() {
  UpdateActiveTiles();
}

void GalleryGrid::UpdateActiveTiles() {
  auto* content = gameObject().GetComponent<ui::RectTransform>();
  if (!content) return;
  platform::Engine& engine = platform::Engine::Current();
  const Rect own = content->rect();
  const float viewHeight = viewport ? viewport->rect().h : own.h;
  const Cells cells = CellsFor(own.w, viewHeight, engine.ScreenWidth(), engine.ScreenHeight());
  const size_t tiles = TileCount();
  const float gap = std::max(0.0f, Finite(spacing));
  const float rowPitch = cells.cell.y + gap;
  // How far the content is scrolled down: its top edge is at the viewport's top at 0.
  const float offset = Finite(content->anchoredPosition.y);
  const float margin = std::max(0.0f, Finite(activeMargin)) * viewHeight;
  const float top = offset - margin - Finite(padding.top);
  const float bottom = offset + viewHeight + margin - Finite(padding.top);
  const auto columns = static_cast<size_t>(std::max(1, cells.columns));
  const size_t rows = (tiles + columns - 1) / columns;
  size_t firstRow = 0, endRow = 0;
  if (rows > 0 && rowPitch > 0 && bottom > 0) {
    firstRow = static_cast<size_t>(std::max(0.0f, std::floor(top / rowPitch)));
    endRow = std::min(rows, static_cast<size_t>(std::floor(bottom / rowPitch)) + 1);
    firstRow = std::min(firstRow, endRow);
  }
  const size_t begin = firstRow * columns, end = std::min(tiles, endRow * columns);
  platform::GameObject& self = gameObject();
  if (begin == activeBegin_ && end == activeEnd_ && tiles == activeTiles_ &&
      self.ChildCount() == activeChildren_)
    return;
  size_t slot = 0;
  for (size_t i = 0; i < self.ChildCount(); ++i) {
    platform::GameObject* tile = self.Child(i);
    if (tile->IsDestroyed()) continue;
    const bool near = slot >= begin && slot < end;
    if (tile->activeSelf() != near) tile->SetActive(near);
    ++slot;
  }
  activeBegin_ = begin;
  activeEnd_ = end;
  activeTiles_ = tiles;
  activeChildren_ = self.ChildCount();
  ++activeVersion_;
}

}  // namespace plimsy
