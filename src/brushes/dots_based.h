// brushes/dots_based.h: the dots brush. It stamps one dot (a square cut from a dot atlas) at
// every drawn point. One settings record, DotsDrawerAsset, is both the brush's colour settings
// and its dot settings: the size of each dot (fixed, random, or growing with speed), which atlas
// image it shows (fixed, in sequence, seeded at random per stroke or per position, or the image
// belonging to the chosen colour) and its tint (the palette colour, a seeded random palette
// colour per stroke, or white for images that carry their own colours).
// Main thread only. The random draws re-seed the one shared generator (util/random.h) from
// values a replay sees again (the previous dot size, the drawn position, the stroke's id), so a
// replay repeats sizes, images and colours exactly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "brushes/brush_colors.h"
#include "brushes/strokes.h"
#include "render/lines.h"

namespace plimsy {

// The float hash the seeds are made of: the 32-bit pattern of f read as a signed integer, with
// 0 for both zeros (so -0 and +0 seed alike).
int32_t FloatHash(float f);
// The seed of a position: hx ^ (hy << 2) ^ (hz >> 2), the right shift arithmetic.
int32_t PositionHash(Vector3 p);

class DotsDrawerAsset : public BrushColorBase {
 public:
  std::shared_ptr<platform::DotAtlas> dotsAtlas;
  bool transparent = true;
  // Size of the start dot, and of every dot when multiSize is off; lower bound of random and
  // speed sizes.
  float defaultDotSize = 1;
  // The dot's image; first image of the random range.
  int DotRectangleIndex = 0;
  bool multiSize = false;
  bool sizeChangeWithSpeed = false;  // with multiSize: size follows speed instead of chance
  float maxDotSize = 2;              // upper bound of random and speed sizes
  bool useMultiDots = false;
  // With useMultiDots: the last image of the sequence, and the excluded end of the random
  // range (a random pick never shows this image).
  int DotEndRectangleIndex = 0;
  bool RandomizeRectangleIndexes = false;
  bool DotsImagesChangeOnEachStroke = false;  // one image per stroke instead of one per dot
  bool useColors = true;                      // off: every dot is white (untinted)
  std::shared_ptr<ColorsDescriptorsAsset> colorsDescriptorsAsset;
  bool ChangeColorAtStrokeLevel = true;  // on: the user's colour; off: a seeded random one
  bool ColorsCanBeChanged = false;

  const std::vector<ColorDescriptorRef>& GetAllColors() const override;
  const ColorsDescriptorsAsset* Palette() const override { return colorsDescriptorsAsset.get(); }
  bool CurrentColorIsSupported() const override {
    return ChangeColorAtStrokeLevel && ColorsCanBeChanged;
  }

  // Re-seeds the shared generator; an image in [DotRectangleIndex, DotEndRectangleIndex).
  int GetRandomRectangleIndex(int32_t seed) const;
  // index % (DotEndRectangleIndex + 1) with the sign of index; index itself for a divisor of 0.
  int GetCircularRectangleIndex(int index) const;
  // The rectangleIndex of the palette entry whose colour equals `color` (all four components),
  // or -1 when none does.
  int GetRectangleIndexForColor(Color color) const;
  // Re-seeds the shared generator; a size in [defaultDotSize, maxDotSize].
  float GetRandomDotSize(int32_t seed) const;
  Color GetRandomColor(int32_t seed) const;
  // The palette entry of this colour exists and has its own image in the atlas.
  bool IsColorHasDotIndex(Color color) const;
  // The atlas whose images show `color` itself (palettes of entries with their own images):
  // dotsAtlas for a palette entry's colour; for a colour the palette lacks, a copy of it
  // repainted from the nearest entry's colour (RecolourImage), made once per colour and kept
  // (at most ColorsDescriptorsAsset::kMadeEntries; then they are made anew).
  std::shared_ptr<platform::DotAtlas> AtlasFor(Color color) const;

 private:
  mutable std::map<std::array<float, 3>, std::shared_ptr<platform::DotAtlas>> madeAtlases_;
};

class DotsBased : public DrawableBased<DrawableStroke<platform::DotSet>, platform::DotSet> {
 public:
  PLIMSY_COMPONENT(DotsBased)

  // The colour settings viewed as dot settings (set at every stroke start; null when they are
  // of another kind, and then nothing is drawn).
  std::shared_ptr<DotsDrawerAsset> dotsDrawerAsset;
  float lastDotSize = 0;
  int initializedRectangleIndex = 0;

 private:
  // StrokeDescriptorFor of the current stroke, found once a stroke (and again should its colour
  // change) rather than at every dot: it looks through the palette.
  ColorDescriptorRef CurrentStrokeDescriptor();
  const StrokeCommand* descriptorStroke_ = nullptr;
  Color descriptorColor_{};
  ColorDescriptorRef strokeDescriptor_;

 protected:
  void SetBrushColorsAsset() override;
  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override;
  std::shared_ptr<platform::DotSet> CreateNewDrawable(int layer) override;
  std::shared_ptr<DrawableStroke<platform::DotSet>> CreateNewStroke(
      const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawStartPoint(const std::shared_ptr<StrokeCommand>& cmd) override;
  void DrawPoint(ProccessPointCommand& cmd) override;

  // 0 or less draws nothing for this point.
  virtual float GetDotSize(const ProccessPointCommand& cmd, float previousDotSize);
  virtual int GetDotRectangleIndex(Vector3 currentPosition);
  virtual Color GetDotColor();

  // Appends one dot to the current stroke's dot set.
  void DrawDot(Vector3 pos, float size, int rectangleIndex, Color color);
};

}  // namespace plimsy
