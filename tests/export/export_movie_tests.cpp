// The movies and pictures `plimsy export` writes, read back with FFmpeg's libraries: their
// size, frame rate, frame count and duration, the empty page first and the finished drawing
// last, strokes that never go away once drawn, and the same frames from the same file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/offscreen_drawing.h"
#include "export_fixtures.h"
#include "movie_checks.h"
#include "recording/drawing_json.h"
#include "recording/serializable_recorded_commands.h"

namespace plimsy {
namespace {

using testing::DecodedMovie;
using testing::DecodeMovie;
using testing::Psnr;
using testing::RunPlimsy;

constexpr int kWidth = 160, kHeight = 100, kFps = 10;
constexpr double kDuration = 2, kHold = 1;
constexpr size_t kDrawingFrames = 20, kFrames = 30;

// The picture of a drawing file as `plimsy render` makes it, in this process.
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

// One drawing for the whole suite, its finished picture and its empty page (the page command
// alone, rendered).
class ExportedMovie : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    drawing_ = new std::string(testing::MakeDrawing(*dir_));
    finished_ = new platform::Image(Rendered(*drawing_, kWidth, kHeight));
    auto list = ParseDrawingJson(testing::ReadRaw(*drawing_), "Plimsy");
    ASSERT_FALSE(list.empty());
    std::string pageOnly = dir_->File("page-only.json");
    testing::WriteRaw(pageOnly, WriteDrawingJson({list.front()}, "Plimsy"));
    page_ = new platform::Image(Rendered(pageOnly, kWidth, kHeight));
  }
  static void TearDownTestSuite() {
    delete page_;
    delete finished_;
    delete drawing_;
    delete dir_;
  }

  // Exports the suite's drawing to a fresh folder and reads the movie back.
  DecodedMovie Export(const std::string& name, testing::TempDir& out,
                      const std::string& size = "160x100", int fps = kFps,
                      const std::string& duration = "2", const std::string& hold = "1") {
    testing::ProgramRun run =
        RunPlimsy({"export", *drawing_, out.File(name), "--size", size, "--fps",
                   std::to_string(fps), "--duration", duration, "--hold", hold},
                  out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::Lines(run.err), 1) << run.err;  // one line at the end, not a bar
    DecodedMovie movie = DecodeMovie(out.File(name));
    EXPECT_EQ(movie.error, "");
    return movie;
  }

  static testing::TempDir* dir_;
  static std::string* drawing_;
  static platform::Image* finished_;
  static platform::Image* page_;
};
testing::TempDir* ExportedMovie::dir_ = nullptr;
std::string* ExportedMovie::drawing_ = nullptr;
platform::Image* ExportedMovie::finished_ = nullptr;
platform::Image* ExportedMovie::page_ = nullptr;

TEST_F(ExportedMovie, EachFormatHasTheSizeRateFramesAndDurationAskedForFromEmptyPageToDrawing) {
  struct Case {
    std::string name, codec, pixelFormat;
  };
  const Case cases[] = {
      {"movie.mp4", "h264", "yuv420p"},
      {"movie.webm", "vp9", "yuv420p"},
      {"movie.gif", "gif", "bgra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir out;
    DecodedMovie movie = Export(c.name, out);
    EXPECT_EQ(movie.codec, c.codec);
    if (c.codec != "gif") {
      EXPECT_EQ(movie.pixelFormat, c.pixelFormat);
    }
    EXPECT_EQ(movie.width, kWidth);
    EXPECT_EQ(movie.height, kHeight);
    ASSERT_EQ(movie.frames.size(), kFrames);
    EXPECT_NEAR(movie.durationSeconds, kDuration + kHold, 0.5 / kFps);
    if (c.codec == "gif") {
      EXPECT_TRUE(testing::LoopsForever(out.File(c.name)));
    } else {
      EXPECT_DOUBLE_EQ(movie.streamFrameRate, kFps);
    }
    if (c.codec == "h264") {
      EXPECT_TRUE(testing::IndexBeforeMediaData(out.File(c.name)));
    }

    EXPECT_GE(Psnr(movie.frames.front(), *page_), 38) << "the first frame is the empty page";
    // The drawing is made over the frames, not all at once, and is finished at the end of the
    // drawing frames.
    EXPECT_LT(Psnr(movie.frames[kDrawingFrames / 2], *finished_), 25);
    EXPECT_LT(Psnr(movie.frames[kDrawingFrames / 2], *page_), 25);
    for (size_t i = kDrawingFrames; i < kFrames; ++i)
      EXPECT_GE(Psnr(movie.frames[i], movie.frames[kDrawingFrames - 1]), 38) << "held frame " << i;
  }
}

TEST_F(ExportedMovie, TheLastFrameIsTheRenderedDrawingAtTheSameSize) {
  // At the default size, where strokes are several pixels wide: yuv420p keeps one colour per
  // 2 x 2 pixels, so at thumbnail sizes thin coloured strokes lose much more than the encoder
  // does (about 28 dB at 160 x 100, whatever the quality).
  platform::Image finished = Rendered(*drawing_, 1280, 800);
  for (std::string name : {"movie.mp4", "movie.webm", "movie.gif"}) {
    SCOPED_TRACE(name);
    testing::TempDir out;
    // Two drawing frames (the page, the drawing), then the drawing held for ten.
    DecodedMovie movie = Export(name, out, "1280x800", 10, "0.2", "1");
    ASSERT_EQ(movie.frames.size(), 12u);
    EXPECT_GE(Psnr(movie.frames.back(), finished), 38) << "the last frame";
    // The frame where the drawing appears at once: VP9's real-time mode gets there over the
    // held frames that follow.
    EXPECT_GE(Psnr(movie.frames[1], finished), name == "movie.webm" ? 34 : 38);
  }
}

TEST_F(ExportedMovie, AStrokeOnceDrawnStaysInEveryLaterFrameAndTheUndoneOneNeverAppears) {
  for (std::string name : {"movie.mp4", "movie.gif"}) {
    SCOPED_TRACE(name);
    testing::TempDir out;
    DecodedMovie movie = Export(name, out);
    ASSERT_EQ(movie.frames.size(), kFrames);
    // Painted: clearly unlike the empty page. The encoders' noise stays well below the
    // threshold; a lost stroke would unpaint a whole line of pixels.
    const int tolerance = 60;
    size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    std::vector<bool> before = testing::PaintedPixels(movie.frames[0], *page_, tolerance);
    size_t paintedBefore = 0;
    int growing = 0;
    for (size_t i = 1; i < kFrames; ++i) {
      std::vector<bool> now = testing::PaintedPixels(movie.frames[i], *page_, tolerance);
      size_t lost = 0, painted = 0;
      for (size_t p = 0; p < pixels; ++p) {
        lost += before[p] && !now[p];
        painted += now[p];
      }
      EXPECT_LE(lost, pixels / 400) << "frame " << i << " lost paint";
      growing += painted > paintedBefore + pixels / 400;
      paintedBefore = painted;
      before = std::move(now);
    }
    EXPECT_GE(growing, 8) << "paint appears over many frames";
    // The undone stroke's corner stays the page in every frame.
    for (size_t i = 0; i < kFrames; ++i) {
      std::vector<bool> painted = testing::PaintedPixels(movie.frames[i], *page_, tolerance);
      size_t corner = 0;
      for (int y = kHeight * 3 / 4 + 2; y < kHeight; ++y)
        for (int x = kWidth * 3 / 4 + 4; x < kWidth; ++x)
          corner += painted[static_cast<size_t>(y) * kWidth + x];
      EXPECT_EQ(corner, 0u) << "frame " << i;
    }
  }
}

TEST_F(ExportedMovie, TheSameFileExportedTwiceGivesTheSameFrames) {
  for (std::string name : {"movie.mp4", "movie.webm", "movie.gif"}) {
    SCOPED_TRACE(name);
    testing::TempDir a, b;
    DecodedMovie first = Export(name, a), second = Export(name, b);
    ASSERT_EQ(first.frames.size(), kFrames);
    ASSERT_EQ(second.frames.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i)
      EXPECT_TRUE(first.frames[i] == second.frames[i]) << "frame " << i;
  }
}

TEST_F(ExportedMovie, APictureIsByteForByteWhatRenderWrites) {
  testing::TempDir out;
  for (std::string size : {"160x100", "333x77"}) {
    SCOPED_TRACE(size);
    testing::ProgramRun render =
        RunPlimsy({"render", *drawing_, out.File("render.png"), "--size", size}, out);
    ASSERT_EQ(render.status, 0) << render.err;
    testing::ProgramRun run =
        RunPlimsy({"export", *drawing_, out.File("export.PNG"), "--size", size}, out);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = testing::ReadRaw(out.File("render.png"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(testing::ReadRaw(out.File("export.PNG")), expected);
  }
}

TEST_F(ExportedMovie, AnOddSizeForH264IsRoundedUpAndSaidOnce) {
  testing::TempDir out;
  testing::ProgramRun run = RunPlimsy({"export", *drawing_, out.File("odd.mp4"), "--size",
                                       "161x101", "--fps", "5", "--duration", "1", "--hold", "0"},
                                      out);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::Occurrences(run.err, "needs an even size: the movie is 162 x 102"), 1)
      << run.err;
  EXPECT_EQ(testing::Occurrences(run.err, "even"), 1) << run.err;
  DecodedMovie movie = DecodeMovie(out.File("odd.mp4"));
  EXPECT_EQ(movie.width, 162);
  EXPECT_EQ(movie.height, 102);
  EXPECT_EQ(movie.frames.size(), 5u);
  // VP9 takes the odd size as it is.
  run = RunPlimsy({"export", *drawing_, out.File("odd.webm"), "--size", "161x101", "--fps", "5",
                   "--duration", "1", "--hold", "0"},
                  out);
  ASSERT_EQ(run.status, 0) << run.err;
  movie = DecodeMovie(out.File("odd.webm"));
  EXPECT_EQ(movie.width, 161);
  EXPECT_EQ(movie.height, 101);
}

}  // namespace
}  // namespace plimsy
