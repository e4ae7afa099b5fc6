#include "commands/commands.h"

#include <gtest/gtest.h>

#include "util/ids.h"

namespace plimsy {
namespace {

TEST(Commands, APageIsNumberOneAndItsStrokesFollowOnTheirOwnLayers) {
  Utilities::ResetIntegerGenerator(0);
  PageCommand page(Color{0.2f, 0.3f, 0.4f, 1});
  auto first = std::make_shared<StrokeCommand>("Marker", Vector3{1, 2, 9}, 0.5f);
  auto second = std::make_shared<StrokeCommand>("Chalk", Vector3{0, 0, 0}, 0.5f);
  EXPECT_EQ(page.Id(), 1);
  EXPECT_FALSE(page.BackgroundImage().has_value());
  EXPECT_EQ(first->Id(), 2);
  EXPECT_EQ(first->Layer(), 2);
  EXPECT_EQ(second->Id(), 3);
  EXPECT_EQ(second->Layer(), 3);
  EXPECT_EQ(first->InputPoint(), (Vector3{1, 2, 9}));  // stored as given
  EXPECT_EQ(first->StrokeColor(), (Color{0, 0, 0, 0}));
  EXPECT_FALSE(first->IsUndone());
  first->SetDrawnPoint(first->InputPoint());
  EXPECT_EQ(first->DrawnPoint(), (Vector3{1, 2, -0.2f}));
}

TEST(Commands, APointCarriesItsStrokesIdAndLayerAndDrawsNoNumber) {
  auto stroke =
      std::make_shared<StrokeCommand>(7, "Marker", 7, Color{1, 0, 0, 1}, Vector3{0, 0, 0}, 0.5f);
  Utilities::ResetIntegerGenerator(100);
  ProccessPointCommand point(stroke, {3, 4, 55}, 0.25f, 0.75f);
  EXPECT_EQ(point.Id(), 7);
  EXPECT_EQ(point.InputPoint(), (Vector3{3, 4, 7.0f / -10.0f}));
  EXPECT_EQ(point.Stroke(), stroke);
  EXPECT_FLOAT_EQ(point.Speed(), 0.25f);
  EXPECT_FLOAT_EQ(point.Pressure(), 0.75f);
  EXPECT_EQ(Utilities::GetNextInteger(), 101);  // the point took no number

  point.SetDrawnPoint({5, 6, 123});
  point.SetPreviousDrawnPoint({1, 1, -4});
  EXPECT_EQ(point.DrawnPoint(), (Vector3{5, 6, -0.7f}));
  EXPECT_EQ(point.PreviousDrawnPoint(), (Vector3{1, 1, -0.7f}));
}

TEST(Commands, ReadingConstructorsKeepWhatTheyAreGiven) {
  auto stroke =
      std::make_shared<StrokeCommand>(12, "Rainbow", 30, Color{0, 1, 0, 1}, Vector3{1, 1, 1}, 0.3f);
  EXPECT_EQ(stroke->Id(), 12);
  EXPECT_EQ(stroke->Layer(), 30);
  EXPECT_EQ(stroke->DrawnPoint(), (Vector3{}));
  ProccessPointCommand point(12, stroke, {2, 2, 5}, 0.1f, 0.2f);
  EXPECT_EQ(point.InputPoint(), (Vector3{2, 2, 5}));  // z kept
  PageCommand page(1, Color{1, 1, 1, 1}, std::string("/pics/cat.png"));
  EXPECT_EQ(page.BackgroundImage().value(), "/pics/cat.png");
  page.SetBackgroundImage(std::nullopt);
  EXPECT_FALSE(page.BackgroundImage().has_value());
}

TEST(Commands, UndoingAStrokeIsSeenByEveryHolder) {
  auto stroke = std::make_shared<StrokeCommand>("Marker", Vector3{}, 0.5f);
  ProccessPointCommand a(stroke, {}, 0, 0), b(stroke, {}, 0, 0);
  stroke->SetIsUndone(true);
  EXPECT_TRUE(a.Stroke()->IsUndone());
  EXPECT_TRUE(b.Stroke()->IsUndone());
  EXPECT_EQ(a.Id(), stroke->Id());
}

}  // namespace
}  // namespace plimsy
