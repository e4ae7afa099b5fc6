// app/shell_design.h: the designer data of the application's own screens, read at start from
// assets/shell.json: the splash, the main menu, the drawing screen's controls and the replay
// toolbar, each a screen of elements (interface/element_design.h: round picture buttons, pill
// buttons with a word, switches, texts, rows and panels) with a place on the screen for a wide
// screen and, where it differs, one for a screen held upright. Every value is checked on
// loading; a bad one is refused with an AssetError "shell.json: <field>: <what is wrong>", and
// so is a screen the application does not have. The code finds elements by their names (the
// interface trace lists them by the same names).
// Main thread only.
//
// Sizes are canvas units at the 1280 x 800 reference (interface/interface_builder.h fits the
// canvas so that the shorter side of any screen is 800 units).
#pragma once

#include <memory>
#include <string>

#include "interface/element_design.h"
#include "interface/interface_design.h"

namespace plimsy {

struct ShellDesign {
  // The splash shown while the application starts.
  ScreenDesign splash;
  // The main menu, the drawing screen (its controls over the board) and the replay toolbar.
  ScreenDesign mainMenu;
  ScreenDesign drawing;
  ScreenDesign replay;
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
  static const ElementDesign* Find(const ScreenDesign& screen, const std::string& name) {
    return FindElement(screen, name);
  }
};

}  // namespace plimsy
