// The export formats' table: every format is found by its extension, follows its row's size and
// frame rate rules, and every movie row makes a movie that reads back with its rows' container,
// size and frames (the palette path included). A new row is covered by these without a new case.
#include "export/export_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "export/drawing_export.h"
#include "export/movie_encoder.h"
#include "export_fixtures.h"
#include "movie_checks.h"

namespace plimsy {
namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

TEST(ExportFormats, EveryFormatHasOneRowFoundByItsExtensionInAnyCase) {
  std::set<std::string> extensions;
  for (ExportFormat f :
       {ExportFormat::Mp4, ExportFormat::WebM, ExportFormat::Gif, ExportFormat::Png})
    EXPECT_EQ(ExportFormatRowOf(f).format, f);
  for (const ExportFormatRow& row : ExportFormats()) {
    const std::string ext = row.extension;
    SCOPED_TRACE(ext);
    ASSERT_GE(ext.size(), 2u);
    EXPECT_EQ(ext[0], '.');
    EXPECT_TRUE(extensions.insert(ext).second) << "one row per extension";
    EXPECT_EQ(&ExportFormatRowOf(row.format), &row);
    for (const std::string& path : {"a" + ext, "/x/y.z/a" + ext, "a" + Upper(ext)}) {
      EXPECT_EQ(ExportFormatRowForPath(path), &row) << path;
      EXPECT_EQ(ExportFormatOf(path), row.format) << path;
    }
    EXPECT_EQ(ExportFormatRowForPath(ext), nullptr) << "a hidden file without an extension";
    EXPECT_EQ(ExportFormatRowForPath("a" + ext + "/b"), nullptr) << "the folder's name";
    EXPECT_NE(ExportExtensionsInWords().find(ext), std::string::npos);
    EXPECT_NE(ExportOutputUsage().find(ext), std::string::npos);
    if (row.IsMovie()) {
      EXPECT_TRUE(row.muxer && row.encoder && row.encoderTitle);
    }
    if (row.pixels == ExportPixels::Palette) {
      EXPECT_TRUE(row.paletteLearn && row.paletteUse);
    }
  }
  for (const char* other : {"a.mov", "a.mp4.txt", "mp4", "a.", "a.jpeg"})
    EXPECT_EQ(ExportFormatRowForPath(other), nullptr) << other;
}

TEST(ExportFormats, EachRowsSizeAndFrameRateRulesAreAppliedWithANoteEach) {
  for (const ExportFormatRow& row : ExportFormats()) {
    SCOPED_TRACE(row.extension);
    ExportSettings s;
    s.drawingPath = "d.json";
    s.outputPath = std::string("out") + row.extension;
    s.width = 161, s.height = 101, s.framesPerSecond = kMaxExportFramesPerSecond;
    std::vector<std::string> notes;
    ASSERT_EQ(CheckExportSettings(s, &notes), "");
    const bool even = row.IsMovie() && row.evenSize;
    const bool slower = row.IsMovie() && row.maxFramesPerSecond > 0 &&
                        row.maxFramesPerSecond < kMaxExportFramesPerSecond;
    EXPECT_EQ(s.width, even ? 162 : 161);
    EXPECT_EQ(s.height, even ? 102 : 101);
    EXPECT_EQ(s.framesPerSecond, slower ? row.maxFramesPerSecond : kMaxExportFramesPerSecond);
    EXPECT_EQ(notes.size(), static_cast<size_t>(even) + static_cast<size_t>(slower));
    for (const std::string& note : notes)
      EXPECT_NE(note.find(row.codecName), std::string::npos) << note;
  }
}

TEST(ExportFormats, EveryMovieRowWritesAMovieThatReadsBackWithItsSizeAndFrames) {
  constexpr int kWidth = 64, kHeight = 40, kFrames = 4;
  std::vector<platform::Image> frames;
  for (int i = 0; i < kFrames; ++i) {
    platform::Image frame(kWidth, kHeight, Color::White());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < 8 * (i + 1); ++x) frame.SetPixel(x, y, Color{0.8f, 0.1f, 0.2f, 1});
    frames.push_back(std::move(frame));
  }
  for (const ExportFormatRow& row : ExportFormats()) {
    if (!row.IsMovie()) continue;
    SCOPED_TRACE(row.extension);
    MovieEncoderSettings settings;
    settings.format = row.format;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.framesPerSecond = 10;
    std::string error;
    std::unique_ptr<MovieEncoder> encoder = MovieEncoder::Create(settings, error);
    ASSERT_TRUE(encoder) << error;
    EXPECT_EQ(encoder->NeedsPalette(), row.pixels == ExportPixels::Palette);
    if (encoder->NeedsPalette()) {
      for (const platform::Image& frame : frames)
        ASSERT_TRUE(encoder->AddPaletteSample(frame, error)) << error;
      ASSERT_TRUE(encoder->FinishPalette(error)) << error;
    }
    testing::TempDir dir;
    const std::string path = dir.File(std::string("movie") + row.extension);
    ASSERT_TRUE(encoder->Open(path, error)) << error;
    for (const platform::Image& frame : frames)
      ASSERT_TRUE(encoder->AddFrame(frame, error)) << error;
    ASSERT_TRUE(encoder->RepeatFrame(error)) << error;
    ASSERT_TRUE(encoder->Finish(error)) << error;
    EXPECT_EQ(encoder->FramesWritten(), kFrames + 1);

    testing::DecodedMovie movie = testing::DecodeMovie(path);
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, kWidth);
    EXPECT_EQ(movie.height, kHeight);
    ASSERT_EQ(movie.frames.size(), static_cast<size_t>(kFrames + 1));
    for (int i = 0; i < kFrames; ++i)
      EXPECT_GE(testing::Psnr(movie.frames[static_cast<size_t>(i)], frames[static_cast<size_t>(i)]),
                30)
          << "frame " << i;
    EXPECT_GE(testing::Psnr(movie.frames.back(), frames.back()), 30) << "the repeated frame";
  }
}

}  // namespace
}  // namespace plimsy
