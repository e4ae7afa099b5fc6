// interface/ui_helpers.h: small components of the shell's screens: SafeAreaMover (keeps an
// element clear of a notch or a system bar), TextSetter (a number with a caption, for a
// slider's value) and ImageSwitcher (one of two pictures by a bool, for a toggle).
// The page background's stretch is platform::SpriteStretch (render/sprite_stretch.h).
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interface/copied_refs.h"
#include "platform/engine.h"
#include "render/sprites.h"
#include "ui/ui.h"

namespace plimsy {

enum class MoveDirections { Down = 0, Up = 1 };

// Shifts its element vertically by the screen's unsafe inset each time it becomes active:
// Down moves it down by the top inset (screen height - (safe area y + height)), Up moves it up
// by the bottom inset (safe area y). The shift is made from the anchored position remembered
// at the first activation, so repeated activations do not add up. Insets are screen pixels;
// the anchored position is in the parent's units, so the shift is divided by the parent's
// pixel scale and the element moves by exactly the inset on screen at any canvas scale.
class SafeAreaMover : public platform::Component {
 public:
  PLIMSY_COMPONENT(SafeAreaMover)
  MoveDirections moveDirection = MoveDirections::Down;

  const std::optional<Vector2>& RememberedPosition() const { return remembered_; }

 protected:
  void OnEnable() override;

 private:
  std::optional<Vector2> remembered_;
};

// Formats `value` with a numeric pattern in the manner of the usual custom number formats:
//   digit placeholders '0' (always shown) and '#' (shown when significant), one '.' before the
//   decimals, ',' between integer placeholders for thousands groups, '%' to show hundredths,
//   and literal text before and after the placeholders (quoted with ' or " to keep 0 # . , %
//   literal); or a standard pattern "F<n>" (fixed, n decimals) or "N<n>" (with groups).
// Rounding is half away from zero; the decimal separator is '.' and the group separator ','.
// A negative value that rounds to zero is shown without its sign. Not finite: "NaN", "∞",
// "-∞". Returns nullopt for a pattern it cannot read.
std::optional<std::string> FormatNumber(double value, std::string_view pattern);

// Writes `value` with a caption into a text: headTitle + " " + the formatted value (the value
// alone when headTitle is empty), into targetText when set, else into targetText2, else
// nowhere. A pattern that cannot be read writes the value as "0.00" would.
class TextSetter : public platform::Component {
 public:
  PLIMSY_COMPONENT(TextSetter)
  TextSetter() = default;
  TextSetter(const TextSetter& other);

  std::string headTitle = "Head:";
  std::string format = "0.00";
  platform::Ref<platform::ui::Text> targetText;
  // A second text (one laid over the board rather than on a panel).
  platform::Ref<platform::ui::Text> targetText2;

  void SetFloatText(float value);

 protected:
  void Awake() override { copied_.Bind(gameObject()); }

 private:
  CopiedRefs copied_;
};

// Shows one of two pictures on an image element by a bool (a toggle's value).
class ImageSwitcher : public platform::Component {
 public:
  PLIMSY_COMPONENT(ImageSwitcher)
  ImageSwitcher() = default;
  ImageSwitcher(const ImageSwitcher& other);

  std::shared_ptr<platform::Sprite> normalImage;
  std::shared_ptr<platform::Sprite> switchedImage;
  platform::Ref<platform::ui::Image> target;

  void IsSwitched(bool value);

 protected:
  void Awake() override { copied_.Bind(gameObject()); }

 private:
  CopiedRefs copied_;
};

}  // namespace plimsy
