#include "app/debug_window.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "interface/animated.h"
#include "interface/design_fields.h"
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

void DebugWindow::Connect() {
  if (connected_) return;
  connected_ = true;
  platform::Ref<DebugWindow> self(this);
  auto toggle = [&](const platform::Ref<ui::Toggle>& widget, void (BoardController::*set)(bool)) {
    if (!widget) return;
    widget->onValueChanged.AddListener([self, set](bool on) {
      DebugWindow* w = self.Get();
      if (!w || !w->board) return;
      (w->board.Get()->*set)(on);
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
      w->ShowValues();
    });
  };
  slider(CurveResolutionSlider, &BoardController::CurveResolution);
  slider(drawDistanceAtLowSpeedSlider, &BoardController::DrawDistanceAtLowerSpeed);
  slider(drawDistanceAtHighSpeedSlider, &BoardController::DrawDistanceAtHigerSpeed);

  if (BoardController* b = board.Get()) {
    b->debugWindowRefresh = [self] {
      if (DebugWindow* w = self.Get()) w->Refresh();
    };
  }
  // The board refreshes the window on a brush change only when it was built with the debug
  // window on; the window does not depend on that.
  if (BrushDrawerFactory* f = brushDrawerFactory.Get()) {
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

void DebugWindow::Refresh() {
  BoardController* b = board.Get();
  BrushDrawerBase* drawer =
      brushDrawerFactory ? brushDrawerFactory->SelectedBrushDrawer() : nullptr;
  const FillRateAsset* fill =
      drawer && drawer->fillRateAsset ? drawer->fillRateAsset.get() : nullptr;
  auto setToggle = [](const platform::Ref<ui::Toggle>& t, bool on, bool usable) {
    if (!t) return;
    t->SetIsOnWithoutNotify(on);
    t->interactable = usable;
  };
  auto setSlider = [](const platform::Ref<ui::Slider>& s, float value, bool usable) {
    if (!s) return;
    s->SetValueWithoutNotify(value);
    s->interactable = usable;
  };
  if (b) {
    setToggle(drawInputPointsToggle, b->DrawInputPoints, true);
    setToggle(DisableRedundantEventsMergingToggle, b->DisableRedundantEventsMerging(), true);
  }
  const FillRateAsset none;
  const FillRateAsset& f = fill ? *fill : none;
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
  if (brushName) brushName->text = drawer ? drawer->gameObject().name() : "No brush yet";
  ShowValues();
}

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

void DebugWindow::SetOpen(bool open) {
  if (GameObject* p = panel.Get()) p->SetActive(open);
  // The open panel covers the button; it has a close button of its own.
  if (ui::Button* b = openButton.Get()) b->gameObject().SetActive(!open);
  if (open) Refresh();
}

// ---- Designer data ----------------------------------------------------------------------------

namespace {

DebugWindowDesign::Range ReadRange(const JsonValue& v, std::string_view key,
                                   DebugWindowDesign::Range fallback, float low, float high) {
  std::optional<JsonValue> m = v.Find(key);
  if (!m) return fallback;
  std::vector<JsonValue> parts = m->Elements();
  if (parts.size() != 2) m->Fail("must be [min, max]");
  const auto a = static_cast<float>(parts[0].AsNumber()),
             b = static_cast<float>(parts[1].AsNumber());
  if (!(a >= low && b <= high && a < b))
    m->Fail("must be [min, max] with " + std::to_string(low) +
            " <= min < max <= " + std::to_string(high));
  return {a, b};
}

DebugWindowDesign Read(const JsonDocument& doc, const TextureSource& pictures) {
  DebugWindowDesign d;
  const JsonValue v = doc.Root();
  RefuseUnknown(v, {"panel", "width", "top", "bottom", "margin", "openButton", "closeButton",
                    "buttonSize", "rowHeight", "sliderRowHeight", "textSize", "titleSize", "title",
                    "slideDuration", "startOpen", "ranges", "labels"});
  if (std::optional<JsonValue> p = v.Find("panel")) {
    RefuseUnknown(*p, {"color", "cornerRadius", "shadowColor", "shadowBlur"});
    d.panel.color = p->ColorValue("color", d.panel.color);
    d.panel.cornerRadius = p->Float("cornerRadius", d.panel.cornerRadius, 0, 500);
    d.panel.shadowColor = p->ColorValue("shadowColor", d.panel.shadowColor);
    d.panel.shadowBlur = p->Float("shadowBlur", d.panel.shadowBlur, 0, 200);
  }
  d.width = v.Float("width", d.width, 300, 2000);
  d.top = v.Float("top", d.top, 0, 1000);
  d.bottom = v.Float("bottom", d.bottom, 0, 1000);
  d.margin = v.Float("margin", d.margin, 0, 400);
  d.openButton = ReadPicture(v, "openButton", pictures);
  d.closeButton = ReadPicture(v, "closeButton", pictures);
  d.buttonSize = TouchTarget(v, "buttonSize", d.buttonSize);
  d.rowHeight = TouchTarget(v, "rowHeight", d.rowHeight);
  d.sliderRowHeight = v.Float("sliderRowHeight", d.sliderRowHeight, 0, 1000);
  if (d.sliderRowHeight < kMinTouchTarget + 40)
    v.Fail("sliderRowHeight", "must hold a label and a slider of " +
                                  std::to_string(static_cast<int>(kMinTouchTarget)) + " units");
  d.textSize = v.Int("textSize", d.textSize, 12, 120);
  d.titleSize = v.Int("titleSize", d.titleSize, 12, 160);
  d.title = v.String("title", d.title);
  d.slideDuration = v.Float("slideDuration", d.slideDuration, 0, 10);
  d.startOpen = v.Bool("startOpen", d.startOpen);
  if (std::optional<JsonValue> r = v.Find("ranges")) {
    RefuseUnknown(*r, {"drawDistanceAtLowSpeed", "drawDistanceAtHighSpeed", "curveResolution"});
    d.lowSpeed = ReadRange(*r, "drawDistanceAtLowSpeed", d.lowSpeed, 0.001f, 100);
    d.highSpeed = ReadRange(*r, "drawDistanceAtHighSpeed", d.highSpeed, 0.001f, 100);
    d.curveResolution = ReadRange(*r, "curveResolution", d.curveResolution, 0.1f, 100);
  }
  if (std::optional<JsonValue> l = v.Find("labels")) {
    RefuseUnknown(
        *l, {"DisableRedundantEventsMergingToggle", "drawInputPointsToggle",
             "FillEmptySpaccesToggle", "UseDynamicResolutionToggle", "drawDistanceAtLowSpeedSlider",
             "drawDistanceAtHighSpeedSlider", "UseCurvesToggle", "CurveResolutionSlider"});
    d.mergingLabel = l->String("DisableRedundantEventsMergingToggle", d.mergingLabel);
    d.inputPointsLabel = l->String("drawInputPointsToggle", d.inputPointsLabel);
    d.fillLabel = l->String("FillEmptySpaccesToggle", d.fillLabel);
    d.dynamicLabel = l->String("UseDynamicResolutionToggle", d.dynamicLabel);
    d.lowSpeedLabel = l->String("drawDistanceAtLowSpeedSlider", d.lowSpeedLabel);
    d.highSpeedLabel = l->String("drawDistanceAtHighSpeedSlider", d.highSpeedLabel);
    d.curvesLabel = l->String("UseCurvesToggle", d.curvesLabel);
    d.curveResolutionLabel = l->String("CurveResolutionSlider", d.curveResolutionLabel);
  }
  return d;
}

// ---- Building ---------------------------------------------------------------------------------

// A line of the window's words, on one line, aligned as it says.
ui::Text* Words(GameObject* o, const std::string& text, int size, Color colour,
                ui::TextAnchor alignment, ui::FontStyle style = ui::FontStyle::Bold) {
  ui::Text* t = ui::Words(o, text, size, colour, style);
  t->alignment = alignment;
  t->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
  return t;
}

class Rows {
 public:
  Rows(GameObject* content, const DebugWindowDesign& d, Color ink, float width)
      : content_(content), d_(d), ink_(ink), width_(width) {}

  // A row whose whole width flips the switch.
  ui::Toggle* Toggle(GameObject* parent, const std::string& name, const std::string& label) {
    GameObject* row = Element(parent, name + " Row", {.size = {width_, d_.rowHeight}});
    auto* hit = row->AddComponent<ui::Image>();
    hit->color = {1, 1, 1, 0};
    auto* rowButton = row->AddComponent<ui::Button>();
    rowButton->targetGraphic = hit;
    GameObject* text = Element(row, "Label", {{0, 0}, {1, 1}, {0, 0.5f}, {16, 0}, {-200, 0}});
    Words(text, label, d_.textSize, ink_, ui::TextAnchor::MiddleLeft);
    ui::Toggle* toggle = ui::CreateToggle(row, name);
    ui::Pin(&toggle->gameObject(), {1, 0.5f}, {1, 0.5f}, {-12, 0});
    platform::Ref<ui::Toggle> ref(toggle);
    rowButton->onClick.AddListener([ref] {
      if (ui::Toggle* t = ref.Get(); t && t->IsInteractable()) t->SetIsOn(!t->IsOn());
    });
    return toggle;
  }

  // A label with the value on its right, and the slider under them.
  ui::Slider* Slider(GameObject* parent, const std::string& name, const std::string& label,
                     DebugWindowDesign::Range range, ui::Text*& value) {
    GameObject* row = Element(parent, name + " Row", {.size = {width_, d_.sliderRowHeight}});
    const float lineHeight = d_.sliderRowHeight - kMinTouchTarget;
    GameObject* text = Element(row, "Label", {{0, 1}, {1, 1}, {0, 1}, {16, 0}, {-150, lineHeight}});
    Words(text, label, d_.textSize, ink_, ui::TextAnchor::MiddleLeft);
    GameObject* number =
        Element(row, "Value", {{1, 1}, {1, 1}, {1, 1}, {-16, 0}, {130, lineHeight}});
    value =
        Words(number, "", d_.textSize, ink_, ui::TextAnchor::MiddleRight, ui::FontStyle::Normal);
    ui::Slider* slider = ui::CreateSlider(row, name);
    auto* rt = slider->gameObject().GetComponent<ui::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->anchoredPosition = {0, 0};
    rt->sizeDelta = {-24, kMinTouchTarget};
    slider->minValue = range.min;
    slider->maxValue = range.max;
    return slider;
  }

  // A group of rows shown and hidden together; it sizes itself to them.
  GameObject* Group(const std::string& name) {
    GameObject* group = Element(content_, name, {.size = {width_, 0}});
    auto* column = group->AddComponent<ui::VerticalLayoutGroup>();
    column->fitHeight = true;
    column->childAlignment = ui::TextAnchor::UpperCenter;
    return group;
  }

 private:
  GameObject* content_;
  const DebugWindowDesign& d_;
  Color ink_;
  float width_;
};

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
  const Color ink = builder.design().text.color;
  GameObject* root = Element(parent, "debugWindow", kStretch);
  root->SetActive(false);
  GameObject* safe = Element(root, "Safe Area", kStretch);
  safe->AddComponent<ui::SafeAreaFitter>();

  ui::Button* open = builder.PictureButton(safe, "debugWindowButton", d.openButton, d.buttonSize);
  ui::Pin(&open->gameObject(), {0, 0.5f}, {0, 0.5f}, {d.margin, 0});

  GameObject* panel = Element(safe, "debugPanel",
                              {{0, 0},
                               {0, 1},
                               {0, 0.5f},
                               {d.margin, (d.bottom - d.top) / 2},
                               {d.width, -(d.top + d.bottom)}});
  ui::RoundedPanel(panel, d.panel);

  const float pad = 20;
  GameObject* header = Element(
      panel, "Header", {{0, 1}, {1, 1}, {0.5f, 1}, {0, -pad / 2}, {-2 * pad, d.buttonSize}});
  GameObject* title =
      Element(header, "Title", {{0, 0.5f}, {1, 1}, {0, 0}, {8, 0}, {-d.buttonSize - 16, 0}});
  Words(title, d.title, d.titleSize, ink, ui::TextAnchor::MiddleLeft);
  GameObject* brush =
      Element(header, "Brush", {{0, 0}, {1, 0.5f}, {0, 0}, {8, 0}, {-d.buttonSize - 16, 0}});
  ui::Text* brushText = Words(brush, "", d.textSize, Color{ink.r, ink.g, ink.b, 0.7f},
                              ui::TextAnchor::MiddleLeft, ui::FontStyle::Normal);
  ui::Button* close =
      builder.PictureButton(header, "debugWindowClose", d.closeButton, d.buttonSize);
  ui::Pin(&close->gameObject(), {1, 0.5f}, {1, 0.5f}, {});

  GameObject* list =
      Element(panel, "Settings",
              {{0, 0}, {1, 1}, {0.5f, 0}, {0, pad / 2}, {-pad, -(d.buttonSize + 2 * pad)}});
  GameObject* viewport = Element(list, "Viewport", kStretch);
  viewport->AddComponent<ui::RectMask>();
  auto* catcher = viewport->AddComponent<ui::Image>();
  catcher->color = {1, 1, 1, 0};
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
  window->brushName = brushText;

  Rows rows(content, d, ink, d.width - 2 * pad);
  ui::Text* value = nullptr;
  window->DisableRedundantEventsMergingToggle =
      rows.Toggle(content, "DisableRedundantEventsMergingToggle", d.mergingLabel);
  window->drawInputPointsToggle = rows.Toggle(content, "drawInputPointsToggle", d.inputPointsLabel);
  window->FillEmptySpaccesToggle = rows.Toggle(content, "FillEmptySpaccesToggle", d.fillLabel);
  window->drawDistanceAtLowSpeedSlider =
      rows.Slider(content, "drawDistanceAtLowSpeedSlider", d.lowSpeedLabel, d.lowSpeed, value);
  window->lowSpeedValue = value;
  window->UseDynamicResolutionToggle =
      rows.Toggle(content, "UseDynamicResolutionToggle", d.dynamicLabel);
  GameObject* dynamic = rows.Group("dynamicResolutionSliders");
  window->dynamicResolutionSliders = dynamic;
  window->drawDistanceAtHighSpeedSlider =
      rows.Slider(dynamic, "drawDistanceAtHighSpeedSlider", d.highSpeedLabel, d.highSpeed, value);
  window->highSpeedValue = value;
  window->UseCurvesToggle = rows.Toggle(content, "UseCurvesToggle", d.curvesLabel);
  GameObject* curves = rows.Group("useCurvesArea");
  window->useCurvesArea = curves;
  window->CurveResolutionSlider = rows.Slider(curves, "CurveResolutionSlider",
                                              d.curveResolutionLabel, d.curveResolution, value);
  window->curveResolutionValue = value;

  // The panel slides in from the left edge.
  if (d.slideDuration > 0) {
    auto slide = std::make_shared<AnimationAsset>();
    slide->name = "DebugWindowSlide";
    slide->animateWhenActivated = true;
    slide->animateScale = false;
    slide->animatePosition = true;
    slide->direction = MoveDirection::Horizontal;
    slide->positionFromValue = -(d.width + d.margin + 40);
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
  window->SetOpen(d.startOpen);
  window->Connect();
  return window;
}

}  // namespace plimsy
