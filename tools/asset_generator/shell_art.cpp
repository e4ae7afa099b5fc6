// The application's own pictures: the round buttons its screens add to the interface set (undo,
// redo, the grown-ups' corner, the friendly messages' badges, making a movie, saving a picture)
// and the main menu's picture, a bright wall of paint splashes, a rainbow and sparkles around a
// calm middle where the buttons sit. Each picture uses its own fixed seed.
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "asset_generator/noise.h"
#include "asset_generator/pictures.h"
#include "asset_generator/shapes.h"

namespace plimsy::assetgen {

namespace {

constexpr Rgba kOrange{1.0f, 0.6f, 0.14f, 1};
constexpr Rgba kYellow{1.0f, 0.82f, 0.16f, 1};
constexpr Rgba kGreen{0.3f, 0.76f, 0.33f, 1};
constexpr Rgba kCyan{0.12f, 0.72f, 0.88f, 1};
constexpr Rgba kBlue{0.24f, 0.52f, 0.98f, 1};
constexpr Rgba kPurple{0.6f, 0.38f, 0.94f, 1};
constexpr Rgba kPink{1.0f, 0.42f, 0.68f, 1};
constexpr Rgba kRed{0.95f, 0.27f, 0.3f, 1};
constexpr Rgba kCoral{1.0f, 0.45f, 0.32f, 1};

void Paint(Canvas& c, const auto& shape, const Frame& f, Rgba colour = kWhite) {
  Fill(c, shape, f.Edge(1.6f), colour);
}

// An arc of a circle from angle a0 clockwise to a1 (radians, y down), `width` wide, with round
// ends.
auto Arc(Vec2 centre, float r, float width, float a0, float a1) {
  return Custom(
      [=](Vec2 p) {
        const Vec2 d = p - centre;
        float t = std::atan2(d.y, d.x) - a0;
        while (t < 0) t += 2 * kPi;
        while (t >= 2 * kPi) t -= 2 * kPi;
        if (t <= a1 - a0) return std::fabs(Length(d) - r) - width * 0.5f;
        const float e0 = Length(p - OnCircle(centre, r, a0));
        const float e1 = Length(p - OnCircle(centre, r, a1));
        return std::min(e0, e1) - width * 0.5f;
      },
      Box::Around(centre, r + width, r + width));
}

Polygon Triangle(Vec2 a, Vec2 b, Vec2 c, float rounding) {
  Polygon p;
  p.points = {a, b, c};
  p.rounding = rounding;
  return p;
}

// A U-turn arrow: its head points left along the top, its shaft turns down round the right
// and comes back along the bottom (mirrored: the other way round).
void TurnArrow(Canvas& c, const Frame& f, bool mirrored) {
  auto P = [&](float x, float y) { return f.P(mirrored ? 128 - x : x, y); };
  const float w = f.L(11);
  Paint(c, Capsule{P(46, 44), P(72, 44), w * 0.5f}, f);
  const float a0 = mirrored ? kPi * 0.5f : -kPi * 0.5f;
  Paint(c, Arc(P(72, 67), f.L(23), w, a0, a0 + kPi), f);
  Paint(c, Capsule{P(72, 90), P(52, 90), w * 0.5f}, f);
  Paint(c, Triangle(P(24, 44), P(50, 24), P(50, 64), f.L(3)), f);
}

void UndoGlyph(Canvas& c, const Frame& f, Rgba) {
  TurnArrow(c, f, false);
}

void RedoGlyph(Canvas& c, const Frame& f, Rgba) {
  TurnArrow(c, f, true);
}

// A lower-case "i" for the grown-ups' corner.
void InfoGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, Circle{f.P(64, 38), f.L(9)}, f);
  Paint(c, Capsule{f.P(64, 60), f.P(64, 92), f.L(8.5f)}, f);
  Paint(c, Capsule{f.P(54, 60), f.P(64, 60), f.L(6)}, f);
}

// A round, surprised face: a drawing that could not be opened.
void OopsGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Paint(c, Circle{f.P(64, 66), f.L(36)}, f);
  const Rgba ink = DeepShade(accent, 0.5f);
  Paint(c, Ellipse{f.P(51, 58), {f.L(5), f.L(7)}, 0}, f, ink);
  Paint(c, Ellipse{f.P(77, 58), {f.L(5), f.L(7)}, 0}, f, ink);
  Paint(c, Ring{f.P(64, 82), f.L(7), f.L(5)}, f, ink);
  // Rosy cheeks.
  Paint(c, Ellipse{f.P(42, 72), {f.L(6), f.L(4)}, 0}, f, WithAlpha(kPink, 0.7f));
  Paint(c, Ellipse{f.P(86, 72), {f.L(6), f.L(4)}, 0}, f, WithAlpha(kPink, 0.7f));
}

// A page covered in scribbles with a star on it: this page is full.
void PageFullGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Polygon page;
  page.points = {f.P(38, 30), f.P(90, 30), f.P(90, 98), f.P(38, 98)};
  page.rounding = f.L(6);
  Paint(c, page, f);
  const Rgba colours[] = {kRed, kBlue, kYellow, kPurple};
  for (int i = 0; i < 4; ++i) {
    const float y = 44 + 14.0f * static_cast<float>(i);
    Paint(
        c,
        Stroke{{f.P(46, y), f.P(56, y - 4), f.P(66, y + 3), f.P(76, y - 3), f.P(82, y)}, f.L(3.4f)},
        f, colours[i]);
  }
  Paint(c, Star(f.P(88, 88), f.L(20), f.L(9), 5, 0, f.L(3)), f, kYellow);
  (void)accent;
}

// The save arrow over a tray, with a small cloud of worry beside it: keeping did not work.
void NoSaveGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Paint(c, Capsule{f.P(56, 32), f.P(56, 64), f.L(8)}, f);
  Paint(c, Stroke{{f.P(40, 50), f.P(56, 66), f.P(72, 50)}, f.L(8)}, f);
  Paint(c, Stroke{{f.P(30, 70), f.P(30, 92), f.P(82, 92), f.P(82, 70)}, f.L(7.5f)}, f);
  Paint(c, Circle{f.P(92, 42), f.L(17)}, f);
  Paint(c, Capsule{f.P(92, 33), f.P(92, 44), f.L(4)}, f, accent);
  Paint(c, Circle{f.P(92, 52), f.L(4)}, f, accent);
}

// A clapperboard with a play sign: make a movie of the drawing.
void MovieGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Paint(c, RoundedBox{f.P(64, 80), {f.L(35), f.L(21)}, f.L(6), f.A(0)}, f);
  // The clapper, lifted open at its right end, striped in the button's colour.
  const Frame arm{f.P(30, 50), f.scale, f.angle - 0.3f};
  Paint(c, RoundedBox{arm.P(98, 64), {arm.L(35), arm.L(7.5f)}, arm.L(3), arm.A(0)}, f);
  for (int i = 0; i < 4; ++i) {
    const float x = 76 + 16.0f * static_cast<float>(i);
    Polygon stripe;
    stripe.points = {arm.P(x, 58), arm.P(x + 8, 58), arm.P(x + 2, 70), arm.P(x - 6, 70)};
    stripe.rounding = f.L(1);
    Paint(c, stripe, f, accent);
  }
  Paint(c, Circle{f.P(31, 50), f.L(5)}, f);
  Paint(c, Triangle(f.P(55, 68), f.P(55, 92), f.P(77, 80), f.L(3)), f, accent);
}

// An instant photo, tilted, of a sunny hill: keep the drawing as a picture.
void SavePictureGlyph(Canvas& c, const Frame& f, Rgba accent) {
  const Frame g{f.centre, f.scale, f.angle - 0.16f};
  Paint(c, RoundedBox{g.P(64, 64), {g.L(31), g.L(36)}, g.L(5), g.A(0)}, g);
  Paint(c, RoundedBox{g.P(64, 55), {g.L(24), g.L(21)}, g.L(3), g.A(0)}, g,
        Rgba{0.62f, 0.84f, 1.0f, 1});
  Polygon hills;
  hills.points = {g.P(40, 76), g.P(53, 57), g.P(63, 68), g.P(74, 58), g.P(88, 76)};
  hills.rounding = g.L(1.5f);
  Paint(c, hills, g, kGreen);
  Paint(c, Circle{g.P(77, 44), g.L(6)}, g, kYellow);
  Paint(c, Star(g.P(64, 89), g.L(7), g.L(3.2f), 5, g.A(0), g.L(1)), g, accent);
}

// ---- The main menu's picture ------------------------------------------------------------------

// A soft blob of paint: a circle whose edge wobbles by a few pixels.
auto Splash(Vec2 centre, float r, uint32_t seed) {
  return Custom(
      [=](Vec2 p) {
        const Vec2 d = p - centre;
        const float a = std::atan2(d.y, d.x);
        const float wobble =
            ValueNoise(std::cos(a) * 2.2f + 5, std::sin(a) * 2.2f + 5, seed) * 0.22f +
            ValueNoise(std::cos(a) * 6 + 9, std::sin(a) * 6 + 9, seed + 7) * 0.08f;
        return Length(d) - r * (0.88f + wobble);
      },
      Box::Around(centre, r * 1.25f, r * 1.25f));
}

// 960 x 600: a sky from lilac to warm cream, a rainbow over the top, splashes of paint along the
// edges with drops around them, and sparkles; the middle stays calm for the buttons.
Canvas MenuBackground() {
  Canvas c(960, 600);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const float t = static_cast<float>(y) / static_cast<float>(c.height());
      const float n = Fbm(static_cast<float>(x), static_cast<float>(y), 200, 200, 3, 0.5f, 0x3E7A);
      const Rgba sky = Mix(Rgb(0.8f, 0.86f, 1.0f), Rgb(1.0f, 0.95f, 0.86f), SmoothStep(0, 1, t));
      c.At(x, y) = Mix(sky, Rgb(1, 1, 1), 0.1f * n);
    }
  }
  // The rainbow, faint, behind everything else.
  const Rgba bands[] = {kRed, kOrange, kYellow, kGreen, kCyan, kBlue, kPurple};
  for (int i = 0; i < 7; ++i) {
    const float r = 430 - 15.0f * static_cast<float>(i);
    Fill(c, Arc({480, 520}, r, 16, kPi * 1.08f, kPi * 1.92f), 2, WithAlpha(bands[i], 0.33f));
  }
  struct Blob {
    Vec2 at;
    float r;
    Rgba colour;
  };
  const std::array<Blob, 12> blobs = {{{{40, 60}, 90, kPink},
                                       {{150, -10}, 70, kYellow},
                                       {{920, 40}, 100, kCyan},
                                       {{820, -20}, 60, kGreen},
                                       {{-10, 330}, 80, kOrange},
                                       {{970, 330}, 85, kPurple},
                                       {{60, 600}, 110, kBlue},
                                       {{230, 640}, 80, kGreen},
                                       {{900, 610}, 110, kRed},
                                       {{720, 650}, 70, kYellow},
                                       {{480, 660}, 60, kPink},
                                       {{350, -40}, 55, kCoral}}};
  Rng rng(0xB10B);
  for (size_t i = 0; i < blobs.size(); ++i) {
    const Blob& b = blobs[i];
    const uint32_t seed = 0x51A5 + static_cast<uint32_t>(i) * 31;
    Canvas layer(c.width(), c.height());
    FillWith(layer, Splash(b.at, b.r, seed), 2.2f, [&](Vec2 p, float d) {
      const float t = Clamp01((p.y - (b.at.y - b.r)) / (2 * b.r));
      return Mix(Mix(Lighter(b.colour, 0.25f), b.colour, t), DeepShade(b.colour, 0.12f),
                 SmoothStep(-4.5f, -2.5f, d));
    });
    // A few drops flung from the splash towards the middle.
    const Vec2 towards = Normalized(Vec2{480, 300} - b.at);
    for (int k = 0; k < 4; ++k) {
      const float along = b.r * (1.15f + 0.35f * static_cast<float>(k) + 0.2f * rng.Unit());
      const float side = (rng.Unit() - 0.5f) * b.r * 1.4f;
      const Vec2 at = b.at + towards * along + Vec2{-towards.y, towards.x} * side;
      const float r = 5 + 9 * rng.Unit() * (1 - 0.18f * static_cast<float>(k));
      Fill(layer, Circle{at, r}, 1.8f, b.colour);
    }
    Fill(layer, Ellipse{b.at + Vec2{-b.r * 0.3f, -b.r * 0.35f}, {b.r * 0.28f, b.r * 0.14f}, -0.5f},
         6, WithAlpha(kWhite, 0.35f));
    c.Draw(DropShadow(layer, 6, {0, 5}, WithAlpha(Rgb(0.2f, 0.14f, 0.4f), 0.22f)), 0, 0);
    c.Draw(layer, 0, 0);
  }
  for (int i = 0; i < 18; ++i) {
    const Vec2 at{40 + 880 * rng.Unit(), 30 + 540 * rng.Unit()};
    // Keep the middle, where the buttons are, calm.
    if (std::fabs(at.x - 480) < 300 && std::fabs(at.y - 300) < 200) continue;
    const Rgba colour = bands[static_cast<size_t>(i) % 7];
    Fill(c, Star(at, 9 + 7 * rng.Unit(), 3.5f, 4, 0, 0.8f), 1.4f, WithAlpha(colour, 0.9f));
  }

  return c;
}

struct ShellPicture {
  std::string name;
  std::function<Canvas()> draw;
};

const std::vector<ShellPicture>& Entries() {
  static const std::vector<ShellPicture> entries = {
      {"ui/buttons/undo", [] { return DrawRoundButton(kCyan, UndoGlyph); }},
      {"ui/buttons/redo", [] { return DrawRoundButton(kCyan, RedoGlyph); }},
      {"ui/buttons/info", [] { return DrawRoundButton(kPurple, InfoGlyph); }},
      {"ui/buttons/oops", [] { return DrawRoundButton(kOrange, OopsGlyph); }},
      {"ui/buttons/page_full", [] { return DrawRoundButton(kGreen, PageFullGlyph); }},
      {"ui/buttons/no_save", [] { return DrawRoundButton(kCoral, NoSaveGlyph); }},
      {"ui/buttons/movie", [] { return DrawRoundButton(kPurple, MovieGlyph); }},
      {"ui/buttons/save_picture", [] { return DrawRoundButton(kPink, SavePictureGlyph); }},
      {"ui/menu_background", MenuBackground},
  };
  return entries;
}

}  // namespace

std::vector<std::string> ShellPictureNames() {
  std::vector<std::string> names;
  for (const ShellPicture& e : Entries()) names.push_back(e.name);
  return names;
}

Canvas DrawShellPicture(std::string_view name) {
  for (const ShellPicture& e : Entries())
    if (e.name == name) return e.draw();
  throw std::invalid_argument("no shell picture \"" + std::string(name) + "\"");
}

}  // namespace plimsy::assetgen
