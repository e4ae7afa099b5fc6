/*
 * Builds UI objects by creating an object under its parent, writing its RectTransform and adding
 * graphic components to it. Each builder hands back a raw pointer to what it made, so the caller
 * can go on setting fields. PictureButton chains Element and Picture, then puts its Button on the
 * same object. No state is kept between calls.
 */
#include "ui/ui_elements.h"

namespace plimsy::platform::ui {

GameObject* Element(GameObject* parent, std::string name, const Place& p) {
  GameObject* o = CreateUiObject(std::move(name), parent);
  RectTransform* rt = RectOf(o);
  rt->anchorMin = p.anchorMin;
  rt->anchorMax = p.anchorMax;
  rt->pivot = p.pivot;
  rt->anchoredPosition = p.position;
  rt->sizeDelta = p.size;
  return o;
}

GameObject* Stretched(GameObject* parent, std::string name) {
  GameObject* o = CreateUiObject(std::move(name), parent);
  RectOf(o)->StretchToParent();
  return o;
}

// The functions here use the result unchecked, so `o` must carry a RectTransform.
RectTransform* RectOf(GameObject* o) {
  return o->GetComponent<RectTransform>();
}

void Pin(GameObject* o, Vector2 anchor, Vector2 pivot, Vector2 position) {
  RectTransform* rt = RectOf(o);
  // Equal anchors leave an empty anchor box, so the untouched sizeDelta becomes the whole size; a
  // stretched element whose sizeDelta is zero would end up with no size.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = pivot;
  rt->anchoredPosition = position;
}

Image* RoundedPanel(GameObject* o, const PanelLook& look) {
  auto* image = o->AddComponent<Image>();
  image->color = look.color;
  image->cornerRadius = look.cornerRadius;
  image->shadowColor = look.shadowColor;
  image->shadowBlur = look.shadowBlur;
  image->shadowOffset = look.shadowOffset;
  return image;
}

Image* Picture(GameObject* o, std::shared_ptr<Sprite> sprite) {
  auto* image = o->AddComponent<Image>();
  image->sprite = std::move(sprite);
  image->preserveAspect = true;
  return image;
}

Image* Decoration(GameObject* o, std::shared_ptr<Sprite> sprite) {
  Image* image = Picture(o, std::move(sprite));
  image->raycastTarget = false;
  return image;
}

Text* Words(GameObject* o, std::string text, int fontSize, Color color, FontStyle style) {
  auto* t = o->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->fontStyle = style;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  t->raycastTarget = false;
  return t;
}

Button* PictureButton(GameObject* parent, std::string name, std::shared_ptr<Sprite> sprite,
                      float size, Color pressed) {
  GameObject* o = Element(parent, std::move(name), {.size = {size, size}});
  // Picture rather than Decoration, which turns off the raycastTarget the button's face needs.
  Image* image = Picture(o, std::move(sprite));
  auto* button = o->AddComponent<Button>();
  button->targetGraphic = image;
  button->colors.pressedColor = pressed;
  return button;
}

}  // namespace plimsy::platform::ui
