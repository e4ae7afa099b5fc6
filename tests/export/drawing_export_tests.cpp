// The export as the application will call it: its settings and their limits, the output
// written whole or not at all, on a worker thread beside a running engine, with progress and
// cancellation.
#include "export/drawing_export.h"
#include "export/export_formats.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "export/output_file.h"
#include "export_fixtures.h"
#include "movie_checks.h"
#include "util/ids.h"

namespace plimsy {
namespace {

ExportSettings Settings(const std::string& in, const std::string& out) {
  ExportSettings s;
  s.drawingPath = in;
  s.outputPath = out;
  s.width = 160;
  s.height = 100;
  s.framesPerSecond = 10;
  s.durationSeconds = 1;
  s.holdSeconds = 0.5;
  return s;
}

TEST(ExportSettings, AreRefusedOutsideTheirLimitsAndAdjustedWhereTheFormatNeedsIt) {
  struct Case {
    std::string out;
    int w, h, fps;
    double duration, hold;
    std::string problem;  // part of what is wrong; empty when accepted
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"a.mp4", 1280, 800, 30, 20, 2, ""},
      {"a.MP4", 4320, 7680, 120, 600, 60, ""},  // portrait 8K, the longest movie
      {"a.png", 7680, 4320, 30, 20, 2, ""},
      {"a.mov", 1280, 800, 30, 20, 2, ExportExtensionsInWords()},
      {"mp4", 1280, 800, 30, 20, 2, ExportExtensionsInWords()},
      {"a.gif", 0, 800, 30, 20, 2, "size"},
      {"a.gif", -4, 800, 30, 20, 2, "size"},
      {"a.gif", 7681, 800, 30, 20, 2, "size"},
      {"a.gif", 4321, 4321, 30, 20, 2, "size"},
      {"a.webm", 100, 100, 0, 20, 2, "frame rate"},
      {"a.webm", 100, 100, 121, 20, 2, "frame rate"},
      {"a.webm", 100, 100, 30, 0, 2, "duration"},
      {"a.webm", 100, 100, 30, -3, 2, "duration"},
      {"a.webm", 100, 100, 30, 600.5, 2, "duration"},
      {"a.webm", 100, 100, 30, nan, 2, "duration"},
      {"a.webm", 100, 100, 30, 0.01, 2, "two frames"},
      {"a.webm", 100, 100, 30, 20, -1, "hold"},
      {"a.webm", 100, 100, 30, 20, 61, "hold"},
      {"a.webm", 100, 100, 30, 20, nan, "hold"},
  };
  for (const Case& c : cases) {
    ExportSettings s = Settings("d.json", c.out);
    s.width = c.w, s.height = c.h, s.framesPerSecond = c.fps;
    s.durationSeconds = c.duration, s.holdSeconds = c.hold;
    std::vector<std::string> notes;
    std::string problem = CheckExportSettings(s, &notes);
    SCOPED_TRACE(c.out + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    EXPECT_TRUE(notes.empty());
  }

  ExportSettings odd = Settings("d.json", "a.mp4");
  odd.width = 7679, odd.height = 99;
  std::vector<std::string> notes;
  EXPECT_EQ(CheckExportSettings(odd, &notes), "");
  EXPECT_EQ(odd.width, 7680);
  EXPECT_EQ(odd.height, 100);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("7680 x 100"), std::string::npos);
  EXPECT_EQ(CheckExportSettings(odd, &notes), "");  // checking again changes nothing more
  EXPECT_EQ(notes.size(), 1u);

  ExportSettings fast = Settings("d.json", "a.gif");
  fast.framesPerSecond = 100;
  notes.clear();
  EXPECT_EQ(CheckExportSettings(fast, &notes), "");
  EXPECT_EQ(fast.framesPerSecond, 50);
  EXPECT_EQ(notes.size(), 1u);
}

TEST(OutputFile, IsInPlaceOnlyOnceCommittedAndKeepsAnExistingFilesMode) {
  testing::TempDir dir;
  std::string path = dir.File("out.bin");
  std::string why;
  {
    auto f = OutputFile::Create(path, why);
    ASSERT_TRUE(f) << why;
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(f->Write(bytes, why));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(testing::FilesExcept(dir.path(), {}).size(), 1u);  // the temporary file
  }
  EXPECT_TRUE(testing::FilesExcept(dir.path(), {}).empty()) << "dropped without a trace";

  testing::WriteRaw(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  auto f = OutputFile::Create(path, why);
  ASSERT_TRUE(f) << why;
  const uint8_t bytes[] = {'n', 'e', 'w'};
  ASSERT_TRUE(f->Write(bytes, why));
  EXPECT_EQ(testing::ReadRaw(path), "old");
  ASSERT_TRUE(f->Commit(why)) << why;
  EXPECT_EQ(testing::ReadRaw(path), "new");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  f.reset();
  EXPECT_EQ(testing::FilesExcept(dir.path(), {}), std::vector<std::string>{"out.bin"});

  EXPECT_FALSE(OutputFile::Create(dir.File("missing/out.bin"), why));
  EXPECT_FALSE(why.empty());
}

TEST(OutputFile, AnOutputNamedAsLongAsANameCanBeIsWritten) {
  testing::TempDir dir;
  std::string path = dir.File(std::string(251, 'm') + ".mp4");  // 255 bytes
  std::string why;
  auto f = OutputFile::Create(path, why);
  ASSERT_TRUE(f) << why;
  const uint8_t bytes[] = {'m', 'p', '4'};
  ASSERT_TRUE(f->Write(bytes, why));
  ASSERT_TRUE(f->Commit(why)) << why;
  EXPECT_EQ(testing::ReadRaw(path), "mp4");
}

TEST(OutputFile, APathThatCannotBeAnOutputIsToldBeforeAnyWork) {
  testing::TempDir dir;
  std::string input = dir.File("drawing.json");
  testing::WriteRaw(input, "{}");
  ASSERT_EQ(link(input.c_str(), dir.File("hard.mp4").c_str()), 0);
  ASSERT_EQ(symlink(input.c_str(), dir.File("soft.mp4").c_str()), 0);
  std::filesystem::create_directory(dir.File("folder.mp4"));
  testing::WriteRaw(dir.File("file"), "");
  struct Case {
    std::string path, problem;
  };
  const Case cases[] = {
      {dir.File("new.mp4"), ""},
      {input, "the drawing itself"},
      {dir.File("hard.mp4"), "the drawing itself"},
      {dir.File("soft.mp4"), "the drawing itself"},
      {dir.File("folder.mp4"), "a folder is in the way"},
      {dir.File("missing/new.mp4"), "does not exist"},
      {dir.File("file/new.mp4"), "is not a folder"},
      {dir.File(""), "not a file name"},
  };
  for (const Case& c : cases) {
    std::string problem = OutputPathProblem(c.path, input);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << c.path;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.path << ": " << problem;
    }
  }
}

// A killed export leaves its temporary file; the next start removes it, and only it: other
// programs' hidden files, a fresh temporary (an export running now) and anything that is not a
// regular file of ours stay.
TEST(OutputFile, StaleTemporariesOfKilledExportsAreRemovedAndNothingElse) {
  testing::TempDir dir;
  std::string why;
  auto killed = OutputFile::Create(dir.File("Drawing 1.mp4"), why);
  ASSERT_TRUE(killed) << why;
  const std::string killedName = std::filesystem::path(killed->TemporaryPath()).filename().string();
  auto running = OutputFile::Create(dir.File("Drawing 2.png"), why);
  ASSERT_TRUE(running) << why;
  const std::string runningName =
      std::filesystem::path(running->TemporaryPath()).filename().string();
  struct Case {
    std::string name;
    bool folder;
    bool removed;
  };
  const std::vector<Case> cases = {
      {killedName, false, true},
      {".x.gif.plimsy-export-Ab12Z9", false, true},
      {".x.mp4.tmp-abc123", false, false},            // another writer's temporary
      {"x.mp4.plimsy-export-abc123", false, false},   // not hidden: not one of ours
      {".x.mp4.plimsy-export-abc12", false, false},   // five letters
      {".x.mp4.plimsy-export-ab.123", false, false},  // not mkostemp's letters
      {".plimsy-export-abc123", false, false},        // no output name
      {".x.mp4.plimsy-export-abc123.mp4", false, false},
      {".y.mp4.plimsy-export-abc123", true, false},  // a folder
      {"holiday.mp4", false, false},
  };
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(3);
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    if (c.folder)
      std::filesystem::create_directory(path);
    else if (c.name != killedName)
      testing::WriteRaw(path, "bytes");
    std::filesystem::last_write_time(path, old);
  }
  ASSERT_TRUE(symlink(dir.File("holiday.mp4").c_str(),
                      dir.File(".z.mp4.plimsy-export-abc123").c_str()) == 0);
  const auto before = std::chrono::system_clock::now() - kStaleOutputTemporaryAge;
  EXPECT_EQ(RemoveStaleOutputTemporaries(dir.path(), before), 2u);
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::exists(dir.File(runningName))) << "a fresh export's file stays";
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File(".z.mp4.plimsy-export-abc123")));
  EXPECT_EQ(RemoveStaleOutputTemporaries(dir.File("missing"), before), 0u);
}

TEST(DrawingExport, RunsOnAWorkerThreadBesideTheWindowsEngineWithProgress) {
  testing::TempDir dir;
  std::string drawing = testing::MakeDrawing(dir);
  // The reference, made on a thread of its own.
  ExportResult reference;
  std::thread([&] { reference = ExportDrawing(Settings(drawing, dir.File("a.gif"))); }).join();
  ASSERT_EQ(reference.outcome, ExportResult::Outcome::Written) << reference.error;

  // The application's engine keeps drawing while a worker exports.
  testing::Painter app;
  int32_t next = Utilities::GetNextInteger();
  std::vector<ExportProgress> seen;
  ExportResult result;
  std::thread worker([&] {
    result = ExportDrawing(Settings(drawing, dir.File("b.gif")),
                           [&](const ExportProgress& p) { seen.push_back(p); });
  });
  for (int i = 0; i < 3; ++i) app.Wave("Marker", 20, 50.0f + 30 * i, 200, 10);
  worker.join();
  ASSERT_EQ(result.outcome, ExportResult::Outcome::Written) << result.error;
  EXPECT_EQ(result.frames, 15);
  // The worker's replay reset its own numbering: the application's strokes go on counting.
  EXPECT_GT(app.scene->board->LastStrokeCommand()->Id(), next);
  EXPECT_EQ(Utilities::GetNextInteger(), app.scene->board->LastStrokeCommand()->Id() + 1);

  testing::DecodedMovie a = testing::DecodeMovie(dir.File("a.gif"));
  testing::DecodedMovie b = testing::DecodeMovie(dir.File("b.gif"));
  ASSERT_EQ(a.frames.size(), 15u);
  ASSERT_EQ(b.frames.size(), a.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) EXPECT_TRUE(a.frames[i] == b.frames[i]) << i;

  // Progress: every frame once (a GIF's palette frames too), the time left told after a few.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().done, seen.back().total);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].done, seen[i - 1].done + 1);
  EXPECT_GE(seen.back().secondsLeft, 0);
  EXPECT_EQ(seen.front().secondsLeft, -1);
}

TEST(DrawingExport, ACancelFromAnotherThreadEndsItWithNothingWritten) {
  testing::TempDir dir;
  std::string drawing = testing::MakeDrawing(dir);
  for (std::string name : {"c.mp4", "c.gif", "c.png"}) {
    SCOPED_TRACE(name);
    std::atomic<bool> cancel{false};
    ExportSettings s = Settings(drawing, dir.File(name));
    s.durationSeconds = 60;  // far longer than it takes to cancel
    ExportResult result;
    if (name == "c.png") cancel = true;  // no progress to stop at: cancelled before it starts
    std::thread worker([&] {
      result = ExportDrawing(
          s,
          [&](const ExportProgress& p) {
            if (p.done == 5) cancel = true;
          },
          &cancel);
    });
    worker.join();
    EXPECT_EQ(result.outcome, ExportResult::Outcome::Cancelled) << result.error;
    EXPECT_EQ(testing::FilesExcept(dir.path(), {"drawing.json"}), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace plimsy
