// The interactive widgets of platform/ui.h beyond buttons: references that copies remap,
// toggles, sliders, and the ready-made widgets with their look.
#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace plimsy::platform::ui {

// ---- References inside copied hierarchies ---------------------------------------------------

std::optional<std::vector<size_t>> PathInHierarchy(const GameObject& home,
                                                   const Component& target) {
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
  bool changed = on != isOn_;
  isOn_ = on;
  ShowState();
  if (changed) onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowState();
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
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
    g->stateTint = tint;
    if (o.activeSelf() != visible) o.SetActive(visible);
  };
  // Hide first, so that a graphic used for both states ends up shown.
  show(isOn_ ? offGraphic.Get() : onGraphic.Get(), false);
  show(isOn_ ? onGraphic.Get() : offGraphic.Get(), true);
}

void Toggle::LateUpdate() {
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
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return std::isfinite(v) ? v : 0;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers)
    v = std::clamp(std::round(v), std::ceil(lo), std::max(std::ceil(lo), std::floor(hi)));
  return v;
}

float Slider::Value() const {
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
  float before = Value();
  value_ = Clamped(value);
  ShowValue();
  if (notify && value_ != before) onValueChanged.Invoke(value_);
}

float Slider::NormalizedValue() const {
  float range = maxValue - minValue;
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
  if (std::optional<float> at = FractionAt(e.position)) SetNormalizedValue(*at - grabOffset_);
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

}  // namespace plimsy::platform::ui
