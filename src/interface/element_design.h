// interface/element_design.h: the designer data of an element of a screen and of a screen, as
// the screens' files hold it (assets/shell.json, gallery.json and debug_window.json are made of
// them): round picture buttons, pill buttons with a word, switches, texts, pictures, rows and
// panels holding other elements, and badges; frames, safe areas, backdrops and cards holding
// other elements, labels and words, square picture buttons, picture slots, sliding switches,
// sliders and columns; each with a name, a place on a wide screen (or a whole rect) and, where
// it differs, one on a screen held upright; and the boxes the services' screens are made of
// (captions, plates, switch plates, a reader: see ReadBoxElement), each with its own width and
// height. Every value is checked as it is read; a bad one (an
// unknown kind, a picture that does not exist, a touch target under kMinTouchTarget, a misspelt
// setting) is refused with an AssetError "<file>: <field>: <what is wrong>". The element builder
// (interface/element_builder.h) makes them; the code finds them by their names.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/animated.h"
#include "interface/interface_design.h"
#include "ui/ui.h"
#include "util/json_reader.h"
#include "util/math.h"

namespace plimsy {

// Where an element sits in its parent (ui/ui.h): anchor (both anchors at one point),
// pivot and anchored position.
struct ElementPlace {
  Vector2 anchor{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{};
};

enum class ElementKind {
  Button,   // a round picture button, `size` units wide
  Pill,     // a rounded button of `color` with an icon and a word
  Toggle,   // a round button showing `icon` while on and `offIcon` while off
  Text,     // a word or two
  Row,      // its children side by side (a column on an upright screen when `turns`)
  Panel,    // a rounded panel holding its children side by side
  Badge,    // a disc showing a colour (the current colour)
  Picture,  // a picture that takes no touches
  // Kinds whose place is usually a whole `rect` (anchors stretched across their parent):
  Frame,          // an element holding its children, showing nothing
  SafeArea,       // a frame fitted to the part of the screen nothing covers
  Backdrop,       // a face of `color` taking the touches, `icon` (optional) stretched over it
  Label,          // words in the interface's text colour, bold, laid out in the element
  PictureButton,  // a square button that is its picture (no "Icon" child), `size` wide
  Card,           // a rounded face of `look` taking no touches, holding its children
  Slot,           // an empty picture, hidden until the code gives it one
  Words,          // one line of words (may start empty) in the interface's text colour
  Switch,         // a sliding on/off switch (ui::CreateToggle), off at first
  Slider,         // a slider over `range` (ui::CreateSlider)
  Column,         // its children one under the other, as tall as they are
  // The services' screens' kinds: boxes of their own width and height, placed by their centre.
  Caption,      // a text in a box: bold, wrapped or aligned left where asked
  Plate,        // a generated picture tinted with `color`; a button when `press`; its words on it
  SwitchPlate,  // a plate that is a switch as a whole: its words on the left, a track with a knob
  Reader,       // a panel scrolling up and down through paragraphs of words
};

// A place with both anchors, as ui::Place has it, for elements stretched across their parent.
struct ElementRect {
  Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{};
  Vector2 size{};
};

struct ElementDesign {
  std::string name;
  ElementKind kind = ElementKind::Button;
  PictureRef icon;     // Button, Pill, Toggle (on), Picture
  PictureRef offIcon;  // Toggle (off); Button: the picture of its other state
  float size = 120;    // Button, Toggle, Badge: the side; Pill: the height
  float width = 0;     // Pill, Text: the width
  std::string text;    // Pill, Text
  int fontSize = 40;
  Color color{1, 1, 1, 1};  // Pill's face, Text's colour, Panel's colour
  ElementPlace place;
  std::optional<ElementPlace> portrait;  // the place on a screen held upright
  float spacing = 12;                    // Row, Panel
  float padding = 0;                     // Panel
  bool turns = false;                    // Row: a column on an upright screen
  // Played when it appears (may be null). A looping one plays on a button's picture, so the
  // control itself keeps its place.
  std::shared_ptr<AnimationAsset> animation;
  std::string attachTo;  // Badge: the button it sits on (its top-right corner)
  std::vector<ElementDesign> children;
  // When given, the element's whole place and size (instead of `place` and its kind's size).
  std::optional<ElementRect> rect;
  bool wrap = false;  // Pill: its words wrap into lines instead of running on
  PanelDesign look;   // Card
  bool touches = false;  // Card: its face takes the touches
  // Words: how they line up in the element, bold or not, and the alpha of their colour when it
  // is not the text colour's.
  platform::ui::TextAnchor alignment = platform::ui::TextAnchor::MiddleCenter;
  bool bold = true;
  std::optional<float> alpha;
  Vector2 range{0, 1};  // Slider: its [min, max]

  // Captions, plates, switch plates and readers (see ReadBoxElement); a plate also sets
  // `touches`.
  float height = 0;
  bool alignLeft = false;                             // Caption (with `bold`, `wrap`)
  Color textColor{1, 1, 1, 1};                        // Plate: the colour of its words
  bool press = false;                                 // Plate: a button
  Color pressedColor{0.85f, 0.85f, 0.85f, 1};         // Plate: a button's press darkening
  Color onColor{0.3f, 0.78f, 0.42f, 1};               // SwitchPlate: its track while on
  std::vector<std::string> paragraphs;                // Reader: one text each
  std::string paragraphName;                          // Reader: "<paragraphName> <n>" from 1
  float paddings[4] = {0, 0, 0, 0};                   // Reader: left, right, top, bottom
  // Values the owner of the screen fills in before building it: the field ("text", "color",
  // "textColor", "pressedColor", "onColor", "fontSize", "paragraphs", "width", "height") and
  // the name of the value ("$title" in the data names the value "title").
  std::map<std::string, std::string> references;
};

struct ScreenDesign {
  PictureRef background;  // optional: a picture covering the screen, keeping its shape
  Color backgroundColor{1, 1, 1, 1};
  std::vector<ElementDesign> elements;
};

// Reads one screen ({"background", "backgroundColor", "elements"}) or one element; `design`
// gives the animations by name, `pictures` the generated pictures.
ScreenDesign ReadScreen(const JsonValue& screen, const InterfaceDesign& design,
                        const TextureSource& pictures);
ElementDesign ReadElement(const JsonValue& element, const InterfaceDesign& design,
                          const TextureSource& pictures);

// A Caption, Plate, SwitchPlate or Reader element ({"kind": "caption"}, "plate", "switchPlate"
// or "reader"), as the services' screens are made of: "name", "place", "width" and "height" (a
// box placed by its centre unless the place says otherwise), "text", "fontSize", "color";
// Caption: "bold", "wrap", "alignLeft"; Plate: "picture" (a generated picture, drawn as a plain
// box of its colour when missing), "press", "pressedColor", "textColor" (the words sit on a
// "<name> label" box, bold), "touches" and "children" (captions and plates on it); SwitchPlate:
// "picture", "textColor" and "onColor" (its track while on); Reader: "color" (its panel),
// "textColor", "spacing", "padding" ([left, right, top, bottom]), "paragraphName" and
// "paragraphs" (texts, or "$name" for a list of them). A text, colour or number written
// "$value" is a reference the screen's owner resolves (ElementDesign::references); the field
// keeps its default until then. Null when `element` is of another kind.
std::optional<ElementDesign> ReadBoxElement(const JsonValue& element,
                                            const TextureSource& pictures);

// The element named `name` anywhere in `screen` (children included), or null.
const ElementDesign* FindElement(const ScreenDesign& screen, const std::string& name);
// `element` itself when it is named `name`, else the one of its children so named, or null.
const ElementDesign* FindElement(const ElementDesign& element, const std::string& name);

}  // namespace plimsy
