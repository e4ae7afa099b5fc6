// The interface's pictures: round, bright buttons with a bold white glyph each (one per action
// of the shell), tiles for the brush buttons, colour swatches with their shine and selection
// ring, the loader's spinner ring, rating stars, and the loader's background picture. Every
// picture carries its own soft shadow, so it can be laid on anything. Panels and bars are plain
// rounded shapes the interface draws at any size (ui/ui.h), so they need no picture.
#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include "asset_generator/motifs.h"
#include "asset_generator/noise.h"
#include "asset_generator/pictures.h"
#include "asset_generator/shapes.h"

namespace plimsy::assetgen {

namespace {

constexpr Rgba kRed{0.95f, 0.27f, 0.3f, 1};
constexpr Rgba kOrange{1.0f, 0.6f, 0.14f, 1};
constexpr Rgba kCoral{1.0f, 0.45f, 0.32f, 1};
constexpr Rgba kYellow{1.0f, 0.82f, 0.16f, 1};
constexpr Rgba kGreen{0.3f, 0.76f, 0.33f, 1};
constexpr Rgba kTeal{0.13f, 0.7f, 0.6f, 1};
constexpr Rgba kCyan{0.12f, 0.72f, 0.88f, 1};
constexpr Rgba kBlue{0.24f, 0.52f, 0.98f, 1};
constexpr Rgba kPurple{0.6f, 0.38f, 0.94f, 1};
constexpr Rgba kPink{1.0f, 0.42f, 0.68f, 1};
constexpr Rgba kSlate{0.56f, 0.6f, 0.72f, 1};

// A fill whose top is lighter than its bottom, with a rim of a deeper shade.
template <class Shape>
void FillRimmed(Canvas& c, const Shape& shape, Rgba colour, float rim, float topLight) {
  const Box box = shape.Bounds();
  const Rgba deep = DeepShade(colour, 0.22f);
  const Rgba top = Lighter(colour, topLight);
  FillWith(c, shape, 1.6f, [&](Vec2 p, float d) {
    const float t = Clamp01((p.y - box.y0) / std::max(1.0f, box.y1 - box.y0));
    return Mix(Mix(top, colour, t), deep, SmoothStep(-rim - 0.8f, -rim + 0.8f, d));
  });
}

Polygon Triangle(Vec2 a, Vec2 b, Vec2 c, float rounding) {
  Polygon p;
  p.points = {a, b, c};
  p.rounding = rounding;
  return p;
}

// ---- Glyphs ---------------------------------------------------------------------------------
// Each glyph is designed in a 128 x 128 frame (y down, centre (64, 64)) and painted white onto
// its own layer; `accent` is the button's colour, for cut-outs and details.

using Glyph = GlyphPainter;

const Rgba kGlyph = kWhite;

void Paint(Canvas& c, const auto& shape, const Frame& f, Rgba colour = kGlyph) {
  Fill(c, shape, f.Edge(1.6f), colour);
}

void CheckGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, Stroke{{f.P(36, 66), f.P(55, 85), f.P(93, 44)}, f.L(10)}, f);
}

void CloseGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, Capsule{f.P(42, 42), f.P(86, 86), f.L(10)}, f);
  Paint(c, Capsule{f.P(86, 42), f.P(42, 86), f.L(10)}, f);
}

void BackGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, Capsule{f.P(90, 64), f.P(42, 64), f.L(9.5f)}, f);
  Paint(c, Stroke{{f.P(64, 40), f.P(38, 64), f.P(64, 88)}, f.L(9.5f)}, f);
}

void PlayGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, Triangle(f.P(50, 38), f.P(50, 90), f.P(92, 64), f.L(7)), f);
}

void PauseGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, RoundedBox{f.P(48, 64), {f.L(10), f.L(27)}, f.L(6)}, f);
  Paint(c, RoundedBox{f.P(80, 64), {f.L(10), f.L(27)}, f.L(6)}, f);
}

void StopGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, RoundedBox{f.P(64, 64), {f.L(26), f.L(26)}, f.L(8)}, f);
}

// An arc of a circle from angle a0 clockwise to a1 (radians, y down), `width` wide.
auto Arc(Vec2 centre, float r, float width, float a0, float a1) {
  return Custom(
      [=](Vec2 p) {
        const Vec2 d = p - centre;
        float a = std::atan2(d.y, d.x);
        float t = a - a0;
        while (t < 0) t += 2 * kPi;
        while (t >= 2 * kPi) t -= 2 * kPi;
        const float span = a1 - a0;
        if (t <= span) return std::fabs(Length(d) - r) - width * 0.5f;
        const float e0 = Length(p - OnCircle(centre, r, a0));
        const float e1 = Length(p - OnCircle(centre, r, a1));
        return std::min(e0, e1) - width * 0.5f;
      },
      Box::Around(centre, r + width, r + width));
}

void ReplayGlyph(Canvas& c, const Frame& f, Rgba) {
  const Vec2 centre = f.P(64, 66);
  const float r = f.L(27);
  const float a0 = -kPi * 0.28f, a1 = kPi * 1.35f;
  Paint(c, Arc(centre, r, f.L(13), a0, a1), f);
  // The arrow head at the start of the arc, pointing the way it turns (anticlockwise).
  const Vec2 tip = OnCircle(centre, r, a0);
  const Vec2 along{std::sin(a0), -std::cos(a0)};
  const Vec2 out{std::cos(a0), std::sin(a0)};
  const float s = f.L(17);
  Paint(c,
        Triangle(tip + along * s, tip - out * s - along * (s * 0.2f),
                 tip + out * s - along * (s * 0.2f), f.L(3)),
        f);
}

void RandomGlyph(Canvas& c, const Frame& f, Rgba accent) {
  const RoundedBox die{f.P(64, 64), {f.L(31), f.L(31)}, f.L(10), f.A(0.18f)};
  Paint(c, die, f);
  const Vec2 pips[] = {{48, 48}, {80, 48}, {64, 64}, {48, 80}, {80, 80}};
  for (Vec2 p : pips) {
    const Vec2 at = f.centre + Rotated(f.P(p) - f.centre, 0.18f);
    Paint(c, Circle{at, f.L(6.5f)}, f, accent);
  }
}

void NewPageGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Polygon page;
  page.points = {f.P(40, 32), f.P(74, 32), f.P(90, 48), f.P(90, 96), f.P(40, 96)};
  page.rounding = f.L(5);
  Paint(c, page, f);
  Paint(c, Triangle(f.P(73, 33), f.P(89, 49), f.P(73, 49), f.L(1.5f)), f, Lighter(accent, 0.55f));
  Paint(c, Capsule{f.P(65, 58), f.P(65, 84), f.L(5.5f)}, f, accent);
  Paint(c, Capsule{f.P(52, 71), f.P(78, 71), f.L(5.5f)}, f, accent);
}

void BrushesGlyph(Canvas& c, const Frame& f, Rgba) {
  const Vec2 dir = Normalized(Vec2{1, -1});
  const Vec2 tip = f.P(40, 90);
  Paint(c, Capsule{tip + dir * f.L(30), tip + dir * f.L(66), f.L(7)}, f);
  Paint(c, RoundedBox{tip + dir * f.L(26), {f.L(8), f.L(10)}, f.L(2), std::atan2(dir.y, dir.x)}, f);
  Paint(c, TaperedCapsule{tip + dir * f.L(2), tip + dir * f.L(18), f.L(4), f.L(11)}, f,
        Rgba{1.0f, 0.86f, 0.2f, 1});
  // A dab of paint it has just made.
  Paint(c, Ellipse{f.P(74, 92), {f.L(16), f.L(7)}, 0}, f, Rgba{1.0f, 0.86f, 0.2f, 1});
}

void SaveGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, Capsule{f.P(64, 30), f.P(64, 66), f.L(8.5f)}, f);
  Paint(c, Stroke{{f.P(46, 52), f.P(64, 70), f.P(82, 52)}, f.L(8.5f)}, f);
  Paint(c, Stroke{{f.P(34, 70), f.P(34, 92), f.P(94, 92), f.P(94, 70)}, f.L(8)}, f);
}

void GalleryGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Paint(c, RoundedBox{f.P(64, 64), {f.L(36), f.L(30)}, f.L(8)}, f);
  Paint(c, RoundedBox{f.P(64, 64), {f.L(28), f.L(22)}, f.L(3)}, f, Lighter(accent, 0.35f));
  Polygon hills;
  hills.points = {f.P(37, 86), f.P(56, 60), f.P(68, 74), f.P(78, 64), f.P(91, 86)};
  hills.rounding = f.L(1.5f);
  Paint(c, hills, f);
  Paint(c, Circle{f.P(80, 52), f.L(6)}, f, Rgba{1.0f, 0.88f, 0.3f, 1});
}

void Note(Canvas& c, const Frame& f, Rgba colour) {
  Paint(c, Ellipse{f.P(46, 86), {f.L(13), f.L(10)}, -0.35f}, f, colour);
  Paint(c, Ellipse{f.P(82, 78), {f.L(13), f.L(10)}, -0.35f}, f, colour);
  Paint(c, Capsule{f.P(56, 84), f.P(56, 40), f.L(4.5f)}, f, colour);
  Paint(c, Capsule{f.P(92, 76), f.P(92, 32), f.L(4.5f)}, f, colour);
  Polygon beam;
  beam.points = {f.P(56, 36), f.P(92, 27), f.P(92, 41), f.P(56, 50)};
  beam.rounding = f.L(2);
  Paint(c, beam, f, colour);
}

void MusicOnGlyph(Canvas& c, const Frame& f, Rgba) {
  Note(c, f, kGlyph);
}

void MusicOffGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Note(c, f, kGlyph);
  Paint(c, Capsule{f.P(30, 30), f.P(98, 98), f.L(11)}, f, accent);
  Paint(c, Capsule{f.P(32, 32), f.P(96, 96), f.L(6)}, f);
}

void DeleteGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Paint(c, RoundedBox{f.P(64, 32), {f.L(11), f.L(7)}, f.L(4)}, f);
  Paint(c, Capsule{f.P(36, 41), f.P(92, 41), f.L(6)}, f);
  Polygon body;
  body.points = {f.P(42, 50), f.P(86, 50), f.P(81, 96), f.P(47, 96)};
  body.rounding = f.L(5);
  Paint(c, body, f);
  for (float x : {54.0f, 64.0f, 74.0f})
    Paint(c, Capsule{f.P(x, 60), f.P(x, 86), f.L(3)}, f, accent);
}

void PhotoGlyph(Canvas& c, const Frame& f, Rgba accent) {
  Paint(c, RoundedBox{f.P(64, 70), {f.L(36), f.L(25)}, f.L(9)}, f);
  Paint(c, RoundedBox{f.P(54, 44), {f.L(14), f.L(8)}, f.L(4)}, f);
  Paint(c, Circle{f.P(64, 71), f.L(16)}, f, accent);
  Paint(c, Circle{f.P(64, 71), f.L(9)}, f);
  Paint(c, Circle{f.P(88, 55), f.L(3.5f)}, f, accent);
}

void StarGlyph(Canvas& c, const Frame& f, Rgba) {
  Paint(c, Star(f.P(64, 67), f.L(40), f.L(19), 5, 0, f.L(5)), f, Rgba{1.0f, 0.86f, 0.2f, 1});
}

void FasterGlyph(Canvas& c, const Frame& f, Rgba) {
  // A rabbit's head: long ears, round face.
  Paint(c, Ellipse{f.P(52, 40), {f.L(9), f.L(24)}, -0.22f}, f);
  Paint(c, Ellipse{f.P(78, 40), {f.L(9), f.L(24)}, 0.22f}, f);
  Paint(c, Circle{f.P(65, 78), f.L(24)}, f);
  Paint(c, Ellipse{f.P(52, 41), {f.L(3.5f), f.L(15)}, -0.22f}, f, Rgba{1.0f, 0.72f, 0.8f, 1});
  Paint(c, Ellipse{f.P(78, 41), {f.L(3.5f), f.L(15)}, 0.22f}, f, Rgba{1.0f, 0.72f, 0.8f, 1});
  const Rgba ink{0.2f, 0.16f, 0.3f, 1};
  Paint(c, Circle{f.P(56, 74), f.L(3.5f)}, f, ink);
  Paint(c, Circle{f.P(74, 74), f.L(3.5f)}, f, ink);
  Paint(c, Ellipse{f.P(65, 84), {f.L(4.5f), f.L(3.5f)}, 0}, f, Rgba{1.0f, 0.55f, 0.65f, 1});
}

void SlowerGlyph(Canvas& c, const Frame& f, Rgba accent) {
  // A snail: a spiral shell on a long soft body.
  Paint(c, Capsule{f.P(28, 90), f.P(98, 90), f.L(8)}, f);
  Paint(c, Capsule{f.P(34, 88), f.P(28, 66), f.L(4)}, f);
  Paint(c, Circle{f.P(27, 63), f.L(5)}, f);
  Paint(c, Circle{f.P(70, 62), f.L(27)}, f);
  Paint(c, Ring{f.P(70, 62), f.L(17), f.L(4.5f)}, f, accent);
  Paint(c, Circle{f.P(72, 61), f.L(6)}, f, accent);
}

void PaletteGlyph(Canvas& c, const Frame& f, Rgba) {
  const auto board =
      Difference(Ellipse{f.P(64, 66), {f.L(40), f.L(32)}, -0.15f}, Circle{f.P(82, 82), f.L(8)});
  Paint(c, board, f);
  const std::array<std::pair<Vec2, Rgba>, 4> dots = {
      {{{44, 58}, kRed}, {{60, 46}, kYellow}, {{80, 50}, kBlue}, {{46, 78}, kGreen}}};
  for (const auto& [p, colour] : dots) Paint(c, Circle{f.P(p), f.L(8)}, f, colour);
}

// ---- Round buttons --------------------------------------------------------------------------

constexpr int kButtonSize = 192;

Canvas RoundButton(Rgba colour, const Glyph& glyph) {
  Canvas disc(kButtonSize, kButtonSize);
  const Vec2 centre{96, 90};
  const Circle body{centre, 80};
  FillRimmed(disc, body, colour, 4.5f, 0.22f);
  // A gloss across the top and a faint light under the rim.
  Fill(disc, Ellipse{{centre.x - 14, centre.y - 44}, {46, 22}, -0.12f}, 14,
       WithAlpha(kWhite, 0.32f));
  Canvas glyphLayer(kButtonSize, kButtonSize);
  glyph(glyphLayer, Frame{centre, 1.22f, 0}, colour);
  disc.Draw(DropShadow(glyphLayer, 2, {0, 3}, WithAlpha(DeepShade(colour, 0.55f), 0.45f)), 0, 0);
  disc.Draw(glyphLayer, 0, 0);
  return WithSoftShadow(disc, 6, 6, 0.32f);
}

struct ButtonEntry {
  std::string_view name;
  Rgba colour;
  void (*glyph)(Canvas&, const Frame&, Rgba);
};

const ButtonEntry kButtons[] = {
    {"back", kOrange, BackGlyph},        {"new_page", kGreen, NewPageGlyph},
    {"brushes", kPurple, BrushesGlyph},  {"replay", kBlue, ReplayGlyph},
    {"play", kGreen, PlayGlyph},         {"pause", kOrange, PauseGlyph},
    {"stop", kRed, StopGlyph},           {"slower", kCyan, SlowerGlyph},
    {"faster", kCoral, FasterGlyph},     {"random", kPink, RandomGlyph},
    {"save", kBlue, SaveGlyph},          {"gallery", kTeal, GalleryGlyph},
    {"music_on", kPurple, MusicOnGlyph}, {"music_off", kSlate, MusicOffGlyph},
    {"delete", kRed, DeleteGlyph},       {"photo", kTeal, PhotoGlyph},
    {"close", kRed, CloseGlyph},         {"check", kGreen, CheckGlyph},
    {"stars", kPurple, StarGlyph},       {"palette", kBlue, PaletteGlyph},
};

// ---- Panels, tiles, swatches ----------------------------------------------------------------

// 160 x 160: the brush buttons' white tile.
Canvas Tile() {
  Canvas c(160, 160);
  const RoundedBox box{{80, 76}, {64, 64}, 28};
  FillWith(c, box, 1.6f, [&](Vec2 p, float d) {
    const Rgba body = Mix(Rgb(1, 1, 1), Rgb(0.95f, 0.94f, 1.0f), Clamp01((p.y - 12) / 128));
    return Mix(body, Rgb(0.88f, 0.86f, 0.97f), SmoothStep(-3.5f, -2.0f, d));
  });
  return WithSoftShadow(c, 6, 5, 0.24f);
}

// 128 x 128 swatch pieces: the white disc (tinted with the colour), its shine, and the ring
// that marks the selected swatch.
Canvas Swatch() {
  Canvas c(128, 128);
  Fill(c, Circle{{64, 62}, 46}, 1.6f, kWhite);
  return WithSoftShadow(c, 4, 4, 0.3f);
}

Canvas SwatchShine() {
  Canvas c(128, 128);
  // A faint outline keeps a white swatch visible on a white panel.
  Fill(c, Ring{{64, 62}, 46.5f, 1.6f}, 1.2f, WithAlpha(Rgb(0.55f, 0.52f, 0.72f), 0.55f));
  Fill(c, Ring{{64, 62}, 43.5f, 5}, 1.4f, kWhite);
  Fill(c, Ellipse{{50, 44}, {16, 9}, -0.6f}, 8, WithAlpha(kWhite, 0.5f));
  Fill(c, Ellipse{{46, 48}, {5, 3}, -0.6f}, 2.5f, WithAlpha(kWhite, 0.85f));
  BleedColour(c);
  return c;
}

// A bold ring in the interface's purple with a white line inside it: it reads on white panels
// and around every colour.
Canvas SwatchRing() {
  Canvas c(128, 128);
  FillWith(c, Ring{{64, 62}, 56.5f, 9}, 1.4f, [](Vec2 p, float) {
    return Mix(Lighter(kPurple, 0.2f), DeepShade(kPurple, 0.1f), Clamp01((p.y - 6) / 112));
  });
  Fill(c, Ring{{64, 62}, 51, 2.2f}, 1.2f, kWhite);
  return WithSoftShadow(c, 3, 2, 0.3f);
}

// ---- Loader ---------------------------------------------------------------------------------

// 160 x 160: a rainbow ring for the radial fill (it starts at the top and runs clockwise).
Canvas Spinner() {
  Canvas c(160, 160);
  const Vec2 centre{80, 80};
  FillWith(c, Ring{centre, 58, 28}, 1.6f, [&](Vec2 p, float d) {
    const Vec2 v = p - centre;
    float turn = std::atan2(v.x, -v.y) / (2 * kPi);  // 0 at the top, clockwise
    if (turn < 0) turn += 1;
    const Rgba hue = FromHsv({turn * 330, 0.68f, 1.0f});
    return Mix(hue, DeepShade(hue, 0.15f), SmoothStep(-3, -1.5f, d));
  });
  Fill(c, Ring{centre, 64, 3.5f}, 3, WithAlpha(kWhite, 0.45f));
  BleedColour(c);
  return c;
}

// 640 x 400: a soft sky with clouds and sparkles behind the loader.
Canvas LoaderBackground() {
  Canvas c(640, 400);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const float t = static_cast<float>(y) / static_cast<float>(c.height());
      const float n = Fbm(static_cast<float>(x), static_cast<float>(y), 160, 160, 3, 0.5f, 0x5C1E);
      Rgba sky = Mix(Rgb(0.7f, 0.86f, 1.0f), Rgb(1.0f, 0.84f, 0.92f), t);
      c.At(x, y) = Mix(sky, Rgb(1, 1, 1), 0.12f * n);
    }
  }
  const std::array<Vec2, 5> clouds = {{{110, 90}, {470, 70}, {300, 200}, {90, 310}, {540, 300}}};
  for (size_t i = 0; i < clouds.size(); ++i) {
    const Vec2 o = clouds[i];
    const float s = 0.8f + 0.15f * static_cast<float>(i % 3);
    const auto puff =
        SmoothUnion(SmoothUnion(Circle{o + Vec2{-30 * s, 6 * s}, 24 * s}, Circle{o, 32 * s}, 10),
                    SmoothUnion(Circle{o + Vec2{32 * s, 8 * s}, 22 * s},
                                RoundedBox{o + Vec2{0, 18 * s}, {56 * s, 14 * s}, 14 * s, 0}, 10),
                    10);
    Fill(c, puff, 3, WithAlpha(kWhite, 0.75f));
  }
  const std::array<std::pair<Vec2, Rgba>, 6> sparkles = {{{{210, 60}, kYellow},
                                                          {{380, 130}, kPink},
                                                          {{580, 170}, kCyan},
                                                          {{60, 200}, kPurple},
                                                          {{420, 340}, kYellow},
                                                          {{240, 330}, kGreen}}};
  for (const auto& [p, colour] : sparkles)
    Fill(c, Star(p, 13, 4, 4, 0, 0.8f), 1.4f, WithAlpha(colour, 0.85f));
  return c;
}

// 128 x 128 rating stars: a bright one and a pale one.
Canvas StarOn() {
  Canvas c(128, 128);
  PaintStar(c, Frame{{64, 62}, 0.88f, 0}, Rgb(1.0f, 0.8f, 0.1f));
  return WithSoftShadow(c, 4, 4, 0.28f);
}

Canvas StarOff() {
  Canvas c(128, 128);
  const Polygon star = Star({64, 66}, 53, 27, 5, 0, 8);
  FillWith(c, star, 1.6f, [](Vec2, float d) {
    return Mix(Rgb(0.9f, 0.89f, 0.97f), Rgb(0.75f, 0.73f, 0.88f), SmoothStep(-5, -3.5f, d));
  });
  return WithSoftShadow(c, 3, 3, 0.15f);
}

struct PictureEntry {
  std::string name;
  std::function<Canvas()> draw;
};

const std::vector<PictureEntry>& Entries() {
  static const std::vector<PictureEntry> entries = [] {
    std::vector<PictureEntry> list = {
        {"ui/tile", Tile},
        {"ui/swatch", Swatch},
        {"ui/swatch_shine", SwatchShine},
        {"ui/swatch_ring", SwatchRing},
        {"ui/spinner", Spinner},
        {"ui/loader_background", LoaderBackground},
        {"ui/star_on", StarOn},
        {"ui/star_off", StarOff},
    };
    for (const ButtonEntry& b : kButtons)
      list.push_back(
          {"ui/buttons/" + std::string(b.name), [b] { return RoundButton(b.colour, b.glyph); }});
    return list;
  }();
  return entries;
}

}  // namespace

Canvas DrawRoundButton(Rgba colour, const GlyphPainter& glyph) {
  return RoundButton(colour, glyph);
}

std::vector<std::string> UiPictureNames() {
  std::vector<std::string> names;
  for (const PictureEntry& e : Entries()) names.emplace_back(e.name);
  return names;
}

Canvas DrawUiPicture(std::string_view name) {
  for (const PictureEntry& e : Entries())
    if (e.name == name) return e.draw();
  throw std::invalid_argument("no interface picture \"" + std::string(name) + "\"");
}

}  // namespace plimsy::assetgen
