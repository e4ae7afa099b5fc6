// brushes/brush_colors.h: the colour settings of brushes: palette entries, palettes, the
// colour settings a drawer references, and the distance-driven colour cycle.
// Main thread only. Settings records are shared (std::shared_ptr) by every drawer that
// references them, like any designer-authored record; they carry no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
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
};

// Base of every kind of brush colour settings.
class BrushColorBase {
 public:
  virtual ~BrushColorBase() = default;
  std::string name;
  // The entry chosen in the palette (or restored by replay); null until something sets it.
  ColorDescriptorRef PrefferedStrokeColor;

  virtual const std::vector<ColorDescriptorRef>& GetAllColors() const = 0;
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
