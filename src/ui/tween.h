// ui/tween.h: tweens, values that travel from a start to an end over time along an easing
// curve: a float handed to a setter, the uniform local scale of a scene object, and the x or y
// anchored position of a layout rectangle (ui/ui.h).
// Main thread only. Backends: [x] sdl  [x] headless (plain arithmetic, stepped by the frame)
//
// Time. Tweens advance in step 5 of the frame (platform/engine.h), after the components' late
// update, by the frame's delta time, in creation order (so of two tweens on one property the
// newer one wins). A new tween writes its start value at once and first advances in the step 5
// of the next frame that begins: the frame it was created in shows the start value, and n frames
// of dt later it shows the value at n * dt.
//
// Plays. After `delay` seconds (once, before the first play) a play lasts `duration` seconds:
//   value = from + (to - from) * Ease(elapsed / duration)
// `loops` plays in all, -1 for forever. Restart begins every play at `from`; Yoyo plays every
// second one backwards (the same curve with time reversed, from `to` back to `from`);
// Incremental shifts play k (from 0) by k * (to - from). Time left over in a frame when a play
// ends carries into the next one. When the last play ends the target gets that play's exact end
// value, then onComplete runs, once.
//
// Kill. Killing a tween, or every tween of a target, stops it where it is: no end value, no
// onComplete. A tween whose target (a scene object or a component) was destroyed ends the same
// way, without touching it.
//
// Bad input never divides by zero or runs forever: a duration that is zero, negative or not
// finite is a play of no length, so the tween ends at its first step with the end value of its
// first play, even with loops = -1; a negative or non-finite delay counts as none; loops of 0 or
// below, other than -1, count as 1; a negative or non-finite delta time advances nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace plimsy::platform {

namespace ui {
class RectTransform;
}

// ---- Eases ------------------------------------------------------------------------------------

// The standard easing curves, each a map of the time fraction t in [0, 1] with Ease(0) = 0 and
// Ease(1) = 1 (the flash eases end on 0 after an even number of flashes). Back and elastic
// eases leave [0, 1] on the way.
// clang-format off
enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  Flash, InFlash, OutFlash, InOutFlash,
};
// clang-format on
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutFlash) + 1;
// The ease of a tween that was given none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The shape parameters of the eases that have any. Values that are not finite count as the
// defaults.
struct EaseParams {
  // Elastic: the height of the swings, at least 1 (smaller values count as 1).
  float amplitude = 1.70158f;
  // Elastic: the length of one swing as a fraction of the duration; 0 or below means 0.3
  // (0.45 for InOutElastic). Flash: how the swings weigh over time, from -1 to 1: 0 keeps them
  // even, above 0 they fade out towards the end value (to 1 - period of their size), below 0
  // they start at 1 + period of their size and grow to full.
  float period = 0;
  // Back: how far the curve overshoots. Flash: the number of flashes, rounded, at least 1.
  float overshoot = 1.70158f;

  // The parameters as designer data gives them, one amplitude and one period: the amplitude
  // serves the elastic swing, the back overshoot and the flash count alike.
  static EaseParams FromAmplitudeAndPeriod(float amplitude, float period) {
    return {amplitude, period, amplitude};
  }
};

// Ease(t) for t clamped to [0, 1] (a t that is not finite counts as 0).
//   Sine:  In 1 - cos(t pi/2)         Out sin(t pi/2)        InOut (1 - cos(t pi)) / 2
//   Quad, Cubic, Quart, Quint (power n):  In t^n   Out 1 - (1 - t)^n
//          InOut 2^(n-1) t^n below 1/2, 1 - (2 - 2t)^n / 2 above
//   Expo:  In 2^(10t - 10) (0 at 0)   Out 1 - 2^(-10t) (1 at 1)
//          InOut 2^(20t - 10) / 2 below 1/2, (2 - 2^(10 - 20t)) / 2 above (0 at 0, 1 at 1)
//   Circ:  In 1 - sqrt(1 - t^2)       Out sqrt(1 - (t - 1)^2)
//          InOut (1 - sqrt(1 - 4t^2)) / 2 below 1/2, (1 + sqrt(1 - (2 - 2t)^2)) / 2 above
//   Elastic with amplitude a >= 1, period p and s = p / (2 pi) * asin(1 / a), all 0 at 0 and
//          1 at 1:  In -a 2^(10u) sin((u - s) 2pi / p) with u = t - 1
//          Out a 2^(-10t) sin((t - s) 2pi / p) + 1
//          InOut with u = 2t - 1: the In swing halved below 1/2, the Out swing halved plus 1
//          above
//   Back with overshoot s:  In t^2 ((s + 1) t - s)   Out 1 + (t - 1)^2 ((s + 1)(t - 1) + s)
//          InOut the In and Out on halves with s * 1.525
//   Bounce: Out the four parabolic hops of 7.5625 t^2 with their breaks at 1/2.75, 2/2.75 and
//          2.5/2.75; In 1 - Out(1 - t); InOut on halves
//   Flash with n flashes: n legs of 1/n of the time, going 0 -> 1 and 1 -> 0 in turn; each leg
//          is linear (Flash) or eased by quad in, out or in-out (InFlash, OutFlash,
//          InOutFlash); the period weighs the legs as EaseParams says, and the curve still
//          starts on 0 and ends on the value of its last leg.
float EvaluateEase(Ease ease, float t, const EaseParams& params = {});

// The ease named `name`, as designer data spells it: the enumerator's name ("OutElastic"), or
// the same words in any case separated by blanks, '-' or '_' ("out-elastic"), with or without a
// leading "ease" ("easeOutElastic"). An unknown name gives no value and, in `error`, a line
// that quotes it and lists the known names.
std::optional<Ease> ParseEase(std::string_view name, std::string* error = nullptr);
// The enumerator's name ("OutElastic").
const char* EaseName(Ease ease);

// ---- Tweens -----------------------------------------------------------------------------------

enum class LoopType : uint8_t { Restart = 0, Yoyo = 1, Incremental = 2 };
// "Restart", "Yoyo", "Incremental" in any case, or "0", "1", "2"; unknown names as ParseEase.
std::optional<LoopType> ParseLoopType(std::string_view name, std::string* error = nullptr);

// What a tween belongs to: killing by target finds it, and a scene object or component target
// that is destroyed ends it.
class TweenTarget {
 public:
  TweenTarget(const GameObject* object);
  TweenTarget(const GameObject& object) : TweenTarget(&object) {}
  TweenTarget(const Component* component);
  TweenTarget(const Component& component) : TweenTarget(&component) {}
  // A plain key without liveness (a value the caller owns); the caller kills its tweens
  // before the value goes away.
  static TweenTarget Key(const void* key);

  const void* key() const { return key_; }

 private:
  TweenTarget() = default;
  friend class TweenSystem;
  const void* key_ = nullptr;
  std::weak_ptr<const void> alive_;
  bool watched_ = false;
};

class TweenSystem;
struct TweenState;

// A handle to a tween, for setting it up and for asking about it. Setters return the handle so
// that they chain; on a tween that has ended they do nothing. A default handle refers to none.
class Tween {
 public:
  Tween() = default;

  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease, const EaseParams& params = {});
  // `loops` plays in all; -1 plays forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Replaces the completion callback.
  Tween& OnComplete(std::function<void()> callback);

  // Neither completed nor killed (also while it waits out its delay).
  bool IsActive() const;
  // Stops it where it is, without its end value or callback.
  void Kill();
  uint64_t id() const { return id_; }

 private:
  friend class TweenSystem;
  Tween(TweenSystem* system, uint64_t id);
  TweenState* Find() const;

  TweenSystem* system_ = nullptr;
  std::weak_ptr<const void> systemAlive_;
  uint64_t id_ = 0;
};

// The tweens of one engine. It steps them in step 5 of every frame.
class TweenSystem {
 public:
  explicit TweenSystem(Engine& engine);
  ~TweenSystem();
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  static TweenSystem& Of(Engine& engine) { return engine.Service<TweenSystem>(); }

  // A float handed to `setter` (which must stay valid while the tween runs).
  Tween Float(TweenTarget target, float from, float to, float duration,
              std::function<void(float)> setter);
  // The object's local scale, the same on all three axes.
  Tween Scale(GameObject& object, float from, float to, float duration);
  // The x or y of the rectangle's anchoredPosition.
  Tween AnchorPosX(ui::RectTransform& rect, float from, float to, float duration);
  Tween AnchorPosY(ui::RectTransform& rect, float from, float to, float duration);

  // Kills every tween of `target`; returns how many there were.
  int Kill(TweenTarget target);
  void KillAll();
  bool IsTweening(TweenTarget target) const;
  // Tweens neither completed nor killed.
  size_t ActiveCount() const;

  // Advances every tween by `deltaSeconds`, those created in this frame included (the frame's
  // own stepping holds new tweens back as the header says; benchmarks and tools call this).
  void Step(double deltaSeconds);

 private:
  friend class Tween;
  friend struct TweenState;
  enum class Kind : uint8_t { Float, Scale, AnchorX, AnchorY };
  Tween Add(Kind kind, TweenTarget target, void* object, float from, float to, float duration,
            std::function<void(float)> setter);
  void StepFrame();
  void Advance(double deltaSeconds, bool holdNew);
  TweenState* Find(uint64_t id) const;

  Engine& engine_;
  std::vector<std::unique_ptr<TweenState>> tweens_;  // in creation order, so sorted by id
  uint64_t nextId_ = 1;
  uint64_t hookId_ = 0;
  int stepping_ = 0;  // nesting depth of Advance (a callback may step again)
  LifeToken life_;
};

// Shorthands on the current engine's TweenSystem.
Tween TweenFloat(TweenTarget target, float from, float to, float duration,
                 std::function<void(float)> setter);
Tween TweenScale(GameObject& object, float from, float to, float duration);
Tween TweenAnchorPosX(ui::RectTransform& rect, float from, float to, float duration);
Tween TweenAnchorPosY(ui::RectTransform& rect, float from, float to, float duration);
int KillTweens(TweenTarget target);

}  // namespace plimsy::platform
