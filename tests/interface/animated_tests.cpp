// The slide-and-scale animation of panels, stepped frame by frame with the headless engine.
#include "interface/animated.h"

#include <gtest/gtest.h>

#include "interface_test_support.h"

namespace plimsy {
namespace {

using namespace plimsy::testing;
using platform::Ease;
using platform::GameObject;

constexpr double kDt = 1.0 / 60;

class AnimatedTest : public InterfaceTest {
 protected:
  AnimatedTest() {
    panel = MakeImage(root(), "Palette", {.position = {300, 120}, .size = {200, 400}})
                ->gameObject()
                .GetComponent<ui::RectTransform>();
    object()->SetActive(false);
    animated = object()->AddComponent<Animated>();
    forward = std::make_shared<AnimationAsset>();
    forward->animateWhenActivated = false;
    forward->animateScale = false;
    animated->animationAsset = forward;
  }
  GameObject* object() { return &panel->gameObject(); }
  Vector2 Position() const { return panel->anchoredPosition; }

  ui::RectTransform* panel = nullptr;
  Animated* animated = nullptr;
  std::shared_ptr<AnimationAsset> forward;
};

TEST_F(AnimatedTest, TheOriginalsAreTheAnchoredPositionAndScaleAtWaking) {
  object()->SetLocalScale({0.75f, 0.75f, 1});
  object()->SetActive(true);
  EXPECT_FLOAT_EQ(animated->originalXPos, 300);
  EXPECT_FLOAT_EQ(animated->originalYPos, 120);
  EXPECT_FLOAT_EQ(animated->originalScaleValue, 0.75f);
}

TEST_F(AnimatedTest, AVerticalSlideJumpsToItsStartAndEndsAtTheRememberedYThenDeactivates) {
  object()->SetActive(true);
  forward->animatePosition = true;
  forward->direction = MoveDirection::Vertical;
  forward->positionFromValue = -500;
  forward->positionDuration = 0.5f;
  forward->positionEase = Ease::Linear;
  forward->deactivateOnCompleted = true;
  animated->Animate();
  EXPECT_FLOAT_EQ(Position().y, -500) << "at once, before any frame";
  EXPECT_FLOAT_EQ(Position().x, 300) << "only the chosen axis moves";
  Frames(15, kDt);
  EXPECT_NEAR(Position().y, -500 + 620 * 0.5f, 1e-3f) << "halfway after a quarter second";
  EXPECT_TRUE(object()->activeSelf());
  Frames(15, kDt);
  EXPECT_FLOAT_EQ(Position().y, 120);
  EXPECT_FALSE(object()->activeSelf());
}

TEST_F(AnimatedTest, WithoutDeactivationTheCompletedSlideLeavesTheElementActive) {
  forward->animatePosition = true;
  forward->positionDuration = 0.2f;
  animated->Animate();  // played while inactive: activated when it completes
  EXPECT_FALSE(object()->activeSelf());
  Frames(20, kDt);
  EXPECT_TRUE(object()->activeSelf());
  EXPECT_FLOAT_EQ(Position().y, 120);
  EXPECT_FALSE(animated->IsAnimating()) << "its own activation does not replay it";
}

TEST_F(AnimatedTest, AHorizontalSlideWithAnEndValueWaitsOutItsDelayAtTheStart) {
  object()->SetActive(true);
  forward->animatePosition = true;
  forward->direction = MoveDirection::Horizontal;
  forward->positionFromValue = -200;
  forward->setPositionEndValue = true;
  forward->positionEndValue = 40;
  forward->positionDelay = 0.25f;
  forward->positionDuration = 0.25f;
  animated->Animate();
  EXPECT_FLOAT_EQ(Position().x, -200);
  Frames(14, kDt);
  EXPECT_FLOAT_EQ(Position().x, -200) << "still waiting";
  Frames(20, kDt);
  EXPECT_FLOAT_EQ(Position().x, 40);
  EXPECT_FLOAT_EQ(Position().y, 120);
}

TEST_F(AnimatedTest, TheScaleGrowsFromItsStartToTheRememberedScaleOnAllAxes) {
  object()->SetActive(true);
  forward->animateScale = true;
  forward->scaleFromValue = 0.1f;
  forward->scaleDuration = 0.3f;
  forward->scaleEase = Ease::OutBack;
  animated->Animate();
  EXPECT_FLOAT_EQ(object()->localScale().x, 0.1f);
  EXPECT_FLOAT_EQ(object()->localScale().z, 0.1f);
  float largest = 0;
  for (int i = 0; i < 30; ++i) {
    Frame(kDt);
    largest = std::max(largest, object()->localScale().y);
  }
  EXPECT_GT(largest, 1.0f) << "the back ease overshoots";
  EXPECT_EQ(object()->localScale(), (Vector3{1, 1, 1}));
  EXPECT_TRUE(object()->activeSelf()) << "the scale has no completion action";
}

TEST_F(AnimatedTest, ActivationPlaysTheForwardSettingsEveryTimeWhenTheyAskForIt) {
  forward->animateWhenActivated = true;
  forward->animatePosition = true;
  forward->positionFromValue = -300;
  forward->positionDuration = 0.2f;
  for (int round = 0; round < 2; ++round) {
    object()->SetActive(true);
    EXPECT_FLOAT_EQ(Position().y, -300) << "round " << round;
    Frames(20, kDt);
    EXPECT_FLOAT_EQ(Position().y, 120);
    object()->SetActive(false);
  }
}

TEST_F(AnimatedTest, DeactivationStopsTheAnimationsWhereTheyAreWithoutCompleting) {
  object()->SetActive(true);
  forward->animatePosition = true;
  forward->animateScale = true;
  forward->positionFromValue = 0;
  forward->positionEase = Ease::Linear;
  forward->positionDuration = 1;
  forward->deactivateOnCompleted = false;
  animated->Animate();
  Frames(31, kDt);
  object()->SetActive(false);
  const float y = Position().y;
  EXPECT_GT(y, 0);
  EXPECT_LT(y, 120);
  const float scale = object()->localScale().x;
  Frames(90, kDt);
  EXPECT_FLOAT_EQ(Position().y, y);
  EXPECT_FLOAT_EQ(object()->localScale().x, scale);
  EXPECT_FALSE(object()->activeSelf()) << "no completion reactivated it";
  EXPECT_FALSE(animated->IsAnimating());
}

TEST_F(AnimatedTest, BackwardsPlaysOnlyWhenSupportedAndGiven) {
  object()->SetActive(true);
  auto backward = std::make_shared<AnimationAsset>();
  backward->animatePosition = true;
  backward->animateScale = false;
  backward->setPositionEndValue = true;
  backward->positionFromValue = 120;
  backward->positionEndValue = -600;
  backward->positionDuration = 0.2f;
  animated->backwardAnimationAsset = backward;
  animated->AnimateBackwards();
  EXPECT_FALSE(animated->IsAnimating()) << "not supported";
  EXPECT_FLOAT_EQ(animated->BackwardPlayLength(), 0);
  animated->supportsBackwardsAnimation = true;
  animated->backwardAnimationAsset = nullptr;
  animated->AnimateBackwards();
  EXPECT_FALSE(animated->IsAnimating()) << "no settings";
  animated->backwardAnimationAsset = backward;
  EXPECT_FLOAT_EQ(animated->BackwardPlayLength(), 0.2f);
  animated->AnimateBackwards();
  Frames(20, kDt);
  EXPECT_FLOAT_EQ(Position().y, -600);
}

TEST_F(AnimatedTest, ANewPlayReplacesTheRunningOneSoItsCompletionNeverArrives) {
  object()->SetActive(true);
  auto out = std::make_shared<AnimationAsset>(*forward);
  out->animatePosition = true;
  out->setPositionEndValue = true;
  out->positionFromValue = 120;
  out->positionEndValue = -600;
  out->positionDuration = 0.3f;
  out->deactivateOnCompleted = true;
  animated->supportsBackwardsAnimation = true;
  animated->backwardAnimationAsset = out;
  forward->animatePosition = true;
  forward->positionFromValue = -600;
  forward->positionDuration = 0.3f;
  animated->AnimateBackwards();
  Frames(5, kDt);
  animated->Animate();
  Frames(60, kDt);
  EXPECT_TRUE(object()->activeSelf());
  EXPECT_FLOAT_EQ(Position().y, 120);
}

TEST_F(AnimatedTest, ALoopingAnimationKeepsGoingAndAZeroLengthOneEndsAtOnce) {
  object()->SetActive(true);
  forward->animatePosition = true;
  forward->positionFromValue = 0;
  forward->positionDuration = 0.25f;
  forward->loop = true;
  forward->loopType = platform::LoopType::Yoyo;
  animated->Animate();
  Frames(600, kDt);
  EXPECT_TRUE(animated->IsAnimating());

  forward->positionDuration = 0;
  animated->Animate();
  Frames(2, kDt);
  EXPECT_FALSE(animated->IsAnimating());
  EXPECT_FLOAT_EQ(Position().y, 120);
}

TEST_F(AnimatedTest, TheEaseReceivesTheElasticAmplitudeAndPeriod) {
  object()->SetActive(true);
  forward->animatePosition = true;
  forward->positionFromValue = 0;
  forward->positionDuration = 1;
  forward->positionEase = Ease::OutElastic;
  forward->elasticValues = std::make_shared<ElasticAnimationAsset>();
  forward->elasticValues->amplitude = 1;
  forward->elasticValues->period = 0.3f;
  animated->Animate();
  Frames(30, kDt);
  const platform::EaseParams params = platform::EaseParams::FromAmplitudeAndPeriod(1, 0.3f);
  EXPECT_NEAR(Position().y, 120 * platform::EvaluateEase(Ease::OutElastic, 0.5f, params), 1e-3f);
}

TEST_F(AnimatedTest, AVerticalEndBelowTheSafeAreaIsRaisedToIt) {
  uiSystem().safeAreaOverride = Rect{0, 60, 1280, 740};
  panel->anchorMin = panel->anchorMax = {0.5f, 0};
  panel->pivot = {0.5f, 0};
  panel->anchoredPosition = {0, 20};  // bottom edge at y = 20, under a 60-pixel bar
  forward->animatePosition = true;
  forward->adjustForVerticalSafeArea = true;
  forward->positionFromValue = -400;
  forward->positionDuration = 0.1f;
  object()->SetActive(true);
  animated->Animate();
  Frames(10, kDt);
  EXPECT_FLOAT_EQ(Position().y, 60);
  forward->adjustForVerticalSafeArea = false;
  animated->Animate();
  Frames(10, kDt);
  EXPECT_FLOAT_EQ(Position().y, 20);
}

TEST_F(AnimatedTest, APlayLengthIsTheLongerOfItsDelayedParts) {
  AnimationAsset s;
  s.animatePosition = true;
  s.positionDelay = 0.2f;
  s.positionDuration = 0.5f;
  s.animateScale = true;
  s.scaleDuration = 0.6f;
  EXPECT_FLOAT_EQ(s.PlayLength(), 0.7f);
  s.scaleDelay = 0.3f;
  EXPECT_FLOAT_EQ(s.PlayLength(), 0.9f);
  s.animatePosition = s.animateScale = false;
  EXPECT_FLOAT_EQ(s.PlayLength(), 0);
}

}  // namespace
}  // namespace plimsy
