// The dot atlases: a row (or grid) of 128 px cells, one dot image per cell, each drawn by the
// motif that the brush icons use too.
#include "asset_generator/motifs.h"
#include "asset_generator/pictures.h"

namespace plimsy::assetgen {

namespace {

Frame CellFrame(int column, int row) {
  return Frame{{column * kAtlasCell + 64.0f, row * kAtlasCell + 64.0f}, 1, 0};
}

}  // namespace

Canvas DrawConfettiAtlas() {
  constexpr int kColumns = 4;
  Canvas canvas(kColumns * kAtlasCell, 2 * kAtlasCell, kClearWhite);
  for (int shape = 0; shape < kConfettiShapes; ++shape) {
    PaintConfetti(canvas, CellFrame(shape % kColumns, shape / kColumns), shape, kWhite, true);
  }
  BleedColour(canvas);
  return canvas;
}

Canvas DrawBubbleAtlas() {
  Canvas canvas(kAtlasCell, kAtlasCell, kClearWhite);
  PaintBubble(canvas, CellFrame(0, 0), kWhite, WithAlpha(kWhite, 0.12f));
  BleedColour(canvas);
  return canvas;
}

Canvas DrawStarsAtlas(const std::vector<Rgba>& colours) {
  Canvas canvas(static_cast<int>(colours.size()) * kAtlasCell, kAtlasCell, kClearWhite);
  for (size_t i = 0; i < colours.size(); ++i) {
    PaintStar(canvas, CellFrame(static_cast<int>(i), 0), WithAlpha(colours[i], 1));
  }
  BleedColour(canvas);
  return canvas;
}

Canvas DrawFlowersAtlas() {
  Canvas canvas(4 * kAtlasCell, kAtlasCell, kClearWhite);
  PaintDaisy(canvas, CellFrame(0, 0));
  PaintTulip(canvas, CellFrame(1, 0));
  PaintSunflower(canvas, CellFrame(2, 0));
  PaintBlossom(canvas, CellFrame(3, 0));
  BleedColour(canvas);
  return canvas;
}

}  // namespace plimsy::assetgen
