/*
 * Paints stars, paws, confetti, bubbles and flowers as stacks of filled shapes on a canvas. Each
 * painter works in design units and converts through the Frame: P for positions, L for lengths, A
 * for angles and Edge for soft borders. Fills run from back to front, so the order of calls
 * decides what covers what. Shading comes from small paint functions that receive the canvas
 * position and the signed distance to the outline, negative inside. Nothing is kept between calls;
 * the canvas is the sole result.
 */
#include "asset_generator/motifs.h"

#include "asset_generator/shapes.h"

namespace plimsy::assetgen {

namespace {

// How far down the frame `p` lies, from -1 at design y = 64 - reach to 1 at 64 + reach.
float Downness(const Frame& frame, Vec2 p, float reach) {
  // Rotating (0, 1) gives the design's own down axis, so the light turns with the motif. Points
  // beyond `reach` go past -1 or 1, which is why callers clamp. `reach` and the frame's scale must
  // not be zero.
  return Dot(p - frame.centre, Rotated(Vec2{0, 1}, frame.angle)) / frame.L(reach);
}

// Fill with a vertical gradient (lighter on top) and a darker rim of the same hue.
template <class Shape>
void FillShaded(Canvas& canvas, const Frame& frame, const Shape& shape, Rgba colour, Rgba rim,
                float rimWidth, float topLight, float reach, Vec2 gradientCentre) {
  // `gradientCentre` is already a canvas position, so it must come from frame.P. The copy keeps
  // the angle and scale and moves just the point the gradient is measured from.
  Frame around = frame;
  around.centre = gradientCentre;
  const float rimPx = frame.L(rimWidth);
  FillWith(canvas, shape, frame.Edge(1.6f), [&](Vec2 p, float d) {
    // Turns -1..1 into 0..1. With reach 50, a point 25 units below the centre has downness 0.5 and
    // t = 0.75, so a quarter of the top light remains.
    const float t = Clamp01(Downness(around, p, reach) * 0.5f + 0.5f);
    const Rgba body = Mix(Lighter(colour, topLight), colour, t);
    // The rim begins `rimPx` inside the outline. The 0.8 is in canvas pixels and not scaled, which
    // keeps the inner line equally crisp at every size: for a 5 pixel rim the change runs from d =
    // -5.8 to -4.2.
    return Mix(body, rim, SmoothStep(-rimPx - 0.8f, -rimPx + 0.8f, d));
  });
}

// Takes position, radii, angle and softness in design terms and converts them here, so callers
// must not pass values that went through the frame already.
void SoftSpot(Canvas& canvas, const Frame& frame, Vec2 design, Vec2 radii, float angle,
              float softness, Rgba colour) {
  Fill(canvas, Ellipse{frame.P(design), radii * frame.scale, frame.A(angle)}, frame.Edge(softness),
       colour);
}

}  // namespace

void PaintStar(Canvas& canvas, const Frame& frame, Rgba colour) {
  const Vec2 centre = frame.P(64, 69);
  const Polygon star = Star(centre, frame.L(60), frame.L(31), 5, frame.angle, frame.L(9));
  // The gradient shares the star's centre at y = 69, not the frame's 64; move both together.
  FillShaded(canvas, frame, star, colour, DeepShade(colour, 0.32f), 5.0f, 0.32f, 50, centre);
  // A soft gloss on the upper left and a small sparkle beside it.
  SoftSpot(canvas, frame, {49, 50}, {13, 7}, -0.75f, 9, WithAlpha(kWhite, 0.55f));
  SoftSpot(canvas, frame, {44, 54}, {6, 3.5f}, -0.75f, 3, WithAlpha(kWhite, 0.8f));
}

void PaintPaw(Canvas& canvas, const Frame& frame, Rgba colour) {
  // The pad is one merged shape, not four fills. The blend distance of 9 rounds the creases where
  // the ellipse and the circles meet.
  const auto pad =
      SmoothUnion(SmoothUnion(Ellipse{frame.P(64, 82), {frame.L(27), frame.L(22)}, frame.angle},
                              Circle{frame.P(44, 94), frame.L(15)}, frame.L(9)),
                  SmoothUnion(Circle{frame.P(84, 94), frame.L(15)},
                              Circle{frame.P(64, 96.5f), frame.L(15.5f)}, frame.L(9)),
                  frame.L(9));
  const float edge = frame.Edge(2.5f);
  // Shared by pad and toes and measured from the frame's centre, so a single gradient crosses the
  // whole print instead of restarting in each toe.
  auto body = [&](Vec2 p, float) {
    // Barely lighter towards the top: the print reads as one flat stamp, just not a dead one.
    return Mix(Lighter(colour, 0.07f), colour, Clamp01(Downness(frame, p, 60) * 0.5f + 0.5f));
  };
  FillWith(canvas, pad, edge, body);
  struct Toe {
    float x, y, rx, ry, angle;
  };
  // The toes mirror each other about x = 64 (27 + 101 = 128, 48 + 80 = 128) with opposite angles,
  // so change them in pairs.
  constexpr Toe kToes[] = {{27, 58, 11.5f, 14.5f, -0.55f},
                           {48, 35, 12.5f, 15.5f, -0.2f},
                           {80, 35, 12.5f, 15.5f, 0.2f},
                           {101, 58, 11.5f, 14.5f, 0.55f}};
  for (const Toe& toe : kToes) {
    FillWith(canvas,
             Ellipse{frame.P(toe.x, toe.y), {frame.L(toe.rx), frame.L(toe.ry)}, frame.A(toe.angle)},
             edge, body);
  }
}

void PaintConfetti(Canvas& canvas, const Frame& frame, int shape, Rgba colour, bool shaded) {
  const float edge = frame.Edge(2.0f);
  // Without shading the rim gets the body colour, so one paint serves both cases.
  const Rgba rim = shaded ? Darker(colour, 0.13f) : colour;
  const auto paint = RimPaint{colour, rim, frame.L(5)};
  switch (shape) {
    case 0:
      FillWith(canvas, Circle{frame.P(64, 64), frame.L(50)}, edge, paint);
      break;
    case 1:
      FillWith(canvas,
               RoundedBox{frame.P(64, 64), {frame.L(45), frame.L(45)}, frame.L(10), frame.angle},
               edge, paint);
      break;
    case 2: {
      // Three points give six vertices, alternating between radius 62 and 31.
      Polygon triangle = Star(frame.P(64, 74), frame.L(62), frame.L(31), 3, frame.angle, 0);
      // Keep only the three tips: a triangle, with its corners rounded.
      Polygon tips;
      for (size_t i = 0; i < triangle.points.size(); i += 2) {
        // Moves each tip 14% of the way to the centre, from radius 62 to about 53, before the
        // rounding is set.
        tips.points.push_back(triangle.points[i] + (frame.P(64, 74) - triangle.points[i]) * 0.14f);
      }
      tips.rounding = frame.L(7);
      FillWith(canvas, tips, edge, paint);
      break;
    }
    case 3:
      FillWith(canvas, Star(frame.P(64, 68), frame.L(60), frame.L(27), 5, frame.angle, frame.L(5)),
               edge, paint);
      break;
    case 4:
      FillWith(canvas, Heart{frame.P(64, 66), frame.L(88), frame.angle}, edge, paint);
      break;
    case 5: {
      Polygon diamond;
      diamond.points = {frame.P(64, 12), frame.P(101, 64), frame.P(64, 116), frame.P(27, 64)};
      diamond.rounding = frame.L(5);
      FillWith(canvas, diamond, edge, paint);
      break;
    }
    case 6:
      // The circle taken away sits about 27.8 units to the upper right, so the crescent is
      // thickest at the lower left: 50 + 27.8 - 44 = 33.8 units.
      FillWith(
          canvas,
          Difference(Circle{frame.P(70, 64), frame.L(50)}, Circle{frame.P(94, 50), frame.L(44)}),
          edge, paint);
      break;
    // Takes 7 and also any number outside 0..6, so an unexpected shape still paints something.
    default: {
      Stroke squiggle{{}, frame.L(10)};
      for (int i = 0; i <= 48; ++i) {
        const float t = static_cast<float>(i) / 48.0f;
        // One and a half sine waves from x = 20 to 108, starting and ending at y = 64. At i = 8, t
        // is 1/6 and the curve reaches its first crest at y = 42.
        squiggle.points.push_back(frame.P(20 + 88 * t, 64 - 22 * std::sin(t * 3 * kPi)));
      }
      FillWith(canvas, squiggle, edge, paint);
      break;
    }
  }
}

void PaintBubble(Canvas& canvas, const Frame& frame, Rgba rim, Rgba inside) {
  const Vec2 c = frame.P(64, 64);
  const float r = frame.L(58);
  const float edge = frame.Edge(1.6f);
  // The film: almost clear in the middle, thicker (brighter) towards the rim.
  FillWith(canvas, Circle{c, r}, edge, [&](Vec2 p, float) {
    const float k = Clamp01(Length(p - c) / r);
    // The sixth power holds the film close to `inside` until near the rim: k = 0.5 gives about
    // 0.016, k = 0.9 about 0.53.
    const float rimGlow = k * k * k * k * k * k;
    return WithAlpha(Mix(inside, rim, rimGlow), Lerp(inside.a, rim.a * 0.6f, rimGlow));
  });
  Fill(canvas, Ring{c, r - frame.L(2.5f), frame.L(4.5f)}, edge, rim);
  // A curved window reflection along the upper left, a sparkle, and a fainter one lower
  // right; each fades out towards its ends.
  auto arcPaint = [&](Vec2 towards, float alpha) {
    const Vec2 dir = Normalized(Rotated(towards, frame.angle));
    // `dir` and `alpha` are copied because the returned function outlives this call; `c` may stay
    // a reference since it belongs to the enclosing painter.
    return [&, dir, alpha](Vec2 p, float) {
      // `facing` is the cosine of the angle from the arc's middle: full strength within about 26
      // degrees, nothing beyond about 70.
      const float facing = Dot(Normalized(p - c), dir);
      return WithAlpha(kWhite, alpha * SmoothStep(0.35f, 0.9f, facing));
    };
  };
  // Subtracting a slightly shifted circle leaves a sliver. The shift is about 8.5 units, so it is
  // 48 + 8.5 - 47 = 9.5 units thick at the upper left.
  FillWith(canvas,
           Difference(Circle{frame.P(64, 64), frame.L(48)}, Circle{frame.P(70, 70), frame.L(47)}),
           frame.Edge(2.5f), arcPaint({-1, -1}, 0.9f));
  Fill(canvas, Circle{frame.P(37, 37), frame.L(5.5f)}, frame.Edge(2.5f), WithAlpha(kWhite, 0.95f));
  FillWith(canvas,
           Difference(Circle{frame.P(64, 64), frame.L(50)}, Circle{frame.P(60, 60), frame.L(49)}),
           frame.Edge(2.5f), arcPaint({1, 1}, 0.55f));
}

void PaintDaisy(Canvas& canvas, const Frame& frame) {
  constexpr int kPetals = 14;
  const Rgba petal = Rgb(1, 1, 1);
  const Rgba petalRim = Rgb(0.78f, 0.8f, 0.9f);
  for (int i = 0; i < kPetals; ++i) {
    // Starts at the top, since y grows downwards, and goes clockwise. This is a design angle: P
    // and A each add the frame's turn once, so do not add it here.
    const float a = -kPi / 2 + 2 * kPi * static_cast<float>(i) / kPetals;
    const Vec2 along{std::cos(a), std::sin(a)};
    const Vec2 centre = frame.P(Vec2{64, 64} + along * 34);
    const Ellipse shape{centre, {frame.L(23), frame.L(9.5f)}, frame.A(a)};
    FillWith(canvas, shape, frame.Edge(1.5f), [&](Vec2 p, float d) {
      // A touch of cool grey where the petal tucks under the heart.
      const float inner = Clamp01(1 - Length(p - frame.P(64, 64)) / frame.L(30));
      const Rgba body = Mix(petal, petalRim, 0.5f * inner);
      return Mix(body, petalRim, SmoothStep(-frame.L(2.5f) - 0.8f, -frame.L(2.5f) + 0.8f, d));
    });
  }
  const Rgba heart = Rgb(1.0f, 0.8f, 0.12f);
  // Painted after the petals to hide their inner ends, which reach in to radius 11.
  FillShaded(canvas, frame, Circle{frame.P(64, 64), frame.L(18)}, heart, Rgb(0.93f, 0.52f, 0.05f),
             3.0f, 0.3f, 18, frame.P(64, 64));
  SoftSpot(canvas, frame, {58, 57}, {6, 4}, -0.6f, 4, WithAlpha(kWhite, 0.6f));
}

void PaintTulip(Canvas& canvas, const Frame& frame) {
  const Rgba green = Rgb(0.3f, 0.72f, 0.28f);
  const Rgba greenRim = DeepShade(green, 0.35f);
  // The stem's upper end at y = 74 lies inside the cup, which is painted later and hides the join.
  FillShaded(canvas, frame, Capsule{frame.P(64, 74), frame.P(64, 121), frame.L(4.5f)}, green,
             greenRim, 2, 0.1f, 30, frame.P(64, 100));
  FillShaded(canvas, frame, Ellipse{frame.P(45, 102), {frame.L(23), frame.L(8.5f)}, frame.A(0.75f)},
             green, greenRim, 2.5f, 0.25f, 12, frame.P(45, 102));
  FillShaded(canvas, frame, Ellipse{frame.P(83, 106), {frame.L(20), frame.L(7.5f)}, frame.A(-0.8f)},
             green, greenRim, 2.5f, 0.25f, 12, frame.P(83, 106));

  const Rgba red = Rgb(0.95f, 0.2f, 0.25f);
  const Rgba rim = DeepShade(red, 0.4f);
  // Darker than the cup, so the two side petals read as standing behind it.
  const Rgba back = Darker(red, 0.12f);
  FillShaded(canvas, frame, Ellipse{frame.P(48, 45), {frame.L(15), frame.L(28)}, frame.A(-0.32f)},
             back, rim, 3, 0.2f, 30, frame.P(48, 45));
  FillShaded(canvas, frame, Ellipse{frame.P(80, 45), {frame.L(15), frame.L(28)}, frame.A(0.32f)},
             back, rim, 3, 0.2f, 30, frame.P(80, 45));
  const auto cup =
      SmoothUnion(Ellipse{frame.P(64, 58), {frame.L(26), frame.L(21)}, frame.angle},
                  Ellipse{frame.P(64, 42), {frame.L(15), frame.L(29)}, frame.angle}, frame.L(6));
  // A reach of 34 around y = 46 spans 12 to 80, just enclosing the cup's two ellipses, which span
  // 13 to 79.
  FillShaded(canvas, frame, cup, red, rim, 3, 0.28f, 34, frame.P(64, 46));
  SoftSpot(canvas, frame, {57, 38}, {4.5f, 11}, 0.15f, 6, WithAlpha(kWhite, 0.5f));
}

void PaintSunflower(Canvas& canvas, const Frame& frame) {
  constexpr int kPetals = 16;
  const Vec2 c{64, 64};
  const Rgba back = Rgb(1.0f, 0.66f, 0.08f);
  const Rgba front = Rgb(1.0f, 0.84f, 0.12f);
  // The back layer is turned by half a step (11.25 degrees) and reaches 6 units further, so its
  // tips show between the front petals.
  for (int layer = 0; layer < 2; ++layer) {
    const Rgba colour = layer == 0 ? back : front;
    const float reach = layer == 0 ? 59.0f : 53.0f;
    for (int i = 0; i < kPetals; ++i) {
      const float a =
          -kPi / 2 + 2 * kPi * (static_cast<float>(i) + (layer == 0 ? 0.5f : 0.0f)) / kPetals;
      const Vec2 along{std::cos(a), std::sin(a)};
      // Petals start at radius 22, under the brown disc of radius 26 that is painted afterwards.
      const TaperedCapsule petal{frame.P(c + along * 22), frame.P(c + along * reach), frame.L(10),
                                 frame.L(2.5f)};
      FillShaded(canvas, frame, petal, colour, DeepShade(colour, 0.22f), 2, 0.15f, 60,
                 frame.P(64, 64));
    }
  }
  const Rgba brown = Rgb(0.5f, 0.3f, 0.12f);
  FillShaded(canvas, frame, Circle{frame.P(64, 64), frame.L(26)}, brown, DeepShade(brown, 0.4f),
             3.0f, 0.18f, 26, frame.P(64, 64));
  // Seeds on a sunflower spiral.
  const float golden = kPi * (3 - std::sqrt(5.0f));
  for (int i = 1; i < 60; ++i) {
    // The square root spreads the seeds evenly over the disc, as area grows with the radius
    // squared. Seed 52 lands at about 20.9 and seed 53 at 21.1, so the limit on `r` ends the loop,
    // not the count.
    const float r = 2.9f * std::sqrt(static_cast<float>(i));
    if (r > 21) break;
    const Vec2 p = OnCircle(c, r, golden * static_cast<float>(i));
    Fill(canvas, Circle{frame.P(p), frame.L(1.5f)}, frame.Edge(1.2f),
         WithAlpha(Rgb(0.3f, 0.16f, 0.05f), 0.8f));
  }
  SoftSpot(canvas, frame, {55, 54}, {8, 5}, -0.6f, 6, WithAlpha(kWhite, 0.35f));
}

void PaintBlossom(Canvas& canvas, const Frame& frame) {
  constexpr int kPetals = 5;
  const Vec2 c{64, 66};
  const Rgba pink = Rgb(1.0f, 0.6f, 0.78f);
  const Rgba rim = DeepShade(pink, 0.25f);
  const Rgba heart = Rgb(1.0f, 0.93f, 0.95f);
  for (int i = 0; i < kPetals; ++i) {
    const float a = -kPi / 2 + 2 * kPi * static_cast<float>(i) / kPetals;
    const Vec2 along{std::cos(a), std::sin(a)};
    // The small circle notches the petal's tip: the petal ends at radius 54 and the notch starts
    // at 51, so it cuts 3 units deep.
    const auto petal = Difference(Circle{frame.P(c + along * 29), frame.L(25)},
                                  Circle{frame.P(c + along * 58), frame.L(7)});
    FillWith(canvas, petal, frame.Edge(1.6f), [&](Vec2 p, float d) {
      const float k = Clamp01(Length(p - frame.P(c)) / frame.L(50));
      // Pale up to radius 5 and fully pink from radius 30, because `k` is measured against 50.
      const Rgba body = Mix(heart, pink, SmoothStep(0.1f, 0.6f, k));
      return Mix(body, rim, SmoothStep(-frame.L(3) - 0.8f, -frame.L(3) + 0.8f, d));
    });
  }
  const Rgba stamen = Rgb(0.93f, 0.35f, 0.55f);
  const Rgba pollen = Rgb(1.0f, 0.8f, 0.15f);
  for (int i = 0; i < kPetals; ++i) {
    // The half step puts each stamen between two petals.
    const float a = -kPi / 2 + 2 * kPi * (static_cast<float>(i) + 0.5f) / kPetals;
    const Vec2 tip = OnCircle(c, 17, a);
    Fill(canvas, Capsule{frame.P(c), frame.P(tip), frame.L(1.5f)}, frame.Edge(1.2f), stamen);
    Fill(canvas, Circle{frame.P(tip), frame.L(3.5f)}, frame.Edge(1.2f), pollen);
  }
  // Comes last to cover the point where the stamens meet.
  Fill(canvas, Circle{frame.P(c), frame.L(6)}, frame.Edge(1.5f), pollen);
}

}  // namespace plimsy::assetgen
