// The board's debug window as the application builds it, on the real brushes: every widget
// changes its setting on the board or the selected drawer, the window follows brush changes and
// the board's own setters, its groups show with their switches, and its designer data is
// checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/debug_window.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/tasks.h"
#include "ui/ui.h"
#include "render/world_renderer.h"
#include "support/test_support.h"
#include "util/json_reader.h"

namespace plimsy {
namespace {

namespace ui = platform::ui;
using platform::GameObject;

class DebugWindowTest : public ::testing::Test {
 protected:
  DebugWindowTest() : engine(1280, 800, false) {
    platform::WorldRenderer::Of(engine);
    scene = DrawingScene::Build(DrawingScene::DefaultOptions());
    TextureLibrary* pictures = scene->pictures.get();
    source = [pictures](const std::string& name) { return pictures->Get(name); };
    design = InterfaceDesign::Load(PLIMSY_ASSETS_DIR, source);
    windowDesign = DebugWindowDesign::Load(PLIMSY_ASSETS_DIR, source);
    builder = std::make_unique<InterfaceBuilder>(*design, source);
    canvas = ui::CreateCanvas("Interface");
    FitCanvasToScreen(*canvas, 1280, 800);
    scene->factory->SelectDrawerForDrawing("Marker");
    window = BuildDebugWindow(&canvas->gameObject(), *builder, windowDesign, scene->board,
                              scene->factory);
    window->gameObject().SetActive(true);
    Frames(2);
  }
  ~DebugWindowTest() override { platform::CancelAllFireAndForget(); }

  void Frame() { engine.Step(1.0 / 60); }
  void Frames(int n) { engine.StepFrames(n); }
  // The fill-rate settings of a brush that has been selected before.
  FillRateAsset& Fill(const std::string& brush) {
    BrushDrawerBase* drawer = scene->factory->GetDrawer(brush);
    if (!drawer) throw std::logic_error(brush + " was never selected");
    return *drawer->fillRateAsset;
  }
  GameObject& Find(const std::string& name) {
    GameObject* o = engine.scene().Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  Vector2 CentreOf(const GameObject& o) const {
    Rect r = o.GetComponent<ui::RectTransform>()->ScreenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  void Tap(Vector2 at) {
    engine.input().PushFingerDown(1, at, 1, 0);
    engine.input().PushFingerUp(1, at, 0);
    Frame();
  }
  void Tap(const GameObject& o) { Tap(CentreOf(o)); }
  // Opens the panel with its button and lets it slide in.
  void Open() {
    Tap(Find("debugWindowButton"));
    Frames(40);
    ASSERT_TRUE(window->IsOpen());
  }
  // Scrolls the panel's list so that `o` is in view.
  void ShowRow(const GameObject& o) {
    auto* scroll = Find("Settings").GetComponent<ui::ScrollRect>();
    for (float position = 1; position >= 0; position -= 0.1f) {
      scroll->SetVerticalNormalizedPosition(position);
      Frame();
      Rect view = Find("Settings").GetComponent<ui::RectTransform>()->ScreenRect();
      Rect r = o.GetComponent<ui::RectTransform>()->ScreenRect();
      if (r.y >= view.y && r.y + r.h <= view.y + view.h) return;
    }
  }
  std::vector<std::string> Traced() {
    std::vector<std::string> names;
    for (const auto& c : ui::UiSystem::Of(engine).VisibleControls()) names.push_back(c.name);
    return names;
  }

  platform::HeadlessEngine engine;
  std::unique_ptr<DrawingScene> scene;
  TextureSource source;
  std::unique_ptr<InterfaceDesign> design;
  DebugWindowDesign windowDesign;
  std::unique_ptr<InterfaceBuilder> builder;
  ui::Canvas* canvas = nullptr;
  DebugWindow* window = nullptr;
};

TEST_F(DebugWindowTest, TheButtonOpensThePanelAndTheCloseButtonClosesIt) {
  EXPECT_FALSE(window->IsOpen());
  std::vector<std::string> traced = Traced();
  EXPECT_EQ(traced, std::vector<std::string>{"debugWindowButton"});
  Open();
  traced = Traced();
  for (const char* name : {"debugWindowClose", "DisableRedundantEventsMergingToggle",
                           "drawInputPointsToggle", "FillEmptySpaccesToggle"})
    EXPECT_NE(std::find(traced.begin(), traced.end(), name), traced.end()) << name;
  EXPECT_EQ(std::find(traced.begin(), traced.end(), "debugWindowButton"), traced.end())
      << "the button hides behind the open panel";
  Tap(Find("debugWindowClose"));
  Frame();
  EXPECT_FALSE(window->IsOpen());
  EXPECT_TRUE(Find("debugWindowButton").activeSelf());
}

TEST_F(DebugWindowTest, EverySwitchChangesItsSettingWhereverItsRowIsTapped) {
  Open();
  BoardController& board = *scene->board;
  struct Case {
    const char* toggle;
    std::function<bool()> setting;
  };
  const std::vector<Case> cases = {
      {"DisableRedundantEventsMergingToggle",
       [&] { return board.DisableRedundantEventsMerging(); }},
      {"drawInputPointsToggle", [&] { return board.DrawInputPoints; }},
      {"FillEmptySpaccesToggle", [&] { return Fill("Marker").fillEmptySpaces; }},
      {"UseDynamicResolutionToggle", [&] { return Fill("Marker").useDynamicFillRate; }},
      {"UseCurvesToggle", [&] { return Fill("Marker").useCurvesAtHighSpeed; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toggle);
    GameObject& row = Find(std::string(c.toggle) + " Row");
    ShowRow(row);
    auto* toggle = Find(c.toggle).GetComponent<ui::Toggle>();
    const bool before = c.setting();
    EXPECT_EQ(toggle->IsOn(), before);
    Tap(Find(c.toggle));  // on the switch itself
    EXPECT_EQ(c.setting(), !before);
    EXPECT_EQ(toggle->IsOn(), !before);
    Rect r = row.GetComponent<ui::RectTransform>()->ScreenRect();
    Tap(Vector2{r.x + 40, r.y + r.h / 2});  // on its label
    EXPECT_EQ(c.setting(), before);
    EXPECT_EQ(toggle->IsOn(), before);
  }
}

TEST_F(DebugWindowTest, SlidersSetTheSelectedDrawersDistancesAndCurveSteps) {
  window->UseDynamicResolutionToggle->SetIsOn(true);
  window->UseCurvesToggle->SetIsOn(true);
  struct Case {
    platform::Ref<ui::Slider> slider;
    float FillRateAsset::*field;
    float value;
  };
  const std::vector<Case> cases = {
      {window->drawDistanceAtLowSpeedSlider, &FillRateAsset::minDrawDistance, 0.3f},
      {window->drawDistanceAtHighSpeedSlider, &FillRateAsset::minDrawDistanceAtHighSpeed, 2.5f},
      {window->CurveResolutionSlider, &FillRateAsset::curveResolution, 6},
  };
  for (const Case& c : cases) {
    c.slider->SetValue(c.value);
    EXPECT_FLOAT_EQ(Fill("Marker").*c.field, c.value);
  }
  EXPECT_EQ(window->lowSpeedValue->text, "0.30");
  EXPECT_EQ(window->highSpeedValue->text, "2.50");
  EXPECT_EQ(window->curveResolutionValue->text, "6.0");
  // The fill-rate settings are shared: the Rainbow draws with the Marker's.
  scene->factory->SelectDrawerForDrawing("Rainbow");
  EXPECT_FLOAT_EQ(Fill("Rainbow").minDrawDistance, 0.3f);
  EXPECT_FLOAT_EQ(window->drawDistanceAtLowSpeedSlider->Value(), 0.3f);
  scene->factory->SelectDrawerForDrawing("Marker");

  // A finger on the slider moves it too, within its range.
  Open();
  GameObject& low = Find("drawDistanceAtLowSpeedSlider");
  ShowRow(low);
  Rect r = low.GetComponent<ui::RectTransform>()->ScreenRect();
  Tap(Vector2{r.x + r.w - 2, r.y + r.h / 2});
  const float most = window->drawDistanceAtLowSpeedSlider->maxValue;
  EXPECT_FLOAT_EQ(most, 1.0f);  // the range debug_window.json gives it
  EXPECT_NEAR(Fill("Marker").minDrawDistance, most, 0.05f);
  EXPECT_LE(Fill("Marker").minDrawDistance, most);
}

TEST_F(DebugWindowTest, GroupsShowExactlyWhenTheirSwitchIsOnAlsoWhenTheBoardSetsIt) {
  EXPECT_FALSE(window->dynamicResolutionSliders->activeSelf());
  EXPECT_FALSE(window->useCurvesArea->activeSelf());
  scene->board->UseCurves(true);  // the board's own setter refreshes the window
  EXPECT_TRUE(window->UseCurvesToggle->IsOn());
  EXPECT_TRUE(window->useCurvesArea->activeSelf());
  scene->board->UseDynamicDrawDistance(true);
  EXPECT_TRUE(window->UseDynamicResolutionToggle->IsOn());
  EXPECT_TRUE(window->dynamicResolutionSliders->activeSelf());
  window->UseCurvesToggle->SetIsOn(false);
  EXPECT_FALSE(Fill("Marker").useCurvesAtHighSpeed);
  EXPECT_FALSE(window->useCurvesArea->activeSelf());
  // A change made elsewhere shows once the board is asked to refresh its window.
  Fill("Marker").minDrawDistance = 0.5f;
  Fill("Marker").fillEmptySpaces = true;
  scene->board->UpdateDebugWindowUI();
  EXPECT_FLOAT_EQ(window->drawDistanceAtLowSpeedSlider->Value(), 0.5f);
  EXPECT_TRUE(window->FillEmptySpaccesToggle->IsOn());
}

TEST_F(DebugWindowTest, AnotherBrushRefreshesEveryWidgetFromItsOwnSettings) {
  Fill("Marker").useCurvesAtHighSpeed = true;
  scene->board->UpdateDebugWindowUI();
  ASSERT_TRUE(window->useCurvesArea->activeSelf());
  scene->board->SetDrawInputPoints(true);
  scene->factory->SelectDrawerForDrawing("Confetti");
  const FillRateAsset& confetti = Fill("Confetti");
  EXPECT_EQ(window->brushName->text, "Confetti");
  EXPECT_EQ(window->FillEmptySpaccesToggle->IsOn(), confetti.fillEmptySpaces);
  EXPECT_TRUE(window->FillEmptySpaccesToggle->IsOn());
  EXPECT_FLOAT_EQ(window->drawDistanceAtLowSpeedSlider->Value(), confetti.minDrawDistance);
  EXPECT_EQ(window->UseCurvesToggle->IsOn(), confetti.useCurvesAtHighSpeed);
  EXPECT_FALSE(window->useCurvesArea->activeSelf()) << "the Marker's curves group stayed";
  EXPECT_TRUE(window->drawInputPointsToggle->IsOn()) << "the board's own flag";
  // Its widgets now change the Confetti's settings, not the Marker's.
  window->drawDistanceAtLowSpeedSlider->SetValue(0.7f);
  EXPECT_FLOAT_EQ(Fill("Confetti").minDrawDistance, 0.7f);
  EXPECT_FLOAT_EQ(Fill("Marker").minDrawDistance, 0.04f);
}

TEST_F(DebugWindowTest, DrawingWithInputPointsOnPlacesMarkers) {
  window->drawInputPointsToggle->SetIsOn(true);
  platform::Input& input = engine.input();
  input.PushFingerDown(3, {640, 400}, 0.055f, 0);
  Frame();
  for (int i = 1; i <= 5; ++i) {
    input.PushFingerMove(3, {640 + 40.0f * i, 400}, 0.055f, 0);
    Frame();
  }
  input.PushFingerUp(3, {840, 400}, 0);
  Frame();
  EXPECT_GE(scene->board->DrawnInputPoints().size(), 6u);
}

TEST_F(DebugWindowTest, DesignerDataIsCheckedWithTheFileAndTheField) {
  const std::string good = testing::ReadRaw(std::string(PLIMSY_ASSETS_DIR) + "/debug_window.json");
  ASSERT_FALSE(good.empty());
  struct Case {
    std::string from, to, message;
  };
  const std::vector<Case> cases = {
      {"\"size\": [580, 100]", "\"size\": [580, 70]",
       "debug_window.json: rows[0]: a touch target must be at least 96 units"},
      {"\"range\": [1, 10]", "\"range\": [10, 1]",
       "debug_window.json: rows[7].children[0].children[2].range: must be [min, max]"},
      {"\"icon\": \"ui/buttons/debug\"", "\"icon\": \"ui/none\"",
       "debug_window.json: window.children[0].icon: no picture named \"ui/none\""},
      {"\"name\": \"UseCurvesToggle\"", "\"name\": \"UseCurveToggle\"",
       "debug_window.json: rows: has no element named \"UseCurvesToggle\""},
      {"\"kind\": \"column\"", "\"kind\": \"frame\"",
       "debug_window.json: rows: \"dynamicResolutionSliders\" is not of the kind the window "
       "needs"},
      {"\"align\": \"left\"", "\"align\": \"middle\"",
       "debug_window.json: window.children[1].children[0].children[0].align: must be left, "
       "center or right"},
  };
  for (const Case& c : cases) {
    std::string json = good;
    const size_t at = json.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    json.replace(at, c.from.size(), c.to);
    try {
      DebugWindowDesign::Parse(json, "debug_window.json", source);
      ADD_FAILURE() << "accepted " << c.to;
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(DebugWindowAlone, WithoutASelectedBrushTheBrushWidgetsDoNotRespond) {
  platform::HeadlessEngine engine(1280, 800, false);
  platform::WorldRenderer::Of(engine);
  auto scene = DrawingScene::Build(DrawingScene::DefaultOptions());
  ASSERT_EQ(scene->factory->SelectedBrushDrawer(), nullptr);
  TextureLibrary* pictures = scene->pictures.get();
  TextureSource source = [pictures](const std::string& name) { return pictures->Get(name); };
  auto design = InterfaceDesign::Load(PLIMSY_ASSETS_DIR, source);
  InterfaceBuilder builder(*design, source);
  ui::Canvas* canvas = ui::CreateCanvas("Interface");
  DebugWindow* window = BuildDebugWindow(&canvas->gameObject(), builder,
                                         DebugWindowDesign::Load(PLIMSY_ASSETS_DIR, source),
                                         scene->board, scene->factory);
  EXPECT_FALSE(window->FillEmptySpaccesToggle->interactable);
  EXPECT_FALSE(window->drawDistanceAtLowSpeedSlider->interactable);
  EXPECT_TRUE(window->drawInputPointsToggle->interactable);
  EXPECT_EQ(window->brushName->text, "No brush yet");
  // Destroyed, it leaves the board without a refresh to call.
  GameObject::Destroy(&window->gameObject());
  engine.Step(1.0 / 60);
  scene->board->UpdateDebugWindowUI();
  scene->factory->SelectDrawerForDrawing("Marker");
  platform::CancelAllFireAndForget();
}

}  // namespace
}  // namespace plimsy
