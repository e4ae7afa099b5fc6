// The frames of a time-lapse before any encoder touches them: exactly the empty page first and
// exactly the rendered drawing last, paint that only ever grows, the page's picture, and the
// timeline that spreads the recorder's pacing points over the frames.
#include "export/time_lapse.h"

#include <chrono>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "export/movie_timeline.h"
#include "export/offscreen_drawing.h"
#include "export_fixtures.h"
#include "movie_checks.h"
#include "platform/files.h"
#include "recording/drawing_json.h"

namespace plimsy {
namespace {

TEST(MovieTimeline, SpreadsThePacingPointsFromNoneOnTheFirstFrameToAllOnTheLast) {
  struct Case {
    int64_t frames, points;
  };
  for (Case c : {Case{600, 100000}, Case{600, 37}, Case{2, 5}, Case{10, 0}, Case{3, 1}}) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.points) + " points");
    MovieTimeline t{c.frames, 7};
    EXPECT_EQ(t.TotalFrames(), c.frames + 7);
    EXPECT_EQ(t.PointsPassedBy(0, c.points), 0);
    EXPECT_EQ(t.PointsPassedBy(c.frames - 1, c.points), c.points);
    int64_t before = 0;
    for (int64_t f = 1; f < c.frames; ++f) {
      int64_t now = t.PointsPassedBy(f, c.points);
      EXPECT_GE(now, before);
      // Evenly: no frame takes more than its share (rounded up).
      EXPECT_LE(now - before, c.points / (c.frames - 1) + 1);
      before = now;
    }
  }
}

// The exact frames of a time-lapse of `path`, at w x h.
std::vector<platform::Image> Frames(const std::string& path, int w, int h, int64_t frames) {
  std::string error;
  auto drawing = OffscreenDrawing::Open(path, w, h, error);
  EXPECT_TRUE(drawing) << error;
  std::vector<platform::Image> out;
  if (!drawing) return out;
  TimeLapse lapse(*drawing, path, MovieTimeline{frames, 0}, 1.0 / 30);
  platform::Image frame;
  while (lapse.FramesDone() < frames) {
    EXPECT_TRUE(lapse.NextFrame(frame, error, nullptr)) << error;
    if (!error.empty()) break;
    out.push_back(frame);
  }
  EXPECT_FALSE(lapse.NextFrame(frame, error, nullptr)) << "no frame after the last";
  return out;
}

platform::Image Rendered(const std::string& path, int w, int h) {
  std::string error;
  auto drawing = OffscreenDrawing::Open(path, w, h, error);
  EXPECT_TRUE(drawing) << error;
  platform::Image picture;
  if (drawing) {
    EXPECT_TRUE(drawing->DrawAndCapture(picture));
  }
  return picture;
}

// The drawing's first command alone (its page), as a drawing file.
std::string PageOnly(const std::string& path, const testing::TempDir& dir) {
  auto list = ParseDrawingJson(testing::ReadRaw(path), "Plimsy");
  std::string out = dir.File("page-only.json");
  testing::WriteRaw(out, WriteDrawingJson({list.front()}, "Plimsy"));
  return out;
}

TEST(TimeLapse, RunsFromTheEmptyPageToTheRenderedDrawingAndNeverLosesPaint) {
  testing::TempDir dir;
  std::string path = testing::MakeDrawing(dir);
  const int w = 200, h = 125;
  std::vector<platform::Image> frames = Frames(path, w, h, 15);
  ASSERT_EQ(frames.size(), 15u);
  platform::Image page = Rendered(PageOnly(path, dir), w, h);
  EXPECT_TRUE(testing::ImagesEqual(page, frames.front(), 0, false));
  EXPECT_TRUE(testing::ImagesEqual(Rendered(path, w, h), frames.back(), 0, false));

  // Paint never vanishes. The newest end of a stroke may shift by a pixel or two from one
  // frame to the next (its end cap becomes a join, its last piece of curve is drawn again
  // through the next point), so a pixel painted before must still have paint within 3 pixels.
  auto paintNear = [&](const std::vector<bool>& painted, int x, int y) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < w && py < h && painted[static_cast<size_t>(py * w + px)])
          return true;
      }
    return false;
  };
  std::vector<bool> before = testing::PaintedPixels(frames[0], page, 8);
  size_t changes = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    std::vector<bool> now = testing::PaintedPixels(frames[i], page, 8);
    for (size_t p = 0; p < now.size(); ++p) {
      if (!before[p] || now[p]) continue;
      int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
      EXPECT_TRUE(paintNear(now, x, y)) << "frame " << i << " lost the paint at " << x << ", " << y;
    }
    changes += now != before;
    before = std::move(now);
  }
  EXPECT_GE(changes, 12u) << "paint appears over the frames";
  // The undone stroke (bottom-right corner) never shows.
  for (const platform::Image& f : frames) {
    std::vector<bool> painted = testing::PaintedPixels(f, page, 8);
    for (int y = h * 3 / 4 + 2; y < h; ++y)
      for (int x = w * 3 / 4 + 4; x < w; ++x)
        ASSERT_FALSE(painted[static_cast<size_t>(y) * w + x]) << x << "," << y;
  }
}

TEST(TimeLapse, MoreFramesThanCommandsStillEndOnTheDrawingAndTwoRunsAgree) {
  testing::TempDir dir;
  std::string path = dir.File("short.json");
  {
    testing::Painter p;
    p.Wave("Marker", 40, 100, 200, 20, 4);  // a stroke of a few points
    p.Save(path);
  }
  std::vector<platform::Image> frames = Frames(path, 160, 100, 40);
  ASSERT_EQ(frames.size(), 40u);
  EXPECT_TRUE(testing::ImagesEqual(Rendered(path, 160, 100), frames.back(), 0, false));
  std::vector<platform::Image> again = Frames(path, 160, 100, 40);
  ASSERT_EQ(again.size(), 40u);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(frames[i] == again[i]) << "frame " << i;
}

TEST(TimeLapse, ThePagesPictureIsOnTheFirstFrameAlready) {
  testing::TempDir dir;
  // Pages show pictures from the data folder (or the user's pictures folder) only.
  platform::SetDataFolderOverride(dir.path());
  struct Reset {
    ~Reset() { platform::SetDataFolderOverride(""); }
  } reset;
  // A photo as the page: stripes, so that a missing or unstretched picture shows.
  platform::Image photo(64, 40);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) {
      uint8_t* p = &photo.rgba[(static_cast<size_t>(y) * photo.width + x) * 4];
      p[0] = static_cast<uint8_t>((x / 8) % 2 ? 230 : 40);
      p[1] = static_cast<uint8_t>(y * 6);
      p[2] = 120;
      p[3] = 255;
    }
  std::string photoPath = dir.File("photo.png");
  ASSERT_TRUE(platform::WriteFileAtomic(photoPath, platform::EncodePng(photo)));
  std::string path = dir.File("photo-drawing.json");
  {
    testing::Painter p;
    auto set = p.scene->board->SetBackgroundImageAsync(photoPath);
    set.Start();
    // The picture is decoded on a worker thread: wait for it in real time, not frames.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!set.IsDone() && std::chrono::steady_clock::now() < giveUp) {
      p.engine.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(set.IsDone());
    p.Wave("Marker", 40, 100, 200, 20);
    p.Wave("Crayon", 40, 50, 200, 20);
    p.Save(path);
  }
  std::vector<platform::Image> frames = Frames(path, 160, 100, 6);
  ASSERT_EQ(frames.size(), 6u);
  platform::Image page = Rendered(PageOnly(path, dir), 160, 100);
  platform::Image white(160, 100, Color::White());
  EXPECT_LT(testing::Psnr(page, white), 20) << "the picture is there at all";
  EXPECT_TRUE(testing::ImagesEqual(page, frames.front(), 0, false));
  EXPECT_TRUE(testing::ImagesEqual(Rendered(path, 160, 100), frames.back(), 0, false));
}

TEST(TimeLapse, AListWithoutAPageKeepsThePageOpeningGaveIt) {
  testing::TempDir dir;
  std::string full = testing::MakeDrawing(dir);
  auto list = ParseDrawingJson(testing::ReadRaw(full), "Plimsy");
  list.erase(list.begin());
  std::string path = dir.File("no-page.json");
  testing::WriteRaw(path, WriteDrawingJson(list, "Plimsy"));
  // Opening picks the page's colour at random: each side runs on a fresh thread, whose random
  // generator starts where a fresh program's does.
  std::vector<platform::Image> frames;
  platform::Image rendered;
  std::thread([&] { frames = Frames(path, 160, 100, 8); }).join();
  std::thread([&] { rendered = Rendered(path, 160, 100); }).join();
  ASSERT_EQ(frames.size(), 8u);
  EXPECT_TRUE(testing::ImagesEqual(rendered, frames.back(), 0, false));
}

}  // namespace
}  // namespace plimsy
