// Every shipped brush draws a stroke in the colour recorded with it, also a colour that no
// palette of today holds (a drawing saved before the palettes changed, a file from another
// build): opening the drawing (its strokes on the brushes the user draws with), replaying it
// (on the replay twins) and rendering it without a palette (the command-line render and the
// exports). Measured from rendered pixels: the median colour of the pixels the stroke changed
// most must be the recorded colour, nearer it than any palette's.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/scene_support.h"
#include "platform/camera.h"
#include "brushes/polyline_brushes.h"
#include "platform/images.h"
#include "recording/commands_recorder.h"
#include "util/ids.h"

namespace plimsy {
namespace {

constexpr int kWidth = 960, kHeight = 600;  // 60 pixels per world unit
constexpr float kPixelsPerUnit = kHeight / 10.0f;

// Far from every colour of every shipped palette (checked below), dark enough to show well.
constexpr Color kForeign{0.55f, 0, 0.45f, 1};

enum class Look {
  Recorded,       // the stroke shows its recorded colour
  RecordedStart,  // the stroke starts in its recorded colour (then cycles through its palette)
  OwnColours,     // the brush brings its own colours: the recorded one changes nothing
};
// How a brush shows the colour its stroke was recorded with, from what the brush is: one whose
// colours can be chosen draws in it; the rainbow starts in it (then cycles through its
// palette); every other brings its own colours.
Look LookOf(DrawingScene& scene, const std::string& brush) {
  BrushDrawerBase* drawer = scene.factory->GetDrawer(brush);
  if (dynamic_cast<RandomColoreAtEachPointBrush*>(drawer)) return Look::RecordedStart;
  if (drawer && drawer->brushColorsAsset && drawer->brushColorsAsset->CurrentColorIsSupported())
    return Look::Recorded;
  return Look::OwnColours;
}

enum class Way { Opening, Replaying, Rendering };
const char* WayName(Way w) {
  return w == Way::Opening ? "opening" : w == Way::Replaying ? "replaying" : "rendering";
}

// The stroke: a gentle wave across the middle of the screen, as a drawing file holds it.
constexpr float kStartX = -6;
std::vector<std::shared_ptr<Command>> Drawing(const std::string& brush, Color colour) {
  std::vector<std::shared_ptr<Command>> list{testing::ReadPage(1)};
  auto stroke = std::make_shared<StrokeCommand>(2, brush, 2, colour, Vector3{kStartX, 0, 0}, 0.5f);
  list.push_back(stroke);
  for (int i = 1; i <= 40; ++i) {
    float t = static_cast<float>(i) / 40;
    list.push_back(std::make_shared<ProccessPointCommand>(
        2 + i, stroke, Vector3{kStartX + 12 * t, 0.6f * std::sin(t * 6.2832f), 0}, 0.3f, 0.5f));
  }
  return list;
}

// The drawing scene of the shipped data; with `palettes` every brush has its palette's first
// colour chosen, as in the application; without, as the command-line render builds it.
class ColourScene {
 public:
  explicit ColourScene(bool palettes) : engine(kWidth, kHeight, true) {
    Utilities::ResetIntegerGenerator(0);
    platform::WorldRenderer::Of(engine);
    DrawingSceneOptions options = DrawingScene::DefaultOptions();
    options.choosePaletteColours = palettes;
    scene = DrawingScene::Build(options);
  }

  template <class T>
  void Run(platform::Task<T>& task) {
    task.Start();
    for (int i = 0; i < 4000 && !task.IsDone(); ++i) {
      engine.Step(1.0 / 60);
      if (!task.IsDone() && i > 10) SDL_Delay(1);
    }
    ASSERT_TRUE(task.IsDone());
  }

  // The drawing opened (and, for Replaying, replayed to its end), as the screen shows it.
  platform::Image Show(const std::string& brush, Color colour, Way way) {
    auto open = scene->OpenCommandsAsync(SerializableRecordedCommands(Drawing(brush, colour)));
    Run(open);
    open.Get();
    if (way == Way::Replaying) {
      scene->board->IsReplayMode = true;
      scene->board->StartReplay();
      for (int i = 0; i < 4000 && scene->recorder->IsReplaying(); ++i) engine.Step(1.0 / 60);
      EXPECT_FALSE(scene->recorder->IsReplaying());
    }
    engine.StepFrames(2);
    platform::Image image;
    EXPECT_TRUE(engine.mainCamera().CaptureScreen(image));
    if (way == Way::Replaying) {
      scene->board->StopReplay();
      scene->board->IsReplayMode = false;
    }
    return image;
  }

  platform::HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
};

// The median colour of the pixels in columns [x0, x1) that differ most from the empty page
// (by at least half of what the most changed do); count 0 when the stroke changed too few.
struct Median {
  Color colour{};
  int count = 0;
};
Median StrokeColour(const platform::Image& page, const platform::Image& drawn, int x0, int x1) {
  struct Changed {
    Color c;
    float d;
  };
  std::vector<Changed> changed;
  float strongest = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, page.width); ++x) {
      Color a = page.GetPixel(x, y), b = drawn.GetPixel(x, y);
      float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
      if (d <= 0.05f) continue;
      changed.push_back({b, d});
      strongest = std::max(strongest, d);
    }
  std::vector<float> r, g, b;
  for (const Changed& c : changed) {
    if (c.d < 0.5f * strongest) continue;
    r.push_back(c.c.r), g.push_back(c.c.g), b.push_back(c.c.b);
  }
  Median m;
  m.count = static_cast<int>(r.size());
  if (m.count < 20) return m;
  auto median = [](std::vector<float>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  m.colour = {median(r), median(g), median(b), 1};
  return m;
}

float Distance(Color a, Color b) {
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

std::string Name(Color c) {
  char s[48];
  std::snprintf(s, sizeof s, "(%.2f %.2f %.2f)", c.r, c.g, c.b);
  return s;
}

TEST(RecordedColours, TheForeignColourIsInNoPalette) {
  ColourScene s(true);
  for (const auto& [name, palette] : s.scene->catalog->palettes)
    for (const auto& d : palette->colorsDescriptors)
      EXPECT_GT(Distance(d->color, kForeign), 0.25f) << name << " " << Name(d->color);
}

TEST(RecordedColours, EveryBrushDrawsAStrokeInTheColourItWasRecordedWith) {
  for (Way way : {Way::Opening, Way::Replaying, Way::Rendering}) {
    ColourScene s(way != Way::Rendering);
    std::vector<std::string> brushes;
    for (const DrawerData& d : s.scene->catalog->drawers->drawersData)
      brushes.push_back(d.TemplateName());
    ASSERT_FALSE(brushes.empty());
    platform::Image page = s.Show(brushes.front(), kForeign, way);
    {
      // The empty page: the same drawing with no stroke.
      auto open = s.scene->OpenCommandsAsync(SerializableRecordedCommands(
          std::vector<std::shared_ptr<Command>>{testing::ReadPage(1)}));
      s.Run(open);
      open.Get();
      s.engine.StepFrames(2);
      ASSERT_TRUE(s.engine.mainCamera().CaptureScreen(page));
    }
    for (const std::string& brush : brushes) {
      SCOPED_TRACE(brush + " " + WayName(way));
      platform::Image drawn = s.Show(brush, kForeign, way);
      const Look look = LookOf(*s.scene, brush);  // its drawer exists once it has drawn
      if (look == Look::OwnColours) {
        // A palette colour of its own instead gives the very same picture.
        BrushDrawerBase* drawer = s.scene->factory->GetDrawer(brush);
        ASSERT_NE(drawer, nullptr);
        Color own{1, 0, 0, 1};
        if (drawer->brushColorsAsset && !drawer->brushColorsAsset->GetAllColors().empty())
          own = drawer->brushColorsAsset->GetAllColors().front()->GetColor();
        EXPECT_TRUE(drawn == s.Show(brush, own, way));
        continue;
      }
      int x0 = 0, x1 = kWidth;
      if (look == Look::RecordedStart) {
        // The first stretch, before the colour first changes.
        int start = static_cast<int>(kWidth / 2 + kStartX * kPixelsPerUnit);
        x0 = start - 30, x1 = start + 8;
      }
      Median m = StrokeColour(page, drawn, x0, x1);
      ASSERT_GE(m.count, 20);
      // Grain, shading and soft edges lighten a brush's colour a little, never as far as to
      // another colour of any palette.
      EXPECT_LT(Distance(m.colour, kForeign), 0.2f)
          << "drawn in " << Name(m.colour) << " instead of " << Name(kForeign);
      for (const auto& [name, palette] : s.scene->catalog->palettes)
        for (const auto& d : palette->colorsDescriptors)
          EXPECT_LT(Distance(m.colour, kForeign), Distance(m.colour, d->color))
              << "drawn in " << Name(m.colour) << ", nearer " << name << " " << Name(d->color);
    }
  }
}

}  // namespace
}  // namespace plimsy
