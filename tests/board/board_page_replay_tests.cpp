#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "board/board_test_support.h"
#include "platform/files.h"
#include "platform/images.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using testing::BoardScene;

void RunToEnd(BoardScene& s, platform::Task<void>& t) {
  t.Start();
  for (int i = 0; i < 2000 && !t.IsDone(); ++i) {
    s.Frame();
    if (i > 10 && !t.IsDone()) SDL_Delay(1);  // a drawing file is read on the worker thread
  }
  ASSERT_TRUE(t.IsDone());
  t.Get();
}

void NewPage(BoardScene& s) {
  auto t = s.board->NewPageAsync();
  RunToEnd(s, t);
}

std::string WritePicture(const testing::TempDir& dir, const std::string& name, Color c) {
  std::string path = dir.File(name);
  std::vector<uint8_t> png = platform::EncodePng(platform::Image(40, 20, c));
  EXPECT_TRUE(platform::WriteFileAtomic(path, png));
  return path;
}

PageCommand* Page(BoardScene& s) {
  return dynamic_cast<PageCommand*>(s.Recorded().front().get());
}

TEST(BoardPage, ANewPageIsCommandOneInAColourOfTheSetAndTheOnlyRecordedCommand) {
  BoardScene s;
  EXPECT_FALSE(s.background->gameObject().activeSelf());  // hidden until the first page
  int created = 0;
  s.board->onNewPageCreated.AddListener([&] { ++created; });
  s.Stroke(300, 300, 2);
  NewPage(s);
  ASSERT_EQ(s.Recorded().size(), 1u);
  ASSERT_NE(Page(s), nullptr);
  EXPECT_EQ(Page(s)->Id(), 1);
  EXPECT_FALSE(Page(s)->BackgroundImage().has_value());
  Color c = Page(s)->BackgroundColor();
  EXPECT_TRUE(s.board->backgroundColorsAsset->GetDescriptor(c) != nullptr);
  EXPECT_EQ(s.background->color(), c);
  EXPECT_TRUE(s.background->gameObject().activeSelf());
  EXPECT_EQ(s.background->sprite(), s.board->BackgroundOriginalSprite());
  EXPECT_FALSE(s.board->IsDirty);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(s.board->LastStrokeCommand(), nullptr);
  EXPECT_FALSE(s.Drawer("A")->CanUndo());  // the old strokes are gone
  s.Stroke(300, 300, 1);
  EXPECT_EQ(s.board->LastStrokeCommand()->Id(), 2);
}

TEST(BoardPage, ANewPageAfterUndoLeavesNothingToUndoOrRedo) {
  BoardScene s;
  NewPage(s);
  s.Stroke(300, 300, 1);
  s.Stroke(300, 400, 1);
  s.board->Undo();
  NewPage(s);
  EXPECT_EQ(s.board->UndoCount(), 0u);
  EXPECT_EQ(s.board->RedoCount(), 0u);
  s.board->Redo();
  EXPECT_FALSE(s.Drawer("A")->CanUndo());
}

TEST(BoardPage, AChosenPictureShowsUntintedWhileThePageKeepsItsColour) {
  BoardScene s;
  testing::TempDir dir;
  NewPage(s);
  Color pageColour = Page(s)->BackgroundColor();
  std::string cat = WritePicture(dir, "cat.png", {1, 0, 0, 1});
  auto t = s.board->SetBackgroundImageAsync(cat);
  RunToEnd(s, t);
  EXPECT_EQ(Page(s)->BackgroundColor(), pageColour);
  EXPECT_EQ(Page(s)->BackgroundImage().value(), cat);
  EXPECT_EQ(s.background->color(), Color::White());
  ASSERT_NE(s.background->sprite(), s.board->BackgroundOriginalSprite());
  EXPECT_EQ(s.background->sprite()->texture->width(), 40);
  EXPECT_FLOAT_EQ(s.background->sprite()->pixelsPerUnit, 100);

  std::string dog = WritePicture(dir, "dog.png", {0, 0, 1, 1});
  auto second = s.board->SetBackgroundImageAsync(dog);
  RunToEnd(s, second);
  EXPECT_EQ(Page(s)->BackgroundImage().value(), dog);  // replaced
  EXPECT_FALSE(s.board->IsDirty);                      // a picture is not a change to save
}

TEST(BoardPage, AMissingOrBrokenPictureShowsThePlainPageInWhiteAndKeepsThePath) {
  BoardScene s;
  testing::TempDir dir;
  NewPage(s);
  std::string cat = WritePicture(dir, "cat.png", {1, 0, 0, 1});
  auto t = s.board->SetBackgroundImageAsync(cat);
  RunToEnd(s, t);
  std::string broken = dir.File("broken.png");
  std::ofstream(broken) << "not a picture";
  for (const std::string& path : {dir.File("gone.png"), broken}) {
    auto u = s.board->SetBackgroundImageAsync(path);
    RunToEnd(s, u);
    EXPECT_EQ(s.background->sprite(), s.board->BackgroundOriginalSprite()) << path;
    EXPECT_EQ(s.background->color(), Color::White()) << path;
    EXPECT_EQ(Page(s)->BackgroundImage().value(), cat) << path;
  }
}

TEST(BoardPage, APicturesLongerSideIsLimitedToTheMaximumSize) {
  BoardScene s;
  testing::TempDir dir;
  s.board->maxImageSize = 16;
  NewPage(s);
  auto t = s.board->SetBackgroundImageAsync(WritePicture(dir, "wide.png", {0, 1, 0, 1}));
  RunToEnd(s, t);
  EXPECT_EQ(s.background->sprite()->texture->width(), 16);
  EXPECT_EQ(s.background->sprite()->texture->height(), 8);
}

// A small file holding the largest picture accepted: the frames go on while it is decoded on the
// worker, and it is decoded straight to the size shown, never whole.
TEST(BoardPage, AHugePictureIsDecodedOffTheFrameToTheSizeShownInBoundedMemory) {
  BoardScene s;
  testing::TempDir dir;
  NewPage(s);
  const std::string huge = dir.File("huge.png");
  ASSERT_TRUE(testing::WriteSolidPng(huge, platform::kMaxImageSide, platform::kMaxImageSide / 2,
                                     {0, 0, 1, 1}));
  testing::PeakMemoryGrowth();
  auto t = s.board->SetBackgroundImageAsync(huge);
  t.Start();
  s.Frame();
  EXPECT_FALSE(t.IsDone());  // the frame did not wait for the picture
  for (int i = 0; i < 100000 && !t.IsDone(); ++i) {
    s.Frame();
    SDL_Delay(1);
  }
  ASSERT_TRUE(t.IsDone());
  t.Get();
  EXPECT_LT(testing::PeakMemoryGrowth(), 64ull << 20);
  ASSERT_NE(s.background->sprite(), s.board->BackgroundOriginalSprite());
  EXPECT_EQ(s.background->sprite()->texture->width(), s.board->maxImageSize);
  EXPECT_EQ(s.background->sprite()->texture->height(), s.board->maxImageSize / 2);
  EXPECT_EQ(Page(s)->BackgroundImage().value(), huge);
}

// A new page while a picture is still being decoded keeps the new page plain: the late picture
// is dropped, not shown over it.
TEST(BoardPage, APictureStillDecodingWhenANewPageComesIsDropped) {
  BoardScene s;
  testing::TempDir dir;
  NewPage(s);
  const std::string big = dir.File("big.png");
  ASSERT_TRUE(testing::WriteSolidPng(big, 4096, 4096, {1, 0, 0, 1}));
  auto slow = s.board->SetBackgroundImageAsync(big);
  slow.Start();
  NewPage(s);
  for (int i = 0; i < 100000 && !slow.IsDone(); ++i) {
    s.Frame();
    SDL_Delay(1);
  }
  ASSERT_TRUE(slow.IsDone());
  slow.Get();
  EXPECT_EQ(s.background->sprite(), s.board->BackgroundOriginalSprite());
  EXPECT_FALSE(Page(s)->BackgroundImage().has_value());
}

// ---- Imported photos and the folders backgrounds may come from ---------------------------

TEST(BoardPage, AnImportedPhotoIsCopiedReducedIntoTheDataFolderAndThePageNamesTheCopy) {
  BoardScene s;
  testing::TempDir data, elsewhere;
  platform::SetDataFolderOverride(data.path());
  s.board->maxImageSize = 32;
  NewPage(s);
  std::string photo = elsewhere.File("holiday.png");
  ASSERT_TRUE(platform::WriteFileAtomic(
      photo, platform::EncodePng(platform::Image(120, 60, Color{0.2f, 0.5f, 0.9f, 1}))));
  for (int twice = 0; twice < 2; ++twice) {
    auto import = s.board->ImportBackgroundImageAsync(photo);
    import.Start();
    for (int i = 0; i < 2000 && !import.IsDone(); ++i) {
      s.Frame();
      SDL_Delay(1);
    }
    ASSERT_TRUE(import.IsDone());
    import.Get();
  }
  const std::string& named = Page(s)->BackgroundImage().value();
  std::string folder = platform::JoinPath(data.path(), BoardController::kImportedPicturesFolder);
  EXPECT_EQ(named.rfind(folder + "/Background-", 0), 0u) << named;
  auto copy = platform::LoadImageFile(named, 0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->width, 32);  // reduced to the largest image size
  EXPECT_EQ(copy->height, 16);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // one copy
  EXPECT_NE(s.background->sprite(), s.board->BackgroundOriginalSprite());
  // A photo that cannot be read changes nothing.
  testing::LogCapture log;
  auto bad = s.board->ImportBackgroundImageAsync(elsewhere.File("missing.png"));
  RunToEnd(s, bad);
  EXPECT_EQ(Page(s)->BackgroundImage().value(), named);
  EXPECT_EQ(log.CountContaining("cannot be used"), 1);
  platform::SetDataFolderOverride("");
}

// A drawing may come from anywhere: its page shows a picture only from the data folder or the
// user's pictures folder, never one that a path or a link leads to elsewhere.
TEST(BoardReplay, AReplayedPageShowsAPictureOnlyFromTheAllowedFolders) {
  BoardScene s;
  testing::TempDir data, pictures, elsewhere;
  s.board->backgroundFolders = {data.path(), pictures.path()};
  std::string own = WritePicture(data, "own.png", {1, 0, 0, 1});
  std::string mine = WritePicture(pictures, "mine.png", {0, 1, 0, 1});
  std::string secret = WritePicture(elsewhere, "secret.png", {0, 0, 1, 1});
  std::filesystem::create_symlink(secret, data.File("link.png"));
  std::filesystem::create_directory(data.File("sub"));
  struct Case {
    std::string path;
    bool shown;
  };
  const Case cases[] = {
      {own, true},
      {mine, true},
      {data.File("sub/../own.png"), true},
      {secret, false},
      {data.File("../" + std::filesystem::path(elsewhere.path()).filename().string() +
                 "/secret.png"),
       false},
      {data.File("link.png"), false},
      {data.File("sub"), false},
      {"/dev/zero", false},
  };
  for (const Case& c : cases) {
    NewPage(s);
    testing::LogCapture log;
    auto page = std::make_shared<PageCommand>(1, Color{0.5f, 0.5f, 0.5f, 1}, c.path);
    auto replay = s.board->ReplayPageCommandAsync(page, true);
    RunToEnd(s, replay);
    EXPECT_EQ(s.background->sprite() != s.board->BackgroundOriginalSprite(), c.shown) << c.path;
    EXPECT_EQ(log.CountContaining("not a picture in the data folder or the pictures folder"),
              c.shown ? 0 : 1)
        << c.path;
    EXPECT_EQ(page->BackgroundImage().value(), c.path);  // the drawing keeps what it said
  }
}

// ---- Replay -------------------------------------------------------------------------------------

TEST(BoardReplay, ThePaceStaysWithinOneAndTheMaximum) {
  BoardScene s;
  EXPECT_EQ(s.board->SpeedText(), "x6");
  for (int i = 0; i < 3; ++i) s.board->IncreaseReplaySpeed();
  EXPECT_EQ(s.board->SpeedText(), "x9");
  for (int i = 0; i < 10; ++i) s.board->IncreaseReplaySpeed();
  EXPECT_EQ(s.board->SpeedText(), "x12");
  for (int i = 0; i < 20; ++i) s.board->DecreaseReplaySpeed();
  EXPECT_EQ(s.board->SpeedText(), "x1");
  std::string label;
  s.board->UpdateSpeedTextUI([&](const std::string& t) { label = t; });
  EXPECT_EQ(label, "x1");
}

TEST(BoardReplay, AReplayDrawsOnReplayTwinsAndTheUsersStrokesComeBackUnchanged) {
  BoardScene s;
  NewPage(s);
  s.Stroke(200, 200, 3);
  s.factory->SelectDrawerForDrawing("B");
  s.Stroke(200, 400, 2);
  s.board->Undo();  // an undone stroke is not replayed
  auto* a = static_cast<PolylineBased*>(s.Drawer("A"));
  auto before = a->Strokes().front()->Element()->Vertices().size();

  s.board->IsReplayMode = true;
  s.board->StartReplay();
  EXPECT_EQ(s.board->k(), 1);
  for (int i = 0; i < 60; ++i) s.Frame();
  EXPECT_FALSE(s.recorder->IsReplaying());
  auto* twin = static_cast<PolylineBased*>(s.factory->GetDrawer("A-ReplayDrawer"));
  ASSERT_NE(twin, nullptr);
  ASSERT_EQ(twin->Strokes().size(), 1u);
  EXPECT_EQ(twin->Strokes()[0]->Element()->VertexCount(), before);
  EXPECT_EQ(s.factory->GetDrawer("B-ReplayDrawer"), nullptr);  // B's stroke is undone
  EXPECT_TRUE(a->IsHidden());
  s.Stroke(300, 300, 1);  // input is ignored in replay mode
  EXPECT_EQ(a->Strokes().size(), 1u);

  s.board->StopReplay();
  s.board->IsReplayMode = false;
  EXPECT_FALSE(a->IsHidden());
  EXPECT_TRUE(twin->Strokes().empty());
  EXPECT_EQ(a->Strokes().front()->Element()->Vertices().size(), before);
  EXPECT_EQ(s.factory->SelectedBrushDrawer()->name(), "B");  // the user's brush again
  EXPECT_TRUE(s.Drawer("B")->CanRedo());                     // the undo history is untouched
}

TEST(BoardReplay, StartingAPausedReplayResumesItAndStillCountsTheStart) {
  BoardScene s;
  NewPage(s);
  for (int i = 0; i < 4; ++i) s.Stroke(200, 100.0f + 100 * i, 8);
  s.recorder->speedMultiplier = 1;
  s.board->IsReplayMode = true;
  s.board->StartReplay();
  s.Frame();
  s.board->PauseReplay();
  s.Frame();
  EXPECT_TRUE(s.recorder->IsPaused());
  s.board->StartReplay();
  EXPECT_EQ(s.board->k(), 2);
  EXPECT_FALSE(s.recorder->IsPaused());
  for (int i = 0; i < 100 && s.recorder->IsReplaying(); ++i) s.Frame();
  EXPECT_FALSE(s.recorder->IsReplaying());
  auto* twin = s.factory->GetDrawer("A-ReplayDrawer");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(static_cast<PolylineBased*>(twin)->Strokes().size(), 4u);  // played once
}

TEST(BoardReplay, RandomBrushesGiveOneSubstitutePerBrushPerReplay) {
  BoardScene s;
  NewPage(s);
  for (const char* brush : {"A", "A", "B", "B", "A"}) {
    s.factory->SelectDrawerForDrawing(brush);
    s.Stroke(200, 300, 1);
  }
  s.recorder->SetRandomizeBrushesOnReplay(true);
  s.board->IsReplayMode = true;
  std::set<std::string> assignmentsSeen;
  for (int replay = 0; replay < 6; ++replay) {
    s.board->StartReplay();
    for (int i = 0; i < 30; ++i) s.Frame();
    // Which replay drawer drew each recorded stroke, by its start point's stroke id.
    std::map<int, std::string> drawnBy;
    for (auto& [key, drawer] : s.factory->Pool()) {
      auto* p = dynamic_cast<PolylineBased*>(drawer);
      if (!p || key.find("-ReplayDrawer") == std::string::npos) continue;
      for (auto& stroke : p->Strokes()) drawnBy[stroke->Command()->Id()] = key;
    }
    ASSERT_EQ(drawnBy.size(), 5u);
    // Strokes 2, 3 and 6 were drawn with A; 4 and 5 with B.
    EXPECT_EQ(drawnBy[2], drawnBy[3]);
    EXPECT_EQ(drawnBy[2], drawnBy[6]);
    EXPECT_EQ(drawnBy[4], drawnBy[5]);
    assignmentsSeen.insert(drawnBy[2] + "|" + drawnBy[4]);
    s.board->StopReplay();
  }
  EXPECT_GT(assignmentsSeen.size(), 1u);  // a new replay may choose differently
}

TEST(BoardReplay, AnOpenedDrawingIsRebuiltOnTheUsersBrushesWithNothingToUndo) {
  BoardScene s;
  testing::TempDir dir;
  NewPage(s);
  s.Stroke(200, 200, 3);
  s.factory->SelectDrawerForDrawing("C");
  s.Stroke(200, 400, 2);
  auto save = s.recorder->SerializeReplaysAsync(dir.File("d.json"));
  save.Start();
  for (int i = 0; i < 2000 && !save.IsDone(); ++i) {
    s.Frame();
    SDL_Delay(1);
  }
  ASSERT_TRUE(save.Get());

  BoardScene other;
  auto page = other.board->NewPageAsync();
  RunToEnd(other, page);
  auto load = other.recorder->DeSerializeReplaysAsync(dir.File("d.json"));
  RunToEnd(other, load);
  auto replay = other.recorder->StartReplayAsync(true);
  RunToEnd(other, replay);
  EXPECT_EQ(other.board->UndoCount(), 0u);
  EXPECT_FALSE(other.board->IsDirty);
  EXPECT_EQ(static_cast<PolylineBased*>(other.Drawer("A"))->Strokes().size(), 1u);
  EXPECT_EQ(static_cast<PolylineBased*>(other.Drawer("C"))->Strokes().size(), 1u);
  EXPECT_EQ(other.factory->SelectedBrushDrawer()->name(), "C");  // the last stroke's brush
  other.Stroke(600, 600, 1);
  EXPECT_EQ(other.board->LastStrokeCommand()->Id(), 4);  // numbering goes on after the file's
}

}  // namespace
}  // namespace plimsy
