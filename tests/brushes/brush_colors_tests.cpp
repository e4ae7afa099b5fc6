#include "brushes/brush_colors.h"

#include <gtest/gtest.h>

#include "brushes/brush_test_support.h"

namespace plimsy {
namespace {

using testing::MakePalette;

TEST(ColorDescriptor, TheEffectiveAlphaComesFromTransparencyOnly) {
  ColorDescriptor d;
  d.color = {0.2f, 0.4f, 0.6f, 0.3f};
  EXPECT_EQ(d.GetColor(), (Color{0.2f, 0.4f, 0.6f, 1}));
  d.isTransparant = true;
  d.transparency = 0.25f;
  EXPECT_EQ(d.GetColor(), (Color{0.2f, 0.4f, 0.6f, 0.25f}));
  EXPECT_TRUE(d.Equals({0.2f, 0.4f, 0.6f, 0}));
  EXPECT_FALSE(d.Equals({0.2f, 0.4f, 0.7f, 0.3f}));
}

TEST(BrushColors, SetPrefferedColorMatchesRgbOnlyAndKeepsTheOldChoiceOtherwise) {
  ColorsAsset colors;
  colors.colorsDescriptorsAsset = MakePalette({{0, 1, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
  auto& entries = colors.colorsDescriptorsAsset->colorsDescriptors;
  colors.SetPrefferedColor({1, 0, 0, 0.5f});
  EXPECT_EQ(colors.PrefferedStrokeColor, entries[1]);  // the first red
  colors.SetPrefferedColor({0.5f, 0.5f, 0.5f, 1});
  EXPECT_EQ(colors.PrefferedStrokeColor, entries[1]);  // no match: unchanged
  EXPECT_EQ(colors.GetCurrentColor(), entries[1]);
}

TEST(BrushColors, GetDescriptorComparesAllFourStoredComponents) {
  auto palette = MakePalette({{0, 0, 1, 1}});
  auto& d = palette->colorsDescriptors[0];
  d->isTransparant = true;
  d->transparency = 0.4f;
  EXPECT_EQ(palette->GetDescriptor({0, 0, 1, 1}), d);
  EXPECT_EQ(palette->GetDescriptor(d->GetColor()), nullptr);  // effective alpha 0.4 != stored 1
  d->color.a = 0.4f;
  EXPECT_EQ(palette->GetDescriptor(d->GetColor()), d);
}

TEST(BrushColors, CircularAndSeededColours) {
  auto palette = MakePalette({{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 1}});
  EXPECT_EQ(palette->GetCircularColor(4), (Color{0, 1, 0, 1}));
  EXPECT_EQ(palette->GetCircularColor(-1), (Color{0, 0, 1, 1}));
  // The seeded pick returns the stored colour, alpha as stored.
  for (int seed = 0; seed < 20; ++seed) {
    Color c = palette->GetSeededRandomColor(seed);
    EXPECT_EQ(c, palette->GetSeededRandomColor(seed));
    int index = Utilities::GetRandom(seed, 0, 3);
    EXPECT_EQ(c, palette->colorsDescriptors[static_cast<size_t>(index)]->color);
  }
}

TEST(DistantsColors, CyclesOnceTheStrokeMovesMoreThanTheDistance) {
  DistantsColors dc;
  dc.minDistanceToChangeColor = 1;
  dc.colorsDescriptorsAsset = MakePalette({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
  Color a{1, 0, 0, 1}, b{0, 1, 0, 1}, c{0, 0, 1, 1};
  dc.Reset();
  EXPECT_EQ(dc.GetColor(true, {0, 0, 0}), a);
  EXPECT_EQ(dc.GetColor(false, {1, 0, 0}), a);      // exactly 1: no change
  EXPECT_EQ(dc.GetColor(false, {1.01f, 0, 0}), a);  // 1.01 away: the first change shows A again
  EXPECT_EQ(dc.GetColor(false, {2.1f, 0, 0}), b);
  EXPECT_EQ(dc.GetColor(false, {3.2f, 0, 0}), c);
  EXPECT_EQ(dc.GetColor(false, {4.3f, 0, 0}), a);
  EXPECT_EQ(dc.GetColor(false, {4.4f, 0, 0}), a);  // not far enough yet
  dc.Reset();
  EXPECT_EQ(dc.GetColor(true, {9, 9, 0}), a);
  EXPECT_EQ(dc.GetColor(false, {9, 10.5f, 0}), a);
}

}  // namespace
}  // namespace plimsy
