// app/desktop_shortcuts.h: keyboard shortcuts of the desktop application.
//   1 to 9         select the brushes of the panel, in panel order (Shift+1 ... the tenth on)
//   Ctrl+Z         undo;  Ctrl+Shift+Z or Ctrl+Y  redo
//   C              the selected brush's next palette colour
//   Ctrl+N         a new page;  Ctrl+S  save;  Ctrl+O  open the newest drawing
//   R              replay the drawing;  Space  pause or resume;  + and -  the replay's pace;
//   Esc            leave the replay;  B  random brushes on replay, on or off
// Main thread only (keys arrive in step 1 of the frame).
#pragma once

#include <string>

#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace plimsy {

class DesktopShortcuts : public platform::Component {
 public:
  PLIMSY_COMPONENT(DesktopShortcuts)
  DrawingScene* scene = nullptr;
  // The stem of the current drawing: empty for a new page, set by the first save or an open.
  std::string LastSavedDrawingName;

  void Handle(const platform::KeyPress& key);
  // Opens a drawing file as the gallery does (the page stays as it was when it cannot be read).
  // A file of the data folder becomes the current drawing (saving writes over it); one from
  // elsewhere opens as a new drawing that its first save names.
  void Open(const std::string& path);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void NextColour();
  void NewPage();
  void Save();
  void OpenNewest();
  void ToggleReplay(bool start);

  uint64_t callback_ = 0;
};

}  // namespace plimsy
