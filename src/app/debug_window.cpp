/*
 * Builds a panel of switches and sliders from JSON and keeps it in step with the board and the
 * selected brush's fill-rate settings. Load and Parse both end in Read, which checks that the
 * needed elements exist and have the right kind; BuildDebugWindow relies on that and uses its
 * lookups by name unchecked. The slot tables tie those names to members of DebugWindow and serve
 * both steps. Once connected, a widget's change goes to a board setter, and Refresh brings the
 * settings back without notifying. The references must be set before Connect, which skips empty
 * ones and does its work only once.
 */
#include "app/debug_window.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "interface/animated.h"
#include "interface/design_fields.h"
#include "interface/element_builder.h"
#include "ui/ui_elements.h"
#include "util/json_reader.h"

namespace plimsy {

using platform::GameObject;
namespace ui = platform::ui;
using ui::Element;
using ui::kStretch;

// ---- The component ----------------------------------------------------------------------------

DebugWindow::DebugWindow(const DebugWindow& other)
    : Component(other), board(other.board), brushDrawerFactory(other.brushDrawerFactory) {}

DebugWindow::~DebugWindow() = default;

// A copied window has only the board and factory references: its widgets are empty and connected_
// is false, so it needs its own references and its own Connect.
void DebugWindow::Connect() {
  // A second pass would add every listener again, and one change would then call its setter twice.
  if (connected_) return;
  connected_ = true;
  platform::Ref<DebugWindow> self(this);
  auto toggle = [&](const platform::Ref<ui::Toggle>& widget, void (BoardController::*set)(bool)) {
    if (!widget) return;
    widget->onValueChanged.AddListener([self, set](bool on) {
      DebugWindow* w = self.Get();
      if (!w || !w->board) return;
      (w->board.Get()->*set)(on);
      // A full Refresh, because a switch can also show or hide a group of sliders.
      w->Refresh();
    });
  };
  toggle(DisableRedundantEventsMergingToggle, &BoardController::SetDisableRedundantEventsMerging);
  toggle(drawInputPointsToggle, &BoardController::SetDrawInputPoints);
  toggle(FillEmptySpaccesToggle, &BoardController::FillEmptySpaces);
  toggle(UseCurvesToggle, &BoardController::UseCurves);
  toggle(UseDynamicResolutionToggle, &BoardController::UseDynamicDrawDistance);
  auto slider = [&](const platform::Ref<ui::Slider>& widget, void (BoardController::*set)(float)) {
    if (!widget) return;
    widget->onValueChanged.AddListener([self, set](float value) {
      DebugWindow* w = self.Get();
      if (!w || !w->board) return;
      (w->board.Get()->*set)(value);
      // Only the number beside a slider depends on its value, so the labels are enough here.
      w->ShowValues();
    });
  };
  slider(CurveResolutionSlider, &BoardController::CurveResolution);
  slider(drawDistanceAtLowSpeedSlider, &BoardController::DrawDistanceAtLowerSpeed);
  slider(drawDistanceAtHighSpeedSlider, &BoardController::DrawDistanceAtHigerSpeed);

  // This is an assignment, not an added listener: the board holds one such function at a time, and
  // OnDestroy clears it.
  if (BoardController* b = board.Get()) {
    b->debugWindowRefresh = [self] {
      if (DebugWindow* w = self.Get()) w->Refresh();
    };
  }
  // The board refreshes the window on a brush change only when it was built with the debug
  // window on; the window does not depend on that.
  if (BrushDrawerFactory* f = brushDrawerFactory.Get()) {
    // The id is kept so that OnDestroy can remove this listener; 0 means none was added.
    brushListener_ = f->onSelectedDrawerChanged.AddListener([self](BrushDrawerBase*) {
      if (DebugWindow* w = self.Get()) w->Refresh();
    });
  }
  Refresh();
}

void DebugWindow::OnDestroy() {
  if (BrushDrawerFactory* f = brushDrawerFactory.Get(); f && brushListener_)
    f->onSelectedDrawerChanged.RemoveListener(brushListener_);
  if (BoardController* b = board.Get()) b->debugWindowRefresh = nullptr;
}

// Copies the state of the board and the selected drawer into the widgets. The groups and labels
// are done last because they read the widgets that were just set.
void DebugWindow::Refresh() {
  BoardController* b = board.Get();
  BrushDrawerBase* drawer =
      brushDrawerFactory ? brushDrawerFactory->SelectedBrushDrawer() : nullptr;
  // Null both when no brush is selected and when the selected one has no fill-rate settings.
  const FillRateAsset* fill =
      drawer && drawer->fillRateAsset ? drawer->fillRateAsset.get() : nullptr;
  auto setToggle = [](const platform::Ref<ui::Toggle>& t, bool on, bool usable) {
    if (!t) return;
    // Set without notifying: otherwise the listener from Connect would call the board's setter and
    // then Refresh again from inside Refresh.
    t->SetIsOnWithoutNotify(on);
    t->interactable = usable;
  };
  auto setSlider = [](const platform::Ref<ui::Slider>& s, float value, bool usable) {
    if (!s) return;
    s->SetValueWithoutNotify(value);
    s->interactable = usable;
  };
  // These two flags belong to the board, so they respond even with no brush selected.
  if (b) {
    setToggle(drawInputPointsToggle, b->DrawInputPoints, true);
    setToggle(DisableRedundantEventsMergingToggle, b->DisableRedundantEventsMerging(), true);
  }
  // Default settings stand in when there are none, so the widgets still get values to show.
  const FillRateAsset none;
  const FillRateAsset& f = fill ? *fill : none;
  // Both are needed: the values are read from the drawer's settings, but a change can only be
  // written through the board.
  const bool usable = fill != nullptr && b != nullptr;
  setToggle(UseDynamicResolutionToggle, f.useDynamicFillRate, usable);
  setToggle(FillEmptySpaccesToggle, f.fillEmptySpaces, usable);
  setToggle(UseCurvesToggle, f.useCurvesAtHighSpeed, usable);
  setSlider(CurveResolutionSlider, f.curveResolution, usable);
  setSlider(drawDistanceAtLowSpeedSlider, f.minDrawDistance, usable);
  setSlider(drawDistanceAtHighSpeedSlider, f.minDrawDistanceAtHighSpeed, usable);
  if (dynamicResolutionSliders)
    dynamicResolutionSliders->SetActive(UseDynamicResolutionToggle &&
                                        UseDynamicResolutionToggle->IsOn());
  if (useCurvesArea) useCurvesArea->SetActive(UseCurvesToggle && UseCurvesToggle->IsOn());
  // Depends on the drawer alone, so a brush without fill-rate settings still shows its name.
  if (brushName) brushName->text = drawer ? drawer->gameObject().name() : "No brush yet";
  ShowValues();
}

// Reads the sliders, not the settings, so a label matches its slider even while it is being moved.
// For example, 0.256 is shown as "0.26" by "%.2f".
void DebugWindow::ShowValues() {
  auto show = [](const platform::Ref<ui::Text>& label, const platform::Ref<ui::Slider>& s,
                 const char* format) {
    if (!label || !s) return;
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<double>(s->Value()));
    label->text = text;
  };
  show(curveResolutionValue, CurveResolutionSlider, "%.1f");
  show(lowSpeedValue, drawDistanceAtLowSpeedSlider, "%.2f");
  show(highSpeedValue, drawDistanceAtHighSpeedSlider, "%.2f");
}

// The panel's active state is the only record of being open, which IsOpen reads back. Refresh runs
// on opening, so the panel shows current values when it appears.
void DebugWindow::SetOpen(bool open) {
  if (GameObject* p = panel.Get()) p->SetActive(open);
  // The open panel covers the button; it has a close button of its own.
  if (ui::Button* b = openButton.Get()) b->gameObject().SetActive(!open);
  if (open) Refresh();
}

// ---- Designer data ----------------------------------------------------------------------------

namespace {

const InterfaceDesign& NoAnimations() {
  static const InterfaceDesign design;
  return design;
}

GameObject* Named(const NamedElements& named, const std::string& name) {
  auto it = named.find(name);
  return it == named.end() ? nullptr : it->second.Get();
}

// The widgets, by their names in debug_window.json.
struct SwitchSlot {
  const char* name;
  // A pointer to member, so one constant table can serve any window: window->*s.widget is that
  // window's own toggle.
  platform::Ref<ui::Toggle> DebugWindow::*widget;
};
// An entry here makes Read demand the switch and BuildDebugWindow store it. Its setter and its
// displayed value are separate lines in Connect and Refresh.
constexpr SwitchSlot kSwitches[] = {
    {"DisableRedundantEventsMergingToggle", &DebugWindow::DisableRedundantEventsMergingToggle},
    {"drawInputPointsToggle", &DebugWindow::drawInputPointsToggle},
    {"FillEmptySpaccesToggle", &DebugWindow::FillEmptySpaccesToggle},
    {"UseDynamicResolutionToggle", &DebugWindow::UseDynamicResolutionToggle},
    {"UseCurvesToggle", &DebugWindow::UseCurvesToggle},
};
struct SliderSlot {
  const char* name;
  platform::Ref<ui::Slider> DebugWindow::*widget;
  platform::Ref<ui::Text> DebugWindow::*value;  // the row's "Value"
};
constexpr SliderSlot kSliders[] = {
    {"drawDistanceAtLowSpeedSlider", &DebugWindow::drawDistanceAtLowSpeedSlider,
     &DebugWindow::lowSpeedValue},
    {"drawDistanceAtHighSpeedSlider", &DebugWindow::drawDistanceAtHighSpeedSlider,
     &DebugWindow::highSpeedValue},
    {"CurveResolutionSlider", &DebugWindow::CurveResolutionSlider,
     &DebugWindow::curveResolutionValue},
};
struct GroupSlot {
  const char* name;
  platform::Ref<GameObject> DebugWindow::*group;
};
constexpr GroupSlot kGroups[] = {
    {"dynamicResolutionSliders", &DebugWindow::dynamicResolutionSliders},
    {"useCurvesArea", &DebugWindow::useCurvesArea},
};

// Rows are searched in order and the first match wins.
const ElementDesign* FindIn(const std::vector<ElementDesign>& elements, const std::string& name) {
  for (const ElementDesign& e : elements)
    if (const ElementDesign* found = FindElement(e, name)) return found;
  return nullptr;
}

// Turns the document into a design, or fails at the field that is wrong. The required names and
// kinds are those that BuildDebugWindow dereferences.
DebugWindowDesign Read(const JsonDocument& doc, const TextureSource& pictures) {
  DebugWindowDesign d;
  const JsonValue v = doc.Root();
  // A field read below must also be listed here.
  RefuseUnknown(v, {"slideDuration", "startOpen", "window", "rows"});
  // The default already in the design is passed as the fallback, with 0 and 10 as the limits. A
  // duration of 0 makes BuildDebugWindow leave out the slide.
  d.slideDuration = v.Float("slideDuration", d.slideDuration, 0, 10);
  d.startOpen = v.Bool("startOpen", d.startOpen);
  d.window = ReadElement(v["window"], NoAnimations(), pictures);
  for (const JsonValue& row : v.Array("rows"))
    d.rows.push_back(ReadElement(row, NoAnimations(), pictures));
  auto require = [&](std::string_view key, const ElementDesign* found, const std::string& name,
                     ElementKind kind) {
    // Fail must not return here, as the next line reads found->kind.
    if (!found) v.Fail(key, "has no element named \"" + name + "\"");
    if (found->kind != kind) v.Fail(key, "\"" + name + "\" is not of the kind the window needs");
  };
  for (const char* name : {"debugWindowButton", "debugWindowClose"})
    require("window", FindElement(d.window, name), name, ElementKind::PictureButton);
  require("window", FindElement(d.window, "debugPanel"), "debugPanel", ElementKind::Card);
  require("window", FindElement(d.window, "Brush"), "Brush", ElementKind::Words);
  require("window", FindElement(d.window, "Settings"), "Settings", ElementKind::Frame);
  for (const SwitchSlot& s : kSwitches)
    require("rows", FindIn(d.rows, s.name), s.name, ElementKind::Switch);
  for (const SliderSlot& s : kSliders)
    require("rows", FindIn(d.rows, s.name), s.name, ElementKind::Slider);
  for (const GroupSlot& g : kGroups)
    require("rows", FindIn(d.rows, g.name), g.name, ElementKind::Column);
  // A switch's row is what a finger taps.
  std::vector<JsonValue> rows = v["rows"].Elements();
  // d.rows was filled in the order of the JSON array, so the same index finds the JSON row to name
  // in the failure.
  for (size_t i = 0; i < d.rows.size(); ++i) {
    // A lambda cannot call itself by name, so it is passed in as self. It measures the element
    // that directly holds a switch and goes down through the children, so rows inside a group are
    // checked too. A holder without a rect counts as too small.
    auto tooSmall = [](const ElementDesign& e, auto& self) -> bool {
      for (const ElementDesign& c : e.children) {
        if (c.kind == ElementKind::Switch && (!e.rect || e.rect->size.y < kMinTouchTarget))
          return true;
        if (self(c, self)) return true;
      }
      return false;
    };
    if (tooSmall(d.rows[i], tooSmall))
      rows[i].Fail("a touch target must be at least " +
                   std::to_string(static_cast<int>(kMinTouchTarget)) + " units");
  }
  return d;
}

// The child of `o` named `name`, or null.
GameObject* ChildNamed(GameObject* o, const std::string& name) {
  // The test of o in the loop condition makes a null parent give null.
  for (size_t i = 0; o && i < o->ChildCount(); ++i)
    if (o->Child(i)->name() == name) return o->Child(i);
  return nullptr;
}

}  // namespace

DebugWindowDesign DebugWindowDesign::Load(const std::string& assetsDir,
                                          const TextureSource& pictures) {
  JsonDocument doc = JsonDocument::Load(assetsDir + "/debug_window.json", "debug_window.json");
  return Read(doc, pictures);
}

DebugWindowDesign DebugWindowDesign::Parse(std::string json, const std::string& displayName,
                                           const TextureSource& pictures) {
  JsonDocument doc = JsonDocument::Parse(std::move(json), displayName);
  return Read(doc, pictures);
}

DebugWindow* BuildDebugWindow(GameObject* parent, InterfaceBuilder& builder,
                              const DebugWindowDesign& d, BoardController* board,
                              BrushDrawerFactory* factory) {
  GameObject* root = Element(parent, "debugWindow", kStretch);
  // Nothing below turns the root on again, so showing it is left to the caller.
  root->SetActive(false);
  NamedElements named;
  ElementBuilder elements(builder, "debug_window.json", named);
  elements.Build(root, d.window);
  auto* open = Named(named, "debugWindowButton")->GetComponent<ui::Button>();
  auto* close = Named(named, "debugWindowClose")->GetComponent<ui::Button>();
  GameObject* panel = Named(named, "debugPanel");

  GameObject* list = Named(named, "Settings");
  GameObject* viewport = Element(list, "Viewport", kStretch);
  viewport->AddComponent<ui::RectMask>();
  // An image with alpha 0: it draws nothing visible, but gives the viewport a graphic to be
  // touched between the rows.
  auto* catcher = viewport->AddComponent<ui::Image>();
  catcher->color = {1, 1, 1, 0};
  // Anchored across the viewport's top edge with its pivot at the top, so the list grows
  // downwards. Its own size is zero; fitHeight below makes the height follow the rows.
  GameObject* content = Element(viewport, "Content", {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0}});
  auto* column = content->AddComponent<ui::VerticalLayoutGroup>();
  column->fitHeight = true;
  column->spacing = 4;
  column->padding = {0, 0, 4, 12};
  column->childAlignment = ui::TextAnchor::UpperCenter;
  auto* scroll = list->AddComponent<ui::ScrollRect>();
  scroll->content = content->GetComponent<ui::RectTransform>();
  scroll->viewport = viewport->GetComponent<ui::RectTransform>();
  scroll->horizontal = false;
  scroll->vertical = true;

  auto* window = root->AddComponent<DebugWindow>();
  window->board = board;
  window->brushDrawerFactory = factory;
  window->panel = panel;
  window->openButton = open;
  window->brushName = Named(named, "Brush")->GetComponent<ui::Text>();

  // Building the rows also adds their names to named, so this must come before the three table
  // loops.
  for (const ElementDesign& row : d.rows) elements.Build(content, row);
  for (const SwitchSlot& s : kSwitches) {
    auto* toggle = Named(named, s.name)->GetComponent<ui::Toggle>();
    window->*s.widget = toggle;
    // A tap anywhere on the switch's row flips it.
    GameObject* row = toggle->gameObject().parent();
    auto* rowButton = row->AddComponent<ui::Button>();
    rowButton->targetGraphic = row->GetComponent<ui::Image>();
    platform::Ref<ui::Toggle> ref(toggle);
    rowButton->onClick.AddListener([ref] {
      // SetIsOn notifies, unlike the call in Refresh, so a tap on the row reaches the board's
      // setter as a tap on the switch does. The IsInteractable test keeps the row from flipping a
      // switch that Refresh has disabled.
      if (ui::Toggle* t = ref.Get(); t && t->IsInteractable()) t->SetIsOn(!t->IsOn());
    });
  }
  for (const SliderSlot& s : kSliders) {
    auto* slider = Named(named, s.name)->GetComponent<ui::Slider>();
    window->*s.widget = slider;
    // Looked up beside its slider because the rows share the name "Value". The label is optional:
    // without it the reference stays empty and ShowValues skips it.
    if (GameObject* value = ChildNamed(slider->gameObject().parent(), "Value"))
      window->*s.value = value->GetComponent<ui::Text>();
  }
  for (const GroupSlot& g : kGroups) window->*g.group = Named(named, g.name);

  // The panel slides in from the left edge, from beyond its width and margin.
  if (d.slideDuration > 0) {
    const ui::RectTransform* placed = ui::RectOf(panel);
    auto slide = std::make_shared<AnimationAsset>();
    slide->name = "DebugWindowSlide";
    // SetOpen only activates the panel, so the slide depends on this flag to start.
    slide->animateWhenActivated = true;
    slide->animateScale = false;
    slide->animatePosition = true;
    slide->direction = MoveDirection::Horizontal;
    // Width plus margin plus 40 more, to the left. With a width of 300 and a position of 20 this
    // gives -360.
    slide->positionFromValue = -(placed->sizeDelta.x + placed->anchoredPosition.x + 40);
    slide->positionDuration = d.slideDuration;
    slide->positionEase = platform::Ease::OutBack;
    slide->elasticValues = std::make_shared<ElasticAnimationAsset>();
    slide->elasticValues->amplitude = 1.1f;
    panel->AddComponent<Animated>()->animationAsset = slide;
  }
  platform::Ref<DebugWindow> ref(window);
  open->onClick.AddListener([ref] {
    if (DebugWindow* w = ref.Get()) w->SetOpen(!w->IsOpen());
  });
  close->onClick.AddListener([ref] {
    if (DebugWindow* w = ref.Get()) w->SetOpen(false);
  });
  // Called even when startOpen is false, so that the panel and the open button start in opposite
  // states.
  window->SetOpen(d.startOpen);
  // Comes last, when all references are set; its closing Refresh fills the widgets even if the
  // panel starts closed.
  window->Connect();
  return window;
}

}  // namespace plimsy
