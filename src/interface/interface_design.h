// interface/interface_design.h: the designer data of the shell's building blocks, read at
// start from assets/interface.json: animation and elastic settings, the text look, buttons,
// dialogs (text, picture, buttons in result order), the loader, the brushes panel and the
// palette. Every value is checked on loading; a bad one (a negative duration, an unknown ease,
// a dialog without buttons, a picture that does not exist, a setting with a misspelt name) is
// refused with an AssetError "<file>: <field>: <what is wrong>".
// Main thread only.
//
// Sizes are canvas units at the 1280 x 800 reference resolution. Every touch target (buttons,
// brush buttons, swatches) is at least kMinTouchTarget units: about 2 cm on a phone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brushes/brush_catalog.h"
#include "interface/animated.h"
#include "util/math.h"
#include "platform/texture.h"
#include "ui/ui_elements.h"

namespace plimsy {

inline constexpr float kMinTouchTarget = 96;

// A picture named by the designer data, with its name.
struct PictureRef {
  std::string name;
  std::shared_ptr<platform::Texture> texture;
  explicit operator bool() const { return texture != nullptr; }
};

struct TextDesign {
  Color color{0.25f, 0.2f, 0.42f, 1};
  int fontSize = 40;
};

// A rounded panel's look (its colour, corners and shadow), as the element words take it.
using PanelDesign = platform::ui::PanelLook;

struct DialogDesign {
  std::string name;
  std::string text;                 // may be empty: a picture says it all
  PictureRef picture;               // optional, above the text
  std::vector<PictureRef> buttons;  // in result order: index i is the result of buttons[i]
  Vector2 size{640, 400};
  float buttonSize = 128;
  PanelDesign panel;
  Color blockingLayerColor{0.22f, 0.16f, 0.42f, 0.35f};
  std::shared_ptr<AnimationAsset> animation;  // may be null
  // The largest card showing what the question is about (0 x 0: none), under the badge.
  Vector2 subject{};
};

struct LoaderDesign {
  float speed = 1;
  Color background{0.97f, 0.96f, 1, 0};  // the overlay's colour; its alpha when transparent
  Vector2 cardSize{400, 260};
  PanelDesign card;
  PictureRef spinner;
  float spinnerSize = 140;
  Vector2 barSize{440, 48};
  Color barTrackColor{0.88f, 0.87f, 0.96f, 1};
  Color barFillColor{0.35f, 0.8f, 0.4f, 1};
  PictureRef backgroundPicture;                   // optional
  std::shared_ptr<AnimationAsset> cardAnimation;  // may be null
};

struct BrushesPanelDesign {
  float delayBeforeClose = 0.2f;
  float buttonSize = 120;
  float iconSize = 92;
  float spacing = 14;
  float padding = 16;
  PictureRef tile;
  PanelDesign panel;
  std::shared_ptr<AnimationAsset> animation;  // may be null
  // The plate behind the brush in use, and the round arrows of the edge hints.
  Color selectedColor{1.0f, 0.62f, 0.16f, 1};
  Color hintColor{0.6f, 0.38f, 0.94f, 1};
};

struct PaletteDesign {
  // Distance from the screen's right edge and from its top and bottom; the slide animations
  // move the palette's anchored x, which is -margin where it rests.
  float margin = 8;
  float swatchSize = 96;
  float spacing = 8;
  float padding = 14;
  int columns = 2;
  float previewHeight = 72;
  PictureRef swatch, shine, ring, showButton;
  float showButtonSize = 120;
  PanelDesign panel;
  std::shared_ptr<AnimationAsset> slideIn;   // forward
  std::shared_ptr<AnimationAsset> slideOut;  // backward (may be null: the palette does not move)
};

class InterfaceDesign {
 public:
  // Reads <assetsDir>/interface.json; `pictures` finds the generated pictures by name.
  static std::unique_ptr<InterfaceDesign> Load(const std::string& assetsDir,
                                               const TextureSource& pictures);
  // The same from text (tests); `displayName` names it in errors.
  static std::unique_ptr<InterfaceDesign> Parse(std::string json, const std::string& displayName,
                                                const TextureSource& pictures);

  std::map<std::string, std::shared_ptr<ElasticAnimationAsset>> elastic;
  std::map<std::string, std::shared_ptr<AnimationAsset>> animations;
  TextDesign text;
  float buttonSize = 120;
  Color pressedColor{0.82f, 0.82f, 0.9f, 1};
  std::map<std::string, DialogDesign> dialogs;
  LoaderDesign loader;
  BrushesPanelDesign brushesPanel;
  PaletteDesign palette;

  // The dialog named `name`; throws std::out_of_range naming it when there is none.
  const DialogDesign& Dialog(const std::string& name) const;

 private:
  static std::unique_ptr<InterfaceDesign> Read(const JsonDocument& doc,
                                               const TextureSource& pictures);
};

}  // namespace plimsy
