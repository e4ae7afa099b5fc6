// app/shell_builder.h: the application's scene around the drawing board, put together from the
// designer data (assets/interface.json, assets/shell.json, assets/services.json): one root
// canvas fitted to the screen holding, from back to front,
//   playUI      the drawing screen: the debug window, the colour palette and its show button,
//               the brushes panel, the back button, the toolbar (its brushes button showing
//               the brush in use; undo and redo resting while there is nothing to undo or
//               redo), the replay toolbar, the keep moment's flying card;
//   mainMenuUI  the main menu page (play, let's draw, photo import, my drawings, the music
//               switch, the grown-ups' corner);
//   the gallery of saved drawings and its empty page;
//   the busy guard (an invisible layer taking every touch while a flow runs);
//   the dialogs (save, delete) and the friendly messages (cannot open, cannot keep, page full,
//   cannot make a movie or a picture);
//   the splash, the loader;
//   the services' screens (rating, feedback, parental gate, terms, the grown-ups' page, the
//   reader of the full terms).
// and the components behind them: the AppController with every reference set, the music and
// click sources, crash reporting, remote configuration, analytics and the rate-us flow. The
// shell.json screens are made by the element builder (interface/element_builder.h). The
// controls' bindings that the scene owns (save, my drawings, the brushes panel opener, undo and
// redo, the replay controls, the movie and save-picture buttons and their confirmation, the
// grown-ups' button and page) are wired here, through tables of element name and what it does
// (a new dialog is its entry in interface.json and one row in the table of dialogs); the
// AppController wires its own at the end of its start-up.
// Controls carry the names the interface trace prints (playBtn, brush:Marker, color:0,
// dialog:saveDialog:0, acceptButton, termsLink, grownups:music, ...).
// Main thread only; build after the engine and the drawing scene exist.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/app_controller.h"
#include "app/shell_design.h"
#include "board/drawing_scene.h"
#include "interface/brushes_panel_controller.h"
#include "interface/element_builder.h"
#include "interface/interface_builder.h"
#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy {

struct ShellOptions {
  std::string assetsDir;  // empty: the build's assets folder
  bool showDebugWindow = false;
  std::string environment = "production";
  std::string openAtStart;  // a drawing file opened once start-up is through
};

class ServicesPictures;

class Shell {
 public:
  Shell();
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  AppController* app = nullptr;
  platform::ui::Canvas* canvas = nullptr;
  ColorsPaletteController* palette = nullptr;
  BrushesPanelController* brushesPanel = nullptr;
  GalleryController* gallery = nullptr;
  DrawingScene* scene = nullptr;

  // The element or control with that name (its trace name), or null.
  platform::GameObject* Element(const std::string& name) const;
  platform::ui::Button* Button(const std::string& name) const;
  platform::ui::Toggle* Toggle(const std::string& name) const;
  // Presses a control as a finger would (its click sound and handlers), when it is showing
  // and interactable; false otherwise.
  bool Press(const std::string& name) const;
  // The dialog whose buttons carry that trace name (saveDialog, pageFull, rateUsDialog,
  // deleteDialog, ...), or null.
  DialogController* Dialog(const std::string& traceName) const;
  // The open dialogs' "no" answer (cancel, keep, not now, close; the reader of the terms and
  // the grown-ups' page close); false when none is open.
  bool DismissOpenDialog() const;

  std::unique_ptr<InterfaceDesign> design;
  std::unique_ptr<ShellDesign> shellDesign;
  std::unique_ptr<InterfaceBuilder> builder;
  std::unique_ptr<ServicesPictures> servicesPictures;
  // The shell.json elements by name.
  NamedElements elements;
  // The dialogs by trace name.
  std::map<std::string, platform::Ref<DialogController>> dialogs;
  // Each open-able dialog with the index of its "no" answer.
  std::vector<std::pair<platform::Ref<DialogController>, int>> dismissals;
  platform::Ref<ParentalGateController> parentalGate;
  platform::Ref<GrownUpsPageController> grownUps;
  platform::Ref<TermsAndConditionController> terms;
};

// Throws AssetError for bad designer data (a missing element the shell needs included).
std::unique_ptr<Shell> BuildShell(DrawingScene& scene, const ShellOptions& options);

}  // namespace plimsy
