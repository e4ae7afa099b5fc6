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

TEST(BrushColors, RecolouringKeepsAlphaAndEachPixelsShadeOfTheColour) {
  const Color from{0.8f, 0.4f, 0.2f, 1}, to{0.1f, 0.3f, 0.9f, 1};
  auto darker = [](Color c, float t) {
    return Color{c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), 1};
  };
  auto lighter = [](Color c, float t) {
    return Color{c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, 1};
  };
  struct Case {
    Color pixel, expected;
    float alpha;
  };
  const std::vector<Case> cases = {
      {from, to, 1},
      {darker(from, 0.5f), darker(to, 0.5f), 0.6f},
      {lighter(from, 0.4f), lighter(to, 0.4f), 0.2f},
      {{0, 0, 0, 1}, {0, 0, 0, 1}, 1},
      {{1, 1, 1, 1}, {1, 1, 1, 1}, 0},
  };
  platform::Image picture(static_cast<int>(cases.size()), 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    Color p = cases[i].pixel;
    picture.SetPixel(static_cast<int>(i), 0, {p.r, p.g, p.b, cases[i].alpha});
  }
  platform::Image out = RecolourImage(picture, from, to);
  ASSERT_EQ(out.width, picture.width);
  for (size_t i = 0; i < cases.size(); ++i) {
    Color got = out.GetPixel(static_cast<int>(i), 0), want = cases[i].expected;
    SCOPED_TRACE(i);
    EXPECT_NEAR(got.r, want.r, 2.5f / 255);
    EXPECT_NEAR(got.g, want.g, 2.5f / 255);
    EXPECT_NEAR(got.b, want.b, 2.5f / 255);
    EXPECT_EQ(got.a, picture.GetPixel(static_cast<int>(i), 0).a);
  }
}

TEST(BrushColors, AColourThePaletteLacksIsDrawnByAnEntryMadeFromTheNearestOne) {
  auto palette = MakePalette({{1, 0, 0, 1}, {0, 0, 1, 1}});
  for (const auto& d : palette->colorsDescriptors) {
    d->texture = platform::Texture::Create(platform::Image(2, 2, d->color));
    d->textureOffset = 0.5f;
  }
  auto& entries = palette->colorsDescriptors;
  EXPECT_EQ(palette->DescriptorToDraw({0, 0, 1, 0.5f}), entries[1]);  // r, g and b match
  EXPECT_EQ(palette->NearestDescriptor({0.2f, 0.1f, 0.7f, 1}), entries[1]);

  const Color foreign{0.2f, 0.6f, 0.4f, 1};
  ColorDescriptorRef made = palette->DescriptorToDraw(foreign);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made != entries[0] && made != entries[1]);
  EXPECT_TRUE(made->Equals(foreign));
  EXPECT_FLOAT_EQ(made->textureOffset, 0.5f);
  ASSERT_NE(made->texture, nullptr);
  Color texel = made->texture->image().GetPixel(1, 1);
  EXPECT_NEAR(texel.r, foreign.r, 1.0f / 255);
  EXPECT_NEAR(texel.g, foreign.g, 1.0f / 255);
  EXPECT_NEAR(texel.b, foreign.b, 1.0f / 255);
  EXPECT_EQ(palette->DescriptorToDraw(foreign), made);  // made once, kept
  EXPECT_EQ(entries.size(), 2u);                        // the palette itself is unchanged
  EXPECT_EQ(entries[1]->texture->image().GetPixel(1, 1), (Color{0, 0, 1, 1}));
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
