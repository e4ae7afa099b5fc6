// Autosave for recovery: the recovery drawing file is written when the page has unsaved
// strokes, never while a finger draws, removed once the page is saved or discarded, and read
// back (or set aside when it is damaged) at the next start.
#include "app/recovery.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/drawing_scene.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/worker.h"
#include "render/world_renderer.h"
#include "recording/drawing_json.h"
#include "support/test_support.h"
#include "util/ids.h"

namespace plimsy {
namespace {

namespace fs = std::filesystem;

struct RecoveryApp {
  RecoveryApp() : engine(640, 400, true) {
    Utilities::ResetIntegerGenerator(0);
    platform::WorldRenderer::Of(engine);
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    Run(scene->board->NewPageAsync());
    recovery = platform::GameObject::Create("Recovery")->AddComponent<DrawingRecovery>();
    recovery->board = scene->board;
    recovery->recorder = scene->recorder;
    recovery->dataFolder = dir.path();
    recovery->currentStem = [this] { return stem; };
    recovery->watching = true;
  }
  template <class T>
  T Run(platform::Task<T> t) {
    t.Start();
    for (int i = 0; i < 3000 && !t.IsDone(); ++i) {
      engine.Step(1.0 / 60);
      if (!t.IsDone()) SDL_Delay(1);
    }
    EXPECT_TRUE(t.IsDone());
    return t.Get();
  }
  // Frames of 1/60 s, letting the worker thread work in between.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine.Step(1.0 / 60);
      SDL_Delay(1);
    }
  }
  // Frames until a write more than `writes` is done (at most about four seconds of frames).
  bool WaitForWrite(uint64_t writes) {
    for (int i = 0; i < 240 && recovery->WritesDone() <= writes; ++i) Frames(1);
    // The worker may finish after the last frame: give it a moment and a frame to be seen.
    for (int i = 0; i < 200 && recovery->WritesDone() <= writes; ++i) Frames(1);
    return recovery->WritesDone() > writes;
  }
  void Stroke(float y, int moves = 6) {
    platform::Input& input = engine.input();
    input.PushFingerDown(1, {100, y}, 0.055f, 0);
    engine.Step(1.0 / 60);
    for (int i = 1; i <= moves; ++i) {
      input.PushFingerMove(1, {100.0f + 40 * i, y + 10 * std::sin(i * 1.0f)}, 0.055f, 0);
      engine.Step(1.0 / 60);
    }
    input.PushFingerUp(1, {100.0f + 40 * moves, y}, 0);
    engine.Step(1.0 / 60);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(recovery->Folder(), ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  const std::vector<std::shared_ptr<Command>>& List() const {
    return scene->recorder->recordedCommands().CapturedCommands();
  }

  testing::TempDir dir;
  platform::HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
  DrawingRecovery* recovery = nullptr;
  std::string stem;
};

TEST(RecoveryFiles, AnEarlierVersionsNameCarriesTheStemOnlyWhenItIsOneADrawingCouldHave) {
  EXPECT_EQ(StemOfRecoveryFile("recovery.json"), std::string());
  EXPECT_EQ(StemOfRecoveryFile("recovery-Drawing-1.json"), std::string("Drawing-1"));
  for (const char* other : {"recovery.json.damaged", "recovery-.json", "recoveryX.json",
                            "recovery-a/b.json", "drawing.json", "recovery-x.json.tmp-1"})
    EXPECT_FALSE(StemOfRecoveryFile(other).has_value()) << other;
}

TEST(RecoveryFiles, TheFileCarriesAnyStemADrawingCanHaveAndStaysADrawingFile) {
  const std::string json = WriteDrawingJson(
      {std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, std::nullopt)}, "Plimsy");
  std::string accented;
  while (accented.size() + 2 <= kMaxStemBytes) accented += "\xC3\xA9";
  const std::string kept[] = {"Drawing-06-01-2024 10-00-00", std::string(kMaxStemBytes, 'L'),
                              accented, "quote \" back\\ tab\t", "\xFF not UTF-8"};
  for (const std::string& stem : kept) {
    SCOPED_TRACE(stem);
    std::string text = RecoveryText(stem, json);
    EXPECT_EQ(RecoveryStemOf(text.substr(0, kRecoveryHeadBytes)), stem);
    EXPECT_EQ(ParseDrawingJson(text, "Plimsy").size(), 1u) << "drawing readers ignore it";
  }
  // None a drawing could have: the file is the drawing file alone.
  for (const std::string& stem :
       {std::string(), std::string("."), std::string(".."), std::string("a/b"),
        std::string("nul\0inside", 10), std::string(kMaxStemBytes + 1, 'L')}) {
    EXPECT_EQ(RecoveryText(stem, json), json) << stem;
  }
  EXPECT_FALSE(RecoveryStemOf(json).has_value());
  // Hand-made beginnings: only a stem a drawing could have comes back.
  for (const char* head :
       {R"({"StemBytes":"2e2e",)", R"({"StemBytes":"612f62",)", R"({"StemBytes":"zz",)",
        R"({"StemBytes":"616",)", R"({"StemBytes":"",)", R"({"StemBytes":"6162)"})
    EXPECT_FALSE(RecoveryStemOf(head).has_value()) << head;
  EXPECT_EQ(RecoveryStemOf(R"({"StemBytes":"4142",)"), std::string("AB"));
}

TEST(DrawingRecoveryTest, AnUnsavedPageIsWrittenSoonAfterItsLastChangeAndReadsBackTheSame) {
  RecoveryApp a;
  a.Frames(40);
  EXPECT_EQ(a.recovery->WritesDone(), 0u) << "an untouched page needs no recovery";
  a.Stroke(100);
  a.Stroke(200);
  a.scene->board->Undo();
  a.stem = "Drawing-1";
  double changed = a.engine.Time();
  ASSERT_TRUE(a.WaitForWrite(0));
  EXPECT_LE(a.engine.Time() - changed, DrawingRecovery::kMaxDelaySeconds);
  EXPECT_EQ(a.Files(), std::vector<std::string>{kRecoveryFileName});

  auto found = a.Run(FindRecoveryAsync(a.dir.path()));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->stem, "Drawing-1");
  // The file holds the page's list exactly: the very text saving it writes, after the stem.
  std::ifstream in(found->path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, RecoveryText("Drawing-1", WriteDrawingJson(a.List(), "Plimsy")));
  EXPECT_EQ(found->commands.CapturedCommands().size(), a.List().size());
}

TEST(DrawingRecoveryTest, NothingIsWrittenWhileAFingerIsDown) {
  RecoveryApp a;
  platform::Input& input = a.engine.input();
  input.PushFingerDown(1, {100, 100}, 0.055f, 0);
  a.Frames(2);
  for (int i = 1; i <= 90; ++i) {  // a slow stroke of a second and a half
    input.PushFingerMove(1, {100.0f + 2 * i, 100}, 0.055f, 0);
    a.Frames(1);
  }
  EXPECT_EQ(a.recovery->WritesDone(), 0u);
  EXPECT_FALSE(a.recovery->IsWriting());
  input.PushFingerUp(1, {280, 100}, 0);
  EXPECT_TRUE(a.WaitForWrite(0));
}

TEST(DrawingRecoveryTest, SavingOrDiscardingThePageRemovesTheFile) {
  RecoveryApp a;
  a.Stroke(100);
  ASSERT_TRUE(a.WaitForWrite(0));
  ASSERT_EQ(a.Files().size(), 1u);
  a.scene->board->IsDirty = false;  // as saving does
  a.Frames(30);
  EXPECT_TRUE(a.Files().empty());
  a.Stroke(150);
  ASSERT_TRUE(a.WaitForWrite(1));
  ASSERT_EQ(a.Files().size(), 1u);
  a.Run(a.scene->board->NewPageAsync());  // discarded
  a.Frames(30);
  EXPECT_TRUE(a.Files().empty());
}

TEST(DrawingRecoveryTest, SettlingRemovesTheFileOfAKeptPageWithoutAnotherFrame) {
  RecoveryApp a;
  a.Stroke(100);
  ASSERT_TRUE(a.WaitForWrite(0));
  a.scene->board->IsDirty = true;
  a.recovery->Settle();
  // Through the worker thread, after anything Settle might have handed it.
  a.Run(platform::RunOnWorkerAsync(std::function<bool()>([] { return true; })));
  EXPECT_EQ(a.Files().size(), 1u) << "a page still unsaved keeps its file";
  a.scene->board->IsDirty = false;  // kept or thrown away in this very frame
  a.recovery->Settle();
  // No frame comes after: the worker thread alone removes it.
  for (int i = 0; i < 5000 && !a.Files().empty(); ++i) SDL_Delay(1);
  EXPECT_TRUE(a.Files().empty());
}

TEST(DrawingRecoveryTest, AFileFromTheLastRunThatWaitsIsLeftAloneBySavingAndClosing) {
  RecoveryApp a;  // its page has no file: a drawing named at start came first
  fs::create_directories(a.recovery->Folder());
  const std::string waiting = a.recovery->Folder() + "/" + kRecoveryFileName;
  const std::string text = RecoveryText(
      "Drawing-earlier",
      WriteDrawingJson({std::make_shared<PageCommand>(1, Color{1, 1, 1, 1}, std::nullopt)},
                       "Plimsy"));
  testing::WriteRaw(waiting, text);
  EXPECT_TRUE(a.Run(a.recovery->StemChosenAsync("Drawing-new")));
  a.recovery->Settle();
  a.Run(a.recovery->SettleAsync());
  a.Frames(30);
  EXPECT_EQ(testing::ReadRaw(waiting), text);
}

TEST(DrawingRecoveryTest, EachChangeIsWrittenAgainAndOnlyTheNewestFileIsKept) {
  RecoveryApp a;
  a.Stroke(100);
  ASSERT_TRUE(a.WaitForWrite(0));
  a.stem = "Drawing-2";  // the page was given a stem meanwhile
  a.Stroke(200);
  ASSERT_TRUE(a.WaitForWrite(1));
  EXPECT_EQ(a.Files(), std::vector<std::string>{kRecoveryFileName});
  a.scene->board->Undo();
  ASSERT_TRUE(a.WaitForWrite(2));
  auto found = a.Run(FindRecoveryAsync(a.dir.path()));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->stem, "Drawing-2");
  int undone = 0;
  for (const auto& c : found->commands.CapturedCommands())
    if (auto* s = dynamic_cast<StrokeCommand*>(c.get())) undone += s->IsUndone();
  EXPECT_EQ(undone, 1);
  a.Frames(60);
  EXPECT_EQ(a.recovery->WritesDone(), 3u) << "no write without a change";
}

TEST(DrawingRecoveryTest, AStemChosenForASaveReachesTheFileBeforeTheSaveGoesOn) {
  struct Case {
    const char* what;
    std::string earlierName;  // an earlier version's file in place of the page's own
  };
  const Case cases[] = {{"the page's own file", ""},
                        {"an earlier version's file", "recovery-Drawing-0.json"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecoveryApp a;
    a.Stroke(100);
    ASSERT_TRUE(a.WaitForWrite(0));
    if (!c.earlierName.empty())
      fs::rename(a.recovery->Folder() + "/" + kRecoveryFileName,
                 a.recovery->Folder() + "/" + c.earlierName);
    a.stem = std::string(kMaxStemBytes - 5, 'S') + "-long";  // what the save chose
    EXPECT_TRUE(a.Run(a.recovery->StemChosenAsync(a.stem)));
    EXPECT_EQ(a.Files(), std::vector<std::string>{kRecoveryFileName});
    auto found = a.Run(FindRecoveryAsync(a.dir.path()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->stem, a.stem);
    EXPECT_EQ(found->commands.CapturedCommands().size(), a.List().size());
    EXPECT_EQ(a.recovery->WritesDone(), 1u) << "no write of the page for it";
  }
  // No file: nothing to do.
  RecoveryApp b;
  EXPECT_TRUE(b.Run(b.recovery->StemChosenAsync("Drawing-7")));
  EXPECT_TRUE(b.Files().empty());
}

TEST(DrawingRecoveryTest, AFolderThatCannotBeWrittenIsTriedLessAndLessOftenWithOneLine) {
  RecoveryApp a;
  testing::WriteRaw(a.recovery->Folder(), "a file where the folder should be");
  testing::LogCapture log;
  a.Stroke(100);
  a.Frames(20 * 60);  // 20 s
  // Tries after about 0.5, 1.5, 3.5, 7.5 and 15.5 s: a few, where every frame would be 1200.
  EXPECT_GE(a.recovery->WritesTried(), 4u);
  EXPECT_LE(a.recovery->WritesTried(), 6u);
  EXPECT_EQ(a.recovery->WritesDone(), 0u);
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);
  EXPECT_EQ(log.CountContaining("cannot be kept for recovery"), 1);
  // Mended: the next try writes it, with no further warning.
  fs::remove(a.recovery->Folder());
  for (int i = 0; i < 40 * 60 && a.recovery->WritesDone() == 0; ++i) a.Frames(1);
  EXPECT_EQ(a.recovery->WritesDone(), 1u);
  EXPECT_EQ(a.Files(), std::vector<std::string>{kRecoveryFileName});
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);
  // Broken again later: one more line, and again the short wait first.
  fs::remove_all(a.recovery->Folder());
  testing::WriteRaw(a.recovery->Folder(), "again");
  uint64_t tried = a.recovery->WritesTried();
  a.Stroke(200);
  a.Frames(3 * 60);
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 2);
  EXPECT_GE(a.recovery->WritesTried(), tried + 2) << "the wait starts again from a second";
}

TEST(RecoveryAtStart, TheDrawingComesBackUnsavedWithItsStem) {
  std::string folder;
  testing::TempDir keep;
  std::vector<std::shared_ptr<Command>> before;
  {
    RecoveryApp a;
    a.recovery->dataFolder = keep.path();
    a.stem = "Drawing-3";
    a.Stroke(100);
    a.Stroke(200);
    ASSERT_TRUE(a.WaitForWrite(0));
    before = a.List();
  }
  RecoveryApp b;
  b.recovery->watching = false;
  auto found = b.Run(FindRecoveryAsync(keep.path()));
  ASSERT_TRUE(found.has_value());
  std::string stem;
  b.Run(RestoreRecoveryAsync(*b.scene, std::move(*found), [&] { stem = "Drawing-3"; }));
  EXPECT_EQ(stem, "Drawing-3");
  EXPECT_TRUE(b.scene->board->IsDirty);
  // The same commands (the points the brushes work out again are the same too).
  EXPECT_EQ(WriteDrawingJson(b.List(), "Plimsy"), WriteDrawingJson(before, "Plimsy"));
}

TEST(RecoveryAtStart, ADamagedFileIsSetAsideWithOneLineAndNothingComesBack) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut short", R"({"CapturedCommands":[{"$type":"PageCommand, Plimsy","Id)"},
      {"another module tag",
       R"({"CapturedCommands":[{"$type":"PageCommand, Elsewhere","Id":1},)"
       R"({"$id":"1","$type":"StrokeCommand, Elsewhere","BrushDrawer":"Marker","Id":2}]})"},
      {"not JSON", "\x89PNG\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    fs::create_directories(dir.File(kRecoveryFolder));
    std::string path = dir.File(std::string(kRecoveryFolder) + "/recovery.json");
    std::ofstream(path, std::ios::binary) << c.text;
    platform::HeadlessEngine engine;
    testing::LogCapture log;
    auto find = FindRecoveryAsync(dir.path());
    find.Start();
    for (int i = 0; i < 500 && !find.IsDone(); ++i) {
      engine.Step(1.0 / 60);
      SDL_Delay(1);
    }
    ASSERT_TRUE(find.IsDone());
    EXPECT_FALSE(find.Get().has_value());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path + ".damaged"));
    EXPECT_EQ(log.Count(platform::LogLevel::Warning), 1);
  }
}

TEST(RecoveryAtStart, AFileLargerThanAnyDrawingIsSetAsideUnread) {
  testing::TempDir dir;
  fs::create_directories(dir.File(kRecoveryFolder));
  std::string path = dir.File(std::string(kRecoveryFolder) + "/recovery.json");
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(DrawingJson::kMaxBytes) + 10);
    out << ' ';  // a sparse file: large, costing no disk
  }
  platform::HeadlessEngine engine;
  auto find = FindRecoveryAsync(dir.path());
  find.Start();
  for (int i = 0; i < 500 && !find.IsDone(); ++i) {
    engine.Step(1.0 / 60);
    SDL_Delay(1);
  }
  ASSERT_TRUE(find.IsDone());
  EXPECT_FALSE(find.Get().has_value());
  EXPECT_TRUE(fs::exists(path + ".damaged"));
}

}  // namespace
}  // namespace plimsy
