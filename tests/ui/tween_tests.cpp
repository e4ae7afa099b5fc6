// Tweens: the easing curves against their closed forms, ease names, and tweens stepped frame by
// frame by the headless engine (delays, loops, kills, completion, bad input).
#include "ui/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy::platform {
namespace {

// ---- Eases ----

struct EaseCase {
  // One row of the table: an ease, its parameters, and the values it must give at the five times
  // the test steps through. An ease can have several rows, as the flash eases do to cover
  // different leg counts and periods.
  Ease ease;
  std::vector<float> expected;  // at t = 0.1, 0.25, 0.5, 0.7, 0.9
  // The flash rows give amplitude, period and overshoot in that order, with overshoot as the
  // number of legs. With {1, 0, 2} at t = 0.7, 2 * 0.7 = 1.4 is 0.4 into the falling second leg,
  // hence 0.6. With {1, 1, 3} at t = 0.1 the leg stands at 0.3 and the period pulls it towards 1
  // by t: 0.3 * 0.9 + 0.1 = 0.37.
  EaseParams params{};
};

// Values of the standard closed forms (elastic: amplitude 1.70158 and period 0.3, 0.45 for
// InOut; back: overshoot 1.70158), worked out apart from the code under test.
const EaseCase kEaseCases[] = {
    {Ease::Linear, {0.100000f, 0.250000f, 0.500000f, 0.700000f, 0.900000f}},
    {Ease::InSine, {0.012312f, 0.076120f, 0.292893f, 0.546010f, 0.843566f}},
    {Ease::OutSine, {0.156434f, 0.382683f, 0.707107f, 0.891007f, 0.987688f}},
    {Ease::InOutSine, {0.024472f, 0.146447f, 0.500000f, 0.793893f, 0.975528f}},
    {Ease::InQuad, {0.010000f, 0.062500f, 0.250000f, 0.490000f, 0.810000f}},
    {Ease::OutQuad, {0.190000f, 0.437500f, 0.750000f, 0.910000f, 0.990000f}},
    {Ease::InOutQuad, {0.020000f, 0.125000f, 0.500000f, 0.820000f, 0.980000f}},
    {Ease::InCubic, {0.001000f, 0.015625f, 0.125000f, 0.343000f, 0.729000f}},
    {Ease::OutCubic, {0.271000f, 0.578125f, 0.875000f, 0.973000f, 0.999000f}},
    {Ease::InOutCubic, {0.004000f, 0.062500f, 0.500000f, 0.892000f, 0.996000f}},
    {Ease::InQuart, {0.000100f, 0.003906f, 0.062500f, 0.240100f, 0.656100f}},
    {Ease::OutQuart, {0.343900f, 0.683594f, 0.937500f, 0.991900f, 0.999900f}},
    {Ease::InOutQuart, {0.000800f, 0.031250f, 0.500000f, 0.935200f, 0.999200f}},
    {Ease::InQuint, {0.000010f, 0.000977f, 0.031250f, 0.168070f, 0.590490f}},
    {Ease::OutQuint, {0.409510f, 0.762695f, 0.968750f, 0.997570f, 0.999990f}},
    {Ease::InOutQuint, {0.000160f, 0.015625f, 0.500000f, 0.961120f, 0.999840f}},
    {Ease::InExpo, {0.001953f, 0.005524f, 0.031250f, 0.125000f, 0.500000f}},
    {Ease::OutExpo, {0.500000f, 0.823223f, 0.968750f, 0.992188f, 0.998047f}},
    {Ease::InOutExpo, {0.001953f, 0.015625f, 0.500000f, 0.968750f, 0.998047f}},
    {Ease::InCirc, {0.005013f, 0.031754f, 0.133975f, 0.285857f, 0.564110f}},
    {Ease::OutCirc, {0.435890f, 0.661438f, 0.866025f, 0.953939f, 0.994987f}},
    {Ease::InOutCirc, {0.010102f, 0.066987f, 0.500000f, 0.900000f, 0.989898f}},
    {Ease::InElastic, {0.001953f, -0.005524f, -0.052884f, 0.125000f, 0.346140f}},
    {Ease::OutElastic, {1.846140f, 0.700844f, 0.978366f, 1.013221f, 0.998047f}},
    {Ease::InOutElastic, {-0.002309f, 0.025797f, 0.500000f, 0.948407f, 0.997013f}},
    {Ease::InBack, {-0.014314f, -0.064137f, -0.087698f, 0.092868f, 0.591172f}},
    {Ease::OutBack, {0.408828f, 0.817410f, 1.087697f, 1.080200f, 1.014314f}},
    {Ease::InOutBack, {-0.037519f, -0.099682f, 0.500000f, 1.078833f, 1.037519f}},
    {Ease::InBounce, {0.011875f, 0.027344f, 0.234375f, 0.319375f, 0.924375f}},
    {Ease::OutBounce, {0.075625f, 0.472656f, 0.765625f, 0.930625f, 0.988125f}},
    {Ease::InOutBounce, {0.030000f, 0.117188f, 0.500000f, 0.955000f, 0.970000f}},
    // Flash: n legs that alternate 0 -> 1 and 1 -> 0; the period fades (> 0) or grows (< 0)
    // the swings.
    {Ease::Flash, {0.2f, 0.5f, 1.0f, 0.6f, 0.2f}, {1, 0, 2}},
    {Ease::Flash, {0.3f, 0.75f, 0.5f, 0.1f, 0.7f}, {1, 0, 3}},
    {Ease::Flash, {0.37f, 0.8125f, 0.75f, 0.73f, 0.97f}, {1, 1, 3}},
    {Ease::Flash, {0.04f, 0.25f, 0.0f, 0.56f, 0.36f}, {1, -1, 4}},
    {Ease::InFlash, {0.04f, 0.25f, 1.0f, 0.84f, 0.36f}, {1, 0, 2}},
    {Ease::InFlash, {0.181f, 0.671875f, 0.875f, 0.703f, 0.949f}, {1, 1, 3}},
    {Ease::OutFlash, {0.51f, 0.9375f, 0.25f, 0.19f, 0.91f}, {1, 0, 3}},
    {Ease::OutFlash, {0.064f, 0.25f, 0.0f, 0.672f, 0.144f}, {1, -1, 4}},
    {Ease::InOutFlash, {0.08f, 0.5f, 1.0f, 0.68f, 0.08f}, {1, 0, 2}},
    {Ease::InOutFlash, {0.262f, 0.90625f, 0.75f, 0.706f, 0.982f}, {1, 1, 3}},
};

TEST(EaseTest, EveryEaseMatchesItsClosedFormAtSeveralPoints) {
  // Must match the order of the values in EaseCase::expected, and a row may not hold more values
  // than there are times here, since the loop runs over the row's length.
  const float ts[] = {0.1f, 0.25f, 0.5f, 0.7f, 0.9f};
  // Marks the eases that have a row, so an ease added to the enum without expected values fails
  // the last loop instead of going untested.
  bool seen[kEaseCount] = {};
  for (const EaseCase& c : kEaseCases) {
    seen[static_cast<int>(c.ease)] = true;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(EvaluateEase(c.ease, ts[i], c.params), c.expected[i], 2e-6f)
          << EaseName(c.ease) << " at t = " << ts[i] << " with " << c.params.overshoot
          << " flashes";
  }
  for (int e = 0; e < kEaseCount; ++e) EXPECT_TRUE(seen[e]) << EaseName(static_cast<Ease>(e));
}

TEST(EaseTest, EveryEaseStartsOnZeroAndEndsOnOneAndClampsItsTime) {
  for (int e = 0; e < kEaseCount; ++e) {
    Ease ease = static_cast<Ease>(e);
    // Three flashes rise, fall and rise, so the flash eases end on 1 like the others and can share
    // these checks; an even number would end on 0.
    EaseParams oddFlashes{1.70158f, 0, 3};
    EXPECT_FLOAT_EQ(EvaluateEase(ease, 0, oddFlashes), 0) << EaseName(ease);
    EXPECT_FLOAT_EQ(EvaluateEase(ease, 1, oddFlashes), 1) << EaseName(ease);
    EXPECT_FLOAT_EQ(EvaluateEase(ease, -3, oddFlashes), 0) << EaseName(ease);
    EXPECT_FLOAT_EQ(EvaluateEase(ease, 7, oddFlashes), 1) << EaseName(ease);
    // NaN compares false against both limits, so an ordinary range check would let it through. It
    // has to count as the start.
    EXPECT_FLOAT_EQ(EvaluateEase(ease, std::nanf(""), oddFlashes), 0) << EaseName(ease);
  }
  // An even number of flashes comes back to the start, whatever the weighting.
  for (float period : {-1.0f, 0.0f, 0.5f, 1.0f})
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::Flash, 1, {1, period, 4}), 0) << period;
}

TEST(EaseTest, ElasticAndBackParametersShapeTheCurve) {
  // Closed forms with amplitude 3 and period 0.5; amplitude 0.5 (counts as 1) and period 0.2;
  // overshoot 3; InOut with amplitude 2 and period 0.6.
  EXPECT_NEAR(EvaluateEase(Ease::OutElastic, 0.25f, {3, 0.5f, 1}), 1.176777f, 2e-6f);
  // The amplitude is raised to 1 and the swing at t = 0.7 has size 2^(10 * (0.7 - 1)) = 0.125. The
  // sine is at its peak there, which leaves -0.125.
  EXPECT_NEAR(EvaluateEase(Ease::InElastic, 0.7f, {0.5f, 0.2f, 1}), -0.125f, 2e-6f);
  // With u = t - 1 = -0.5 the curve is 1 + 4u^3 + 3u^2 = 1 - 0.5 + 0.75 = 1.25.
  EXPECT_NEAR(EvaluateEase(Ease::OutBack, 0.5f, {1, 0, 3}), 1.25f, 2e-6f);
  EXPECT_NEAR(EvaluateEase(Ease::InOutElastic, 0.3f, {2, 0.6f, 1}), -0.0625f, 2e-6f);
  // Parameters that are not finite, or a period of 0 or below, fall back to the defaults.
  const float nan = std::nanf("");
  for (Ease e : {Ease::OutElastic, Ease::InOutElastic, Ease::OutBack, Ease::Flash})
    for (float t : {0.2f, 0.6f}) {
      // Leaving the parameters out gives the defaults, so equal results show that each NaN was
      // replaced. The next check uses huge but finite values, where only a finite result is asked
      // for.
      EXPECT_FLOAT_EQ(EvaluateEase(e, t, {nan, nan, nan}), EvaluateEase(e, t)) << EaseName(e);
      EXPECT_TRUE(std::isfinite(EvaluateEase(e, t, {1e30f, -5, -1e30f}))) << EaseName(e);
    }
  // Only the bad period is replaced, by 0.3; the amplitude of 2 given beside it is kept.
  EXPECT_FLOAT_EQ(EvaluateEase(Ease::OutElastic, 0.3f, {2, -1, 1}),
                  EvaluateEase(Ease::OutElastic, 0.3f, {2, 0.3f, 1}));
  // One amplitude from designer data serves the elastic swing and the back overshoot alike.
  EaseParams shared = EaseParams::FromAmplitudeAndPeriod(2.5f, 0.4f);
  // Back reads the 2.5 as its overshoot, while the elastic check below reads the same number as
  // its amplitude, together with the period.
  EXPECT_FLOAT_EQ(EvaluateEase(Ease::OutBack, 0.5f, shared),
                  EvaluateEase(Ease::OutBack, 0.5f, {1, 0, 2.5f}));
  EXPECT_FLOAT_EQ(EvaluateEase(Ease::OutElastic, 0.5f, shared),
                  EvaluateEase(Ease::OutElastic, 0.5f, {2.5f, 0.4f, 1}));
}

TEST(EaseTest, DesignerSpellingsOfEaseNamesAreRecognised) {
  struct Case {
    const char* text;
    Ease ease;
  };
  const Case cases[] = {{"OutElastic", Ease::OutElastic},
                        {"out-elastic", Ease::OutElastic},
                        {"easeOutElastic", Ease::OutElastic},
                        {"in_out_back", Ease::InOutBack},
                        {"LINEAR", Ease::Linear},
                        {"Flash", Ease::Flash},
                        {"in out flash", Ease::InOutFlash},
                        {"InOutSine", Ease::InOutSine}};
  // Between them the spellings vary letter case, separators (hyphen, underscore, space) and a
  // leading "ease", none of which may change the result.
  for (const Case& c : cases) {
    std::optional<Ease> parsed = ParseEase(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.ease) << c.text;
  }
  // Every name that EaseName prints must parse back to the same ease, so names written out can be
  // read in again.
  for (int e = 0; e < kEaseCount; ++e)
    EXPECT_EQ(ParseEase(EaseName(static_cast<Ease>(e))), static_cast<Ease>(e));
}

TEST(EaseTest, AnUnknownEaseNameIsReportedWithTheKnownOnes) {
  for (const char* bad : {"OutElasticc", "", "ease", "wobble", "Out Elastic 2"}) {
    std::string error;
    EXPECT_FALSE(ParseEase(bad, &error)) << bad;
    // The message has to quote the rejected text exactly as it was given. Finding InOutBounce in
    // it stands for the list of accepted names.
    EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
    EXPECT_NE(error.find("InOutBounce"), std::string::npos) << error;
  }
  EXPECT_EQ(ParseLoopType("yoyo"), LoopType::Yoyo);
  EXPECT_EQ(ParseLoopType("Incremental"), LoopType::Incremental);
  // A loop type can also be given as its number.
  EXPECT_EQ(ParseLoopType("0"), LoopType::Restart);
  std::string error;
  EXPECT_FALSE(ParseLoopType("pingpong", &error));
  EXPECT_NE(error.find("\"pingpong\""), std::string::npos);
}

// ---- Tweens in frames ----

// A headless engine stepped in frames of 0.1 s, and a float that tweens write into.
class TweenTest : public ::testing::Test {
 protected:
  // Expected values in these tests are worked out for this step, so a different frame length would
  // change nearly every list of numbers below.
  static constexpr double kFrame = 0.1;
  // Every tween made here shares the address of value as its key, so one KillTweens on that key
  // reaches them all. The setter counts its calls, which lets a test show that an ended tween
  // writes nothing more.
  Tween Float(float from, float to, float duration) {
    return TweenFloat(TweenTarget::Key(&value), from, to, duration, [this](float v) {
      value = v;
      ++writes;
    });
  }
  // The value after each of `frames` frames.
  std::vector<float> Run(int frames) {
    // Zero frames step nothing and give an empty list.
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
      engine.Step(kFrame);
      out.push_back(value);
    }
    return out;
  }
  static void ExpectValues(const std::vector<float>& actual, const std::vector<float>& expected) {
    // A size mismatch leaves only this helper, not the calling test, but it keeps the loop from
    // reading past the shorter list. ASSERT needs a function that returns void.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "after frame " << (i + 1);
  }

  HeadlessEngine engine{320, 200, false};
  // Differs from the start values the tests use, so a tween that failed to write its start at
  // creation would be noticed.
  float value = -1;
  int writes = 0;
};

TEST_F(TweenTest, ATweenShowsItsStartAtOnceAndAdvancesFrameByFrameToItsEnd) {
  int completed = 0;
  Tween t = Float(0, 10, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  EXPECT_FLOAT_EQ(value, 0);  // written when created, before any frame
  EXPECT_TRUE(t.IsActive());
  ExpectValues(Run(7), {2, 4, 6, 8, 10, 10, 10});
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(TweenSystem::Of(engine).ActiveCount(), 0u);
  EXPECT_EQ(writes, 6);  // the start and five frames; nothing once it ended
}

TEST_F(TweenTest, ATweenCreatedDuringAFrameFirstAdvancesInTheNextOne) {
  // A component that starts a tween in its Update (step 3).
  struct Starter : Component {
    PLIMSY_COMPONENT(Starter)
    float* target = nullptr;
    void Update() override {
      // Update runs every frame, and without this guard each frame would start another tween on
      // the same float.
      if (started) return;
      started = true;
      // The setter captures a copy of the pointer and not the component, so it does not depend on
      // the component staying alive.
      float* v = target;
      TweenFloat(TweenTarget::Key(v), 0, 1, 1, [v](float x) { *v = x; }).SetEase(Ease::Linear);
    }
    bool started = false;
  };
  GameObject::Create("Starter")->AddComponent<Starter>()->target = &value;
  // The first frame creates the tween and shows its start, 0. Had it also advanced in that frame,
  // the list would begin with 0.1.
  ExpectValues(Run(3), {0, 0.1f, 0.2f});
}

TEST_F(TweenTest, TheDefaultEaseIsOutQuad) {
  Float(0, 1, 1);
  // OutQuad is 1 - (1 - t)^2, so t = 0.1 gives 1 - 0.81 = 0.19 and t = 0.2 gives 1 - 0.64 = 0.36.
  ExpectValues(Run(2), {0.19f, 0.36f});
}

TEST_F(TweenTest, ADelayHoldsTheStartValueOnceBeforeThePlays) {
  // Three frames of delay hold 5, then each play takes two frames. The fifth frame falls where the
  // first play ends and already shows the second play's start, 5, with no second delay before it.
  Float(5, 6, 0.2f).SetEase(Ease::Linear).SetDelay(0.3f).SetLoops(2, LoopType::Restart);
  EXPECT_FLOAT_EQ(value, 5);
  ExpectValues(Run(8), {5, 5, 5, 5.5f, 5.0f, 5.5f, 6, 6});
}

TEST_F(TweenTest, LoopsOfEachKindRepeatAsTheirTypeSays) {
  struct Case {
    LoopType type;
    std::vector<float> expected;  // 0 -> 10 in 0.4 s, three plays, frames of 0.1 s
  };
  // The types differ at a boundary between plays, first at frame 4: Restart already shows the next
  // start, 0, while Yoyo and Incremental show 10. The last play ends on its own end value for all
  // three, and the thirteenth frame checks that it stays there.
  const Case cases[] = {
      {LoopType::Restart, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 10, 10}},
      {LoopType::Yoyo, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f, 5, 7.5f, 10, 10}},
      {LoopType::Incremental, {2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20, 22.5f, 25, 27.5f, 30, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    int completed = 0;
    // Each case can reuse the float because the previous tween completed within its 13 frames and
    // no longer writes.
    Float(0, 10, 0.4f).SetEase(Ease::Linear).SetLoops(3, c.type).OnComplete([&] { ++completed; });
    ExpectValues(Run(13), c.expected);
    EXPECT_EQ(completed, 1);
  }
}

TEST_F(TweenTest, AYoyoPlaysItsCurveBackwardsOnTheWayBack) {
  // The way back runs the curve in reverse and does not ease anew from 1 to 0. Easing anew would
  // make the first frame back 1 - 0.0625 = 0.9375, not 0.5625.
  Float(0, 1, 0.4f).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
  // Forward: t^2 at 0.25, 0.5, 0.75, 1; back: the same values in reverse.
  ExpectValues(Run(8), {0.0625f, 0.25f, 0.5625f, 1, 0.5625f, 0.25f, 0.0625f, 0});
}

TEST_F(TweenTest, AForeverLoopNeverCompletesAndAKillStopsItWhereItIs) {
  int completed = 0;
  Tween t = Float(0, 1, 0.3f).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { ++completed; });
  Run(100);
  EXPECT_TRUE(t.IsActive());
  Run(1);
  // Read just before the kill: the value must stay here, with no jump to the end value and no
  // completion callback.
  float before = value;
  t.Kill();
  Run(5);
  EXPECT_FLOAT_EQ(value, before);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(t.IsActive());
  t.Kill();                                         // twice is harmless
  t.SetDelay(1).SetEase(Ease::InBack).SetLoops(3);  // so are setters on an ended tween
}

TEST_F(TweenTest, KillingATargetsTweensLeavesTheOthersRunning) {
  float other = 0;
  int completed = 0;
  Float(0, 1, 1).OnComplete([&] { ++completed; });
  Float(0, 1, 1).SetDelay(0.5f).OnComplete([&] { ++completed; });  // still waiting
  Tween kept = TweenFloat(TweenTarget::Key(&other), 0, 1, 0.2f, [&](float v) { other = v; });
  Run(1);
  EXPECT_TRUE(TweenSystem::Of(engine).IsTweening(TweenTarget::Key(&value)));
  // The count includes the tween still in its delay, so a waiting tween is found by its key just
  // like a running one.
  EXPECT_EQ(KillTweens(TweenTarget::Key(&value)), 2);
  EXPECT_FALSE(TweenSystem::Of(engine).IsTweening(TweenTarget::Key(&value)));
  EXPECT_TRUE(kept.IsActive());
  float held = value;
  // Three seconds is longer than either killed tween needed, even the delayed one at 1.5 s, so a
  // survivor would have moved the value or completed.
  Run(30);
  EXPECT_FLOAT_EQ(value, held);
  EXPECT_EQ(completed, 0);
  EXPECT_FLOAT_EQ(other, 1);
}

TEST_F(TweenTest, ScaleAndAnchoredPositionTweensMoveTheirObjects) {
  GameObject* o = ui::CreateUiObject("Panel");
  auto* rect = o->GetComponent<ui::RectTransform>();
  // Neither number is a start value of the tweens below, so the check after creation shows that
  // both axes were written at once, each by its own tween.
  rect->anchoredPosition = {7, 8};
  TweenScale(*o, 0.5f, 1.5f, 0.2f).SetEase(Ease::Linear);
  TweenAnchorPosX(*rect, -100, 100, 0.2f).SetEase(Ease::Linear);
  TweenAnchorPosY(*rect, 0, 50, 0.4f).SetEase(Ease::Linear);
  EXPECT_EQ(o->localScale(), (Vector3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(rect->anchoredPosition, (Vector2{-100, 0}));
  Run(1);
  EXPECT_EQ(o->localScale(), (Vector3{1, 1, 1}));
  EXPECT_NEAR(rect->anchoredPosition.x, 0, 1e-4f);
  // The x tween is halfway through its 0.2 s, while y has done a quarter of its 0.4 s: 50 * 0.25 =
  // 12.5.
  EXPECT_NEAR(rect->anchoredPosition.y, 12.5f, 1e-4f);
  Run(3);
  EXPECT_EQ(o->localScale(), (Vector3{1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(rect->anchoredPosition, (Vector2{100, 50}));
}

TEST_F(TweenTest, KillingAnObjectsTweensStopsThemOnItsTransformAndItsRectangleSeparately) {
  GameObject* o = ui::CreateUiObject("Panel");
  auto* rect = o->GetComponent<ui::RectTransform>();
  TweenScale(*o, 0, 1, 1);
  TweenAnchorPosY(*rect, 0, 1, 1);
  // The overload for an object ends only the scale tween. The position tween is keyed to the
  // RectTransform and needs its own call, so code clearing a widget has to make both.
  EXPECT_EQ(KillTweens(*o), 1);
  EXPECT_TRUE(TweenSystem::Of(engine).IsTweening(*rect));
  EXPECT_EQ(KillTweens(*rect), 1);
  EXPECT_EQ(TweenSystem::Of(engine).ActiveCount(), 0u);
}

TEST_F(TweenTest, ATweenOfADestroyedObjectEndsWithoutItsCallback) {
  GameObject* o = GameObject::Create("Doomed");
  int completed = 0;
  Tween t = TweenScale(*o, 1, 2, 0.5f).OnComplete([&] { ++completed; });
  Run(1);
  GameObject::Destroy(o);
  // The tween had 0.4 s left, so a full second would have brought its completion if it had gone on
  // running. The handle can still be asked about it after the object is gone.
  Run(10);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, BadDurationsEndAtTheFirstStepWithTheEndValueAndCompleteOnce) {
  struct Case {
    const char* name;
    float duration;
    int loops;
    LoopType type;
    float end;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Zero, negative, NaN and infinite durations all finish in one step, and so does a tween set to
  // loop forever. The incremental one adds its step of 3 only once, and three yoyos end on 4
  // because the last play runs forward.
  const Case cases[] = {
      {"zero", 0, 1, LoopType::Restart, 4},
      {"negative", -2, 1, LoopType::Restart, 4},
      {"not a number", std::nanf(""), 1, LoopType::Restart, 4},
      {"infinite", inf, 1, LoopType::Restart, 4},
      {"zero, forever", 0, -1, LoopType::Restart, 4},
      {"zero, forever incremental", 0, -1, LoopType::Incremental, 4},
      {"zero, three yoyos", 0, 3, LoopType::Yoyo, 4},
  };
  for (const Case& c : cases) {
    int completed = 0;
    Tween t = Float(1, 4, c.duration).SetLoops(c.loops, c.type).OnComplete([&] { ++completed; });
    // The start is still written at creation; the jump to the end waits for the first frame.
    EXPECT_FLOAT_EQ(value, 1) << c.name;
    Run(1);
    EXPECT_FLOAT_EQ(value, c.end) << c.name;
    EXPECT_EQ(completed, 1) << c.name;
    EXPECT_FALSE(t.IsActive()) << c.name;
  }
}

TEST_F(TweenTest, BadDelaysLoopCountsAndFrameTimesAreHarmless) {
  // The negative delay counts as none and zero loops as one play, which is why the frames further
  // down read 0.5, 1, 1.
  Float(0, 1, 0.2f).SetEase(Ease::Linear).SetDelay(-5).SetLoops(0);
  Run(0);
  TweenSystem::Of(engine).Step(-1);  // a clock that went backwards advances nothing
  EXPECT_FLOAT_EQ(value, 0);
  // NaN added to the elapsed time would spoil every later frame, so the step has to be ignored.
  // The run that follows shows the clock is still usable.
  TweenSystem::Of(engine).Step(std::nan(""));
  EXPECT_FLOAT_EQ(value, 0);
  ExpectValues(Run(3), {0.5f, 1, 1});
  Float(0, 1, 0.2f).SetDelay(std::nanf("")).SetEase(Ease::Linear);
  ExpectValues(Run(1), {0.5f});
}

TEST_F(TweenTest, OneLongFrameCanEndSeveralPlays) {
  int completed = 0;
  Float(0, 10, 0.1f).SetEase(Ease::Linear).SetLoops(5, LoopType::Incremental).OnComplete([&] {
    ++completed;
  });
  // 0.25 s covers 2.5 plays of 0.1 s, and each adds 10, so the value is 25.
  engine.Step(0.25);
  EXPECT_NEAR(value, 25, 1e-3f);  // two plays ended, half of the third
  // Far more time than the three plays left: the value stops at 5 * 10 and the callback still runs
  // once.
  engine.Step(10);
  EXPECT_FLOAT_EQ(value, 50);
  EXPECT_EQ(completed, 1);
  // Very short plays forever in a long frame stay cheap and finite.
  Float(0, 1, 1e-9f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  // This frame spans 3.6e12 plays, too many to walk one by one and too many for a 32-bit counter,
  // so the position in the current play has to come from arithmetic.
  engine.Step(3600);
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_GE(value, 0);
  EXPECT_LE(value, 1);
}

TEST_F(TweenTest, ACompletionCallbackCanChainTheNextTween) {
  std::vector<float> seen;
  Float(0, 1, 0.2f).SetEase(Ease::Linear).OnComplete([&] {
    // The inner callback runs during engine.Step, before the loop records that frame's value. So
    // -1 comes before the fourth frame's 0, and six frames give seven entries. Both callbacks
    // refer to locals that live until the test ends.
    Float(1, 0, 0.2f).SetEase(Ease::Linear).OnComplete([&] { seen.push_back(-1); });
  });
  for (int i = 0; i < 6; ++i) {
    engine.Step(kFrame);
    seen.push_back(value);
  }
  // The second tween shows its start in the frame the first ended, then runs.
  std::vector<float> expected{0.5f, 1, 0.5f, -1, 0, 0, 0};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-4f) << i;
}

TEST_F(TweenTest, ASixtyFrameSecondEndsOnTheSixtiethFrame) {
  int completed = 0;
  Float(0, 1, 1).OnComplete([&] { ++completed; });
  // 1/60 has no exact binary form, so the sum of the frames can miss 1 by a little. Completion
  // must come neither a frame early nor slip to the sixty-first.
  engine.StepFrames(59);
  EXPECT_EQ(completed, 0);
  engine.StepFrames(1);
  EXPECT_EQ(completed, 1);
  EXPECT_FLOAT_EQ(value, 1);
}

}  // namespace
}  // namespace plimsy::platform
