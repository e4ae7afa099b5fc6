#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

namespace plimsy::platform {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input().EnableTouchTracking();
    input().OnFingerDown([this](const Finger& f) { Log("down", f); });
    input().OnFingerMove([this](const Finger& f) { Log("move", f); });
    input().OnFingerUp([this](const Finger& f) { Log("up", f); });
  }
  Input& input() { return engine.input(); }
  void Log(const char* what, const Finger& f) {
    events.push_back(std::string(what) + " " + std::to_string(f.index) + " " +
                     std::to_string(static_cast<int>(f.screenPosition.x)) + "," +
                     std::to_string(static_cast<int>(f.screenPosition.y)));
  }
  HeadlessEngine engine;
  std::vector<std::string> events;
};

TEST_F(InputTest, FingersTakeTheLowestFreeIndex) {
  input().PushFingerDown(100, {10, 10}, 1, 0);
  input().PushFingerDown(200, {20, 20}, 1, 0);
  input().PushFingerUp(100, {10, 10}, 0);
  input().PushFingerDown(300, {30, 30}, 1, 0);
  engine.Step(1.0 / 60);
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 10,10", "down 1 20,20", "up 0 10,10",
                                              "down 0 30,30"}));
  ASSERT_EQ(input().ActiveTouches().size(), 2u);
  EXPECT_EQ(input().ActiveTouches()[0].fingerIndex, 0);
}

TEST_F(InputTest, EveryMoveIsDeliveredUnlessMergingIsOn) {
  for (bool merge : {false, true}) {
    events.clear();
    input().SetMergeRedundantMoves(merge);
    input().PushFingerDown(1, {0, 0}, 1, 0);
    for (int i = 1; i <= 3; ++i) input().PushFingerMove(1, {i * 10.0f, 0}, 1, 0);
    input().PushFingerUp(1, {30, 0}, 0);
    engine.Step(1.0 / 60);
    if (merge) {
      EXPECT_EQ(events, (std::vector<std::string>{"down 0 0,0", "move 0 30,0", "up 0 30,0"}));
    } else {
      EXPECT_EQ(events, (std::vector<std::string>{"down 0 0,0", "move 0 10,0", "move 0 20,0",
                                                  "move 0 30,0", "up 0 30,0"}));
    }
  }
}

TEST_F(InputTest, ActiveTouchesReportTheChangeSinceTheLastFrameAndPressure) {
  input().PushFingerDown(1, {100, 100}, 0.04f, 0);
  engine.Step(1.0 / 60);
  EXPECT_EQ(input().ActiveTouches()[0].delta, (Vector2{0, 0}));
  input().PushFingerMove(1, {110, 100}, 0.05f, 0);
  input().PushFingerMove(1, {130, 104}, 0.06f, 0);
  engine.Step(1.0 / 60);
  ASSERT_EQ(input().ActiveTouches().size(), 1u);
  EXPECT_EQ(input().ActiveTouches()[0].delta, (Vector2{30, 4}));
  EXPECT_FLOAT_EQ(input().ActiveTouches()[0].pressure, 0.06f);
  engine.Step(1.0 / 60);
  EXPECT_EQ(input().ActiveTouches()[0].delta, (Vector2{0, 0}));
}

TEST_F(InputTest, NothingIsDeliveredWhileTrackingIsOff) {
  input().EnableTouchTracking(false);
  input().PushFingerDown(1, {1, 1}, 1, 0);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(input().ActiveTouches().empty());
}

TEST_F(InputTest, ThePenReportsAReleaseInTheFrameItHappens) {
  input().PushPen(true, {5, 5}, 0.7f);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(input().Pen().exists);
  EXPECT_TRUE(input().Pen().tipPressed);
  EXPECT_FALSE(input().Pen().tipReleasedThisFrame);
  input().PushPen(false, {6, 5}, 0);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(input().Pen().tipReleasedThisFrame);
  EXPECT_EQ(input().Pen().delta, (Vector2{1, 0}));
  engine.Step(1.0 / 60);
  EXPECT_FALSE(input().Pen().tipReleasedThisFrame);
}

}  // namespace
}  // namespace plimsy::platform
