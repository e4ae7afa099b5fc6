// How well every shipped brush shows on every shipped page colour, measured from rendered
// pixels: each brush draws a wave on each page colour, and each pixel the stroke changed
// clearly is compared with the same pixel of the empty page, as a luminance contrast ratio
// (1 to 21, as in WCAG 2) and as a colour difference (CIE76 delta E in Lab, which also sees a
// change of hue at equal lightness, such as yellow on white). A brush's figure on a page is the
// median over its stroke's pixels.
//
// PLIMSY_PRINT_CONTRAST=1 prints the tables (Markdown); PLIMSY_CONTRAST_ASSETS=DIR measures
// the designer data of another folder (the pictures stay this build's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "board/scene_support.h"
#include "brushes/dots_based.h"
#include "brushes/mandala.h"
#include "platform/camera.h"
#include "platform/images.h"
#include "util/ids.h"
#include "platform/log.h"

namespace plimsy {
namespace {

// sRGB to linear light. Pictures come back with 8 bits a channel, so a table serves.
double Linear(double c) {
  static const std::vector<double> table = [] {
    std::vector<double> t(256);
    for (int i = 0; i < 256; ++i) {
      double v = i / 255.0;
      t[static_cast<size_t>(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  long i = std::lround(std::clamp(c, 0.0, 1.0) * 255);
  return table[static_cast<size_t>(i)];
}
double Luminance(Color c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}
double ContrastRatio(Color a, Color b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
struct Lab {
  double l, a, b;
};
Lab ToLab(Color c) {
  double r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
  double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
double DeltaE(Color a, Color b) {
  Lab p = ToLab(a), q = ToLab(b);
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                   (p.b - q.b) * (p.b - q.b));
}

struct Contrast {
  double ratio = 0, deltaE = 0;
  int pixels = 0;  // stroke pixels measured (every other pixel each way)
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The stroke's pixels (among those `inside` accepts) are those that differ from the empty page
// by at least half of what the most changed ones do (so soft edges and grain holes do not
// count as the stroke's colour).
struct Box {
  int x0, y0, x1, y1;
};
template <class Inside>
Contrast Measure(const platform::Image& page, const platform::Image& drawn, Box box,
                 Inside inside) {
  struct Changed {
    int x, y;
    float d;
  };
  std::vector<Changed> changed;
  std::vector<float> sorted;
  // Every other pixel each way: plenty for a median, and a quarter of the work.
  for (int y = std::max(box.y0, 0); y < std::min(box.y1, page.height); y += 2)
    for (int x = std::max(box.x0, 0); x < std::min(box.x1, page.width); x += 2) {
      if (!inside(x, y)) continue;
      Color a = page.GetPixel(x, y), b = drawn.GetPixel(x, y);
      float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
      if (d <= 0.02f) continue;
      changed.push_back({x, y, d});
      sorted.push_back(d);
    }
  Contrast c;
  if (sorted.size() < 20) return c;
  auto top = sorted.begin() + static_cast<long>(sorted.size() * 99 / 100);
  std::nth_element(sorted.begin(), top, sorted.end());
  float strongest = *top;
  std::vector<double> ratios, deltas;
  for (const Changed& p : changed) {
    if (p.d < 0.5f * strongest) continue;
    ratios.push_back(ContrastRatio(page.GetPixel(p.x, p.y), drawn.GetPixel(p.x, p.y)));
    deltas.push_back(DeltaE(page.GetPixel(p.x, p.y), drawn.GetPixel(p.x, p.y)));
  }
  c.ratio = Median(ratios);
  c.deltaE = Median(deltas);
  c.pixels = static_cast<int>(ratios.size());
  return c;
}
Contrast Measure(const platform::Image& page, const platform::Image& drawn) {
  return Measure(page, drawn, {0, 0, page.width, page.height}, [](int, int) { return true; });
}

// Strokes of one brush in several colours, each in a band of its own (two columns of
// kRows bands), drawn in one frame and measured band by band. The mandala mirrors every stroke
// round the centre of the screen, so its colours are drawn one frame each.
class ContrastBench {
 public:
  static constexpr int kWidth = 960, kHeight = 600;  // 60 pixels per world unit
  static constexpr int kRows = 7;

  ContrastBench() : engine(kWidth, kHeight, true) {
    Utilities::ResetIntegerGenerator(0);
    platform::WorldRenderer::Of(engine);
    DrawingSceneOptions options = DrawingScene::DefaultOptions();
    if (const char* dir = std::getenv("PLIMSY_CONTRAST_ASSETS")) options.assetsDir = dir;
    scene = DrawingScene::Build(options);
    auto page = scene->board->NewPageAsync();
    page.Start();
    engine.StepFrames(3);
    for (const auto& d : scene->board->backgroundColorsAsset->colorsDescriptors)
      pages.push_back(d->GetColor());
  }

  platform::Image Capture() {
    engine.StepFrames(1);
    platform::Image image;
    EXPECT_TRUE(engine.mainCamera().CaptureScreen(image));
    return image;
  }

  void Clear() {
    for (const DrawerData& d : scene->catalog->drawers->drawersData)
      if (BrushDrawerBase* drawer = scene->factory->GetDrawer(d.TemplateName())) drawer->Dispose();
  }

  void SetPage(Color page) { scene->background->SetColor(page); }
  platform::Image EmptyPage(Color page, const std::string& selected = "Marker") {
    Clear();
    SetPage(page);
    scene->factory->SelectDrawerForDrawing(selected);
    return Capture();
  }

  BrushDrawerBase* Select(const std::string& brush) {
    scene->factory->SelectDrawerForDrawing(brush);
    return scene->factory->GetDrawer(brush);
  }

  // The colours a brush can draw with: every entry of its palette (white left out of the
  // palettes a child chooses from, unless `all`: a white marker on a white page is the child's
  // choice), or one null entry for brushes that bring their own colours.
  std::vector<ColorDescriptorRef> Colours(const std::string& brush, bool all) {
    BrushDrawerBase* drawer = Select(brush);
    BrushColorBase* colours = drawer ? drawer->brushColorsAsset.get() : nullptr;
    auto* dots = dynamic_cast<DotsDrawerAsset*>(colours);
    if (!colours || (dots && !dots->useColors) || dynamic_cast<DistantsColors*>(colours))
      return {nullptr};
    std::vector<ColorDescriptorRef> out;
    for (const auto& d : colours->GetAllColors()) {
      Color c = d->GetColor();
      bool white = c.r > 0.97f && c.g > 0.97f && c.b > 0.97f;
      if (white && colours->CurrentColorIsSupported() && !all) continue;
      out.push_back(d);
    }
    return out;
  }

  // The mandala's stroke `k`: a short arc round the centre at a radius of its own, so that
  // all twelve copies of it lie on one ring, apart from the other strokes' rings.
  static float RingRadius(int k) { return 0.7f + 0.33f * static_cast<float>(k); }
  void Arc(BrushDrawerBase* drawer, const std::string& brush, int k) {
    float r = RingRadius(k);
    auto at = [r](float degrees) {
      float a = degrees * 3.14159265f / 180;
      return Vector3{r * std::cos(a), r * std::sin(a), 0};
    };
    auto stroke = std::make_shared<StrokeCommand>(brush, at(4), 0.5f);
    drawer->ProccessStroke(stroke);
    for (int i = 1; i <= 12; ++i) {
      ProccessPointCommand point(stroke, at(4.0f + 22.0f * static_cast<float>(i) / 12), 0.5f, 0.5f);
      drawer->ProccessPoint(point);
    }
  }

  // A wave fed straight to the brush as the board would, in band `band`.
  void Wave(BrushDrawerBase* drawer, const std::string& brush, int band) {
    float left = band < kRows ? -7.6f : 0.4f;
    float centre = 5.0f - (static_cast<float>(band % kRows) + 0.5f) * (10.0f / kRows);
    auto stroke = std::make_shared<StrokeCommand>(brush, Vector3{left, centre, 0}, 0.5f);
    drawer->ProccessStroke(stroke);
    for (int i = 1; i <= 30; ++i) {
      float t = static_cast<float>(i) / 30;
      ProccessPointCommand point(
          stroke, {left + 7.2f * t, centre + 0.3f * std::sin(t * 6.2832f), 0}, 0.5f, 0.5f);
      drawer->ProccessPoint(point);
    }
  }

  // Draws the brush in each colour and measures each against the empty page.
  std::vector<Contrast> MeasureColours(const std::string& brush,
                                       const std::vector<ColorDescriptorRef>& colours,
                                       const platform::Image& page) {
    BrushDrawerBase* drawer = Select(brush);
    BrushColorBase* settings = drawer->brushColorsAsset.get();
    auto* dots = dynamic_cast<DotsDrawerAsset*>(settings);
    ColorDescriptorRef before = settings ? settings->PrefferedStrokeColor : nullptr;
    // A brush that picks a colour per stroke by itself (confetti) is made to take the one
    // given instead, so that every colour it can pick is seen.
    bool atStrokeLevel = dots ? dots->ChangeColorAtStrokeLevel : true;
    if (dots) dots->ChangeColorAtStrokeLevel = true;
    bool mirrored = dynamic_cast<Mandala*>(drawer) != nullptr;
    const size_t perFrame = mirrored ? 13 : 2 * kRows;
    std::vector<Contrast> out;
    Clear();
    for (size_t k = 0; k < colours.size(); ++k) {
      if (colours[k]) settings->PrefferedStrokeColor = colours[k];
      int slot = static_cast<int>(k % perFrame);
      if (mirrored)
        Arc(drawer, brush, slot);
      else
        Wave(drawer, brush, slot);
      if (static_cast<size_t>(slot) + 1 == perFrame || k + 1 == colours.size()) {
        platform::Image drawn = Capture();
        for (size_t j = k - static_cast<size_t>(slot); j <= k; ++j) {
          int s = static_cast<int>(j % perFrame);
          out.push_back(mirrored ? MeasureRing(page, drawn, s) : MeasureBand(page, drawn, s));
        }
        Clear();
      }
    }
    if (settings) settings->PrefferedStrokeColor = before;
    if (dots) dots->ChangeColorAtStrokeLevel = atStrokeLevel;
    return out;
  }

  // Measure() over one band's pixels.
  static Contrast MeasureBand(const platform::Image& page, const platform::Image& drawn, int band) {
    int x0 = band < kRows ? 0 : kWidth / 2;
    int y0 = (band % kRows) * kHeight / kRows, y1 = (band % kRows + 1) * kHeight / kRows;
    return Measure(page, drawn, {x0, y0, x0 + kWidth / 2, y1}, [](int, int) { return true; });
  }
  // Measure() over the pixels of one mandala ring.
  static Contrast MeasureRing(const platform::Image& page, const platform::Image& drawn, int k) {
    constexpr float kPixelsPerUnit = kHeight / 10.0f;
    float r = RingRadius(k) * kPixelsPerUnit, half = 0.15f * kPixelsPerUnit;
    int c = static_cast<int>(r + half + 1);
    Box box{kWidth / 2 - c, kHeight / 2 - c, kWidth / 2 + c, kHeight / 2 + c};
    return Measure(page, drawn, box, [&](int x, int y) {
      float dx = static_cast<float>(x) + 0.5f - kWidth / 2.0f;
      float dy = static_cast<float>(y) + 0.5f - kHeight / 2.0f;
      return std::fabs(std::sqrt(dx * dx + dy * dy) - r) < half;
    });
  }

  platform::HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
  std::vector<Color> pages;
};

std::string ColourName(const ColorDescriptorRef& d) {
  if (!d) return "its own";
  Color c = d->GetColor();
  char s[32];
  std::snprintf(s, sizeof s, "%.2f %.2f %.2f", c.r, c.g, c.b);
  return s;
}

std::string PageName(Color c) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f %.2f %.2f", c.r, c.g, c.b);
  return s;
}

bool Printing() {
  return std::getenv("PLIMSY_PRINT_CONTRAST") != nullptr;
}

// The pass mark: a change of lightness, of hue, or both, that a child sees at a glance. The
// score is 1 at the mark and grows with either measure.
double Score(const Contrast& c) {
  return std::max(c.ratio / 1.6, c.deltaE / 35);
}
bool Shows(const Contrast& c) {
  return Score(c) >= 1;
}

void PrintHeader(const char* first, const std::vector<Color>& pages) {
  if (!Printing()) return;
  std::printf("\n| %s |", first);
  for (Color page : pages) std::printf(" page %s |", PageName(page).c_str());
  std::printf("\n|---|");
  for (size_t i = 0; i < pages.size(); ++i) std::printf("---|");
  std::printf("\n");
}

// Every brush on every page, in every colour it can draw with (the weakest, by the pass mark's
// score, is printed).
TEST(BrushContrast, EveryBrushShowsOnEveryPageColour) {
  ContrastBench bench;
  std::vector<std::string> brushes;
  std::vector<std::vector<ColorDescriptorRef>> colours;
  for (const DrawerData* d : bench.scene->VisibleBrushes()) {
    if (d->isEraser) continue;
    brushes.push_back(d->TemplateName());
    colours.push_back(bench.Colours(brushes.back(), /*all=*/false));
  }
  // worst[brush][page]: the weakest colour's figures and name.
  std::vector<std::vector<std::pair<Contrast, std::string>>> worst(brushes.size());
  for (Color page : bench.pages) {
    platform::Image empty = bench.EmptyPage(page);
    for (size_t b = 0; b < brushes.size(); ++b) {
      std::vector<Contrast> measured = bench.MeasureColours(brushes[b], colours[b], empty);
      std::pair<Contrast, std::string> weakest{Contrast{1e9, 1e9, 0}, ""};
      for (size_t k = 0; k < measured.size(); ++k) {
        const Contrast& c = measured[k];
        SCOPED_TRACE(brushes[b] + " in " + ColourName(colours[b][k]) + " on " + PageName(page));
        EXPECT_GT(c.pixels, 50) << "the stroke drew too little to see";
        EXPECT_TRUE(Shows(c)) << "contrast " << c.ratio << ":1, delta E " << c.deltaE;
        if (Score(c) < Score(weakest.first)) weakest = {c, ColourName(colours[b][k])};
      }
      worst[b].push_back(weakest);
    }
  }
  PrintHeader("brush: worst colour", bench.pages);
  for (size_t b = 0; Printing() && b < brushes.size(); ++b) {
    std::printf("| %s |", brushes[b].c_str());
    for (const auto& [c, name] : worst[b])
      std::printf(" %.2f:1, dE %.0f (%s) |", c.ratio, c.deltaE, name.c_str());
    std::printf("\n");
  }
}

// Chalk and confetti in each of their colours (confetti picks them without the child).
TEST(BrushContrast, EveryChalkAndConfettiColourShowsOnEveryPage) {
  if (!Printing()) GTEST_SKIP() << "covered by EveryBrushShowsOnEveryPageColour; prints tables";
  ContrastBench bench;
  for (const char* brush : {"Chalk", "Confetti"}) {
    std::vector<ColorDescriptorRef> colours = bench.Colours(brush, /*all=*/true);
    std::vector<std::vector<Contrast>> byPage;
    for (Color page : bench.pages)
      byPage.push_back(bench.MeasureColours(brush, colours, bench.EmptyPage(page)));
    PrintHeader((std::string(brush) + " colour").c_str(), bench.pages);
    for (size_t k = 0; k < colours.size(); ++k) {
      std::printf("| %s |", ColourName(colours[k]).c_str());
      for (const auto& m : byPage) std::printf(" %.2f:1, dE %.0f |", m[k].ratio, m[k].deltaE);
      std::printf("\n");
    }
  }
}

// The mandala's guide rays, shown while the brush is selected, on every page.
TEST(BrushContrast, TheMandalasGuideRaysShowOnEveryPage) {
  ContrastBench bench;
  if (Printing()) std::printf("\n| Mandala guide rays on page | contrast |\n|---|---|\n");
  for (Color page : bench.pages) {
    platform::Image empty = bench.EmptyPage(page);
    Contrast c = Measure(empty, bench.EmptyPage(page, "Mandala"));
    SCOPED_TRACE(PageName(page));
    EXPECT_GT(c.pixels, 25);
    EXPECT_GE(c.ratio, 1.6) << "delta E " << c.deltaE;
    if (Printing())
      std::printf("| %s | %.2f:1, dE %.0f |\n", PageName(page).c_str(), c.ratio, c.deltaE);
  }
}

}  // namespace
}  // namespace plimsy

namespace plimsy {
namespace {

// A single tap of every brush leaves one clean, round mark about a fingertip wide (0.3 to 0.75
// world units: 24 to 60 pixels on a 800 pixel high screen).
TEST(BrushTaps, EveryBrushLeavesARoundDotAboutAFingertipWide) {
  testing::ShippedScene s(640, 400);  // 40 pixels per world unit
  constexpr float kPixelsPerUnit = 40;
  for (const DrawerData* d : s.scene->VisibleBrushes()) {
    if (d->isEraser) continue;
    const std::string brush = d->TemplateName();
    for (const DrawerData& any : s.scene->catalog->drawers->drawersData)
      if (BrushDrawerBase* drawer = s.Drawer(any.TemplateName())) drawer->Dispose();
    s.scene->factory->SelectDrawerForDrawing(brush);
    s.engine.StepFrames(2);
    platform::Image before, after;
    ASSERT_TRUE(s.engine.mainCamera().CaptureScreen(before));
    // Screen pixels, origin bottom-left: 15 degrees round the centre, half way between two of
    // the mandala's mirrors, so its copies lie well apart.
    const int tx = 459, ty = 237;
    s.engine.input().PushFingerDown(1, {float(tx), float(ty)}, 0.055f, 0);
    s.engine.StepFrames(3);
    s.engine.input().PushFingerUp(1, {float(tx), float(ty)}, 0);
    s.engine.StepFrames(3);
    ASSERT_TRUE(s.engine.mainCamera().CaptureScreen(after));
    // The changed pixels within a fingertip or two of the tap (image rows run top down).
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1, count = 0;
    const int reach = 40, cy = 400 - ty;
    for (int y = cy - reach; y < cy + reach; ++y)
      for (int x = tx - reach; x < tx + reach; ++x) {
        Color a = before.GetPixel(x, y), b = after.GetPixel(x, y);
        if (std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}) < 0.15f)
          continue;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        ++count;
      }
    SCOPED_TRACE(brush);
    ASSERT_GT(count, 0) << "the tap left nothing";
    float w = static_cast<float>(maxX - minX + 1) / kPixelsPerUnit;
    float h = static_cast<float>(maxY - minY + 1) / kPixelsPerUnit;
    EXPECT_GE(std::max(w, h), 0.3f) << w << " x " << h;
    EXPECT_LE(std::max(w, h), 0.75f) << w << " x " << h;
    // Pictures (paws, flowers, stars, confetti, bubbles) have their own outline; the rest are
    // round and solid.
    bool picture = brush == "Paws" || brush == "Flowers" || brush == "Stars" ||
                   brush == "Confetti" || brush == "Bubbles";
    if (!picture) {
      EXPECT_NEAR(w / h, 1.0f, 0.2f) << "round: " << w << " x " << h;
    }
    // Centred on the finger.
    EXPECT_NEAR(0.5f * (minX + maxX), tx, 4);
    EXPECT_NEAR(0.5f * (minY + maxY), cy, 4);
    // Solid: most of the circle inside its box is covered.
    float circle = 3.14159f * 0.25f * (maxX - minX + 1) * (maxY - minY + 1);
    if (!picture) {
      EXPECT_GT(count, 0.6f * circle) << "a ring or specks, not a dot";
    }
  }
}

}  // namespace
}  // namespace plimsy
