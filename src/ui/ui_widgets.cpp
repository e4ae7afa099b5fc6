// The interactive widgets of ui/ui.h beyond buttons: references that copies remap,
// toggles, sliders, and the ready-made widgets with their look.
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/ui.h"

namespace plimsy::platform::ui {

// ---- References inside copied hierarchies ---------------------------------------------------

std::optional<std::vector<size_t>> PathInHierarchy(const GameObject& home,
                                                   const Component& target) {
  // The path holds the sibling indices from below home down to the target's object, and last the
  // target's index among that object's components. Component 1 on home's third child gives {2, 1};
  // a component on home itself gives just its index. A target outside home gives nullopt.
  const GameObject* o = &target.gameObject();
  std::vector<size_t> path;
  size_t component = 0;
  while (component < o->ComponentCount() && o->ComponentAt(component) != &target) ++component;
  if (component == o->ComponentCount()) return std::nullopt;
  for (; o; o = o->parent()) {
    if (o == &home) {
      std::reverse(path.begin(), path.end());
      path.push_back(component);
      return path;
    }
    path.push_back(o->SiblingIndex());
  }
  return std::nullopt;
}

Component* ComponentAtPath(const GameObject& home, const std::vector<size_t>& path) {
  if (path.empty()) return nullptr;
  const GameObject* o = &home;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    // Each step is bounds-checked, since the path may be followed in a hierarchy with fewer
    // children or components than the one it was made in; null then says that there is no
    // counterpart.
    if (path[i] >= o->ChildCount()) return nullptr;
    o = o->Child(path[i]);
  }
  return path.back() < o->ComponentCount() ? o->ComponentAt(path.back()) : nullptr;
}

// ---- Toggle ---------------------------------------------------------------------------------

Toggle::Toggle(const Toggle& other) : Selectable(other), isOn_(other.isOn_) {
  onGraphic.CopyFrom(other.onGraphic, other.gameObject());
  offGraphic.CopyFrom(other.offGraphic, other.gameObject());
}

void Toggle::Awake() {
  Selectable::Awake();
  ShowState();
}

void Toggle::SetIsOn(bool on) {
  // The callback runs last, so a listener that reads or sets the toggle finds the new state in
  // place. Setting the value it already has refreshes the look without a callback.
  bool changed = on != isOn_;
  isOn_ = on;
  ShowState();
  if (changed) onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowState();
}

void Toggle::Click() {
  if (!IsInteractable()) return;
  NotifyPressed();
  SetIsOn(!isOn_);
}

void Toggle::ShowState() {
  onGraphic.Resolve(gameObject());
  offGraphic.Resolve(gameObject());
  const Color tint = StateColor();
  auto show = [&](Graphic* g, bool visible) {
    if (!g) return;
    GameObject& o = g->gameObject();
    if (&o == &gameObject()) {
      // Its own graphic is also where the toggle is hit: hidden by its tint, it still is.
      g->stateTint = {tint.r, tint.g, tint.b, visible ? tint.a : 0};
      return;
    }
    // Deactivating the object hides its children too, such as the knob on a switch's track. On the
    // toggle's own object that would switch off the toggle itself, hence the tint above.
    g->stateTint = tint;
    if (o.activeSelf() != visible) o.SetActive(visible);
  };
  // Hide first, so that a graphic used for both states ends up shown.
  show(isOn_ ? offGraphic.Get() : onGraphic.Get(), false);
  show(isOn_ ? onGraphic.Get() : offGraphic.Get(), true);
}

void Toggle::LateUpdate() {
  // The base tints targetGraphic first. ShowState must come after it, or a hidden graphic on the
  // toggle's own object that is also the target would get its alpha back.
  Selectable::LateUpdate();
  ShowState();
}

// ---- Slider ---------------------------------------------------------------------------------

namespace {

bool Vertical(SliderDirection d) {
  return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom;
}
bool Reversed(SliderDirection d) {
  return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}

}  // namespace

Slider::Slider(const Slider& other)
    : Selectable(other),
      direction(other.direction),
      minValue(other.minValue),
      maxValue(other.maxValue),
      wholeNumbers(other.wholeNumbers),
      value_(other.value_) {
  fillRect.CopyFrom(other.fillRect, other.gameObject());
  handleRect.CopyFrom(other.handleRect, other.gameObject());
}

float Slider::Clamped(float v) const {
  // minValue may lie above maxValue, so the bounds are sorted; std::clamp needs them in order.
  // With whole numbers, 0.5 to 3.2 becomes 1 to 3. The inner max keeps the order where no whole
  // number fits: 0.2 to 0.8 would give limits 1 and 0, and yields 1.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::isfinite(v) ? v : 0;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers)
    v = std::clamp(std::round(v), std::ceil(lo), std::max(std::ceil(lo), std::floor(hi)));
  return v;
}

float Slider::Value() const {
  // The range can change after value_ was set, so it is clamped at each read. value_ keeps its
  // number meanwhile: 8 reads as 5 while maxValue is 5, and as 8 again once maxValue is back at
  // 10.
  return Clamped(value_);
}

void Slider::SetValue(float value) {
  Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
  Set(value, false);
}

void Slider::Set(float value, bool notify) {
  if (!std::isfinite(value)) return;
  // This is the value as readers saw it: when a lowered maximum has already turned 8 into 5,
  // setting 5 is no change and onValueChanged is not invoked.
  float before = Value();
  value_ = Clamped(value);
  ShowValue();
  if (notify && value_ != before) onValueChanged.Invoke(value_);
}

float Slider::NormalizedValue() const {
  float range = maxValue - minValue;
  // The negated test also catches NaN. A range that runs downwards works, because the signs
  // cancel: 8 with minValue 10 and maxValue 0 gives (8 - 10) / -10 = 0.2.
  if (!(std::fabs(range) > 0) || !std::isfinite(range)) return 0;
  return Clamp01((Value() - minValue) / range);
}

void Slider::SetNormalizedValue(float fraction) {
  if (!std::isfinite(fraction)) return;
  SetValue(Lerp(minValue, maxValue, Clamp01(fraction)));
}

void Slider::Awake() {
  Selectable::Awake();
  ShowValue();
}

void Slider::LateUpdate() {
  Selectable::LateUpdate();
  ShowValue();  // the range may have changed
}

void Slider::ShowValue() {
  fillRect.Resolve(gameObject());
  handleRect.Resolve(gameObject());
  const int axis = Vertical(direction) ? 1 : 0;
  const bool reversed = Reversed(direction);
  // The value is shown through anchors, as fractions of the parent. At v = 0.25 the fill spans 0
  // to 0.25 with the handle at 0.25; reversed, it spans 0.75 to 1 with the handle at 0.75. Anchors
  // across the direction stay as they were laid out.
  const float v = NormalizedValue();
  auto set = [axis](Vector2& p, float value) { (axis == 0 ? p.x : p.y) = value; };
  if (RectTransform* fill = fillRect.Get()) {
    set(fill->anchorMin, reversed ? 1 - v : 0);
    set(fill->anchorMax, reversed ? 1 : v);
  }
  if (RectTransform* handle = handleRect.Get()) {
    float at = reversed ? 1 - v : v;
    set(handle->anchorMin, at);
    set(handle->anchorMax, at);
  }
}

// Fractions are measured along the area the handle moves in, not along the whole widget, so that a
// press matches where the handle is drawn. The fill's parent, then the slider's own rectangle, are
// used when there is no handle to go by.
const RectTransform* Slider::Track() const {
  for (const RectTransform* part : {handleRect.Get(), fillRect.Get()})
    if (part && part->gameObject().parent())
      if (auto* parent = part->gameObject().parent()->GetComponent<RectTransform>()) return parent;
  return gameObject().GetComponent<RectTransform>();
}

std::optional<float> Slider::FractionAt(Vector2 screen) const {
  const RectTransform* track = Track();
  if (!track) return std::nullopt;
  UiPlacement p = track->Placement();
  float det = p.toScreen.a * p.toScreen.d - p.toScreen.b * p.toScreen.c;
  if (!(std::fabs(det) > 1e-12f)) return std::nullopt;
  Vector2 local = p.toScreen.Inverse().Apply({screen.x, screen.y, 0}).XY();
  const bool vertical = Vertical(direction);
  float start = vertical ? p.rect.y : p.rect.x, length = vertical ? p.rect.h : p.rect.w;
  if (!(length > 0)) return std::nullopt;
  // On a track from -204 to 204, a local position of 102 gives (102 + 204) / 408 = 0.75, or 0.25
  // when reversed. The result is not clamped, because OnDrag still subtracts the grab offset
  // before SetNormalizedValue clamps.
  float f = ((vertical ? local.y : local.x) - start) / length;
  if (Reversed(direction)) f = 1 - f;
  return f;
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  grabOffset_ = 0;
  RectTransform* handle = handleRect.Get();
  std::optional<float> at = FractionAt(e.position);
  if (!at) return;
  if (handle && handle->ContainsScreenPoint(e.position)) {
    // Held on the handle: keep it under the finger where it was grabbed.
    grabOffset_ = *at - NormalizedValue();
    return;
  }
  SetNormalizedValue(*at);
}

void Slider::OnDrag(const PointerEventData& e) {
  if (!IsInteractable()) return;
  // Grabbed at 0.53 with the value at 0.5, the handle has an offset of 0.03, and a drag to 0.73
  // sets 0.7.
  if (std::optional<float> at = FractionAt(e.position)) SetNormalizedValue(*at - grabOffset_);
}

// ---- ScrollRect -----------------------------------------------------------------------------

struct ScrollRect::Frame {
  Rect view;              // the viewport's screen bounds
  Rect content;           // the content's screen bounds
  Vector2 unitsPerPixel;  // the content's parent's units per screen pixel
};

ScrollRect::ScrollRect(const ScrollRect& other)
    : Component(other),
      PointerHandler(other),
      horizontal(other.horizontal),
      vertical(other.vertical),
      inertia(other.inertia),
      decelerationRate(other.decelerationRate),
      scrollSensitivity(other.scrollSensitivity) {
  content.CopyFrom(other.content, other.gameObject());
  viewport.CopyFrom(other.viewport, other.gameObject());
}

std::optional<ScrollRect::Frame> ScrollRect::Measure() const {
  RectTransform* c = content.Get();
  const RectTransform* v = viewport.Get();
  if (!v) v = gameObject().GetComponent<RectTransform>();
  if (!c || !v) return std::nullopt;
  Frame f;
  f.view = v->ScreenRect();
  UiPlacement placement = c->Placement();
  f.content = placement.ScreenBounds();
  // The anchored position moves the content's pivot by its parent's scale.
  Vector2 scale{placement.toScreen.a, placement.toScreen.d};
  if (const GameObject* parent = c->gameObject().parent())
    if (const auto* prt = parent->GetComponent<RectTransform>()) {
      UiPlacement pp = prt->Placement();
      scale = {pp.toScreen.a, pp.toScreen.d};
    }
  // A scale near zero gives 0 units per pixel, so moves on that axis come to nothing instead of
  // growing huge.
  auto inverse = [](float s) { return std::isfinite(s) && std::fabs(s) > 1e-6f ? 1 / s : 0.0f; };
  f.unitsPerPixel = {inverse(scale.x), inverse(scale.y)};
  return f;
}

Vector2 ScrollRect::MoveContent(Vector2 delta) {
  RectTransform* c = content.Get();
  if (!c) return {};
  if (horizontal && std::isfinite(delta.x)) c->anchoredPosition.x += delta.x;
  if (vertical && std::isfinite(delta.y)) c->anchoredPosition.y += delta.y;
  // The content is moved first, then measured and pulled back, since the limits are in screen
  // pixels of the moved content. The correction returned is zero when the move fitted, which is
  // how LateUpdate notices that an end was met.
  std::optional<Frame> f = Measure();
  if (!f) return {};
  Vector2 fix{};  // in screen pixels
  if (horizontal) {
    // Content 800 wide in a view 300 wide at x = 0 may have its left edge between -500 and 0; at
    // 20 it is moved by -20. Content that is narrower is pinned to the view's left edge.
    float lo = f->view.x + f->view.w - f->content.w, hi = f->view.x;
    fix.x = (f->content.w > f->view.w ? std::clamp(f->content.x, lo, hi) : hi) - f->content.x;
  }
  if (vertical) {
    // y runs up, so the start is the top edge: in a view from 0 to 300, the top of content 800
    // high may lie between 300 and 800. Shorter content hangs from the view's top.
    float top = f->content.y + f->content.h, viewTop = f->view.y + f->view.h;
    float lo = viewTop, hi = viewTop + (f->content.h - f->view.h);
    fix.y = (f->content.h > f->view.h ? std::clamp(top, lo, hi) : lo) - top;
  }
  Vector2 units{fix.x * f->unitsPerPixel.x, fix.y * f->unitsPerPixel.y};
  c->anchoredPosition = c->anchoredPosition + units;
  return units;
}

namespace {

// Normalised (horizontal, vertical) positions of a content in a viewport (screen bounds).
Vector2 NormalizedIn(const Rect& view, const Rect& content) {
  // Content that fits counts as being at its start, which is 0 for the left and 1 for the top.
  // Content 800 high in a view of 300, scrolled down by 250, gives 1 - 250 / 500 = 0.5.
  Vector2 p{0, 1};
  if (content.w > view.w) p.x = Clamp01((view.x - content.x) / (content.w - view.w));
  if (content.h > view.h) {
    float top = content.y + content.h, viewTop = view.y + view.h;
    p.y = Clamp01(1 - (top - viewTop) / (content.h - view.h));
  }
  return p;
}

}  // namespace

float ScrollRect::HorizontalNormalizedPosition() const {
  std::optional<Frame> f = Measure();
  return f ? NormalizedIn(f->view, f->content).x : 0;
}

float ScrollRect::VerticalNormalizedPosition() const {
  std::optional<Frame> f = Measure();
  return f ? NormalizedIn(f->view, f->content).y : 1;
}

void ScrollRect::SetHorizontalNormalizedPosition(float position) {
  SetNormalized(0, position);
}

void ScrollRect::SetVerticalNormalizedPosition(float position) {
  SetNormalized(1, position);
}

void ScrollRect::SetNormalized(int axis, float position) {
  content.Resolve(gameObject());
  viewport.Resolve(gameObject());
  std::optional<Frame> f = Measure();
  if (!f || !std::isfinite(position)) return;
  position = Clamp01(position);
  StopMovement();
  Vector2 move{};
  if (axis == 0) {
    // The inverse of NormalizedIn: position 0.5 for content of 800 in a view of 300 puts its left
    // edge 250 pixels left of the view's.
    float target = f->view.x - position * std::max(0.0f, f->content.w - f->view.w);
    move.x = (target - f->content.x) * f->unitsPerPixel.x;
  } else {
    float viewTop = f->view.y + f->view.h;
    float target = viewTop + (1 - position) * std::max(0.0f, f->content.h - f->view.h);
    move.y = (target - (f->content.y + f->content.h)) * f->unitsPerPixel.y;
  }
  // Set on the axis even when it does not scroll by the finger.
  bool h = horizontal, v = vertical;
  horizontal = axis == 0 || h;
  vertical = axis == 1 || v;
  MoveContent(move);
  horizontal = h;
  vertical = v;
  Notify();
}

void ScrollRect::Notify() {
  std::optional<Frame> f = Measure();
  Vector2 now = f ? NormalizedIn(f->view, f->content) : Vector2{0, 1};
  if (now == reported_) return;
  // Stored before the call, so that a listener which moves the content again, and so calls Notify
  // from within, is compared with this position and not with an older one.
  reported_ = now;
  onValueChanged.Invoke(now);
}

void ScrollRect::Awake() {
  content.Resolve(gameObject());
  viewport.Resolve(gameObject());
  std::optional<Frame> f = Measure();
  // The starting position is taken as already reported, so the first Notify stays quiet unless the
  // content has moved by then.
  reported_ = f ? NormalizedIn(f->view, f->content) : Vector2{0, 1};
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  hasPrevious_ = false;
  StopMovement();
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
  content.Resolve(gameObject());
  viewport.Resolve(gameObject());
  RectTransform* c = content.Get();
  if (!c) return;
  dragging_ = true;
  // OnDrag works from these two starting points, not from step to step. After a pull 50 pixels
  // past an end, moving back 30 leaves the content still; it follows again once the finger is back
  // where the end was met.
  pointerStart_ = e.position;
  contentStart_ = c->anchoredPosition;
  previousPosition_ = c->anchoredPosition;
  hasPrevious_ = true;
  StopMovement();
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  RectTransform* c = content.Get();
  if (!dragging_ || !c) return;
  std::optional<Frame> f = Measure();
  if (!f) return;
  Vector2 moved = e.position - pointerStart_;
  Vector2 target{contentStart_.x + moved.x * f->unitsPerPixel.x,
                 contentStart_.y + moved.y * f->unitsPerPixel.y};
  MoveContent({target.x - c->anchoredPosition.x, target.y - c->anchoredPosition.y});
  Notify();
}

void ScrollRect::OnScroll(const PointerEventData& e) {
  content.Resolve(gameObject());
  viewport.Resolve(gameObject());
  if (!content.Get()) return;
  Vector2 d = e.scrollDelta;
  if (!IsFinite(d)) return;
  float step = std::isfinite(scrollSensitivity) ? scrollSensitivity : 0;
  Vector2 move{};
  // With a step of 20, a turn of (0, -1) moves the content by -20 in x, towards its end. The
  // larger component is used, so a wheel that turns sideways works as well.
  if (horizontal && !vertical) {
    // A plain wheel turns only vertically: away from the user goes back towards the start.
    float amount = std::fabs(d.x) > std::fabs(d.y) ? d.x : -d.y;
    move.x = -amount * step;
  } else {
    move = {-d.x * step, -d.y * step};
  }
  StopMovement();
  MoveContent(move);
  Notify();
}

void ScrollRect::LateUpdate() {
  content.Resolve(gameObject());
  viewport.Resolve(gameObject());
  RectTransform* c = content.Get();
  if (!c) return;
  float dt = Engine::Current().DeltaTime();
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  if (dragging_) {
    // The speed is smoothed: a frame of 0.02 s brings velocity_ a fifth of the way to the latest
    // speed, and one of 0.1 s or more takes it over whole. A finger held still feeds in zeros, so
    // the speed fades before the release.
    if (dt > 0 && hasPrevious_) {
      Vector2 now = (c->anchoredPosition - previousPosition_) * (1 / dt);
      velocity_ = velocity_ + (now - velocity_) * std::min(dt * 10, 1.0f);
    }
  } else if (inertia && (velocity_.x != 0 || velocity_.y != 0) && dt > 0) {
    Vector2 fix = MoveContent(velocity_ * dt);
    // Meeting an end stops the coasting on that axis.
    if (std::fabs(fix.x) > 1e-4f) velocity_.x = 0;
    if (std::fabs(fix.y) > 1e-4f) velocity_.y = 0;
    // The power of dt makes the slowing independent of the frame rate: at a decelerationRate of
    // 0.25, one second keeps 0.25, and two half seconds keep 0.5 each, again 0.25 together.
    float keep = std::pow(Clamp01(decelerationRate), dt);
    velocity_ = velocity_ * keep;
    // The decay shrinks the speed by a factor and would tail off slowly, so anything under 1 unit
    // per second is stopped.
    if (std::fabs(velocity_.x) < 1) velocity_.x = 0;
    if (std::fabs(velocity_.y) < 1) velocity_.y = 0;
  } else {
    if (!inertia) StopMovement();
    MoveContent({});  // the content or the viewport may have changed size
  }
  if (!horizontal) velocity_.x = 0;
  if (!vertical) velocity_.y = 0;
  previousPosition_ = c->anchoredPosition;
  hasPrevious_ = true;
  Notify();
}

// ---- Ready-made widgets ---------------------------------------------------------------------

namespace {

RectTransform* Layout(GameObject* o, Vector2 anchorMin, Vector2 anchorMax, Vector2 position,
                      Vector2 sizeDelta) {
  auto* rt = o->GetComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->anchoredPosition = position;
  rt->sizeDelta = sizeDelta;
  return rt;
}

Image* Rounded(GameObject* o, Color color, float radius) {
  auto* image = o->AddComponent<Image>();
  image->color = color;
  image->cornerRadius = radius;
  return image;
}

void Shadow(Image* image, const WidgetStyle& style) {
  image->shadowColor = style.shadow;
  image->shadowBlur = style.shadowBlur;
  image->shadowOffset = style.shadowOffset;
}

// The hit area of a widget: its whole rectangle, drawn as nothing.
Image* HitArea(GameObject* o) {
  auto* image = o->AddComponent<Image>();
  image->color = Color::Clear();
  return image;
}

}  // namespace

Button* CreateButton(GameObject* parent, std::string name, std::string label,
                     const WidgetStyle& style) {
  GameObject* o = CreateUiObject(std::move(name), parent);
  o->GetComponent<RectTransform>()->sizeDelta = {240, 96};
  // The face sits on the button's own object, where Selectable looks for a graphic when it has no
  // target, so none is assigned here.
  Image* face = Rounded(o, style.accent, style.cornerRadius);
  Shadow(face, style);
  auto* button = o->AddComponent<Button>();
  if (!label.empty()) {
    GameObject* t = CreateUiObject("Label", o);
    t->GetComponent<RectTransform>()->StretchToParent();
    auto* text = t->AddComponent<Text>();
    text->text = std::move(label);
    text->fontSize = style.fontSize;
    text->fontStyle = FontStyle::Bold;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = style.label;
    text->raycastTarget = false;
  }
  return button;
}

Toggle* CreateToggle(GameObject* parent, std::string name, const WidgetStyle& style) {
  // A switch: a pill track with a round knob, grey with the knob on the left when off, green
  // with the knob on the right when on.
  const Vector2 size{136, 72};
  const float knob = size.y - 14;
  GameObject* o = CreateUiObject(std::move(name), parent);
  o->GetComponent<RectTransform>()->sizeDelta = size;
  HitArea(o);
  auto* toggle = o->AddComponent<Toggle>();
  auto state = [&](const char* stateName, Color trackColor, bool right) {
    GameObject* s = CreateUiObject(stateName, o);
    s->GetComponent<RectTransform>()->StretchToParent();
    Image* track = Rounded(s, trackColor, size.y / 2);
    track->raycastTarget = false;
    GameObject* k = CreateUiObject("Knob", s);
    // Measured from the track's left edge, the knob is at 36 when off and at 136 - 36 = 100 when
    // on, the centres of the pill's round ends.
    float x = right ? size.x - size.y / 2 : size.y / 2;
    Layout(k, {0, 0.5f}, {0, 0.5f}, {x, 0}, {knob, knob});
    Image* knobImage = Rounded(k, style.knob, knob / 2);
    knobImage->raycastTarget = false;
    Shadow(knobImage, style);
    knobImage->shadowBlur = style.shadowBlur * 0.6f;
    knobImage->shadowOffset = style.shadowOffset * 0.6f;
    return track;
  };
  toggle->offGraphic = state("Off", style.track, false);
  toggle->onGraphic = state("On", style.on, true);
  toggle->targetGraphic = o->GetComponent<Image>();
  // Applies the look at once, so the On state is hidden here and not just at the first LateUpdate.
  toggle->SetIsOnWithoutNotify(false);
  return toggle;
}

Slider* CreateSlider(GameObject* parent, std::string name, const WidgetStyle& style) {
  // A thick rounded track, a fill in the accent colour up to the middle of a big round handle.
  const Vector2 size{480, 80};
  const float handle = 72, track = 28;
  GameObject* o = CreateUiObject(std::move(name), parent);
  o->GetComponent<RectTransform>()->sizeDelta = size;
  HitArea(o);
  auto* slider = o->AddComponent<Slider>();

  GameObject* back = CreateUiObject("Background", o);
  Layout(back, {0, 0.5f}, {1, 0.5f}, {}, {0, track});
  Rounded(back, style.track, track / 2)->raycastTarget = false;

  // Fill and handle move inside areas inset by half the handle, so that the handle stays on the
  // track at both ends; the fill reaches back to the track's start.
  GameObject* fillArea = CreateUiObject("Fill Area", o);
  Layout(fillArea, {0, 0.5f}, {1, 0.5f}, {}, {-handle, track});
  GameObject* fill = CreateUiObject("Fill", fillArea);
  // With a centred pivot the fill is 408 * v + 36 wide and starts 36 left of its area, at the
  // track's start: for v = 0.5 it runs from -36 to 204, the handle's middle. The slider moves only
  // the x anchors and keeps this offset and size.
  Layout(fill, {0, 0}, {0, 1}, {-handle / 4, 0}, {handle / 2, 0});
  Rounded(fill, style.accent, track / 2)->raycastTarget = false;

  GameObject* handleArea = CreateUiObject("Handle Slide Area", o);
  Layout(handleArea, {0, 0}, {1, 1}, {}, {-handle, 0});
  GameObject* knob = CreateUiObject("Handle", handleArea);
  Layout(knob, {0, 0.5f}, {0, 0.5f}, {}, {handle, handle});
  Image* knobImage = Rounded(knob, style.knob, handle / 2);
  Shadow(knobImage, style);
  GameObject* dot = CreateUiObject("Dot", knob);
  Layout(dot, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {handle * 0.42f, handle * 0.42f});
  Rounded(dot, style.accent, handle * 0.21f)->raycastTarget = false;

  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->handleRect = knob->GetComponent<RectTransform>();
  slider->targetGraphic = knobImage;
  slider->SetValueWithoutNotify(0);
  return slider;
}

ScrollRect* CreateScrollView(GameObject* parent, std::string name, bool horizontal, bool vertical,
                             const WidgetStyle& style) {
  GameObject* o = CreateUiObject(std::move(name), parent);
  o->GetComponent<RectTransform>()->sizeDelta = {600, 400};
  Image* panel = Rounded(o, style.panel, 28);
  Shadow(panel, style);
  auto* scroll = o->AddComponent<ScrollRect>();
  scroll->horizontal = horizontal;
  scroll->vertical = vertical;

  GameObject* view = CreateUiObject("Viewport", o);
  Layout(view, {0, 0}, {1, 1}, {}, {-24, -24});
  view->AddComponent<RectMask>();
  GameObject* content = CreateUiObject("Content", view);
  auto* rt = content->GetComponent<RectTransform>();
  if (horizontal && !vertical) {
    Layout(content, {0, 0}, {0, 1}, {}, {0, 0});
    // The pivot is on the starting edge, so a row that changes width through fitWidth grows to the
    // right and its start stays in place.
    rt->pivot = {0, 0.5f};
    auto* row = content->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 16;
    row->padding = {12, 12, 12, 12};
    row->childAlignment = TextAnchor::MiddleLeft;
    row->fitWidth = true;
  } else if (vertical && !horizontal) {
    Layout(content, {0, 1}, {1, 1}, {}, {0, 0});
    rt->pivot = {0.5f, 1};
    auto* column = content->AddComponent<VerticalLayoutGroup>();
    column->spacing = 16;
    column->padding = {12, 12, 12, 12};
    column->childAlignment = TextAnchor::UpperCenter;
    column->fitHeight = true;
  } else {
    // With both axes or neither, no layout group sizes the content. It starts as large as the
    // default viewport, 600 - 24 by 400 - 24, and has room to scroll once the caller makes it
    // larger.
    Layout(content, {0, 1}, {0, 1}, {}, {576, 376});
    rt->pivot = {0, 1};
  }
  scroll->content = rt;
  scroll->viewport = view->GetComponent<RectTransform>();
  return scroll;
}

}  // namespace plimsy::platform::ui
