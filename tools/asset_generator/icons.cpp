// The brush icons: one friendly picture per brush of what it draws, bold enough to read at
// 64 px. All share one look: bright shapes with a darker rim of their own hue, a lighter top,
// and a soft shadow underneath.
#include <array>
#include <stdexcept>
#include <string>

#include "asset_generator/motifs.h"
#include "asset_generator/noise.h"
#include "asset_generator/pictures.h"
#include "asset_generator/shapes.h"

namespace plimsy::assetgen {

namespace {

// Draws each brush's icon on a transparent square canvas and hands it out by brush name. A table
// pairs names with drawing functions; the name list is built from that table, and a lookup runs
// the matching function. Each function paints back to front, so later shapes cover the joins of
// earlier ones, and ends in Finish, which must come last because it builds the shadow from the
// finished layer. Coordinates are canvas pixels with y growing downwards, and paint callbacks get
// the pixel position and its signed distance to the shape's edge, negative inside.
constexpr int kIconSize = 128;

// Opaque colours shared by several icons; a colour that only one icon needs is written inside that
// icon's function.
constexpr Rgba kRed{0.95f, 0.26f, 0.3f, 1};
constexpr Rgba kOrange{1.0f, 0.58f, 0.12f, 1};
constexpr Rgba kYellow{1.0f, 0.84f, 0.15f, 1};
constexpr Rgba kGreen{0.32f, 0.78f, 0.34f, 1};
constexpr Rgba kBlue{0.22f, 0.52f, 1.0f, 1};
constexpr Rgba kPurple{0.62f, 0.38f, 0.95f, 1};
constexpr Rgba kPink{1.0f, 0.45f, 0.72f, 1};
constexpr Rgba kCyan{0.15f, 0.78f, 0.9f, 1};

// Fill with a darker rim of the same hue and a top that is `topLight` lighter than the bottom
// of the shape's box.
template <class Shape>
void FillBold(Canvas& canvas, const Shape& shape, Rgba colour, float rimWidth = 3.5f,
              float topLight = 0.25f, float rimShade = 0.3f) {
  // The gradient runs down the canvas over this box, not along the shape, so a tilted pen is still
  // lit from above. The lower limit of 1 on the height keeps a very flat shape from dividing by
  // zero.
  const Box box = shape.Bounds();
  const Rgba rim = DeepShade(colour, rimShade);
  const Rgba top = Lighter(colour, topLight);
  // The rim lies inside the outline. With rimWidth 3.5 the colour blends from body to rim between
  // d = -4.3 and d = -2.7, and everything nearer the edge is pure rim.
  FillWith(canvas, shape, 1.6f, [&](Vec2 p, float d) {
    const float t = Clamp01((p.y - box.y0) / std::max(1.0f, box.y1 - box.y0));
    return Mix(Mix(top, colour, t), rim, SmoothStep(-rimWidth - 0.8f, -rimWidth + 0.8f, d));
  });
}

// A soft highlight: a white ellipse with a wide edge.
void Gloss(Canvas& canvas, Vec2 c, Vec2 radii, float angle, float alpha, float softness = 5) {
  // The large softness is what makes this a glow; with the 1.6 used for solid shapes it would look
  // like a white sticker.
  Fill(canvas, Ellipse{c, radii, angle}, softness, WithAlpha(kWhite, alpha));
}

// A box lying along the line from `origin` in direction `dir`, from s0 to s1 along it.
RoundedBox Along(Vec2 origin, Vec2 dir, float s0, float s1, float halfWidth, float radius) {
  // `dir` must have length 1, because s0 and s1 are pixels along it. For s0 = 26 and s1 = 92 the
  // centre sits 59 from the origin and the half length is 33.
  const Vec2 centre = origin + dir * ((s0 + s1) * 0.5f);
  return RoundedBox{centre, {(s1 - s0) * 0.5f, halfWidth}, radius, std::atan2(dir.y, dir.x)};
}

// The soft shadow under everything, and colour bled into the empty pixels.
Canvas Finish(const Canvas& layer) {
  // The shadow goes into a new canvas first and the artwork over it, so the shadow shows only
  // where the artwork leaves room. Bleeding comes last, when the final empty pixels are known.
  Canvas out = DropShadow(layer, 3, {1.5f, 3.5f}, Rgba{0.12f, 0.1f, 0.25f, 0.3f});
  out.Draw(layer, 0, 0);
  BleedColour(out);
  return out;
}

// A sine wave along a straight line, as steps + 1 points including both ends. With a whole number
// of waves the sine is zero at both ends, so the curve starts at `from` and finishes at `to`.
// `steps` must be at least 1, or t becomes 0 / 0.
std::vector<Vec2> Wave(Vec2 from, Vec2 to, float amplitude, float waves, int steps = 40) {
  std::vector<Vec2> points;
  const Vec2 dir = to - from;
  const Vec2 normal = Normalized(Vec2{-dir.y, dir.x});
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    points.push_back(from + dir * t + normal * (amplitude * std::sin(t * waves * 2 * kPi)));
  }
  return points;
}

Canvas MarkerIcon() {
  Canvas c(kIconSize, kIconSize);
  const Rgba ink = kRed;
  // The line it has just drawn: a soft-edged, wavy swoosh.
  Stroke swoosh{Wave({10, 104}, {52, 106}, 7, 1.0f), 8.5f};
  FillWith(c, swoosh, 3.0f, [&](Vec2, float) { return ink; });
  // The pen, leaning up and to the right from its tip at the end of the line.
  const Vec2 tip{54, 105};
  // Both the nib and the body are placed by distance from `tip` along this direction, so changing
  // it turns the whole pen about its tip.
  const Vec2 dir = Normalized(Vec2{0.6f, -0.8f});
  FillBold(c, TaperedCapsule{tip + dir * 2.5f, tip + dir * 16, 3.5f, 9.0f}, Darker(ink, 0.05f),
           2.5f);
  // The parts overlap along the pen: nib to 16, collar 14 to 28, barrel 26 to 92, cap 76 to 92.
  // Each is drawn over the one before, which hides the seams.
  FillBold(c, Along(tip, dir, 14, 28, 15, 4), Rgb(0.93f, 0.93f, 0.97f), 3, 0.1f, 0.25f);
  FillBold(c, Along(tip, dir, 26, 92, 17, 9), ink, 3.5f, 0.3f);
  FillBold(c, Along(tip, dir, 76, 92, 17, 9), Darker(ink, 0.18f), 3.5f, 0.2f);
  const Vec2 side{dir.y, -dir.x};  // across the pen, towards its upper left
  Fill(c, Capsule{tip + dir * 34 + side * 9, tip + dir * 70 + side * 9, 3.2f}, 3,
       WithAlpha(kWhite, 0.6f));
  return Finish(c);
}

Canvas ChalkIcon() {
  Canvas c(kIconSize, kIconSize);
  const Rgba wood = Rgb(0.86f, 0.58f, 0.32f);
  const Rgba slate = Rgb(0.16f, 0.42f, 0.36f);
  FillBold(c, RoundedBox{{64, 60}, {57, 47}, 15, 0}, wood, 3, 0.25f);
  // The slate spans y 23 to 97 (60 plus and minus 37), which is where the 23 and 74 of its
  // gradient come from.
  FillWith(c, RoundedBox{{64, 60}, {47, 37}, 8, 0}, 1.5f, [&](Vec2 p, float) {
    return Mix(Lighter(slate, 0.12f), slate, Clamp01((p.y - 23) / 74));
  });
  // A smiling face in dusty chalk.
  const Rgba chalk = Rgb(0.98f, 0.98f, 0.96f);
  // The noise is sampled at canvas positions, so one grain runs through ring, eyes and smile.
  // Opacity goes from 0.55 where the noise is 0.32 or less to 1 from 0.52 up, so the chalk thins
  // but never breaks.
  auto dusty = [&](Vec2 p, float) {
    const float dust = Fbm(p.x, p.y, 4, 4, 2, 0.5f, 0xC4A1);
    return WithAlpha(chalk, 0.55f + 0.45f * SmoothStep(0.32f, 0.52f, dust));
  };
  FillWith(c, Ring{{64, 58}, 24, 5.5f}, 1.8f, dusty);
  FillWith(c, Circle{{55, 52}, 4}, 1.8f, dusty);
  FillWith(c, Circle{{73, 52}, 4}, 1.8f, dusty);
  Stroke smile{{}, 2.8f};
  // Seventeen points from 36 to 144 degrees; as y grows downwards, the middle one at 90 degrees is
  // the lowest point of the smile.
  for (int i = 0; i <= 16; ++i) {
    const float a = kPi * (0.2f + 0.6f * static_cast<float>(i) / 16.0f);
    smile.points.push_back(OnCircle({64, 58}, 13, a));
  }
  FillWith(c, smile, 1.8f, dusty);
  // A stick of chalk resting on the frame.
  const Vec2 from{70, 112}, to{112, 98};
  FillBold(c, Capsule{from, to, 6.5f}, Rgb(0.98f, 0.98f, 1.0f), 2.5f, 0, 0.22f);
  Fill(c, Capsule{from + Vec2{4, -3.5f}, to + Vec2{-5, -3.5f}, 1.6f}, 2, WithAlpha(kWhite, 0.9f));
  return Finish(c);
}

Canvas RainbowIcon() {
  Canvas c(kIconSize, kIconSize);
  constexpr std::array<Rgba, 6> kBands = {Rgba{0.96f, 0.26f, 0.26f, 1}, kOrange, kYellow, kGreen,
                                          Rgba{0.2f, 0.6f, 1.0f, 1},    kPurple};
  const Vec2 centre{64, 94};
  constexpr float kOuter = 58, kBand = 8;
  for (size_t i = 0; i < kBands.size(); ++i) {
    // The middle radius of each band: 58 - 4 = 54 for the outermost, then 8 less each time, down
    // to 14 for the sixth.
    const float mid = kOuter - kBand * (static_cast<float>(i) + 0.5f);
    // The custom shape is negative above the centre line, so the intersection keeps only the upper
    // half of the ring. The extra 0.6 of width makes neighbouring bands overlap, so no gap shows
    // between their soft edges.
    const auto arc = Intersection(
        Ring{centre, mid, kBand + 0.6f},
        Custom([&](Vec2 p) { return p.y - centre.y; }, Box::Around(centre, kOuter, kOuter)));
    FillWith(c, arc, 1.2f, [&](Vec2, float) { return kBands[i]; });
  }
  // A white sheen along the outer band.
  Fill(c,
       Intersection(Ring{centre, kOuter - 3.5f, 2.2f},
                    Custom([&](Vec2 p) { return p.y - centre.y + 30; },
                           Box::Around(centre, kOuter, kOuter))),
       2.0f, WithAlpha(kWhite, 0.45f));
  // Clouds at both feet.
  const Rgba cloud = Rgb(1, 1, 1);
  for (float x : {24.0f, 104.0f}) {
    // Mirrors the cloud: every x offset is multiplied by s, so the circle at 24 - 12 = 12 on the
    // left has its partner at 104 + 12 = 116 on the right.
    const float s = x < 64 ? 1.0f : -1.0f;
    const auto puff =
        SmoothUnion(SmoothUnion(Circle{{x - 12 * s, 100}, 12}, Circle{{x + 2 * s, 92}, 15}, 4.0f),
                    SmoothUnion(Circle{{x + 15 * s, 101}, 11},
                                RoundedBox{{x + 1 * s, 104}, {24, 9}, 9, 0}, 4.0f),
                    4.0f);
    // A plain white base, with no lighter top and no darker rim. It is needed because the next
    // pass is mostly see-through and the rainbow's feet would show.
    FillBold(c, puff, cloud, 3.0f, 0, 0.0f);
    // Blue over the white: solid in the outer 3.2 pixels as a rim, and inside only a tint that
    // grows from nothing at y 92 to a quarter at y 114.
    FillWith(c, puff, 1.6f, [&](Vec2 p, float d) {
      const float shade = SmoothStep(92, 114, p.y) * 0.25f;
      return WithAlpha(Rgb(0.72f, 0.8f, 0.95f), d > -3.2f ? 1.0f : shade);
    });
  }
  return Finish(c);
}

Canvas CrayonIcon() {
  Canvas c(kIconSize, kIconSize);
  const Rgba wax = Rgb(0.16f, 0.5f, 0.98f);
  // A patch coloured in back and forth, with the paper showing where the crayon skipped.
  Stroke scribble{{}, 6.5f};
  // Turning points of the scribble, alternating between its left and right side while moving down.
  const Vec2 corners[] = {{12, 76},  {38, 64}, {14, 90},  {46, 76},
                          {18, 104}, {52, 88}, {30, 112}, {57, 99}};
  // Each stretch gives eight points starting at its first corner and stopping short of its second,
  // so no corner is doubled. That is why the last corner has to be added after the loop.
  for (size_t i = 1; i < std::size(corners); ++i) {
    for (int k = 0; k < 8; ++k) {
      scribble.points.push_back(Lerp(corners[i - 1], corners[i], static_cast<float>(k) / 8));
    }
  }
  scribble.points.push_back(corners[std::size(corners) - 1]);
  FillWith(c, scribble, 2.0f, [&](Vec2 p, float) {
    // One noise value does two jobs: below 0.3 the wax is missing, from 0.4 it is solid, and above
    // 0.62 it turns lighter.
    const float tooth = Fbm(p.x, p.y, 6, 3, 3, 0.55f, 0xC8A7);
    return WithAlpha(Mix(wax, Lighter(wax, 0.4f), SmoothStep(0.62f, 0.7f, tooth)),
                     SmoothStep(0.3f, 0.4f, tooth));
  });
  const Vec2 tip{59, 98};
  const Vec2 dir = Normalized(Vec2{0.6f, -0.8f});
  const Vec2 side{dir.y, -dir.x};  // across the crayon, towards its upper left
  // The sharpened wax cone, then the paper wrapper with its wavy bands and a label.
  Polygon cone;
  // The corners go round the outline in order, from half width 3 near the tip to 12.5 at distance
  // 24. The wrapper starts at 20 and is drawn later, so it covers the cone's wide end.
  cone.points = {tip + dir * 2 + side * 3, tip + dir * 24 + side * 12.5f,
                 tip + dir * 24 - side * 12.5f, tip + dir * 2 - side * 3};
  cone.rounding = 2.5f;
  FillBold(c, cone, Lighter(wax, 0.1f), 3, 0.3f);
  FillBold(c, Along(tip, dir, 20, 92, 15, 3.5f), wax, 3.5f, 0.3f);
  const Rgba band = DeepShade(wax, 0.45f);
  for (float s : {29.0f, 83.0f}) {
    Stroke zigzag{{}, 1.9f};
    for (int k = 0; k <= 6; ++k) {
      // Runs across the crayon from -11 to 11, staying clear of the wrapper's edges at 15 to each
      // side.
      const float w = -11 + 22 * static_cast<float>(k) / 6;
      zigzag.points.push_back(tip + dir * (s + (k % 2 == 0 ? -2.5f : 2.5f)) + side * w);
    }
    Fill(c, zigzag, 1.4f, band);
  }
  // Distance 56 is the middle of the wrapper, which runs from 20 to 92.
  Fill(c, Ellipse{tip + dir * 56, {15, 7.5f}, std::atan2(dir.y, dir.x)}, 1.5f,
       WithAlpha(Rgb(0.97f, 0.98f, 1.0f), 0.92f));
  Fill(c, Capsule{tip + dir * 48, tip + dir * 64, 1.6f}, 1.4f, band);
  Fill(c, Capsule{tip + dir * 22 + side * 9.5f, tip + dir * 88 + side * 9.5f, 2.4f}, 3,
       WithAlpha(kWhite, 0.4f));
  return Finish(c);
}

Canvas ConfettiIcon() {
  Canvas c(kIconSize, kIconSize);
  struct Piece {
    int shape;
    float x, y, scale, angle;
    Rgba colour;
  };
  // Each shape number from 0 to 7 appears once. The order is also the painting order, so later
  // entries lie on top where pieces overlap.
  const Piece pieces[] = {
      {7, 32, 98, 0.36f, -0.5f, kBlue},   {0, 27, 30, 0.27f, 0, kPink},
      {3, 92, 27, 0.4f, 0.25f, kYellow},  {2, 100, 84, 0.33f, 0.5f, kGreen},
      {1, 60, 104, 0.26f, 0.6f, kPurple}, {5, 107, 114, 0.2f, -0.3f, kOrange},
      {6, 20, 66, 0.24f, -0.4f, kCyan},   {4, 62, 60, 0.48f, -0.15f, kRed},
  };
  for (const Piece& p : pieces) {
    PaintConfetti(c, Frame{{p.x, p.y}, p.scale, p.angle}, p.shape, p.colour, false);
  }
  // The pieces are small and overlap, so they get no rim (it would read as clutter); a gloss
  // on each gives the depth instead.
  for (const Piece& p : pieces) {
    const Frame f{{p.x, p.y}, p.scale, p.angle};
    if (p.shape == 7) continue;
    // Position, radii, angle and edge all go through the piece's frame, so the highlight follows
    // the piece when its entry in the table changes.
    Gloss(c, f.P(48, 44), {f.L(12), f.L(7)}, f.A(-0.7f), 0.45f, f.Edge(8));
  }
  return Finish(c);
}

Canvas BubblesIcon() {
  Canvas c(kIconSize, kIconSize);
  const Rgba rim{0.42f, 0.72f, 1.0f, 1};
  // Mostly transparent, so a bubble lets what was painted before it show through.
  const Rgba inside{0.65f, 0.86f, 1.0f, 0.22f};
  PaintBubble(c, Frame{{50, 72}, 0.74f, 0}, rim, inside);
  PaintBubble(c, Frame{{97, 38}, 0.42f, 0}, Rgba{0.78f, 0.5f, 1.0f, 1}, inside);
  PaintBubble(c, Frame{{101, 97}, 0.3f, 0}, Rgba{0.35f, 0.82f, 0.85f, 1}, inside);
  PaintBubble(c, Frame{{26, 20}, 0.18f, 0}, rim, inside);
  return Finish(c);
}

// A four-pointed twinkle.
void Twinkle(Canvas& c, Vec2 at, float size, Rgba colour) {
  // The inner radius and the rounding are fractions of the size, so twinkles keep their shape:
  // size 10 gives 3 and 0.6.
  FillWith(c, Star(at, size, size * 0.3f, 4, 0, size * 0.06f), 1.4f,
           [&](Vec2, float) { return colour; });
}

Canvas StarsIcon() {
  Canvas c(kIconSize, kIconSize);
  PaintStar(c, Frame{{58, 70}, 0.82f, -0.12f}, Rgb(1.0f, 0.82f, 0.1f));
  PaintStar(c, Frame{{101, 30}, 0.36f, 0.3f}, Rgb(1.0f, 0.42f, 0.7f));
  PaintStar(c, Frame{{106, 96}, 0.28f, -0.25f}, Rgb(0.3f, 0.6f, 1.0f));
  Twinkle(c, {22, 22}, 10, Rgb(1.0f, 0.72f, 0.1f));
  Twinkle(c, {70, 12}, 6, Rgb(0.4f, 0.8f, 1.0f));
  return Finish(c);
}

Canvas FlowersIcon() {
  Canvas c(kIconSize, kIconSize);
  PaintTulip(c, Frame{{36, 66}, 0.9f, -0.12f});
  PaintDaisy(c, Frame{{88, 44}, 0.62f, 0});
  PaintBlossom(c, Frame{{92, 98}, 0.46f, 0.3f});
  return Finish(c);
}

Canvas WebIcon() {
  Canvas c(kIconSize, kIconSize);
  // A curling stroke whose points are joined by chords to points further on, weaving a web
  // inside the curve.
  constexpr int kPoints = 25;
  // How many points ahead each chord reaches; a larger value gives fewer chords that cut deeper
  // into the curve.
  constexpr int kReach = 8;
  std::vector<Vec2> points;
  for (int i = 0; i < kPoints; ++i) {
    const float t = static_cast<float>(i) / (kPoints - 1);
    // Sweeps from 135 to 432 degrees, 297 in all, so the ends stay apart. The radius shrinks from
    // 50 to 46 on the way.
    const float a = kPi * (0.75f + 1.65f * t);
    points.push_back(OnCircle({64, 62}, 50 - 4 * t, a));
  }
  // Stops while i + kReach is still a valid index: 25 points and a reach of 8 give 17 chords. The
  // divisor 16 then takes t from exactly 0 to 1, through pink, orange and cyan.
  for (int i = 0; i + kReach < kPoints; ++i) {
    const float t = static_cast<float>(i) / (kPoints - kReach - 1);
    const Rgba colour = t < 0.5f ? Mix(kPink, kOrange, t * 2) : Mix(kOrange, kCyan, t * 2 - 1);
    Fill(c, Capsule{points[static_cast<size_t>(i)], points[static_cast<size_t>(i + kReach)], 1.3f},
         1.2f, colour);
  }
  // Drawn after the chords so that the thick stroke covers their ends.
  FillBold(c, Stroke{points, 5.5f}, kPurple, 2.5f, 0.2f);
  for (const Vec2& p : {points.front(), points.back()})
    FillBold(c, Circle{p, 7.5f}, kPurple, 2.5f, 0.3f);
  return Finish(c);
}

Canvas MandalaIcon() {
  Canvas c(kIconSize, kIconSize);
  const Vec2 centre{64, 64};
  constexpr int kFold = 12;
  // Steps of 30 degrees starting at -90. Passing i + 0.5 turns a ring by 15 degrees, which places
  // its parts between those of a ring using whole steps.
  auto angleOf = [](float i) { return -kPi / 2 + 2 * kPi * i / kFold; };
  // Rings are painted from the outside in. These petals span radii 29 to 59 and the pink ones 18
  // to 44, so the pink ones overlap their inner ends.
  for (int i = 0; i < kFold; ++i) {
    const float a = angleOf(static_cast<float>(i));
    FillBold(c, Ellipse{OnCircle(centre, 44, a), {15, 8}, a}, kPurple, 2.5f, 0.2f);
  }
  for (int i = 0; i < kFold; ++i) {
    const float a = angleOf(static_cast<float>(i) + 0.5f);
    FillBold(c, Ellipse{OnCircle(centre, 31, a), {13, 7}, a}, kPink, 2.5f, 0.2f);
  }
  for (int i = 0; i < kFold; ++i) {
    const float a = angleOf(static_cast<float>(i) + 0.5f);
    // These dots sit in the gaps between the purple petals and reach radius 61, just inside the
    // canvas half width of 64.
    FillBold(c, Circle{OnCircle(centre, 57, a), 4}, kCyan, 1.5f, 0.2f);
    FillBold(c, Circle{OnCircle(centre, 19, angleOf(static_cast<float>(i))), 3.6f}, kYellow, 1.2f);
  }
  FillBold(c, Circle{centre, 12}, kOrange, 3, 0.3f);
  Gloss(c, {60, 60}, {4, 2.5f}, -0.6f, 0.7f, 3);
  return Finish(c);
}

Canvas PawsIcon() {
  Canvas c(kIconSize, kIconSize);
  PaintPaw(c, Frame{{39, 87}, 0.57f, 0.45f}, kPawBrown);
  PaintPaw(c, Frame{{89, 40}, 0.57f, 0.45f}, kPawBrown);
  return Finish(c);
}

Canvas BlobIcon() {
  Canvas c(kIconSize, kIconSize);
  const Rgba colour = Rgb(0.2f, 0.75f, 0.6f);
  // The blend width of 14 melts the four circles into one outline; a plain union would leave sharp
  // notches where they meet.
  const auto blob =
      SmoothUnion(SmoothUnion(Circle{{56, 58}, 34}, Circle{{88, 46}, 24}, 14.0f),
                  SmoothUnion(Circle{{84, 86}, 26}, Circle{{40, 92}, 20}, 14.0f), 14.0f);
  const Rgba rim = DeepShade(colour, 0.3f);
  // Paints its own rim, with the same blend limits as FillBold's default, because FillBold cannot
  // put dots in the body.
  FillWith(c, blob, 1.6f, [&](Vec2 p, float d) {
    // The same soft dots as the fill texture, a shade darker than the body.
    const float cell = 16;
    // Position within a 16 pixel cell, measured from the cell's centre: x = 40 gives 2.5 - 2 - 0.5
    // = 0, the middle of a dot. Dots are full to about 2.9 pixels and gone by 5.1.
    const Vec2 q{p.x / cell - std::floor(p.x / cell) - 0.5f,
                 p.y / cell - std::floor(p.y / cell) - 0.5f};
    const float dot = 1 - SmoothStep(0.18f, 0.32f, Length(q));
    const Rgba body = Mix(Mix(Lighter(colour, 0.3f), colour, Clamp01((p.y - 24) / 90)),
                          Darker(colour, 0.08f), 0.6f * dot);
    return Mix(body, rim, SmoothStep(-4.3f, -2.7f, d));
  });
  Gloss(c, {44, 40}, {13, 7}, -0.6f, 0.55f, 7);
  Gloss(c, {34, 52}, {4, 3}, -0.6f, 0.75f, 3);
  return Finish(c);
}

Canvas EraserIcon() {
  Canvas c(kIconSize, kIconSize);
  // The line being rubbed out fades away towards the eraser.
  Stroke line{Wave({10, 104}, {70, 96}, 5, 1.0f), 6};
  // Opacity is 0.85 up to x = 20 and reaches zero at x = 66, shortly before the line's end at 70.
  FillWith(c, line, 2.5f,
           [&](Vec2 p, float) { return WithAlpha(kBlue, 0.85f * (1 - SmoothStep(20, 66, p.x))); });
  const Vec2 centre{72, 62};
  const float angle = -0.55f;
  const RoundedBox block{centre, {42, 22}, 9, angle};
  const Vec2 axis = Rotated(Vec2{1, 0}, angle);
  const Rgba pink = Rgb(1.0f, 0.58f, 0.68f);
  const Rgba sleeve = Rgb(0.3f, 0.55f, 0.98f);
  // Keeps the part of the block below -6 along its axis, the left end that faces the line: 36 of
  // its 84 pixels of length.
  FillBold(c,
           Intersection(block,
                        Custom([&](Vec2 p) { return Dot(p - centre, axis) + 6; }, block.Bounds())),
           pink, 3.5f, 0.25f);
  // The same cut with its sign reversed, so the two parts meet exactly. Both offsets must change
  // together, or a gap or an overlap appears.
  FillBold(c,
           Intersection(block,
                        Custom([&](Vec2 p) { return -Dot(p - centre, axis) - 6; }, block.Bounds())),
           sleeve, 3.5f, 0.3f);
  Gloss(c, centre + Rotated(Vec2{-14, -12}, angle), {20, 4}, angle, 0.5f, 4);
  // Crumbs.
  const Vec2 crumbs[] = {{28, 84}, {40, 78}, {20, 72}, {33, 70}};
  // One size per crumb, matched by index; the loop counts the crumbs, so both arrays need the same
  // length.
  const float sizes[] = {4.0f, 3.2f, 2.8f, 2.2f};
  for (size_t i = 0; i < std::size(crumbs); ++i) {
    FillBold(c, RoundedBox{crumbs[i], {sizes[i], sizes[i] * 0.8f}, sizes[i] * 0.5f, 0.4f * i}, pink,
             1.4f, 0.2f);
  }
  return Finish(c);
}

Canvas DebugIcon() {
  Canvas c(kIconSize, kIconSize);
  // A stroke through its points, marked as the debug brush marks them.
  Stroke curve{Wave({16, 90}, {112, 42}, 16, 1.0f), 2.2f};
  Fill(c, curve, 1.4f, Rgb(0.55f, 0.58f, 0.7f));
  for (int i = 0; i <= 6; ++i) {
    // Integer division picks points 0, 6, 13, 20, 26, 33 and 40. The 40 is Wave's default step
    // count, so the last index is the curve's last point; fewer steps would read past the end.
    const Vec2 p = curve.points[static_cast<size_t>(i * 40 / 6)];
    if (i % 2 == 0) {
      Fill(c, Circle{p, 9}, 1.4f, Rgb(1, 0, 1));
    } else {
      Fill(c, Ring{p, 8, 4.5f}, 1.4f, Rgb(0, 0.85f, 0.95f));
    }
  }
  for (int i = 0; i < 6; ++i) {
    // Three points further on than each mark above (3, 9, 16, 23, 29, 36), so the yellow dots fall
    // between the larger marks.
    const Vec2 p = curve.points[static_cast<size_t>(i * 40 / 6 + 40 / 12)];
    Fill(c, Circle{p, 4.5f}, 1.4f, Rgb(1.0f, 0.86f, 0.0f));
  }
  return Finish(c);
}

// A plain function pointer, not a std::function, lets the table be a compile-time constant.
struct IconEntry {
  std::string_view name;
  Canvas (*draw)();
};

// A new icon needs only an entry here. The order is the one BrushIconNames reports, and so the
// order in which GenerateAll writes the icon files.
constexpr IconEntry kIcons[] = {
    {"Marker", MarkerIcon},   {"Chalk", ChalkIcon},       {"Rainbow", RainbowIcon},
    {"Crayon", CrayonIcon},   {"Confetti", ConfettiIcon}, {"Bubbles", BubblesIcon},
    {"Stars", StarsIcon},     {"Flowers", FlowersIcon},   {"Web", WebIcon},
    {"Mandala", MandalaIcon}, {"Paws", PawsIcon},         {"Blob", BlobIcon},
    {"Eraser", EraserIcon},   {"Debug", DebugIcon},
};

// Copied from the table at compile time, so the names cannot drift from the drawing functions.
constexpr auto kIconNames = [] {
  std::array<std::string_view, std::size(kIcons)> names{};
  for (size_t i = 0; i < names.size(); ++i) names[i] = kIcons[i].name;
  return names;
}();

}  // namespace

// The span points at an array that lives as long as the program, so callers may keep it.
std::span<const std::string_view> BrushIconNames() {
  return kIconNames;
}

// Compares names exactly, including case, and draws afresh on each call. An unknown name throws,
// which main reports before exiting with 1; names taken from BrushIconNames are always found.
Canvas DrawBrushIcon(std::string_view brush) {
  for (const IconEntry& entry : kIcons) {
    if (entry.name == brush) return entry.draw();
  }
  throw std::invalid_argument("no icon for brush \"" + std::string(brush) + "\"");
}

}  // namespace plimsy::assetgen
