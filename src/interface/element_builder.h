// interface/element_builder.h: makes the elements of a designer-data screen
// (interface/element_design.h) out of the element words (ui/ui_elements.h), each under the name
// it has in the designer data:
//   button   "<name>" (Button, the size given) > "Icon" (its picture; a looping animation plays
//            here, so the control keeps its place);
//   picture  "<name>" (a picture taking no touches);
//   pill     "<name>" (a rounded Button of its colour) > "Icon", "Label"
//   (interface/screen_widgets.h); toggle   "<name>" (Toggle, on at first) > "On", "Off" (the off
//   picture, dimmed when it is the
//            same as the on one);
//   text     "<name>" (one line of words in its colour);
//   row      "<name>" (OrientedRow) > its children; a panel is a row on a rounded face;
//   badge    "<name>" (a disc with a ring), on the top-right corner of the element it attaches to;
//   frame, safeArea (with a SafeAreaFitter), backdrop (a face of its colour taking the touches,
//            > "Background Picture" when it has a picture), card (a rounded face taking no
//            touches): "<name>" > its children;
//   label    "<name>" (InterfaceBuilder::Label: bold, in the interface's text colour);
//   pictureButton "<name>" (InterfaceBuilder::PictureButton: the button is its picture);
//   slot     "<name>" (an empty, disabled picture the code fills);
//   words    "<name>" (one line of words in the text colour, aligned as it says);
//   switch   "<name>" (ui::CreateToggle, off), slider "<name>" (ui::CreateSlider over its range);
//   column   "<name>" (VerticalLayoutGroup as tall as its children) > its children.
//   caption  "<name>" (a text in its box, taking no touches);
//   plate    "<name>" (its picture tinted with its colour, a Button when it is pressed)
//            > "<name> label" (its words, bold) and the plates and words on it;
//   switchPlate "<name>" (a plate that is a Toggle, off at first) > "<name> label",
//            "<name> off" > "<name> knob", "<name> on" > "<name> knob";
//   reader   "<name>" (ScrollRect, ui::CreateScrollView) > ... "Content" > "<paragraphName> 1"...
// An element with a `rect` takes that whole place and size, whatever its kind sets.
// An element with an upright place gets an OrientedPlacement; one with an animation an Animated.
// A screen with a background gets a face of its colour taking the touches (the board behind it
// must not get them) and "Background", its picture covering the screen.
// Every element built is recorded by name in the builder's NamedElements, so an element can
// attach to one of an earlier screen and the code finds controls by name.
// Main thread only.
#pragma once

#include <map>
#include <string>

#include "interface/element_design.h"
#include "interface/interface_builder.h"
#include "platform/engine.h"

namespace plimsy {

using NamedElements = std::map<std::string, platform::Ref<platform::GameObject>>;

class ElementBuilder {
 public:
  // `file` names the designer data in errors; `named` receives every element built.
  ElementBuilder(InterfaceBuilder& builder, std::string file, NamedElements& named)
      : builder_(builder), file_(std::move(file)), named_(named) {}

  // The screen's elements under `parent`, with its background when it has one.
  void Screen(platform::GameObject* parent, const ScreenDesign& screen);
  // One element (and its children) under `parent`, or under the element it attaches to.
  // Throws AssetError when it attaches to an element not built yet.
  platform::GameObject* Build(platform::GameObject* parent, const ElementDesign& e);

 private:
  // A Caption, Plate, SwitchPlate or Reader element (its references resolved) and what it holds.
  platform::GameObject* Box(platform::GameObject* parent, const ElementDesign& e);
  // The kinds from Frame on (the end of element_builder.cpp).
  void BuildFrameKind(platform::GameObject* o, const ElementDesign& e);
  // A switch or a slider, which the toolkit makes as a new element under `parent`; null for
  // the other kinds.
  platform::GameObject* BuildWidget(platform::GameObject* parent, const ElementDesign& e);

  InterfaceBuilder& builder_;
  std::string file_;
  NamedElements& named_;
};

}  // namespace plimsy
