// app/shell_design.h: the designer data of the application's own screens, read at start from
// assets/shell.json: the splash, the main menu, the drawing screen's controls and the replay
// toolbar, each a list of elements (round picture buttons, pill buttons with a word, switches,
// texts, rows and panels) with a place on the screen for a wide screen and, where it differs,
// one for a screen held upright. Every value is checked on loading; a bad one (an unknown kind,
// a picture that does not exist, a touch target under kMinTouchTarget, a misspelt setting) is
// refused with an AssetError "shell.json: <field>: <what is wrong>". The code finds elements by
// their names (the interface trace lists them by the same names).
// Main thread only.
//
// Sizes are canvas units at the 1280 x 800 reference (interface/interface_builder.h fits the
// canvas so that the shorter side of any screen is 800 units).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brushes/brush_catalog.h"
#include "interface/animated.h"
#include "interface/interface_design.h"
#include "util/math.h"

namespace plimsy {

// Where an element sits in its parent (ui/ui.h): anchor (both anchors at one point),
// pivot and anchored position.
struct ShellPlace {
  Vector2 anchor{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{};
};

enum class ShellKind {
  Button,   // a round picture button, `size` units wide
  Pill,     // a rounded button of `color` with an icon and a word
  Toggle,   // a round button showing `icon` while on and `offIcon` while off
  Text,     // a word or two
  Row,      // its children side by side (a column on an upright screen when `turns`)
  Panel,    // a rounded panel holding its children side by side
  Badge,    // a disc showing a colour (the current colour)
  Picture,  // a picture that takes no touches
};

struct ShellElement {
  std::string name;
  ShellKind kind = ShellKind::Button;
  PictureRef icon;     // Button, Pill, Toggle (on), Picture
  PictureRef offIcon;  // Toggle (off); Button: the picture of its other state
  float size = 120;    // Button, Toggle, Badge: the side; Pill: the height
  float width = 0;     // Pill, Text: the width
  std::string text;    // Pill, Text
  int fontSize = 40;
  Color color{1, 1, 1, 1};  // Pill's face, Text's colour, Panel's colour
  ShellPlace place;
  std::optional<ShellPlace> portrait;  // the place on a screen held upright
  float spacing = 12;                  // Row, Panel
  float padding = 0;                   // Panel
  bool turns = false;                  // Row: a column on an upright screen
  // Played when it appears (may be null). A looping one plays on a button's picture, so the
  // control itself keeps its place.
  std::shared_ptr<AnimationAsset> animation;
  std::string attachTo;  // Badge: the button it sits on (its top-right corner)
  std::vector<ShellElement> children;
};

struct ShellScreenDesign {
  PictureRef background;  // optional: a picture covering the screen, keeping its shape
  Color backgroundColor{1, 1, 1, 1};
  std::vector<ShellElement> elements;
};

struct ShellDesign {
  // The splash shown while the application starts.
  ShellScreenDesign splash;
  // The main menu, the drawing screen (its controls over the board) and the replay toolbar.
  ShellScreenDesign mainMenu;
  ShellScreenDesign drawing;
  ShellScreenDesign replay;
  // The words of the replay pace ("x6") and of the friendly messages are in the elements and
  // in interface.json's dialogs.

  // Reads <assetsDir>/shell.json; `design` gives the animations by name, `pictures` the
  // generated pictures.
  static std::unique_ptr<ShellDesign> Load(const std::string& assetsDir,
                                           const InterfaceDesign& design,
                                           const TextureSource& pictures);
  // The same from text (tests); `displayName` names it in errors.
  static std::unique_ptr<ShellDesign> Parse(std::string json, const std::string& displayName,
                                            const InterfaceDesign& design,
                                            const TextureSource& pictures);

  // The element named `name` anywhere in `screen` (children included), or null.
  static const ShellElement* Find(const ShellScreenDesign& screen, const std::string& name);
};

}  // namespace plimsy
