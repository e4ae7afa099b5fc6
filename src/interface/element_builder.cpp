#include "interface/element_builder.h"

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
