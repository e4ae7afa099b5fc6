// app/debug_window.h: the board's debug window: switches and sliders for the point pipeline of
// the selected brush (its fill-rate settings) and for the board's own debug flags, built from
// designer data (assets/debug_window.json). Main thread only.
//
// The widgets carry the names the board's documents give them (also their names in the
// interface trace):
//   DisableRedundantEventsMergingToggle  every move of a frame reaches the board (not merged)
//   drawInputPointsToggle                a marker at every input point
//   FillEmptySpaccesToggle               the drawer's fillEmptySpaces
//   UseDynamicResolutionToggle           the drawer's useDynamicFillRate; shows
//     dynamicResolutionSliders             > drawDistanceAtHighSpeedSlider
//     (minDrawDistanceAtHighSpeed)
//   drawDistanceAtLowSpeedSlider         the drawer's minDrawDistance
//   UseCurvesToggle                      the drawer's useCurvesAtHighSpeed; shows
//     useCurvesArea                        > CurveResolutionSlider (curveResolution)
// A change of a widget calls the board's setter (BoardController::UseCurves, ...), which writes
// into the selected drawer's fill-rate settings (shared by every drawer that shares them).
// Refresh() copies the other way: the board sets debugWindowRefresh to it, so its setters and
// UpdateDebugWindowUI() refresh the window, and the window also refreshes itself whenever the
// registry selects another brush. Both groups are shown exactly when their switch is on. With
// no brush selected, the brush's widgets are shown but do not respond.
//
// The window is the object "debugWindow" (what the application shows in drawing mode exactly
// when its showDebugWindow setting is on; it is built inactive): a round button at the left edge
// ("debugWindowButton") opens and closes the panel ("debugPanel") that slides in from the left,
// with a close button ("debugWindowClose"), the selected brush's name, and the widgets in a
// vertical scroll view. Every row is a touch target of at least kMinTouchTarget units: a tap
// anywhere on a switch's row flips it. The window and its rows are designer data built by the
// ElementBuilder (interface/element_builder.h); the code finds the widgets by name through the
// tables in debug_window.cpp and adds the scroll view, the rows' taps and the slide.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/board_controller.h"
#include "brushes/brush_drawer_factory.h"
#include "interface/element_design.h"
#include "interface/interface_builder.h"
#include "interface/interface_design.h"
#include "platform/engine.h"
#include "ui/ui.h"

namespace plimsy {

class DebugWindow : public platform::Component {
 public:
  PLIMSY_COMPONENT(DebugWindow)
  DebugWindow() = default;
  DebugWindow(const DebugWindow&);
  ~DebugWindow() override;

  platform::Ref<BoardController> board;
  platform::Ref<BrushDrawerFactory> brushDrawerFactory;

  platform::Ref<platform::ui::Toggle> DisableRedundantEventsMergingToggle;
  platform::Ref<platform::ui::Toggle> drawInputPointsToggle;
  platform::Ref<platform::ui::Toggle> FillEmptySpaccesToggle;
  platform::Ref<platform::ui::Toggle> UseCurvesToggle;
  platform::Ref<platform::ui::Slider> CurveResolutionSlider;
  platform::Ref<platform::ui::Toggle> UseDynamicResolutionToggle;
  platform::Ref<platform::ui::Slider> drawDistanceAtLowSpeedSlider;
  platform::Ref<platform::ui::Slider> drawDistanceAtHighSpeedSlider;
  platform::Ref<platform::GameObject> dynamicResolutionSliders;
  platform::Ref<platform::GameObject> useCurvesArea;

  // The panel and its parts beyond the widgets; the button that opens it hides while it is open.
  platform::Ref<platform::GameObject> panel;
  platform::Ref<platform::ui::Button> openButton;
  platform::Ref<platform::ui::Text> brushName;
  platform::Ref<platform::ui::Text> curveResolutionValue;
  platform::Ref<platform::ui::Text> lowSpeedValue;
  platform::Ref<platform::ui::Text> highSpeedValue;

  // The widgets from the board and the selected drawer (see the top of this header).
  void Refresh();
  bool IsOpen() const { return panel && panel->activeSelf(); }
  void SetOpen(bool open);

  // Connects the widgets to the board's setters and the window to the board and the registry.
  // The builder calls it; a window put together by hand calls it once its references are set.
  void Connect();

 protected:
  void OnDestroy() override;

 private:
  void ShowValues();
  uint64_t brushListener_ = 0;
  bool connected_ = false;
};

struct DebugWindowDesign {
  // The window's fixed parts and its rows, elements as interface/element_design.h reads them
  // (names at the top of this header; the rows go into the scroll view at "Settings").
  ElementDesign window;
  std::vector<ElementDesign> rows;
  float slideDuration = 0.35f;
  bool startOpen = false;

  // Reads <assetsDir>/debug_window.json (checked like gallery.json: "debug_window.json:
  // <field>: <what is wrong>", also when an element the code needs is missing).
  static DebugWindowDesign Load(const std::string& assetsDir, const TextureSource& pictures);
  static DebugWindowDesign Parse(std::string json, const std::string& displayName,
                                 const TextureSource& pictures);
};

// Builds the window as the last child of `parent` (a root canvas or a panel covering the
// screen), inactive, connected to `board` and `factory`.
DebugWindow* BuildDebugWindow(platform::GameObject* parent, InterfaceBuilder& builder,
                              const DebugWindowDesign& design, BoardController* board,
                              BrushDrawerFactory* factory);

}  // namespace plimsy
