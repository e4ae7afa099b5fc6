// app/desktop_shortcuts.h: keyboard accelerators of the desktop application. Each key presses
// the control a finger would press, with the same handler (and click), and only while that
// control is showing and can be pressed:
//   Ctrl+S      the save button          Ctrl+N      the new-page button
//   Ctrl+O      the gallery (my drawings; from the drawing screen, after the save question)
//   Esc         back: the open dialog's "no" answer, else the replay's stop, else the back
//               button of the drawing screen or of the gallery (the picker takes its own Esc)
//   Ctrl+Z      undo;  Ctrl+Shift+Z or Ctrl+Y  redo
//   1 to 9      the brushes of the panel, in panel order (Shift+1 ... the tenth on)
//   C           the palette's next colour
//   R           replay;  Space  play or pause the replay;  + and -  the replay's pace;
//   B           random brushes on replay, on or off
// While the grown-ups' page or the reader of the terms is open only Esc works (it closes them).
// Main thread only (keys arrive in step 1 of the frame).
#pragma once

#include "app/shell_builder.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace plimsy {

class DesktopShortcuts : public platform::Component {
 public:
  PLIMSY_COMPONENT(DesktopShortcuts)
  Shell* shell = nullptr;

  void Handle(const platform::KeyPress& key);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Back();
  void NextColour();
  void SelectBrush(size_t index);

  uint64_t callback_ = 0;
};

}  // namespace plimsy
