// brushes/brush_colors.h: the colour settings of brushes: palette entries, palettes, the
// colour settings a drawer references, and the distance-driven colour cycle.
// Main thread only. Settings records are shared (std::shared_ptr) by every drawer that
// references them, like any designer-authored record; they carry no locks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/images.h"
#include "util/math.h"
#include "platform/texture.h"

namespace plimsy {

// One palette entry.
struct ColorDescriptor {
  Color color{1, 1, 1, 1};
  bool isTransparant = false;
  float transparency = 0.5f;
  bool hasTextureRepresentation = false;
  std::shared_ptr<platform::Texture> texture;
  float textureOffset = 0;
  bool hasDotRepresentation = false;
  int rectangleIndex = 0;

  // (r, g, b, transparency) when isTransparant, else (r, g, b, 1); the stored alpha is unused.
  Color GetColor() const {
    return {color.r, color.g, color.b, isTransparant ? transparency : 1.0f};
  }
  // r, g and b exactly equal; alpha ignored.
  bool Equals(Color anotherColor) const {
    return color.r == anotherColor.r && color.g == anotherColor.g && color.b == anotherColor.b;
  }
};
using ColorDescriptorRef = std::shared_ptr<ColorDescriptor>;

// A picture painted in the colour `from` (a palette entry's grain or image), repainted in `to`:
// every pixel keeps its alpha and how much darker or lighter than `from` it is (the share of
// the way to black or to white), so the same grain serves any colour. A pixel of exactly
// `from` becomes `to`.
platform::Image RecolourImage(const platform::Image& picture, Color from, Color to);

// One palette: its entries in palette order. Every palette holds at least one entry (the asset
// loader refuses an empty one).
class ColorsDescriptorsAsset {
 public:
  std::string name;
  std::vector<ColorDescriptorRef> colorsDescriptors;

  // Effective colour of the entry at index modulo the palette length (a non-negative remainder).
  Color GetCircularColor(int index) const;
  // Effective colour of an entry drawn from the shared generator in its current state.
  Color GetRandomColor() const;
  // Stored colour (alpha as stored) of the entry drawn by the seeded list draw.
  Color GetSeededRandomColor(int seed) const;
  // The first entry whose stored colour equals `color` in all four components (squared
  // difference sum below 1e-10), or null.
  ColorDescriptorRef GetDescriptor(Color color) const;
  // The entry nearest `color` in r, g and b (the first of equals).
  ColorDescriptorRef NearestDescriptor(Color color) const;
  // The entry that draws `color`: the first whose r, g and b equal it; for a colour no entry
  // holds (a drawing made while the palette was another), an entry made for it from the
  // nearest one: that entry's settings, `color` as its stored colour and its texture repainted
  // in it (RecolourImage). Made entries are kept, one per colour (at most kMadeEntries; then
  // they are made anew, strokes keep theirs).
  ColorDescriptorRef DescriptorToDraw(Color color) const;
  static constexpr size_t kMadeEntries = 64;

 private:
  mutable std::map<std::array<float, 3>, ColorDescriptorRef> made_;
};

// Base of every kind of brush colour settings.
class BrushColorBase {
 public:
  virtual ~BrushColorBase() = default;
  std::string name;
  // The entry chosen in the palette (or restored by replay); null until something sets it.
  ColorDescriptorRef PrefferedStrokeColor;

  virtual const std::vector<ColorDescriptorRef>& GetAllColors() const = 0;
  // The palette the entries come from (null when there is none).
  virtual const ColorsDescriptorsAsset* Palette() const = 0;
  // Whether the user may choose this brush's colour (the palette shows only then).
  virtual bool CurrentColorIsSupported() const = 0;
  // The first entry of GetAllColors() with exactly the r, g and b of targetColor becomes the
  // preferred colour; alpha is ignored; no match leaves it unchanged.
  void SetPrefferedColor(Color targetColor);
};

class ColorsAsset : public BrushColorBase {
 public:
  bool ColorsCanBeChanged = false;
  std::shared_ptr<ColorsDescriptorsAsset> colorsDescriptorsAsset;

  const std::vector<ColorDescriptorRef>& GetAllColors() const override;
  const ColorsDescriptorsAsset* Palette() const override { return colorsDescriptorsAsset.get(); }
  bool CurrentColorIsSupported() const override { return ColorsCanBeChanged; }
  ColorDescriptorRef GetCurrentColor() const { return PrefferedStrokeColor; }
};

// Cycles through the palette as a stroke travels. The run-time fields live in the record, so
// drawers sharing it share them; each stroke start resets them.
class DistantsColors : public ColorsAsset {
 public:
  float minDistanceToChangeColor = 1;
  Vector3 lastPositionwhereColorWasChanged{};
  int lastUsedIndex = 0;
  Color lastColor{};

  void Reset() { lastUsedIndex = 0; }
  Color GetColor(bool isFirstPoint, Vector3 position);
};

}  // namespace plimsy
