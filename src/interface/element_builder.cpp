#include "interface/element_builder.h"

#include <algorithm>
#include <cmath>

#include "interface/screen_widgets.h"
#include "ui/ui_elements.h"

namespace plimsy {

using platform::GameObject;
namespace ui = platform::ui;
using ui::RectOf;
using ui::Stretched;

namespace {

// A switch whose off state has the same picture as its on state shows it faded.
constexpr Color kOffTint{1, 1, 1, 0.42f};

GameObject* Find(const NamedElements& named, const std::string& name) {
  auto it = named.find(name);
  return it == named.end() ? nullptr : it->second.Get();
}

}  // namespace

void ElementBuilder::Screen(GameObject* parent, const ScreenDesign& screen) {
  if (screen.background) {
    auto* blocker = parent->AddComponent<ui::Image>();
    blocker->color = screen.backgroundColor;  // takes the touches the board must not get
    GameObject* picture = ui::CreateUiObject("Background", parent);
    auto* image = picture->AddComponent<ui::Image>();
    image->sprite = builder_.SpriteOf(screen.background);
    image->raycastTarget = false;
    auto* fit = picture->AddComponent<CoverFit>();
    fit->pictureSize = {static_cast<float>(screen.background.texture->width()),
                        static_cast<float>(screen.background.texture->height())};
  }
  for (const ElementDesign& e : screen.elements) Build(parent, e);
}

GameObject* ElementBuilder::Build(GameObject* parent, const ElementDesign& e) {
  if (e.kind == ElementKind::Caption || e.kind == ElementKind::Plate ||
      e.kind == ElementKind::SwitchPlate || e.kind == ElementKind::Reader)
    return Box(parent, e);
  if (!e.attachTo.empty()) {
    GameObject* host = Find(named_, e.attachTo);
    if (!host) throw AssetError(file_, e.name, "attaches to \"" + e.attachTo + "\", not built yet");
    parent = host;
  }
  GameObject* o = BuildWidget(parent, e);
  if (!o) o = ui::CreateUiObject(e.name, parent);
  ui::Pin(o, e.place.anchor, e.place.pivot, e.place.position);
  ui::RectTransform* rt = RectOf(o);
  if (e.portrait) {
    auto* oriented = o->AddComponent<OrientedPlacement>();
    oriented->anchor = e.place.anchor;
    oriented->pivot = e.place.pivot;
    oriented->position = e.place.position;
    oriented->uprightAnchor = e.portrait->anchor;
    oriented->uprightPivot = e.portrait->pivot;
    oriented->uprightPosition = e.portrait->position;
  }
  const InterfaceDesign& design = builder_.design();
  GameObject* animated = nullptr;  // where a looping animation plays, when not on `o`
  switch (e.kind) {
    case ElementKind::Button: {
      // The picture on a child, so that a picture that breathes leaves the control in place.
      rt->sizeDelta = {e.size, e.size};
      animated = Stretched(o, "Icon");
      ui::Image* image = ui::Picture(animated, builder_.SpriteOf(e.icon));
      auto* button = o->AddComponent<ui::Button>();
      button->targetGraphic = image;
      button->colors.pressedColor = design.pressedColor;
      break;
    }
    case ElementKind::Picture: {
      rt->sizeDelta = {e.size, e.size};
      ui::Decoration(o, builder_.SpriteOf(e.icon));
      break;
    }
    case ElementKind::Pill: {
      rt->sizeDelta = {e.width, e.size};
      BuildPill(o, builder_, e.size, e.color, e.icon, e.text, e.fontSize,
                e.wrap ? ui::HorizontalWrapMode::Wrap
                       : ui::HorizontalWrapMode::Overflow);  // one line, as it fits
      break;
    }
    case ElementKind::Toggle: {
      rt->sizeDelta = {e.size, e.size};
      auto* toggle = o->AddComponent<ui::Toggle>();
      auto state = [&](const char* name, const PictureRef& picture, Color tint) {
        GameObject* s = Stretched(o, name);
        ui::Image* image = ui::Picture(s, builder_.SpriteOf(picture));
        image->color = tint;
        return image;
      };
      const bool samePicture = e.icon.name == e.offIcon.name;
      toggle->onGraphic = state("On", e.icon, {1, 1, 1, 1});
      toggle->offGraphic = state("Off", e.offIcon, samePicture ? kOffTint : Color{1, 1, 1, 1});
      toggle->colors.pressedColor = design.pressedColor;
      toggle->SetIsOnWithoutNotify(true);
      break;
    }
    case ElementKind::Text: {
      rt->sizeDelta = {e.width, static_cast<float>(e.fontSize) * 1.5f};
      ui::Text* text = builder_.Label(o, e.text, e.fontSize);
      text->color = e.color;
      text->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
      break;
    }
    case ElementKind::Row:
    case ElementKind::Panel: {
      auto* row = o->AddComponent<OrientedRow>();
      row->spacing = e.spacing;
      row->turns = e.turns;
      row->childAlignment = ui::TextAnchor::MiddleCenter;
      row->padding = {e.padding, e.padding, e.padding, e.padding};
      if (e.kind == ElementKind::Panel) {
        ui::RoundedPanel(o, {.color = e.color, .cornerRadius = e.size / 2 + e.padding});
      }
      for (const ElementDesign& child : e.children) Build(o, child);
      break;
    }
    case ElementKind::Badge: {
      rt->sizeDelta = {e.size, e.size};
      if (!e.attachTo.empty()) ui::Pin(o, {1, 1}, {0.5f, 0.5f}, {-e.size * 0.2f, -e.size * 0.2f});
      ui::RoundedPanel(o, {.cornerRadius = e.size / 2,
                           .shadowColor = {0.1f, 0.08f, 0.3f, 0.35f},
                           .shadowBlur = 6,
                           .shadowOffset = {0, -2}})
          ->raycastTarget = false;
      auto* ring = Stretched(o, "Ring")->AddComponent<ui::Image>();
      ring->sprite = builder_.SpriteOf(design.palette.shine);
      ring->raycastTarget = false;
      break;
    }
    case ElementKind::Caption:
    case ElementKind::Plate:
    case ElementKind::SwitchPlate:
    case ElementKind::Reader:
      break;  // made by Box
    case ElementKind::Frame:
    case ElementKind::SafeArea:
    case ElementKind::Backdrop:
    case ElementKind::Label:
    case ElementKind::PictureButton:
    case ElementKind::Card:
    case ElementKind::Slot:
    case ElementKind::Words:
    case ElementKind::Switch:
    case ElementKind::Slider:
    case ElementKind::Column:
      BuildFrameKind(o, e);
      break;
  }
  if (e.rect) {
    rt->anchorMin = e.rect->anchorMin;
    rt->anchorMax = e.rect->anchorMax;
    rt->pivot = e.rect->pivot;
    rt->anchoredPosition = e.rect->position;
    rt->sizeDelta = e.rect->size;
  }
  if (e.animation) {
    GameObject* target = e.animation->loop && animated ? animated : o;
    target->AddComponent<Animated>()->animationAsset = e.animation;
  }
  named_[e.name] = o;
  return o;
}

// ---- Captions, plates, switch plates and readers ----

namespace {

// A rounded plain shape taking no touches: a track or a knob.
ui::Image* Rounded(GameObject* o, Color color, float radius) {
  auto* image = o->AddComponent<ui::Image>();
  image->color = color;
  image->cornerRadius = radius;
  image->raycastTarget = false;
  return image;
}

// The switch on the plate `o`: green with the knob on the right while on, grey with the knob on
// the left while off; a tap anywhere on the plate flips it. Off at first.
void SwitchOn(GameObject* o, const ElementDesign& e) {
  auto* face = o->AddComponent<ui::Image>();
  face->texture = e.icon.texture;
  face->color = e.color;
  auto* toggle = o->AddComponent<ui::Toggle>();
  toggle->colors.pressedColor = {0.85f, 0.85f, 0.85f, 1};
  const Vector2 track{104, 60};
  const float knob = track.y - 12, margin = 24, trackX = e.width / 2 - margin - track.x / 2;
  // The words fill the plate from its left margin to a little before the track.
  const float wordLeft = -e.width / 2 + margin, wordRight = trackX - track.x / 2 - 10;
  ui::Text* label = ui::Words(ui::Element(o, e.name + " label",
                                          {.position = {(wordLeft + wordRight) / 2, 4},
                                           .size = {wordRight - wordLeft, e.height}}),
                              e.text, e.fontSize, e.textColor, ui::FontStyle::Bold);
  label->alignment = ui::TextAnchor::MiddleLeft;
  auto state = [&](const char* stateName, Color trackColor, bool right) {
    GameObject* s =
        ui::Element(o, e.name + " " + stateName, {.position = {trackX, 0}, .size = track});
    ui::Image* back = Rounded(s, trackColor, track.y / 2);
    GameObject* k = ui::Element(s, e.name + " knob",
                                {.position = {(right ? 1 : -1) * (track.x - track.y) / 2, 0},
                                 .size = {knob, knob}});
    Rounded(k, {1, 1, 1, 1}, knob / 2);
    return back;
  };
  toggle->offGraphic = state("off", {0.78f, 0.76f, 0.86f, 1}, false);
  toggle->onGraphic = state("on", e.onColor, true);
  toggle->targetGraphic = face;
  toggle->SetIsOnWithoutNotify(false);
}

// A rough height for a wrapped paragraph (there is no text measuring before drawing): in the
// UI font a character takes at most about 0.58 of the font size across and a line 1.15 of it;
// half a line to spare covers words pushed to the next line.
float WrappedHeight(const std::string& text, float width, int fontSize) {
  size_t characters = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++characters;
  const float perLine = std::max(1.0f, width / (0.58f * static_cast<float>(fontSize)));
  const float lines = std::ceil(static_cast<float>(characters) / perLine) + 0.5f;
  return lines * 1.15f * static_cast<float>(fontSize);
}

// The scroll view of the paragraphs: a flat panel of its colour (no shadow), each paragraph
// wrapped from the top left at the width the viewport and the padding leave.
GameObject* Reader(GameObject* parent, const ElementDesign& e) {
  ui::ScrollRect* view = ui::CreateScrollView(parent, e.name, false, true);
  GameObject* o = &view->gameObject();
  ui::RectTransform* rt = RectOf(o);
  rt->anchoredPosition = e.place.position;
  rt->sizeDelta = {e.width, e.height};
  if (auto* panel = o->GetComponent<ui::Image>()) {
    panel->color = e.color;
    panel->shadowColor = {0, 0, 0, 0};
  }
  ui::RectTransform* content = view->content.Get();
  if (!content) return o;
  if (auto* column = content->gameObject().GetComponent<ui::VerticalLayoutGroup>()) {
    column->spacing = e.spacing;
    column->padding = {e.paddings[0], e.paddings[1], e.paddings[2], e.paddings[3]};
  }
  constexpr float kViewportInset = 12;  // each side (ui::CreateScrollView)
  const float width = e.width - 2 * kViewportInset - e.paddings[0] - e.paddings[1];
  for (size_t i = 0; i < e.paragraphs.size(); ++i) {
    const std::string& paragraph = e.paragraphs[i];
    ui::Text* text = ui::Words(
        ui::Element(&content->gameObject(), e.paragraphName + " " + std::to_string(i + 1),
                    {.size = {width, WrappedHeight(paragraph, width, e.fontSize)}}),
        paragraph, e.fontSize, e.textColor);
    text->alignment = ui::TextAnchor::UpperLeft;
    text->horizontalOverflow = ui::HorizontalWrapMode::Wrap;
  }
  return o;
}

}  // namespace

GameObject* ElementBuilder::Box(GameObject* parent, const ElementDesign& e) {
  if (e.kind == ElementKind::Reader) {
    GameObject* reader = Reader(parent, e);
    named_[e.name] = reader;
    return reader;
  }
  GameObject* o = ui::Element(parent, e.name,
                              {.anchorMin = e.place.anchor,
                               .anchorMax = e.place.anchor,
                               .pivot = e.place.pivot,
                               .position = e.place.position,
                               .size = {e.width, e.height}});
  if (e.kind == ElementKind::SwitchPlate) {
    SwitchOn(o, e);
  } else if (e.kind == ElementKind::Caption) {
    ui::Text* text = ui::Words(o, e.text, e.fontSize, e.color,
                               e.bold ? ui::FontStyle::Bold : ui::FontStyle::Normal);
    if (e.wrap) text->horizontalOverflow = ui::HorizontalWrapMode::Wrap;
    if (e.alignLeft) text->alignment = ui::TextAnchor::MiddleLeft;
  } else {
    // The generated picture as it is, tinted (no sprite: it stretches to the box); a missing
    // one leaves a plain box of the colour.
    auto* image = o->AddComponent<ui::Image>();
    image->texture = e.icon.texture;
    image->color = e.color;
    image->raycastTarget = e.touches;
    if (e.press) o->AddComponent<ui::Button>()->colors.pressedColor = e.pressedColor;
    if (!e.text.empty()) {
      // A little below the middle looks centred for these rounded letters.
      GameObject* label =
          ui::Element(o, e.name + " label", {.position = {0, 4}, .size = {e.width, e.height}});
      ui::Words(label, e.text, e.fontSize, e.textColor, ui::FontStyle::Bold);
    }
    for (const ElementDesign& child : e.children) Box(o, child);
  }
  named_[e.name] = o;
  return o;
}

// ---- Frames, safe areas, backdrops, labels, picture buttons, cards and slots ----------------

void ElementBuilder::BuildFrameKind(GameObject* o, const ElementDesign& e) {
  ui::RectTransform* rt = RectOf(o);
  switch (e.kind) {
    case ElementKind::Frame:
      break;
    case ElementKind::SafeArea:
      o->AddComponent<ui::SafeAreaFitter>();
      break;
    case ElementKind::Backdrop: {
      o->AddComponent<ui::Image>()->color = e.color;
      if (e.icon) {
        auto* image = Stretched(o, "Background Picture")->AddComponent<ui::Image>();
        image->sprite = builder_.SpriteOf(e.icon);
        image->raycastTarget = false;
      }
      break;
    }
    case ElementKind::Label:
      builder_.Label(o, e.text, e.fontSize);
      break;
    case ElementKind::PictureButton: {
      rt->sizeDelta = {e.size, e.size};
      ui::Image* image = ui::Picture(o, builder_.SpriteOf(e.icon));
      auto* button = o->AddComponent<ui::Button>();
      button->targetGraphic = image;
      button->colors.pressedColor = builder_.design().pressedColor;
      break;
    }
    case ElementKind::Card:
      ui::RoundedPanel(o, e.look)->raycastTarget = e.touches;
      break;
    case ElementKind::Slot: {
      auto* image = o->AddComponent<ui::Image>();
      image->preserveAspect = false;
      image->raycastTarget = false;
      image->SetEnabled(false);
      break;
    }
    case ElementKind::Words: {
      Color ink = builder_.design().text.color;
      if (e.alpha) ink.a = *e.alpha;
      ui::Text* t = ui::Words(o, e.text, e.fontSize, ink,
                              e.bold ? ui::FontStyle::Bold : ui::FontStyle::Normal);
      t->alignment = e.alignment;
      t->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
      break;
    }
    case ElementKind::Column: {
      auto* column = o->AddComponent<ui::VerticalLayoutGroup>();
      column->fitHeight = true;
      column->childAlignment = ui::TextAnchor::UpperCenter;
      break;
    }
    default:  // a switch or slider is whole already
      return;
  }
  for (const ElementDesign& child : e.children) Build(o, child);
}

GameObject* ElementBuilder::BuildWidget(GameObject* parent, const ElementDesign& e) {
  if (e.kind == ElementKind::Switch) return &ui::CreateToggle(parent, e.name)->gameObject();
  if (e.kind != ElementKind::Slider) return nullptr;
  ui::Slider* slider = ui::CreateSlider(parent, e.name);
  slider->minValue = e.range.x;
  slider->maxValue = e.range.y;
  return &slider->gameObject();
}

}  // namespace plimsy
