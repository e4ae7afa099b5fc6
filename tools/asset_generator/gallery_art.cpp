// The gallery's and the debug window's pictures: a soft page (for a renderer that stretches
// pictures cheaply; the software renderer's gallery uses a plain colour), the quiet placeholder of
// a tile whose picture is not there (yet), the friendly easel of the empty gallery, and the round
// button that opens the debug window (in the style of the interface's round buttons).
#include <array>
#include <cmath>

#include "asset_generator/motifs.h"
#include "asset_generator/noise.h"
#include "asset_generator/pictures.h"
#include "asset_generator/shapes.h"

namespace plimsy::assetgen {

namespace {

constexpr Rgba kLilac{0.6f, 0.38f, 0.94f, 1};
constexpr Rgba kWood{0.85f, 0.56f, 0.32f, 1};
constexpr Rgba kInk{0.3f, 0.22f, 0.45f, 1};

// Hills under a sun: "a picture", in two soft tones.
void PictureGlyph(Canvas& c, Vec2 centre, float scale, Rgba back, Rgba front) {
  auto P = [&](float x, float y) { return centre + Vec2{x, y} * scale; };
  Fill(c, RoundedBox{centre, {46 * scale, 36 * scale}, 12 * scale}, 1.5f, back);
  Polygon hills;
  hills.points = {P(-38, 28), P(-12, -4), P(4, 12), P(18, 0), P(38, 28)};
  hills.rounding = 3 * scale;
  Fill(c, Intersection(hills, RoundedBox{centre, {42 * scale, 32 * scale}, 9 * scale}), 1.5f,
       front);
  Fill(c, Circle{P(20, -16), 8 * scale}, 1.5f, front);
}

}  // namespace

Canvas DrawGalleryBackground() {
  Canvas c(640, 400);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const float t = static_cast<float>(y) / static_cast<float>(c.height());
      const float n = Fbm(static_cast<float>(x), static_cast<float>(y), 180, 180, 3, 0.5f, 0x6A11);
      const Rgba top = Rgb(0.93f, 0.91f, 1.0f), bottom = Rgb(1.0f, 0.93f, 0.9f);
      c.At(x, y) = Mix(Mix(top, bottom, t), Rgb(1, 1, 1), 0.18f * n);
    }
  }
  // A few faint sparkles and dots, too quiet to compete with the drawings.
  const std::array<std::pair<Vec2, Rgba>, 7> marks = {{{{470, 70}, Rgb(1.0f, 0.55f, 0.7f)},
                                                       {{600, 180}, Rgb(0.45f, 0.85f, 0.6f)},
                                                       {{380, 220}, Rgb(1.0f, 0.8f, 0.3f)},
                                                       {{120, 260}, Rgb(0.7f, 0.55f, 1.0f)},
                                                       {{520, 340}, Rgb(0.5f, 0.75f, 1.0f)},
                                                       {{260, 360}, Rgb(1.0f, 0.55f, 0.7f)},
                                                       {{30, 370}, Rgb(0.45f, 0.85f, 0.6f)}}};
  for (size_t i = 0; i < marks.size(); ++i) {
    const auto& [p, colour] = marks[i];
    if (i % 2 == 0)
      Fill(c, Star(p, 11, 4, 4, 0, 0.8f), 1.4f, WithAlpha(colour, 0.35f));
    else
      Fill(c, Circle{p, 5}, 1.4f, WithAlpha(colour, 0.3f));
  }
  return c;
}

Canvas DrawGalleryPlaceholder() {
  Canvas c(160, 160);
  PictureGlyph(c, {80, 80}, 1.35f, Rgb(0.9f, 0.88f, 0.98f), Rgb(0.8f, 0.77f, 0.93f));
  BleedColour(c);
  return c;
}

Canvas DrawGalleryEmpty() {
  // An easel holding a blank page with a little sun doodle, a paint pot with a brush at its
  // feet, and sparkles: "nothing here yet, let's paint".
  Canvas art(520, 440);
  // Legs behind the page.
  const Rgba wood = kWood, woodDeep = DeepShade(kWood, 0.25f);
  Fill(art, Capsule{{260, 60}, {150, 410}, 11}, 1.6f, woodDeep);
  Fill(art, Capsule{{260, 60}, {370, 410}, 11}, 1.6f, woodDeep);
  Fill(art, Capsule{{260, 60}, {260, 400}, 10}, 1.6f, DeepShade(kWood, 0.4f));
  Fill(art, Circle{{260, 56}, 15}, 1.6f, wood);
  // The page, slightly turned, with a soft shadow of its own.
  Canvas page(520, 440);
  const RoundedBox sheet{{260, 190}, {150, 112}, 22, -0.04f};
  FillWith(page, sheet, 1.6f, [&](Vec2 p, float d) {
    const Rgba body = Mix(Rgb(1, 1, 1), Rgb(0.96f, 0.95f, 1.0f), Clamp01((p.y - 80) / 220));
    return Mix(body, Rgb(0.86f, 0.84f, 0.96f), SmoothStep(-4.0f, -2.5f, d));
  });
  // A doodled sun in the corner: the page is waiting for more.
  const Vec2 sun{340, 130};
  Fill(page, Circle{sun, 20}, 1.6f, Rgb(1.0f, 0.8f, 0.2f));
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * kPi / 4;
    Fill(page, Capsule{OnCircle(sun, 29, a), OnCircle(sun, 38, a), 3.5f}, 1.6f,
         Rgb(1.0f, 0.8f, 0.2f));
  }
  // A friendly face on the page.
  Fill(page, Circle{{225, 190}, 9}, 1.6f, kInk);
  Fill(page, Circle{{295, 190}, 9}, 1.6f, kInk);
  Fill(page, Circle{{228, 186}, 3}, 1.2f, Rgb(1, 1, 1));
  Fill(page, Circle{{298, 186}, 3}, 1.2f, Rgb(1, 1, 1));
  Fill(page,
       Custom(
           [](Vec2 p) {
             const Vec2 c{260, 205};
             const float r = Length(p - c);
             const float ring = std::fabs(r - 34) - 4.5f;
             return std::max(ring, 214 - p.y);  // the lower half of a ring: a smile
           },
           Box::Around({260, 225}, 40, 30)),
       1.6f, kInk);
  Fill(page, Ellipse{{200, 222}, {14, 8}, 0}, 4, WithAlpha(Rgb(1.0f, 0.5f, 0.6f), 0.5f));
  Fill(page, Ellipse{{320, 222}, {14, 8}, 0}, 4, WithAlpha(Rgb(1.0f, 0.5f, 0.6f), 0.5f));
  art.Draw(DropShadow(page, 8, {0, 8}, WithAlpha(kShadowInk, 0.25f)), 0, 0);
  art.Draw(page, 0, 0);
  // The ledge the page rests on.
  Fill(art, RoundedBox{{260, 312}, {170, 10}, 8}, 1.6f, wood);
  // A paint pot with a brush at the easel's foot.
  const Vec2 pot{418, 372};
  Fill(art, Capsule{{440, 250}, {412, 350}, 6}, 1.6f, DeepShade(kWood, 0.1f));
  Fill(art, TaperedCapsule{{440, 238}, {446, 214}, 7, 3}, 1.6f, Rgb(0.3f, 0.76f, 0.9f));
  FillWith(art, RoundedBox{pot, {42, 36}, 14}, 1.6f,
           RimPaint{Rgb(0.36f, 0.62f, 1.0f), Rgb(0.24f, 0.45f, 0.85f), 4});
  Fill(art, Ellipse{pot + Vec2{0, -34}, {40, 9}, 0}, 1.6f, Rgb(0.3f, 0.76f, 0.9f));
  Fill(art, Ellipse{pot + Vec2{-14, -4}, {10, 16}, 0.3f}, 6, WithAlpha(Rgb(1, 1, 1), 0.35f));
  // Sparkles around it all.
  const std::array<std::pair<Vec2, Rgba>, 5> sparkles = {{{{70, 90}, Rgb(1.0f, 0.8f, 0.2f)},
                                                          {{460, 60}, Rgb(1.0f, 0.45f, 0.68f)},
                                                          {{60, 300}, Rgb(0.3f, 0.76f, 0.33f)},
                                                          {{58, 196}, Rgb(0.24f, 0.52f, 0.98f)},
                                                          {{470, 160}, kLilac}}};
  for (const auto& [p, colour] : sparkles) Fill(art, Star(p, 17, 6, 4, 0, 1.2f), 1.4f, colour);
  Fill(art, Ellipse{{260, 418}, {160, 12}, 0}, 10, WithAlpha(kShadowInk, 0.12f));
  return WithSoftShadow(art, 5, 5, 0.2f);
}

Canvas DrawDebugButton() {
  // A round slate button with three sliders on it: the settings of the board.
  constexpr int kSize = 192;
  Canvas disc(kSize, kSize);
  const Vec2 centre{96, 90};
  const Rgba colour = Rgb(0.45f, 0.5f, 0.66f);
  const Rgba deep = DeepShade(colour, 0.22f);
  FillWith(disc, Circle{centre, 80}, 1.6f, [&](Vec2 p, float d) {
    const float t = Clamp01((p.y - 10) / 160);
    return Mix(Mix(Lighter(colour, 0.22f), colour, t), deep, SmoothStep(-5.3f, -3.7f, d));
  });
  Fill(disc, Ellipse{{centre.x - 14, centre.y - 44}, {46, 22}, -0.12f}, 14,
       WithAlpha(Rgb(1, 1, 1), 0.32f));
  const std::array<float, 3> knobs = {0.3f, 0.72f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    const float y = centre.y - 34 + 34 * static_cast<float>(i);
    Fill(disc, Capsule{{centre.x - 44, y}, {centre.x + 44, y}, 5}, 1.6f, Rgb(1, 1, 1));
    const float x = centre.x - 44 + 88 * knobs[static_cast<size_t>(i)];
    Fill(disc, Circle{{x, y}, 12}, 1.6f, Rgb(1, 1, 1));
    Fill(disc, Circle{{x, y}, 6}, 1.6f, deep);
  }
  return WithSoftShadow(disc, 6, 6, 0.32f);
}

}  // namespace plimsy::assetgen
