// Saving, opening, the gallery and the photo import, headless, through the controls: the
// stems, the thumbnail and what it must not show, drawings that cannot be read, a data folder
// that cannot be written, deleting, and opening a drawing named at start.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/drawing_files.h"
#include "app/recovery.h"
#include "app/shell_support.h"
#include "brushes/polyline_brushes.h"
#include "platform/camera.h"
#include "platform/images.h"
#include "recording/drawing_json.h"

namespace plimsy {
namespace {

using testing::ShellApp;
using testing::ShellAppOptions;

std::string StemOf(const platform::FileInfo& f) {
  return f.name.substr(0, f.name.find_last_of('.'));
}

// The stems of the drawings in the data folder (their .json), sorted.
std::vector<std::string> Drawings(ShellApp& s) {
  std::vector<std::string> out;
  for (const platform::FileInfo& f : platform::ListFiles(s.data.path(), "Drawing-*.json"))
    out.push_back(StemOf(f));
  std::sort(out.begin(), out.end());
  return out;
}

int StrokesIn(const std::string& file) {
  int strokes = 0;
  for (auto& c : ParseDrawingJson(testing::ReadRaw(file), "Plimsy"))
    strokes += dynamic_cast<StrokeCommand*>(c.get()) != nullptr;
  return strokes;
}

// A drawing file of `strokes` strokes of `brush` in `folder`, with a small thumbnail beside it
// unless told otherwise.
void WriteDrawing(const std::string& folder, const std::string& stem, int strokes,
                  const std::string& brush = "Marker", bool thumbnail = true) {
  std::vector<std::shared_ptr<Command>> list{
      std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, std::nullopt)};
  for (int i = 0; i < strokes; ++i) {
    auto stroke = std::make_shared<StrokeCommand>(2 + i, brush, 2 + i, Color{0, 0, 1, 1},
                                                  Vector3{-3, 1.0f - i, 0}, 0.5f);
    list.push_back(stroke);
    list.push_back(
        std::make_shared<ProccessPointCommand>(2 + i, stroke, Vector3{2, 1.0f - i, 0}, 0.5f, 0.5f));
  }
  testing::WriteRaw(folder + "/" + stem + ".json", WriteDrawingJson(list, "Plimsy"));
  if (thumbnail) {
    ASSERT_TRUE(platform::WriteFileAtomic(
        folder + "/" + stem + ".png", platform::EncodePng(platform::Image(4, 4, Color::White()))));
  }
}

size_t MarkerStrokes(ShellApp& s) {
  auto* marker =
      dynamic_cast<ColoredPolylineAtEachStroke*>(s.shell->scene->factory->GetDrawer("Marker"));
  return marker ? marker->Strokes().size() : 0;
}

void Play(ShellApp& s) {
  ASSERT_TRUE(s.Tap("playBtn"));
  ASSERT_TRUE(s.Settle());
}

void OpenGallery(ShellApp& s) {
  ASSERT_TRUE(s.Tap("myDrawingsBtn"));
  ASSERT_TRUE(s.Settle());
}

// ---- Saving -----------------------------------------------------------------------------

TEST(AppSaving, ANewDrawingGetsOneStemForBothFilesAndLaterSavesReplaceThem) {
  ShellApp s;
  Play(s);
  s.Stroke();
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  const std::string stem = s.app->LastSavedDrawingName();
  EXPECT_EQ(Drawings(s), std::vector<std::string>{stem});
  EXPECT_EQ(stem.rfind("Drawing-", 0), 0u);
  auto thumbnail = platform::LoadImageFile(s.File(stem + ".png"), 0);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->width, 100);
  EXPECT_EQ(thumbnail->height, 100);
  EXPECT_FALSE(s.shell->scene->board->IsDirty);
  s.Stroke(80);
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(Drawings(s), std::vector<std::string>{stem});
  EXPECT_EQ(StrokesIn(s.File(stem + ".json")), 2);
  EXPECT_EQ(platform::ListFiles(s.data.path(), "*.png").size(), 1u);
}

TEST(AppSaving, TwoNewDrawingsSavedInOneSecondKeepTheirOwnFiles) {
  ShellApp s;
  Play(s);
  s.Stroke();
  s.Key('s', true);
  ASSERT_TRUE(s.Settle());
  const std::string first = s.app->LastSavedDrawingName();
  ASSERT_TRUE(s.Tap("newPageBtn"));
  ASSERT_TRUE(s.Settle());
  s.Stroke(60);
  s.Stroke(120);
  // The stem a drawing saved in the same second as the first would get is the next free one.
  EXPECT_EQ(DrawingFiles::FreeStem(s.data.path(), std::time(nullptr)).rfind("Drawing-", 0), 0u);
  s.Key('s', true);
  ASSERT_TRUE(s.Settle());
  const std::string second = s.app->LastSavedDrawingName();
  EXPECT_NE(first, second);
  EXPECT_EQ(StrokesIn(s.File(first + ".json")), 1);
  EXPECT_EQ(StrokesIn(s.File(second + ".json")), 2);
  EXPECT_TRUE(platform::Exists(s.File(first + ".png")));
  EXPECT_TRUE(platform::Exists(s.File(second + ".png")));
}

// The board alone, reduced as a thumbnail is: what a thumbnail must look like.
platform::Image BoardAlone(ShellApp& s) {
  s.shell->canvas->gameObject().SetActive(false);
  s.Step(2);
  platform::Image shot;
  EXPECT_TRUE(s.engine->mainCamera().CaptureScreen(shot));
  s.shell->canvas->gameObject().SetActive(true);
  s.Step();
  platform::ScaleTo(platform::PrefilterForResize(shot, 100, 100), 100, 100);
  return shot;
}

TEST(AppSaving, AThumbnailShowsTheBoardWithoutAnyToolbarPaletteOrIndicator) {
  ShellApp s;
  Play(s);
  s.Stroke();
  ASSERT_TRUE(s.Visible("saveBtn"));
  ASSERT_TRUE(s.Visible("color:0"));
  ASSERT_TRUE(s.app->currentColorIndicator->activeInHierarchy());
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  auto thumbnail = platform::LoadImageFile(s.File(s.app->LastSavedDrawingName() + ".png"), 0);
  ASSERT_TRUE(thumbnail);
  EXPECT_TRUE(testing::ImagesEqual(BoardAlone(s), *thumbnail, 3, false));
  // Everything is back afterwards, and the palette's show button offers it again.
  EXPECT_TRUE(s.Visible("saveBtn"));
  EXPECT_TRUE(s.Visible("backButton"));
  EXPECT_TRUE(s.app->currentColorIndicator->activeInHierarchy());
  EXPECT_TRUE(s.Visible("showBtn"));
}

TEST(AppSaving, AThumbnailMadeDuringAReplayShowsNoReplayToolbarAndTheToolbarComesBack) {
  ShellApp s;
  Play(s);
  s.Stroke();
  ASSERT_TRUE(s.Tap("replayBtn"));
  ASSERT_TRUE(s.Settle());
  ASSERT_TRUE(s.Visible("replayStop"));
  s.Key('s', true);  // no save button in replay mode: nothing happens
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.app->LastSavedDrawingName().empty());
  s.app->OnSaveClicked();
  ASSERT_TRUE(s.Settle());
  s.Step(40);  // the toolbar slides back in
  EXPECT_TRUE(s.Visible("replayStop"));
  EXPECT_FALSE(s.Visible("saveBtn"));
  EXPECT_FALSE(s.Visible("backButton"));
  auto thumbnail = platform::LoadImageFile(s.File(s.app->LastSavedDrawingName() + ".png"), 0);
  ASSERT_TRUE(thumbnail);
  EXPECT_TRUE(testing::ImagesEqual(BoardAlone(s), *thumbnail, 3, false));
}

TEST(AppSaving, ADataFolderThatCannotBeWrittenSaysSoAndKeepsTheStrokes) {
  ShellApp s;
  Play(s);
  s.Stroke();
  testing::WriteRaw(s.File("blocker"), "a file where the folder would be");
  platform::SetDataFolderOverride(s.File("blocker/data"));
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.StepUntil([&] { return s.Visible("dialog:cannotSave:0"); }));
  EXPECT_TRUE(s.shell->scene->board->IsDirty);
  ASSERT_TRUE(s.Tap("dialog:cannotSave:0"));
  ASSERT_TRUE(s.Settle());
  // Back asks again; saving again fails again and the drawing stays on the board.
  ASSERT_TRUE(s.Tap("backButton"));
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:saveDialog:0"));
  ASSERT_TRUE(s.StepUntil([&] { return s.Visible("dialog:cannotSave:0"); }));
  ASSERT_TRUE(s.Tap("dialog:cannotSave:0"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InDrawingMode());
  EXPECT_GT(s.CommandCount(), 1u);
  // Once the folder can be written, the same drawing is kept.
  platform::SetDataFolderOverride(s.data.path());
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(Drawings(s).size(), 1u);
  EXPECT_FALSE(s.shell->scene->board->IsDirty);
}

// ---- The gallery and opening ------------------------------------------------------------

TEST(AppOpening, ADrawingOpenedFromTheGalleryComesBackAndItsNextSaveUpdatesIt) {
  ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  WriteDrawing(s.data.path(), "Drawing-01-02-2024 10-00-00", 2);
  ASSERT_TRUE(s.StartUp());
  OpenGallery(s);
  ASSERT_TRUE(s.Tap("drawing:Drawing-01-02-2024 10-00-00"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InDrawingMode());
  EXPECT_EQ(MarkerStrokes(s), 2u);
  EXPECT_EQ(s.app->LastSavedDrawingName(), "Drawing-01-02-2024 10-00-00");
  EXPECT_FALSE(s.shell->scene->board->IsDirty);
  EXPECT_EQ(s.shell->scene->board->UndoCount(), 0u);
  EXPECT_FALSE(s.app->loaderController->IsShown());
  s.Stroke();
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(Drawings(s), std::vector<std::string>{"Drawing-01-02-2024 10-00-00"});
  EXPECT_EQ(StrokesIn(s.File("Drawing-01-02-2024 10-00-00.json")), 3);
}

TEST(AppOpening, AnOlderDrawingSavedAgainKeepsItsPlaceInTheGallery) {
  ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  WriteDrawing(s.data.path(), "Drawing-03-04-2024 09-00-00", 1);
  WriteDrawing(s.data.path(), "Drawing-01-02-2024 10-00-00", 1);
  ASSERT_TRUE(s.StartUp());
  OpenGallery(s);
  ASSERT_TRUE(s.Tap("drawing:Drawing-01-02-2024 10-00-00"));
  ASSERT_TRUE(s.Settle());
  s.Stroke();
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  ASSERT_EQ(StrokesIn(s.File("Drawing-01-02-2024 10-00-00.json")), 2);
  EXPECT_EQ(DrawingFiles::NewestDrawing(s.data.path()), s.File("Drawing-03-04-2024 09-00-00.json"));
  ASSERT_TRUE(s.Tap("backButton"));
  ASSERT_TRUE(s.Settle());
  OpenGallery(s);
  auto older = s.Control("drawing:Drawing-01-02-2024 10-00-00");
  auto newer = s.Control("drawing:Drawing-03-04-2024 09-00-00");
  ASSERT_TRUE(older && newer);
  EXPECT_TRUE(newer->y < older->y || (newer->y == older->y && newer->x < older->x));
}

TEST(AppOpening, TheGalleryListsTheNewestFirstAndShowsOnlyTheEmptyPanelWithoutDrawings) {
  ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  ASSERT_TRUE(s.StartUp());
  OpenGallery(s);
  EXPECT_TRUE(s.Visible("backFromEmptyMyCreation"));
  ASSERT_TRUE(s.Tap("backFromEmptyMyCreation"));
  ASSERT_TRUE(s.Settle());
  WriteDrawing(s.data.path(), "Drawing-older", 1);
  SDL_Delay(20);
  WriteDrawing(s.data.path(), "Drawing-newer", 1);
  OpenGallery(s);
  EXPECT_FALSE(s.Visible("backFromEmptyMyCreation"));
  auto older = s.Control("drawing:Drawing-older");
  auto newer = s.Control("drawing:Drawing-newer");
  ASSERT_TRUE(older && newer);
  EXPECT_TRUE(newer->y < older->y || (newer->y == older->y && newer->x < older->x));
}

TEST(AppOpening, ADrawingAnotherProgramRemovedIsToldOpensNothingAndTheGalleryIsReadAgain) {
  struct Case {
    const char* name;
    bool thumbnailStays;  // only the drawing file was removed
    bool removedAtStart;  // the thumbnail was alone before the gallery was opened
  };
  for (const Case& c : {Case{"both files, while the gallery showed", false, false},
                        Case{"the drawing file, while the gallery showed", true, false},
                        Case{"the drawing file, long before", true, true}}) {
    SCOPED_TRACE(c.name);
    ShellAppOptions o;
    o.startUp = false;
    ShellApp s(o);
    const std::string stem = "Drawing-01-02-2024 10-00-00";
    WriteDrawing(s.data.path(), stem, 2);
    WriteDrawing(s.data.path(), "Drawing-01-01-2024 10-00-00", 1);
    auto remove = [&] {
      std::filesystem::remove(s.File(stem + ".json"));
      if (!c.thumbnailStays) std::filesystem::remove(s.File(stem + ".png"));
    };
    if (c.removedAtStart) remove();
    ASSERT_TRUE(s.StartUp());
    OpenGallery(s);
    if (!c.removedAtStart) remove();
    const uint64_t pages = s.shell->scene->board->PageGeneration();
    testing::LogCapture log;
    ASSERT_TRUE(s.Tap("drawing:" + stem));
    ASSERT_TRUE(s.StepUntil([&] { return s.Visible("dialog:cannotOpen:0"); }));
    EXPECT_EQ(log.CountContaining("could not be opened: its file is gone"), 1);
    EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages) << "a page was made";
    EXPECT_TRUE(s.app->LastSavedDrawingName().empty()) << "a later save would take the old name";
    ASSERT_TRUE(s.Tap("dialog:cannotOpen:0"));
    ASSERT_TRUE(s.Settle());
    EXPECT_FALSE(s.InDrawingMode());
    EXPECT_EQ(s.Visible("drawing:" + stem), c.thumbnailStays) << "the list was not read again";
    EXPECT_TRUE(s.Visible("drawing:Drawing-01-01-2024 10-00-00"));
    EXPECT_FALSE(std::filesystem::exists(s.File(stem + ".json")));
  }
}

TEST(AppOpening, ADrawingFileThatCannotBeReadIsToldAndTheGalleryStaysUsable) {
  ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  testing::WriteRaw(s.File("Drawing-broken.json"), "{\"this is\": not a drawing");
  ASSERT_TRUE(platform::WriteFileAtomic(
      s.File("Drawing-broken.png"), platform::EncodePng(platform::Image(4, 4, Color::White()))));
  WriteDrawing(s.data.path(), "Drawing-fine", 1);
  ASSERT_TRUE(s.StartUp());
  OpenGallery(s);
  const uint64_t pages = s.shell->scene->board->PageGeneration();
  ASSERT_TRUE(s.Tap("drawing:Drawing-broken"));
  ASSERT_TRUE(s.StepUntil([&] { return s.Visible("dialog:cannotOpen:0"); }));
  EXPECT_FALSE(s.app->loaderController->IsShown());
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages);  // the page was not touched
  EXPECT_TRUE(s.app->LastSavedDrawingName().empty());
  EXPECT_EQ(testing::ReadRaw(s.File("Drawing-broken.json")), "{\"this is\": not a drawing");
  ASSERT_TRUE(s.Tap("dialog:cannotOpen:0"));
  ASSERT_TRUE(s.Settle());
  // The gallery is still there, and another drawing opens.
  ASSERT_TRUE(s.Tap("drawing:Drawing-fine"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InDrawingMode());
  EXPECT_EQ(s.app->LastSavedDrawingName(), "Drawing-fine");
}

TEST(AppOpening, ADrawingWithAnUnknownBrushOpensWholeAndTakesItsOwnStem) {
  ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  WriteDrawing(s.data.path(), "Drawing-glitter", 3, "Glitter");
  ASSERT_TRUE(s.StartUp());
  OpenGallery(s);
  ASSERT_TRUE(s.Tap("drawing:Drawing-glitter"));
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(s.app->LastSavedDrawingName(), "Drawing-glitter");
  s.Stroke();
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  auto saved = ParseDrawingJson(testing::ReadRaw(s.File("Drawing-glitter.json")), "Plimsy");
  EXPECT_EQ(StrokesIn(s.File("Drawing-glitter.json")), 4);
  EXPECT_EQ(dynamic_cast<StrokeCommand*>(saved[1].get())->BrushDrawer(), "Glitter");
}

TEST(AppOpening, TheDeleteDialogsKeepButtonKeepsAndADrawingWithOneFileGoneIsStillDeleted) {
  ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  ASSERT_TRUE(platform::WriteFileAtomic(
      s.File("Drawing-half.png"), platform::EncodePng(platform::Image(4, 4, Color::White()))));
  ASSERT_TRUE(s.StartUp());
  OpenGallery(s);
  ASSERT_TRUE(s.Tap("delete:Drawing-half"));
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:deleteDialog:1"));  // keep
  s.Settle();
  EXPECT_TRUE(platform::Exists(s.File("Drawing-half.png")));
  EXPECT_TRUE(s.Visible("drawing:Drawing-half"));
  ASSERT_TRUE(s.Tap("delete:Drawing-half"));
  s.Step(2);
  ASSERT_TRUE(s.Tap("dialog:deleteDialog:0"));
  s.Settle();
  EXPECT_FALSE(platform::Exists(s.File("Drawing-half.png")));
  EXPECT_FALSE(s.Visible("drawing:Drawing-half"));
  EXPECT_TRUE(s.Visible("backFromEmptyMyCreation"));
}

TEST(AppOpening, ADrawingNamedAtStartOpensAfterTheTermsAsANewDrawingWhenItLivesElsewhere) {
  testing::TempDir elsewhere;
  WriteDrawing(elsewhere.path(), "mine", 2, "Marker", false);
  ShellAppOptions o;
  o.accepted = false;
  o.startUp = false;
  o.openAtStart = elsewhere.File("mine.json");
  ShellApp s(o);
  s.Step(30);
  EXPECT_FALSE(s.app->IsStartedUp());
  EXPECT_EQ(MarkerStrokes(s), 0u);
  ASSERT_TRUE(s.Tap("acceptButton"));
  ASSERT_TRUE(s.StartUp());
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InDrawingMode());
  EXPECT_EQ(MarkerStrokes(s), 2u);
  EXPECT_TRUE(s.app->LastSavedDrawingName().empty());
  ASSERT_TRUE(s.Tap("saveBtn"));
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(Drawings(s).size(), 1u);  // a new drawing of the data folder
  EXPECT_EQ(StrokesIn(elsewhere.File("mine.json")), 2);
}

TEST(AppOpening, ADrawingNamedAtStartThatIsNotThereIsToldOverTheMainMenu) {
  ShellAppOptions o;
  o.startUp = false;
  o.openAtStart = "/nonexistent/folder/drawing.json";
  ShellApp s(o);
  ASSERT_TRUE(s.StepUntil([&] { return s.app->IsStartedUp(); }));
  ASSERT_TRUE(s.StepUntil([&] { return s.Visible("dialog:cannotOpen:0"); }));
  ASSERT_TRUE(s.Tap("dialog:cannotOpen:0"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InMainMenu());
}

TEST(AppOpening, ADrawingACrashLeftUnsavedComesBackInTheDrawingScreenStillUnsaved) {
  struct Case {
    const char* what;
    std::string name;
    bool stemInside;
  };
  const Case cases[] = {{"the stem inside the file", kRecoveryFileName, true},
                        {"an earlier version's name", "recovery-Drawing-earlier.json", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellAppOptions o;
    o.startUp = false;
    ShellApp s(o);
    std::filesystem::create_directories(s.File(kRecoveryFolder));
    const std::string folder = s.File(kRecoveryFolder);
    WriteDrawing(folder, c.name.substr(0, c.name.size() - 5), 2, "Marker", false);
    if (c.stemInside)
      testing::WriteRaw(folder + "/" + c.name,
                        RecoveryText("Drawing-earlier", testing::ReadRaw(folder + "/" + c.name)));
    ASSERT_TRUE(s.StepUntil([&] { return s.app->IsStartedUp(); }));
    ASSERT_TRUE(s.Settle());
    EXPECT_TRUE(s.InDrawingMode());
    EXPECT_EQ(MarkerStrokes(s), 2u);
    EXPECT_TRUE(s.shell->scene->board->IsDirty);
    EXPECT_EQ(s.app->LastSavedDrawingName(), "Drawing-earlier");
    EXPECT_TRUE(s.app->drawingRecovery->watching);
    // Back asks whether to keep it.
    ASSERT_TRUE(s.Tap("backButton"));
    EXPECT_TRUE(s.StepUntil([&] { return s.Visible("dialog:saveDialog:0"); }));
  }
}

// ---- Recovery around saving and closing ---------------------------------------------------

size_t RecoveryFiles(ShellApp& s) {
  return platform::ListFiles(s.File(kRecoveryFolder), "recovery*.json").size();
}

TEST(AppRecovery, AnAnswerToTheWindowsCloseLeavesNoRecoveryFileWhenTheWindowCloses) {
  struct Case {
    const char* what;
    const char* answer;
    size_t drawings;
  };
  const Case cases[] = {{"keep", "dialog:saveDialog:0", 1},
                        {"throw away", "dialog:saveDialog:1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellApp s;
    Play(s);
    s.Stroke();
    std::optional<size_t> leftWhenClosing;
    EXPECT_FALSE(s.app->OnCloseRequested([&] { leftWhenClosing = RecoveryFiles(s); }));
    // The unsaved page is kept for recovery while the question waits.
    ASSERT_TRUE(s.StepUntil([&] { return RecoveryFiles(s) == 1; }));
    ASSERT_TRUE(s.Tap(c.answer));
    ASSERT_TRUE(s.StepUntil([&] { return leftWhenClosing.has_value(); }));
    // Nothing runs after the window closes: what is on the disk then is what the next start
    // finds.
    EXPECT_EQ(*leftWhenClosing, 0u);
    EXPECT_EQ(Drawings(s).size(), c.drawings);
  }
}

// Sets the test hook that pauses a save between its renames while alive.
struct PauseBetweenRenames {
  explicit PauseBetweenRenames(const char* seconds) {
    setenv("PLIMSY_TEST_PAUSE_BETWEEN_RENAMES", seconds, 1);
  }
  ~PauseBetweenRenames() { unsetenv("PLIMSY_TEST_PAUSE_BETWEEN_RENAMES"); }
};

// Copies a data folder as it is now (what a kill would leave), its preferences aside.
void CopyDataFolder(const std::string& from, const std::string& to) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(from)) {
    auto relative = std::filesystem::relative(e.path(), from);
    if (relative == "prefs.json") continue;
    if (e.is_directory())
      std::filesystem::create_directories(std::filesystem::path(to) / relative);
    else
      std::filesystem::copy_file(e.path(), std::filesystem::path(to) / relative,
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

TEST(AppRecovery, AKillInTheMiddleOfTheFirstSaveRecoversTheHalfSavedDrawingItself) {
  testing::TempDir killed;
  {
    ShellApp s;
    Play(s);
    s.Stroke();
    ASSERT_TRUE(s.StepUntil([&] { return RecoveryFiles(s) == 1; }));
    PauseBetweenRenames pause("2");
    s.Key('s', true);
    // The drawing file has landed, its thumbnail not yet: the process is killed now.
    ASSERT_TRUE(s.StepUntil([&] { return Drawings(s).size() == 1; }));
    CopyDataFolder(s.data.path(), killed.path());
    ASSERT_TRUE(s.Settle());
  }
  ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  CopyDataFolder(killed.path(), s.data.path());
  const std::vector<std::string> halfSaved = Drawings(s);
  ASSERT_EQ(halfSaved.size(), 1u);
  ASSERT_TRUE(s.StepUntil([&] { return s.app->IsStartedUp(); }));
  ASSERT_TRUE(s.Settle());
  ASSERT_TRUE(s.InDrawingMode());
  EXPECT_TRUE(s.shell->scene->board->IsDirty);
  EXPECT_EQ(s.app->LastSavedDrawingName(), halfSaved[0]);
  s.Key('s', true);
  ASSERT_TRUE(s.Settle());
  EXPECT_EQ(Drawings(s), halfSaved) << "keeping it again is the same drawing";
  EXPECT_TRUE(std::filesystem::exists(s.File(halfSaved[0] + ".png")));
  // The worker removes the recovery file after the save, in its own time.
  EXPECT_TRUE(s.StepUntil([&] { return RecoveryFiles(s) == 0; }));
}

TEST(AppSaving, ADrawingWithTheLongestNameIsKeptAndItsRecoveryFileKeepsTheName) {
  ShellAppOptions o;
  o.startUp = false;
  ShellApp s(o);
  const std::string stem = "Drawing-" + std::string(242, 'n');  // stem + ".json": 255 bytes
  WriteDrawing(s.data.path(), stem, 2);
  ASSERT_TRUE(s.StartUp());
  auto open = s.app->OpenDrawingPathAsync(s.File(stem + ".json"));
  open.Start();
  ASSERT_TRUE(s.StepUntil([&] { return open.IsDone(); }));
  ASSERT_TRUE(s.Settle());
  ASSERT_EQ(s.app->LastSavedDrawingName(), stem);
  s.Stroke();
  ASSERT_TRUE(s.StepUntil([&] { return RecoveryFiles(s) == 1; }));
  auto find = FindRecoveryAsync(s.data.path());
  find.Start();
  ASSERT_TRUE(s.StepUntil([&] { return find.IsDone(); }));
  std::optional<RecoveredDrawing> found = find.Get();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->stem, stem);
  testing::LogCapture log;
  s.Key('s', true);
  ASSERT_TRUE(s.Settle());
  EXPECT_FALSE(s.shell->scene->board->IsDirty);
  EXPECT_EQ(StrokesIn(s.File(stem + ".json")), 3);
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 0);
  EXPECT_EQ(Drawings(s), std::vector<std::string>{stem});
}

// ---- Photo import -------------------------------------------------------------------------

TEST(AppPhotoImport, TheFirstImportMakesAPageThePickedPhotoBecomesTheBackground) {
  ShellApp s;
  const std::string pictures = s.File("no-pictures");
  std::filesystem::create_directories(pictures);
  ASSERT_TRUE(platform::WriteFileAtomic(
      pictures + "/sun.png", platform::EncodePng(platform::Image(64, 48, {1, 0.8f, 0.1f, 1}))));
  const uint64_t pages = s.shell->scene->board->PageGeneration();
  ASSERT_TRUE(s.Tap("galleryBtn"));
  ASSERT_TRUE(s.StepUntil([&] { return s.Visible("picker:sun.png"); }));
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), pages + 1);
  EXPECT_TRUE(s.InMainMenu());  // until a photo is picked
  ASSERT_TRUE(s.Tap("picker:sun.png"));
  ASSERT_TRUE(s.StepUntil([&] { return s.InDrawingMode() && !s.app->IsBusy(); }));
  auto page = std::dynamic_pointer_cast<PageCommand>(
      s.shell->scene->recorder->recordedCommands().CapturedCommands().front());
  ASSERT_TRUE(page && page->BackgroundImage());
  EXPECT_NE(page->BackgroundImage()->find("Backgrounds"), std::string::npos);

  // Back in the main menu (nothing drawn, no question), a second import makes no new page.
  ASSERT_TRUE(s.Tap("backButton"));
  ASSERT_TRUE(s.Settle());
  const uint64_t later = s.shell->scene->board->PageGeneration();
  ASSERT_TRUE(s.Tap("galleryBtn"));
  ASSERT_TRUE(s.StepUntil([&] { return s.Visible("pickerCancel"); }));
  EXPECT_EQ(s.shell->scene->board->PageGeneration(), later);
  ASSERT_TRUE(s.Tap("pickerCancel"));
  ASSERT_TRUE(s.Settle());
  EXPECT_TRUE(s.InMainMenu());
}

}  // namespace
}  // namespace plimsy
