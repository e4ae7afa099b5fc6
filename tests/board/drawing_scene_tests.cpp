// Opening drawings on the shipped scene: all or nothing, and never mixed up with a replay that
// is still running.
#include <gtest/gtest.h>

#include "board/scene_support.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using testing::ReadPage;
using testing::ReadPoint;
using testing::ReadStroke;
using testing::ShippedScene;

// A drawing of `strokes` Marker strokes whose last command has id `lastId`.
std::vector<std::shared_ptr<Command>> Drawing(int strokes, int32_t firstId = 2) {
  std::vector<std::shared_ptr<Command>> list{ReadPage()};
  for (int i = 0; i < strokes; ++i) {
    auto s = ReadStroke("Marker", firstId + i, {-3, 2.0f - i, 0});
    list.push_back(s);
    for (int k = 1; k <= 4; ++k) list.push_back(ReadPoint(s, {-3 + 0.5f * k, 2.0f - i, 0}));
  }
  return list;
}

void DrawLive(ShippedScene& s) {
  s.engine.input().PushFingerDown(1, {40, 40}, 0.055f, 0);
  s.engine.input().PushFingerMove(1, {90, 50}, 0.055f, 0);
  s.engine.input().PushFingerUp(1, {90, 50}, 0);
  s.engine.Step(1.0 / 60);
}

// Ctrl+O while a replay runs: the replay is left, then the drawing opened.
TEST(OpeningDrawings, OpeningDuringAReplayShowsTheDrawingAndGoesOnWithItsNumbers) {
  ShippedScene s;
  s.Open(Drawing(8));
  s.scene->recorder->speedMultiplier = 1;
  s.scene->board->IsReplayMode = true;
  s.scene->board->StartReplay();
  for (int i = 0; i < 5; ++i) s.engine.Step(1.0 / 60);
  ASSERT_TRUE(s.scene->recorder->IsReplaying());
  s.scene->board->StopReplay();
  s.scene->board->IsReplayMode = false;
  s.Open(Drawing(3, 40));  // last id 42
  EXPECT_EQ(s.LiveStrokes("Marker"), 3);
  EXPECT_EQ(s.LiveStrokes("Marker" + BrushDrawerFactory::replayDrawerSuffix()), 0);
  DrawLive(s);
  EXPECT_EQ(s.scene->board->LastStrokeCommand()->Id(), 43);
  for (int i = 0; i < 30; ++i) s.engine.Step(1.0 / 60);  // nothing of the old replay shows up
  EXPECT_EQ(s.LiveStrokes("Marker" + BrushDrawerFactory::replayDrawerSuffix()), 0);
  EXPECT_EQ(s.LiveStrokes("Marker"), 4);
}

// Stop and start again in one frame replays the drawing from its start.
TEST(OpeningDrawings, StopAndStartInOneFrameReplaysTheWholeDrawingAgain) {
  ShippedScene s;
  s.Open(Drawing(6));
  s.scene->recorder->speedMultiplier = 1;
  s.scene->board->IsReplayMode = true;
  s.scene->board->StartReplay();
  for (int i = 0; i < 4; ++i) s.engine.Step(1.0 / 60);
  s.scene->board->StopReplay();
  s.scene->board->StartReplay();
  for (int i = 0; i < 100; ++i) s.engine.Step(1.0 / 60);
  EXPECT_TRUE(s.scene->recorder->LastReplayRanToTheEnd());
  EXPECT_EQ(s.LiveStrokes("Marker" + BrushDrawerFactory::replayDrawerSuffix()), 6);
}

TEST(OpeningDrawings, ANewPageDuringAPausedReplayGetsNoReplayedStroke) {
  ShippedScene s;
  s.Open(Drawing(6));
  s.scene->recorder->speedMultiplier = 1;
  s.scene->board->StartReplay();
  for (int i = 0; i < 4; ++i) s.engine.Step(1.0 / 60);
  s.scene->board->PauseReplay();
  s.engine.Step(1.0 / 60);
  auto page = s.scene->board->NewPageAsync();  // the shell forgot to stop the replay
  s.Run(page);
  for (int i = 0; i < 30; ++i) s.engine.Step(1.0 / 60);
  EXPECT_FALSE(s.scene->recorder->IsReplaying());
  EXPECT_EQ(s.LiveStrokes("Marker" + BrushDrawerFactory::replayDrawerSuffix()), 0);
  EXPECT_EQ(s.LiveStrokes("Marker"), 0);
  ASSERT_EQ(s.Recorded().size(), 1u);
  DrawLive(s);
  EXPECT_EQ(s.scene->board->LastStrokeCommand()->Id(), 2);
  EXPECT_EQ(s.LiveStrokes("Marker"), 1);  // and it is visible: the drawing is not hidden
  auto* marker = dynamic_cast<PolylineBased*>(s.Drawer("Marker"));
  ASSERT_NE(marker, nullptr);
  EXPECT_FALSE(marker->IsHidden());
}

TEST(OpeningDrawings, AFileThatCannotBeReadChangesNothing) {
  ShippedScene s;
  testing::TempDir dir;
  testing::WriteRaw(dir.File("bad.json"), "{\"CapturedCommands\":[{\"$type\":\"Nope, Plimsy\"}]}");
  s.Open(Drawing(2));
  DrawLive(s);
  size_t recorded = s.Recorded().size();
  bool replaced = false;
  std::function<void()> onReplaced = [&] { replaced = true; };
  auto open = s.scene->OpenDrawingAsync(dir.File("bad.json"), onReplaced);
  s.Run(open);
  EXPECT_THROW(open.Get(), DrawingFileError);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(s.Recorded().size(), recorded);
  EXPECT_EQ(s.LiveStrokes("Marker"), 3);
}

}  // namespace
}  // namespace plimsy
