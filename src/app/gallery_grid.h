// app/gallery_grid.h: the gallery's grid of tiles, on the content of a vertical scroll view.
// Main thread only.
//
// Every tile has the screen's shape (width : height of the screen, measured in every layout
// pass) around a border of `pictureInset`, so a thumbnail, which squeezed the whole screen into
// 100 x 100, looks right again. Columns are as many tiles of about `tileWidth` as fit the
// content's width (1 to maxColumns); the tiles then share the width exactly, `spacing` apart,
// filling rows from the top left. The content's height follows the rows (its anchors are the
// viewport's top edge, stretched across), so the scroll view scrolls over all of them.
//
// Only the tiles near the viewport are active: in every late update (step 5 of
// platform/engine.h, after the scroll view has moved the content) the rows within
// `activeMargin` viewport heights above and below the visible part are activated and all others
// deactivated. Inactive tiles keep their cells (a tile's cell follows its place among its
// siblings, inactive ones included, destroyed ones not), are not laid out or drawn, take no
// touches and are not in the interface trace, so a gallery of thousands of drawings costs a
// frame what a screenful costs. ActiveVersion() changes whenever the set changes, for the
// gallery to load and drop pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy {

class GalleryGrid : public platform::Component, public platform::ui::UiLayoutDriver {
 public:
  PLIMSY_COMPONENT(GalleryGrid)
  GalleryGrid() = default;
  GalleryGrid(const GalleryGrid& other);

  float tileWidth = 360;
  float spacing = 32;
  platform::ui::Padding padding{28, 28, 24, 40};
  float pictureInset = 14;
  int maxColumns = 8;
  // A tile is at most this share of the viewport's height (more columns are taken instead), so
  // an upright phone still shows more than one row.
  float maxTileHeightShare = 0.62f;
  float activeMargin = 1;
  platform::Ref<platform::ui::RectTransform> viewport;

  struct Cells {
    int columns = 1;
    Vector2 cell{};
  };
  // The cells for a content `width` and viewport `height` (canvas units) on a screen of
  // screenWidth x screenHeight pixels.
  Cells CellsFor(float width, float height, int screenWidth, int screenHeight) const;
  // The tiles (children not being destroyed), in order.
  size_t TileCount() const;

  // Activates the tiles near the viewport now (the late update does it every frame). A pass
  // that finds the same range over the same children changes nothing; tiles replaced by new
  // ones (a rebuilt list) are noticed by the number of children, and TilesChanged() makes sure.
  void UpdateActiveTiles();
  void TilesChanged() { activeChildren_ = SIZE_MAX; }
  uint64_t ActiveVersion() const { return activeVersion_; }
  // The active tiles are those at positions [ActiveBegin(), ActiveEnd()).
  size_t ActiveBegin() const { return activeBegin_; }
  size_t ActiveEnd() const { return activeEnd_; }

  void DriveSelf(const platform::ui::UiLayoutContext& context,
                 platform::ui::RectValues& values) const override;
  void BeginChildren(const platform::ui::UiLayoutContext& context,
                     const platform::GameObject& self) const override;
  void DriveChild(const platform::ui::UiLayoutContext& context, const platform::GameObject& child,
                  size_t childIndex, platform::ui::RectValues& values) const override;

 protected:
  void LateUpdate() override;

 private:
  float ContentHeight(const Cells& cells, size_t tiles) const;
  mutable Cells cells_;
  mutable float viewportHeight_ = 0;      // the content's parent's, as the layout last saw it
  mutable std::vector<int> slotOfChild_;  // the last BeginChildren's: -1 for destroyed ones
  size_t activeBegin_ = 0, activeEnd_ = 0, activeTiles_ = 0, activeChildren_ = 0;
  uint64_t activeVersion_ = 0;
};

}  // namespace plimsy
