// Tweens (ui/tween.h): the easing curves, their names, and the stepping of tweens.
#include "ui/tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "platform/log.h"
#include "ui/ui.h"

namespace plimsy::platform {

// ---- Eases ------------------------------------------------------------------------------------

namespace {

constexpr double kPi = std::numbers::pi;

// Replaces NaN and infinity, which would otherwise spread through the curve into each value
// written to the target.
double Finite(float v, double fallback) {
  return std::isfinite(v) ? static_cast<double>(v) : fallback;
}

double PowerIn(double t, int n) {
  return std::pow(t, n);
}
double PowerOut(double t, int n) {
  return 1 - std::pow(1 - t, n);
}
// The first half is the In curve squeezed into 0..0.5 and the second its mirror image, meeting at
// 0.5: for n = 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
double PowerInOut(double t, int n) {
  return t < 0.5 ? std::pow(2.0, n - 1) * std::pow(t, n) : 1 - std::pow(2 - 2 * t, n) / 2;
}

// Four parabolas, each with t shifted to its own middle. The added constant is the lowest point of
// that bounce, and each arc ends at 1: at t = 1 the last gives 7.5625 * (0.125 / 2.75)^2 +
// 0.984375 = 1.
double BounceOut(double t) {
  constexpr double k = 7.5625, d = 2.75;
  if (t < 1 / d) return k * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return k * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return k * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return k * t * t + 0.984375;
}

// The elastic swing a * 2^(10u) * sin((u - s) * 2pi / p) for u <= 0 (the In side).
struct Elastic {
  double a, p, s;
  // s shifts the sine so that the swing meets its end point: sin(s * 2pi / p) is 1 / a, hence
  // In(0) is 1 and Out(0) is -1, which callers raise by 1.
  Elastic(const EaseParams& params, double defaultPeriod) {
    a = Finite(params.amplitude, 1.70158);
    p = Finite(params.period, 0);
    if (p <= 0) p = defaultPeriod;
    // asin(1 / a) exists only for a of at least 1, so smaller amplitudes count as 1, where the
    // shift is a quarter period.
    if (a < 1) {
      a = 1;
      s = p / 4;
    } else {
      s = p / (2 * kPi) * std::asin(1 / a);
    }
  }
  double In(double u) const { return -a * std::exp2(10 * u) * std::sin((u - s) * 2 * kPi / p); }
  double Out(double u) const { return a * std::exp2(-10 * u) * std::sin((u - s) * 2 * kPi / p); }
};

// A larger s dips further below 0 before rising: 1.70158 goes down to about -0.1, and 0 leaves
// plain t^3.
double BackIn(double t, double s) {
  return t * t * ((s + 1) * t - s);
}
// The mirror image of BackIn, 1 - BackIn(1 - t), so it passes 1 and comes back.
double BackOut(double t, double s) {
  double u = t - 1;
  return 1 + u * u * ((s + 1) * u + s);
}

// Shapes the progress within one leg; plain Flash falls to the default and stays linear.
double FlashLeg(Ease ease, double u) {
  switch (ease) {
    case Ease::InFlash:
      return u * u;
    case Ease::OutFlash:
      return 1 - (1 - u) * (1 - u);
    case Ease::InOutFlash:
      return PowerInOut(u, 2);
    default:
      return u;
  }
}

// Swings between 0 and 1 in a number of legs taken from `overshoot`, with `period` as the damping
// from -1 to 1. The default overshoot of 1.70158 rounds to 2 legs: up and back.
double FlashEase(Ease ease, double t, const EaseParams& params) {
  double count = std::round(Finite(params.overshoot, 1.70158));
  // Clamping comes before the cast, as a double too large for an int can't be converted, and at
  // least one leg is needed.
  int n = static_cast<int>(std::clamp(count, 1.0, 1.0e6));
  double power = std::clamp(Finite(params.period, 0), -1.0, 1.0);
  // At t = 1 the floor would start a leg that doesn't exist. With n = 4 the cap keeps leg 3, and u
  // becomes 1, its end.
  int leg = std::min(static_cast<int>(std::floor(t * n)), n - 1);
  double u = t * n - leg;
  double s = FlashLeg(ease, u);
  // Even legs rise and odd ones fall: with 2 linear legs, t = 0.25 and t = 0.75 both give 0.5, and
  // t = 1 gives 0.
  double wave = leg % 2 == 0 ? s : 1 - s;
  if (power >= 0) {
    double rest = n % 2 == 1 ? 1 : 0;  // the value the last leg ends on
    // A positive power pulls the swing towards the resting value as t grows: with power 1 and 2
    // linear legs, t = 0.25 gives 0.75 * 0.5 = 0.375.
    return rest + (1 - power * t) * (wave - rest);
  }
  // A negative power damps the beginning instead: at -1 the factor is t itself, so the swings grow
  // to full size.
  return (1 + power * (1 - t)) * wave;
}

}  // namespace

// Time is clamped to 0..1 and a non-finite time counts as 0. The result isn't clamped: the back
// and elastic curves leave 0..1 on purpose, so setters have to cope with values beyond from and
// to.
float EvaluateEase(Ease ease, float tIn, const EaseParams& params) {
  double t = std::isfinite(tIn) ? std::clamp(static_cast<double>(tIn), 0.0, 1.0) : 0.0;
  switch (ease) {
    case Ease::Linear:
      return static_cast<float>(t);
    case Ease::InSine:
      return static_cast<float>(1 - std::cos(t * kPi / 2));
    case Ease::OutSine:
      return static_cast<float>(std::sin(t * kPi / 2));
    case Ease::InOutSine:
      return static_cast<float>((1 - std::cos(t * kPi)) / 2);
    case Ease::InQuad:
      return static_cast<float>(PowerIn(t, 2));
    case Ease::OutQuad:
      return static_cast<float>(PowerOut(t, 2));
    case Ease::InOutQuad:
      return static_cast<float>(PowerInOut(t, 2));
    case Ease::InCubic:
      return static_cast<float>(PowerIn(t, 3));
    case Ease::OutCubic:
      return static_cast<float>(PowerOut(t, 3));
    case Ease::InOutCubic:
      return static_cast<float>(PowerInOut(t, 3));
    case Ease::InQuart:
      return static_cast<float>(PowerIn(t, 4));
    case Ease::OutQuart:
      return static_cast<float>(PowerOut(t, 4));
    case Ease::InOutQuart:
      return static_cast<float>(PowerInOut(t, 4));
    case Ease::InQuint:
      return static_cast<float>(PowerIn(t, 5));
    case Ease::OutQuint:
      return static_cast<float>(PowerOut(t, 5));
    case Ease::InOutQuint:
      return static_cast<float>(PowerInOut(t, 5));
    case Ease::InExpo:
      // The formula gives 2^-10, about 0.001, at t = 0, so the end is returned outright to start
      // exactly on the from value.
      return t <= 0 ? 0.0f : static_cast<float>(std::exp2(10 * t - 10));
    case Ease::OutExpo:
      return t >= 1 ? 1.0f : static_cast<float>(1 - std::exp2(-10 * t));
    case Ease::InOutExpo:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return static_cast<float>(t < 0.5 ? std::exp2(20 * t - 10) / 2
                                        : (2 - std::exp2(10 - 20 * t)) / 2);
    case Ease::InCirc:
      return static_cast<float>(1 - std::sqrt(1 - t * t));
    case Ease::OutCirc:
      return static_cast<float>(std::sqrt(1 - (t - 1) * (t - 1)));
    case Ease::InOutCirc:
      return static_cast<float>(t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                                        : (1 + std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t))) / 2);
    case Ease::InElastic:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      // The In side runs over -1..0, hence t - 1.
      return static_cast<float>(Elastic(params, 0.3).In(t - 1));
    case Ease::OutElastic:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return static_cast<float>(Elastic(params, 0.3).Out(t) + 1);
    case Ease::InOutElastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      // One swing across both halves: u runs from -1 to 1, each half is scaled by 0.5, and they
      // meet at 0.5 when u is 0.
      Elastic e(params, 0.45);
      double u = 2 * t - 1;
      return static_cast<float>(u < 0 ? e.In(u) / 2 : e.Out(u) / 2 + 1);
    }
    case Ease::InBack:
      return static_cast<float>(BackIn(t, Finite(params.overshoot, 1.70158)));
    case Ease::OutBack:
      return static_cast<float>(BackOut(t, Finite(params.overshoot, 1.70158)));
    case Ease::InOutBack: {
      // Each half is scaled down by 2, so the overshoot is enlarged to make up for it: s is about
      // 2.595, which dips to about -0.2 and ends up at -0.1, as with InBack.
      double s = Finite(params.overshoot, 1.70158) * 1.525;
      return static_cast<float>(t < 0.5 ? BackIn(2 * t, s) / 2 : (1 + BackOut(2 * t - 1, s)) / 2);
    }
    case Ease::InBounce:
      return static_cast<float>(1 - BounceOut(1 - t));
    case Ease::OutBounce:
      return static_cast<float>(BounceOut(t));
    case Ease::InOutBounce:
      return static_cast<float>(t < 0.5 ? (1 - BounceOut(1 - 2 * t)) / 2
                                        : (1 + BounceOut(2 * t - 1)) / 2);
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash:
      return static_cast<float>(FlashEase(ease, t, params));
  }
  // Reached only by a value that is none of the cases above; it is treated as linear.
  return static_cast<float>(t);
}

// ---- Names ------------------------------------------------------------------------------------

namespace {

// Indexed by the value of Ease, and ParseEase casts the index back, so the order here has to
// follow the enum.
constexpr const char* kEaseNames[kEaseCount] = {
    "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",    "OutQuad",
    "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",   "OutQuart",
    "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",    "OutExpo",
    "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic", "OutElastic",
    "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",  "OutBounce",
    "InOutBounce",  "Flash",   "InFlash",  "OutFlash",   "InOutFlash"};

// Lower case without blanks, '-' and '_'.
std::string Squeezed(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_' || c == '\t') continue;
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

// Never returns null: a value outside the table reads as "Linear".
const char* EaseName(Ease ease) {
  int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kEaseNames[i] : "Linear";
}

// Tries the name as given, then once more without a leading "ease": "ease-in-out_quad" squeezes to
// "easeinoutquad", fails, and matches InOutQuad as "inoutquad". `error` may be null and is written
// only on failure.
std::optional<Ease> ParseEase(std::string_view name, std::string* error) {
  std::string key = Squeezed(name);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kEaseCount; ++i)
      if (Squeezed(kEaseNames[i]) == key) return static_cast<Ease>(i);
    // The length check keeps a bare "ease" from turning into an empty key.
    if (key.size() > 4 && key.starts_with("ease"))
      key.erase(0, 4);
    else
      break;
  }
  if (error) {
    *error = "unknown ease \"" + std::string(name) + "\" (known:";
    for (const char* n : kEaseNames) *error += std::string(" ") + n;
    *error += ")";
  }
  return std::nullopt;
}

// Takes the numbers 0 to 2 as well as the names, and ignores case, blanks and dashes, so "Yo-Yo"
// works too.
std::optional<LoopType> ParseLoopType(std::string_view name, std::string* error) {
  std::string key = Squeezed(name);
  if (key == "restart" || key == "0") return LoopType::Restart;
  if (key == "yoyo" || key == "1") return LoopType::Yoyo;
  if (key == "incremental" || key == "2") return LoopType::Incremental;
  if (error)
    *error = "unknown loop type \"" + std::string(name) + "\" (known: Restart Yoyo Incremental)";
  return std::nullopt;
}

// ---- Targets and handles ----------------------------------------------------------------------

TweenTarget::TweenTarget(const GameObject* object) : key_(object) {
  // A null object leaves the target unwatched, so its tween runs on rather than ending as if the
  // object had died.
  if (object) {
    alive_ = object->Liveness();
    watched_ = true;
  }
}

TweenTarget::TweenTarget(const Component* component) : key_(component) {
  if (component) {
    alive_ = component->Liveness();
    watched_ = true;
  }
}

// A target without a lifetime: the pointer is only compared, to find tweens again in Kill and
// IsTweening, and is never followed.
TweenTarget TweenTarget::Key(const void* key) {
  TweenTarget t;
  t.key_ = key;
  return t;
}

// Owned by TweenSystem::tweens_ and reached from outside by id. Ending a tween only sets `dead`;
// the entry is freed at the end of the outermost Advance.
struct TweenState {
  uint64_t id = 0;
  TweenSystem::Kind kind = TweenSystem::Kind::Float;
  const void* key = nullptr;
  std::weak_ptr<const void> alive;
  // Needed beside `alive` because an empty weak_ptr also reads as expired, and would make a tween
  // without a watched target look orphaned.
  bool watched = false;
  void* object = nullptr;  // GameObject* or ui::RectTransform* for the built-in kinds
  std::function<void(float)> setter;
  float from = 0, to = 0;
  double duration = 0;
  double delayLeft = 0;
  double elapsed = 0;  // into the current play
  int loops = 1;       // -1: forever
  // For endless Restart and Yoyo tweens this holds only 0 or 1, not the true count.
  int play = 0;        // the current play, from 0
  LoopType loopType = LoopType::Restart;
  Ease ease = kDefaultEase;
  EaseParams easeParams;
  std::function<void()> onComplete;
  int64_t firstFrame = 0;  // the first frame whose step 5 advances it
  bool dead = false;

  // The value at fraction f of play k.
  float ValueAt(int k, float f) const {
    float d = to - from;
    switch (loopType) {
      case LoopType::Yoyo:
        return from + d * EvaluateEase(ease, k % 2 == 0 ? f : 1 - f, easeParams);
      case LoopType::Incremental:
        return from + d * (static_cast<float>(k) + EvaluateEase(ease, f, easeParams));
      case LoopType::Restart:
        break;
    }
    return from + d * EvaluateEase(ease, f, easeParams);
  }

  // Writes a value into the target, unless the target is gone.
  void Write(float v) {
    // Has to come before the casts below, since `object` is a raw pointer that dangles once the
    // target is gone.
    if (watched && alive.expired()) {
      dead = true;
      return;
    }
    switch (kind) {
      case TweenSystem::Kind::Float:
        if (setter) setter(v);
        break;
      case TweenSystem::Kind::Scale:
        static_cast<GameObject*>(object)->SetLocalScale({v, v, v});
        break;
      case TweenSystem::Kind::AnchorX:
        static_cast<ui::RectTransform*>(object)->anchoredPosition.x = v;
        break;
      case TweenSystem::Kind::AnchorY:
        static_cast<ui::RectTransform*>(object)->anchoredPosition.y = v;
        break;
    }
  }
};

Tween::Tween(TweenSystem* system, uint64_t id)
    : system_(system), systemAlive_(system->life_.Weak()), id_(id) {}

// The system's lifetime is checked before its pointer is used, so a handle may outlive both its
// tween and the system; the methods built on this then do nothing.
TweenState* Tween::Find() const {
  if (!system_ || systemAlive_.expired()) return nullptr;
  return system_->Find(id_);
}

Tween& Tween::SetDelay(float seconds) {
  // Negative and non-finite delays count as none.
  if (TweenState* s = Find()) s->delayLeft = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  return *this;
}

Tween& Tween::SetEase(Ease ease, const EaseParams& params) {
  if (TweenState* s = Find()) {
    s->ease = static_cast<int>(ease) < kEaseCount ? ease : kDefaultEase;
    s->easeParams = params;
  }
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (TweenState* s = Find()) {
    // -1 means forever; 0 and the other negative counts become a single play.
    s->loops = loops == -1 ? -1 : std::max(loops, 1);
    s->loopType = type;
  }
  return *this;
}

// Called when the tween runs to its end, not when it is killed or its target dies. A second call
// replaces the first callback.
Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenState* s = Find()) s->onComplete = std::move(callback);
  return *this;
}

bool Tween::IsActive() const {
  return Find() != nullptr;
}

void Tween::Kill() {
  // The target keeps the value it has, and the completion callback is not run.
  if (TweenState* s = Find()) s->dead = true;
}

// ---- The system -------------------------------------------------------------------------------

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) {
  // The hook captures `this`, so the destructor has to remove it before the engine can call it
  // again.
  hookId_ = engine_.AddLateUpdateHook([this] { StepFrame(); });
}

TweenSystem::~TweenSystem() {
  engine_.RemoveLateUpdateHook(hookId_);
}

// Binary search works because ids only grow, Add appends, and erasing keeps the order. Dead tweens
// are hidden although they may still be in the list.
TweenState* TweenSystem::Find(uint64_t id) const {
  auto it =
      std::lower_bound(tweens_.begin(), tweens_.end(), id,
                       [](const std::unique_ptr<TweenState>& s, uint64_t v) { return s->id < v; });
  if (it == tweens_.end() || (*it)->id != id || (*it)->dead) return nullptr;
  return it->get();
}

Tween TweenSystem::Add(Kind kind, TweenTarget target, void* object, float from, float to,
                       float duration, std::function<void(float)> setter) {
  auto s = std::make_unique<TweenState>();
  s->id = nextId_++;
  s->kind = kind;
  s->key = target.key_;
  s->alive = target.alive_;
  s->watched = target.watched_;
  s->object = object;
  s->setter = std::move(setter);
  s->from = from;
  s->to = to;
  // A refused duration stays 0, which Advance treats as finished on the first step that reaches
  // the tween. Exactly 0 is allowed and gives no warning.
  if (std::isfinite(duration) && duration > 0) {
    s->duration = duration;
  } else if (duration != 0) {
    LogOnce(LogLevel::Warning, "tween-duration",
            "a tween was given a negative or non-finite duration; it ends at once");
  }
  // In step 1 of frame n the frame counter still reads n - 1; later in the frame and between
  // frames it reads n. Either way the first frame to begin afterwards is the one that advances.
  s->firstFrame = engine_.FrameCount() + (engine_.CurrentStep() == 1 ? 2 : 1);
  TweenState* raw = s.get();
  tweens_.push_back(std::move(s));
  // The start value shows at once, even if there is a delay. The tween is already in the list by
  // now, and `raw` stays valid if the setter adds more, as the list holds pointers.
  raw->Write(from);
  return Tween(this, raw->id);
}

Tween TweenSystem::Float(TweenTarget target, float from, float to, float duration,
                         std::function<void(float)> setter) {
  return Add(Kind::Float, target, nullptr, from, to, duration, std::move(setter));
}

Tween TweenSystem::Scale(GameObject& object, float from, float to, float duration) {
  return Add(Kind::Scale, TweenTarget(&object), &object, from, to, duration, {});
}

Tween TweenSystem::AnchorPosX(ui::RectTransform& rect, float from, float to, float duration) {
  // Only x is written, so an x and a y tween can run on the same rectangle together. Both carry
  // its key, so one Kill ends them both.
  return Add(Kind::AnchorX, TweenTarget(&rect), &rect, from, to, duration, {});
}

Tween TweenSystem::AnchorPosY(ui::RectTransform& rect, float from, float to, float duration) {
  return Add(Kind::AnchorY, TweenTarget(&rect), &rect, from, to, duration, {});
}

int TweenSystem::Kill(TweenTarget target) {
  int killed = 0;
  for (auto& s : tweens_)
    if (!s->dead && s->key == target.key_) {
      // Only marked, not erased, because this may be called from a setter or callback while
      // Advance walks the list. The count leaves out tweens that were already dead.
      s->dead = true;
      ++killed;
    }
  return killed;
}

void TweenSystem::KillAll() {
  for (auto& s : tweens_) s->dead = true;
}

bool TweenSystem::IsTweening(TweenTarget target) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [&](const std::unique_ptr<TweenState>& s) {
    return !s->dead && s->key == target.key_;
  });
}

size_t TweenSystem::ActiveCount() const {
  return static_cast<size_t>(
      std::count_if(tweens_.begin(), tweens_.end(),
                    [](const std::unique_ptr<TweenState>& s) { return !s->dead; }));
}

void TweenSystem::Step(double deltaSeconds) {
  // Stepping by hand also moves tweens added in this frame, which StepFrame holds back until their
  // first frame.
  Advance(deltaSeconds, false);
}

void TweenSystem::StepFrame() {
  Advance(engine_.DeltaTime(), true);
}

void TweenSystem::Advance(double dt, bool holdNew) {
  // A bad time step counts as no time at all; tweens without a duration still finish.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // Plays that end within a hair of the frame's time count as ended, so that n frames of 1/n
  // seconds end a one-second play on the n-th frame despite rounding.
  constexpr double kEpsilon = 1e-6;
  const int64_t frame = engine_.FrameCount();
  // A callback may call Step again, so passes can nest. The count tells the inner pass not to
  // erase, which would shift the indices the outer loop is using.
  ++stepping_;
  // Tweens created by callbacks during this pass are appended and wait for the next one.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    TweenState* s = tweens_[i].get();  // stays put even when callbacks add tweens
    if (s->dead || (holdNew && s->firstFrame > frame)) continue;
    if (s->watched && s->alive.expired()) {
      s->dead = true;
      continue;
    }
    double t = dt;
    if (s->delayLeft > 0) {
      // Time left over from the delay goes into the tween: with 0.05 to wait and steps of 0.02,
      // the third step uses 0.01 for the delay and plays the other 0.01.
      if (t + kEpsilon < s->delayLeft) {
        s->delayLeft -= t;
        continue;
      }
      t = std::max(0.0, t - s->delayLeft);
      s->delayLeft = 0;
    }
    bool finished = false;
    // Handled apart because the code below divides by the duration. Such a tween ends in one step
    // whatever its loop count.
    if (s->duration <= 0) {
      finished = true;
    } else {
      s->elapsed += t;
      // With a duration of 0.1 and 0.25 elapsed, two plays have ended and 0.05 carries over into
      // the third, so looping doesn't drift from the clock.
      if (s->elapsed + kEpsilon >= s->duration) {
        // Whole plays ended in this step, counted at once (a short play in a long frame).
        double ended = std::floor((s->elapsed + kEpsilon) / s->duration);
        if (s->loops != -1 && s->play + ended >= s->loops) {
          // Set to the last play so that the final value is right for the loop type: a Yoyo of 2
          // loops finishes on play 1, back at `from`.
          s->play = s->loops - 1;
          finished = true;
        } else {
          // Restart and yoyo plays only need the index's parity, so a forever loop of very
          // short plays never overflows it; incremental ones grow as far as an int allows.
          if (s->loops != -1 || s->loopType == LoopType::Incremental)
            s->play = static_cast<int>(std::min(s->play + ended, 1.0e9));
          else
            s->play = static_cast<int>(std::fmod(s->play + ended, 2.0));
          // The tolerance can count a play as ended slightly early, which would leave a tiny
          // negative rest; hence the max.
          s->elapsed = std::max(0.0, s->elapsed - ended * s->duration);
        }
      }
    }
    if (finished) {
      // Written from fraction 1 rather than from the elapsed time, so the target lands on the
      // curve's end however long the frame was.
      s->Write(s->ValueAt(s->play, 1));
      // Marked before the callback runs, so inside it the tween already reads as inactive and a
      // nested Step passes over it.
      s->dead = true;
      if (s->onComplete) {
        // Moved to a local so that the function and what it captured outlive the call, whatever
        // happens to the tween, and are released right after it.
        std::function<void()> done = std::move(s->onComplete);
        s->onComplete = nullptr;
        done();
      }
      continue;
    }
    s->Write(s->ValueAt(s->play, static_cast<float>(s->elapsed / s->duration)));
  }
  --stepping_;
  // Only the outermost pass erases; this also clears tweens killed between frames.
  if (stepping_ == 0)
    std::erase_if(tweens_, [](const std::unique_ptr<TweenState>& s) { return s->dead; });
}

// ---- Shorthands -------------------------------------------------------------------------------

Tween TweenFloat(TweenTarget target, float from, float to, float duration,
                 std::function<void(float)> setter) {
  // The shorthands look up the current engine's system on each call, so they need a current engine
  // but keep no pointer to it.
  return TweenSystem::Of(Engine::Current()).Float(target, from, to, duration, std::move(setter));
}

Tween TweenScale(GameObject& object, float from, float to, float duration) {
  return TweenSystem::Of(Engine::Current()).Scale(object, from, to, duration);
}

Tween TweenAnchorPosX(ui::RectTransform& rect, float from, float to, float duration) {
  return TweenSystem::Of(Engine::Current()).AnchorPosX(rect, from, to, duration);
}

Tween TweenAnchorPosY(ui::RectTransform& rect, float from, float to, float duration) {
  return TweenSystem::Of(Engine::Current()).AnchorPosY(rect, from, to, duration);
}

int KillTweens(TweenTarget target) {
  // Returns how many live tweens were ended; their completion callbacks are not run.
  return TweenSystem::Of(Engine::Current()).Kill(target);
}

}  // namespace plimsy::platform
