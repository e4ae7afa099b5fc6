// The movie and save-picture buttons, headless, through the controls: what they write and
// where, the names, a folder that cannot be written, a double tap, and back or closing the
// window while a movie is being made.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/export_job.h"
#include "app/shell_support.h"
#include "export/movie_checks.h"
#include "platform/files.h"
#include "ui/photo_picker.h"

namespace plimsy {
namespace {

using testing::ShellApp;

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) had_ = true, old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Every name in a folder (none when it does not exist), sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The data folder's export drawings (they must be gone once an export is over).
std::vector<std::string> ExportDrawingsIn(const std::string& folder) {
  std::vector<std::string> left;
  for (const std::string& name : NamesIn(folder))
    if (name.rfind(".export", 0) == 0) left.push_back(name);
  return left;
}

// A headless application in the drawing screen with one stroke, writing movies into
// $PLIMSY_VIDEOS_DIR and pictures into its own pictures folder. Small, short movies.
struct ExportApp {
  ExportApp() : videosEnv("PLIMSY_VIDEOS_DIR", s.File("videos")) {
    platform::SetVideosFolderOverride("");
    platform::SetPicturesFolderOverride(s.File("pictures"));
    s.app->exportChoices.movieShortSide = 100;  // 160 x 100 on the 640 x 400 screen
    s.app->exportChoices.framesPerSecond = 10;
    s.app->exportChoices.movieSeconds = 1;
    s.app->exportChoices.holdSeconds = 0.5;
    s.app->exportChoices.pictureShortSide = 200;  // 320 x 200
    EXPECT_TRUE(s.Tap("playBtn"));
    EXPECT_TRUE(s.Settle());
    s.Stroke();
  }
  std::string Videos() const { return s.File("videos"); }
  std::string Pictures() const { return s.File("pictures"); }
  void Save() {
    ASSERT_TRUE(s.Tap("saveBtn"));
    ASSERT_TRUE(s.Settle());
    ASSERT_FALSE(s.app->LastSavedDrawingName().empty());
  }
  void Replay() {
    ASSERT_TRUE(s.Tap("replayBtn"));
    ASSERT_TRUE(s.Settle());
  }
  // Taps the control and steps until the export it starts is over.
  void Export(const std::string& control) {
    ASSERT_TRUE(s.Tap(control)) << control;
    ASSERT_TRUE(s.StepUntil([&] { return !s.app->IsBusy(); }, 60));
  }

  ShellApp s;
  ScopedEnv videosEnv;
};

TEST(AppExport, TheMovieButtonInReplayWritesAPlayableMovieUnderTheStemAndSaysSo) {
  ExportApp a;
  a.Save();
  const std::string stem = a.s.app->LastSavedDrawingName();
  EXPECT_FALSE(a.s.Visible("movieBtn")) << "the movie button is on the replay toolbar only";
  a.Replay();
  ASSERT_TRUE(a.s.Tap("movieBtn"));
  // The loader's bar while the movie is made on its own thread; frames go on meanwhile.
  ASSERT_TRUE(a.s.StepUntil([&] { return a.s.app->IsExporting(); }));
  EXPECT_TRUE(a.s.app->loaderController->IsShown());
  EXPECT_TRUE(a.s.app->loaderController->IsSpinning());
  EXPECT_TRUE(a.s.app->loaderController->progressBar->gameObject().activeInHierarchy());
  ASSERT_TRUE(a.s.StepUntil([&] { return !a.s.app->IsBusy(); }, 60));
  EXPECT_FALSE(a.s.app->loaderController->IsShown());
  EXPECT_FLOAT_EQ(a.s.app->loaderController->progressBar->Value(), 1);

  EXPECT_EQ(NamesIn(a.Videos()), std::vector<std::string>{stem + ".mp4"});
  EXPECT_EQ(a.s.app->LastExportPath(), a.Videos() + "/" + stem + ".mp4");
  testing::DecodedMovie movie = testing::DecodeMovie(a.Videos() + "/" + stem + ".mp4");
  ASSERT_EQ(movie.error, "");
  EXPECT_EQ(movie.codec, "h264");
  EXPECT_EQ(movie.width, 160);
  EXPECT_EQ(movie.height, 100);
  EXPECT_EQ(movie.frames.size(), 15u);
  EXPECT_EQ(ExportDrawingsIn(a.s.data.path()), std::vector<std::string>{});
  // The confirmation shows, and goes away by itself; the replay toolbar stays.
  EXPECT_TRUE(a.s.Visible("exportDone"));
  a.s.Step(static_cast<int>(AppController::kConfirmationSeconds * 60) + 60);
  EXPECT_FALSE(a.s.Visible("exportDone"));
  EXPECT_TRUE(a.s.Visible("replayStop"));
}

TEST(AppExport, SavePictureWritesWhatPlimsyRenderGivesAndANeverSavedPageGetsAFreshStem) {
  ExportApp a;
  a.Export("savePictureBtn");
  std::vector<std::string> names = NamesIn(a.Pictures());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(names[0], std::regex(R"(Drawing-\d\d-\d\d-\d{4} \d\d-\d\d-\d\d\.png)")))
      << names[0];
  // The page itself is still a new drawing, with its strokes unsaved.
  EXPECT_TRUE(a.s.app->LastSavedDrawingName().empty());
  EXPECT_TRUE(a.s.shell->scene->board->IsDirty);
  EXPECT_TRUE(a.s.Visible("exportDone"));
  EXPECT_EQ(ExportDrawingsIn(a.s.data.path()), std::vector<std::string>{});

  // The same page saved and rendered by the program at the picture's size.
  a.Save();
  const std::string json = a.s.File(a.s.app->LastSavedDrawingName() + ".json");
  const std::string rendered = a.s.File("rendered.png");
  const std::string command = std::string("SDL_VIDEODRIVER=dummy '") + PLIMSY_EXE + "' render '" +
                              json + "' '" + rendered + "' --size 320x200 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing::ReadRaw(a.Pictures() + "/" + names[0]), testing::ReadRaw(rendered));
}

TEST(AppExport, AFileAlreadyThereIsNeverReplaced) {
  ExportApp a;
  a.Save();
  const std::string stem = a.s.app->LastSavedDrawingName();
  std::filesystem::create_directories(a.Pictures());
  testing::WriteRaw(a.Pictures() + "/" + stem + ".png", "the child's own file");
  a.Export("savePictureBtn");
  a.Export("savePictureBtn");
  EXPECT_EQ(NamesIn(a.Pictures()),
            (std::vector<std::string>{stem + " 2.png", stem + " 3.png", stem + ".png"}));
  EXPECT_EQ(testing::ReadRaw(a.Pictures() + "/" + stem + ".png"), "the child's own file");
}

// Whether the text is UTF-8 made of whole one- and two-byte letters.
bool IsWholeLetters(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    if ((c & 0xE0) != 0xC0 || i + 1 >= text.size() ||
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
      return false;
    ++i;
  }
  return true;
}

TEST(ExportNames, ADrawingWithTheLongestNameIsExportedAgainUnderANameThatFits) {
  std::string accented;
  while (accented.size() + 2 <= 250) accented += "\xC3\xA9";  // 125 two-byte letters
  for (const std::string& stem : {std::string(250, 'n'), accented}) {
    SCOPED_TRACE(stem.size());
    testing::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
      std::string path = FreeFileName(dir.path(), stem, ".png");
      ASSERT_TRUE(platform::WriteFileAtomic(path, std::string_view("picture"))) << path;
      names.push_back(std::filesystem::path(path).filename().string());
    }
    EXPECT_EQ(names[0], stem + ".png");
    for (const std::string& name : names) {
      EXPECT_LE(name.size(), 255u);
      EXPECT_TRUE(IsWholeLetters(name)) << "no letter is cut in two";
    }
    EXPECT_EQ(names[2].substr(names[2].size() - 6), " 3.png");
  }
}

TEST(AppExport, AFolderThatCannotBeWrittenSaysSoAndTheBoardStaysAsItWas) {
  struct Case {
    const char* control;
    bool replay;
  } cases[] = {{"savePictureBtn", false}, {"movieBtn", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ExportApp a;
    testing::WriteRaw(a.s.File("blocker"), "a file where the folder would be");
    platform::SetPicturesFolderOverride(a.s.File("blocker/pictures"));
    platform::SetVideosFolderOverride(a.s.File("blocker/videos"));
    const size_t commands = a.s.CommandCount();
    if (c.replay) a.Replay();
    ASSERT_TRUE(a.s.Tap(c.control));
    ASSERT_TRUE(a.s.StepUntil([&] { return a.s.Visible("dialog:cannotExport:0"); }, 60));
    EXPECT_FALSE(a.s.Visible("exportDone"));
    ASSERT_TRUE(a.s.Tap("dialog:cannotExport:0"));
    ASSERT_TRUE(a.s.Settle());
    EXPECT_EQ(a.s.CommandCount(), commands) << "nothing of the page is lost";
    EXPECT_EQ(NamesIn(a.s.File("blocker")), std::vector<std::string>{});
    EXPECT_EQ(ExportDrawingsIn(a.s.data.path()), std::vector<std::string>{});
    if (c.replay) {
      ASSERT_TRUE(a.s.Tap("replayStop"));
    }
    ASSERT_TRUE(a.s.Settle());
    a.s.Stroke(80);
    EXPECT_GT(a.s.CommandCount(), commands) << "the board still draws";
  }
}

TEST(AppExport, ADoubleTapMakesOnePicture) {
  ExportApp a;
  ASSERT_TRUE(a.s.shell->Press("savePictureBtn"));
  a.s.shell->Press("savePictureBtn");  // the same frame: the second is ignored
  a.s.Step();
  a.s.Tap("savePictureBtn");  // the busy guard takes it
  ASSERT_TRUE(a.s.StepUntil([&] { return !a.s.app->IsBusy(); }, 60));
  EXPECT_EQ(NamesIn(a.Pictures()).size(), 1u);
}

TEST(AppExport, BackOrClosingTheWindowDuringAMovieCancelsItAndLeavesNoFile) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "back");
    ExportApp a;
    a.s.app->exportChoices.movieSeconds = 60;  // long enough to be cut short
    a.s.app->exportChoices.framesPerSecond = 30;
    a.Save();
    a.Replay();
    ASSERT_TRUE(a.s.Tap("movieBtn"));
    ASSERT_TRUE(a.s.StepUntil([&] { return a.s.app->IsExporting(); }));
    a.s.Step(2);
    int quits = 0;
    if (close)
      EXPECT_FALSE(a.s.app->OnCloseRequested([&] { ++quits; }));
    else
      a.s.Key(platform::KeyPress::kEscape);
    ASSERT_TRUE(a.s.StepUntil([&] { return !a.s.app->IsBusy(); }, 30));
    a.s.Step(3);
    EXPECT_EQ(NamesIn(a.Videos()), std::vector<std::string>{}) << "no movie, no partial file";
    EXPECT_EQ(ExportDrawingsIn(a.s.data.path()), std::vector<std::string>{});
    EXPECT_FALSE(a.s.Visible("exportDone"));
    EXPECT_FALSE(a.s.Visible("dialog:cannotExport:0"));
    EXPECT_FALSE(a.s.app->loaderController->IsShown());
    EXPECT_EQ(quits, close ? 1 : 0) << "a saved page closes once the movie has stopped";
    if (!close) {
      EXPECT_TRUE(a.s.Visible("replayStop")) << "back stopped the movie, and only that";
    }
  }
}

TEST(AppExport, TheApplicationGoingAwayDuringAMovieStopsItAndLeavesNoFile) {
  testing::TempDir keep;
  {
    ExportApp a;
    a.s.app->exportChoices.movieSeconds = 60;
    a.s.app->exportChoices.framesPerSecond = 30;
    platform::SetVideosFolderOverride(keep.File("videos"));
    a.Replay();
    ASSERT_TRUE(a.s.Tap("movieBtn"));
    ASSERT_TRUE(a.s.StepUntil([&] { return a.s.app->IsExporting(); }));
    a.s.Step(2);
  }  // the scene, the controller and the engine go while the movie is being made
  EXPECT_EQ(NamesIn(keep.File("videos")), std::vector<std::string>{});
}

}  // namespace
}  // namespace plimsy
