// The blocks built from the shipped designer data, used through the real UiSystem as a finger
// uses them: dialogs answer by button, the loader blocks while shown, the brushes panel scrolls
// under a drag without choosing and chooses on a tap, the palette follows the brush.
#include "interface/interface_builder.h"

#include <gtest/gtest.h>

#include "brushes/brush_catalog.h"
#include "brushes/brush_test_support.h"
#include "brushes/polyline_brushes.h"
#include "interface_test_support.h"
#include "platform/camera.h"
#include "platform/images.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using namespace plimsy::testing;
using platform::GameObject;
using platform::Task;

using testing::GeneratedPicture;

class BuiltInterfaceTest : public InterfaceTest {
 protected:
  explicit BuiltInterfaceTest(bool withRenderer = false)
      : InterfaceTest(withRenderer),
        design(InterfaceDesign::Load(PLIMSY_ASSETS_DIR, GeneratedPicture)),
        builder(*design, GeneratedPicture) {
    FitCanvasToScreen(*canvas, 1280, 800);
    behind = MakeButton(root(), "Board", kStretched);
    behind->onClick.AddListener([this] { ++behindClicks; });
  }

  // A registry with `count` visible brushes (each with a colour table of its own) and a
  // hidden one.
  BrushDrawerFactory* Registry(int count) {
    GameObject* brushTemplates = GameObject::Create("BrushTemplates");
    brushTemplates->SetActive(false);
    auto data = std::make_shared<BrushDrawersData>();
    for (int i = 0; i < count; ++i) {
      auto* d = AddBrushTemplate(brushTemplates, *data, "Brush" + std::to_string(i),
                                 {.isDefault = i == 0});
      auto colours = std::make_shared<ColorsAsset>();
      colours->ColorsCanBeChanged = true;
      colours->colorsDescriptorsAsset =
          MakePalette({{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0.8f, 0, 1}, {1, 1, 0, 1}});
      d->brushColorsAsset = colours;
      data->drawersData.back().drawerIcon =
          builder.SpriteOf({"icons/Marker", GeneratedPicture("icons/Marker")});
    }
    AddBrushTemplate(brushTemplates, *data, "Hidden", {.isHidden = true});
    auto* factory = GameObject::Create("Registry")->AddComponent<BrushDrawerFactory>();
    factory->availableDrawers = data;
    return factory;
  }

  std::unique_ptr<InterfaceDesign> design;
  InterfaceBuilder builder;
  ui::Button* behind = nullptr;
  int behindClicks = 0;
};

TEST_F(BuiltInterfaceTest, TheSaveDialogAnswersWithTheTappedButtonAndBlocksTheBoardMeanwhile) {
  DialogController* dialog = builder.Dialog(root(), "save");
  Frame();
  ASSERT_EQ(dialog->buttons.size(), 3u);
  EXPECT_FALSE(dialog->IsOpen());
  for (int32_t index : {2, 0, 1}) {
    Task<int32_t> shown = dialog->ShowDialogAsync();
    shown.Start();
    Frames(40);  // the pop settles
    Tap(Vector2{60, 60});
    EXPECT_EQ(behindClicks, 0) << "the layer swallows the tap";
    Tap(dialog->buttons[static_cast<size_t>(index)]->gameObject());
    ASSERT_TRUE(RunUntilDone(shown));
    EXPECT_EQ(shown.Get(), index);
  }
  Tap(Vector2{60, 60});
  EXPECT_EQ(behindClicks, 1);
  const Rect button =
      dialog->buttons[0]->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
  EXPECT_GE(button.w, kMinTouchTarget);
}

TEST_F(BuiltInterfaceTest, TheLoaderShowsItsProgressAndBlocksOnlyWhileShown) {
  LoaderController* loader = builder.Loader(root());
  Frame();
  EXPECT_FALSE(loader->IsShown());
  Tap(Vector2{640, 400});
  EXPECT_EQ(behindClicks, 1);
  loader->Show(true, false, false, true, false);
  loader->AddProgress(4);
  Frames(30);
  EXPECT_FLOAT_EQ(loader->progressBar->Value(), 0.25f);
  Tap(Vector2{640, 400});
  Tap(Vector2{20, 780});
  EXPECT_EQ(behindClicks, 1);
  loader->Hide();
  Tap(Vector2{640, 400});
  EXPECT_EQ(behindClicks, 2);
}

TEST_F(BuiltInterfaceTest, ADragAlongTheBrushesPanelScrollsItAndChoosesNothing) {
  BrushDrawerFactory* factory = Registry(13);
  BrushesPanelController* panel = builder.BrushesPanel(root(), factory);
  int chosen = 0;
  factory->onSelectedDrawerChanged.AddListener([&](BrushDrawerBase*) { ++chosen; });
  panel->gameObject().SetActive(true);
  Frames(40);
  ASSERT_EQ(panel->children.size(), 13u) << "the hidden brush has no button";
  auto* scroll = panel->gameObject().GetComponent<ui::ScrollRect>();
  ASSERT_TRUE(scroll);
  EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 0);
  const Vector2 start = CentreOf(panel->children[3]->gameObject());
  Drag(start, start - Vector2{400, 0});
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(panel->SelectedItem(), nullptr);
  EXPECT_GT(scroll->HorizontalNormalizedPosition(), 0.1f);
  Frames(120);  // the coast ends
  Tap(panel->children[8]->gameObject());
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(factory->SelectedBrushDrawer()->name(), "Brush8");
  Frames(20);
  EXPECT_FALSE(panel->gameObject().activeSelf()) << "closed after the choice";
}

TEST_F(BuiltInterfaceTest, EveryVisibleBrushOfTheCatalogHasAButtonThatMakesItTheBrushInUse) {
  GameObject* brushTemplates = GameObject::Create("BrushTemplates");
  brushTemplates->SetActive(false);
  auto catalog = BrushCatalog::Load(PLIMSY_ASSETS_DIR, GeneratedPicture, brushTemplates);
  auto* factory = GameObject::Create("Registry")->AddComponent<BrushDrawerFactory>();
  factory->availableDrawers = catalog->drawers;
  BrushesPanelController* panel = builder.BrushesPanel(root(), factory);
  panel->gameObject().SetActive(true);
  Frames(40);
  auto* scroll = panel->gameObject().GetComponent<ui::ScrollRect>();
  ASSERT_TRUE(scroll);
  auto buttonOf = [&](const std::string& name) -> ToolbarButtom* {
    for (auto& c : panel->children)
      if (c->drawerName == name) return c.Get();
    return nullptr;
  };
  size_t visible = 0;
  for (const DrawerData& d : catalog->drawers->drawersData) visible += !d.isHidden;
  ASSERT_GT(visible, 1u);
  EXPECT_EQ(panel->children.size(), visible) << "one button per visible brush, no other";

  size_t index = 0;
  for (const DrawerData& d : catalog->drawers->drawersData) {
    const std::string name = d.TemplateName();
    SCOPED_TRACE(name);
    ToolbarButtom* button = buttonOf(name);
    if (d.isHidden) {
      EXPECT_EQ(button, nullptr) << "a hidden brush has no button";
      continue;
    }
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->buttonImage.Get(), nullptr);
    EXPECT_EQ(button->buttonImage->sprite, d.drawerIcon) << "the button shows the brush's icon";
    // Scrolled to where its button shows, tapped as a finger does.
    panel->gameObject().SetActive(true);
    scroll->SetHorizontalNormalizedPosition(static_cast<float>(index++) /
                                            static_cast<float>(visible - 1));
    Frames(20);
    const Vector2 centre = CentreOf(button->gameObject());
    ASSERT_TRUE(centre.x > 0 && centre.x < 1280 && centre.y > 0 && centre.y < 800)
        << "off the screen at " << centre.x << ", " << centre.y;
    Tap(button->gameObject());
    ASSERT_NE(factory->SelectedBrushDrawer(), nullptr);
    EXPECT_EQ(factory->SelectedBrushDrawer()->name(), name);
    EXPECT_EQ(panel->SelectedItem(), button);
    Frames(20);  // the panel closes after the choice
  }
}

TEST_F(BuiltInterfaceTest, ThePaletteFollowsTheBrushAndATappedSwatchColoursIt) {
  BrushDrawerFactory* factory = Registry(2);
  ColorsPaletteController* palette = builder.Palette(root());
  factory->onSelectedDrawerChanged.AddListener(
      [palette](BrushDrawerBase* brush) { palette->PopulatePalette(brush); });
  factory->SelectDrawerForDrawing("Brush0");
  Frames(40);
  ASSERT_EQ(palette->children.size(), 4u);
  Tap(palette->children[1]->gameObject());
  BrushDrawerBase* brush = factory->SelectedBrushDrawer();
  EXPECT_EQ(brush->brushColorsAsset->PrefferedStrokeColor->color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(palette->currentColorImage->color, (Color{0, 0, 1, 1}));
  EXPECT_TRUE(palette->children[1]->IsHighlighted());
  factory->SelectDrawerForDrawing("Brush1");
  EXPECT_EQ(factory->SelectedBrushDrawer()->brushColorsAsset->PrefferedStrokeColor->color,
            (Color{0, 0, 1, 1}))
      << "blue kept";
  // Slid out and back with the show button.
  palette->Hide();
  Frames(40);
  ASSERT_TRUE(palette->showBtn->gameObject().activeSelf());
  Tap(palette->showBtn->gameObject());
  Frames(40);
  EXPECT_FALSE(palette->isHidden);
  const Rect swatch =
      palette->children[0]->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
  EXPECT_GE(swatch.w, kMinTouchTarget);
  const Rect shown = palette->gameObject().GetComponent<ui::RectTransform>()->ScreenRect();
  EXPECT_LE(shown.x + shown.w, 1280);
  EXPECT_GT(shown.x, 1280 - builder.PaletteWidth() - 1);
}

// Drawn on the software renderer.
class BuiltScreenTest : public BuiltInterfaceTest {
 protected:
  BuiltScreenTest() : BuiltInterfaceTest(true) {}
};

TEST_F(BuiltScreenTest, TheScreenDrawsItsDialogInFrontOfItsDimmedLayer) {
  DialogController* dialog = builder.Dialog(root(), "delete");
  Frame();
  Task<int32_t> shown = dialog->ShowDialogAsync();
  shown.Start();
  Frames(40);
  platform::Image shot;
  ASSERT_TRUE(engine.mainCamera().CaptureScreen(shot));
  auto at = [&](Vector2 p) {
    return shot.GetPixel(static_cast<int>(p.x), shot.height - 1 - static_cast<int>(p.y));
  };
  const Color corner = at({10, 10});
  // Its white margin at the left (the middle may show what the question is about).
  const Rect bounds = ui::UiSystem::Of(engine)
                          .PlacementOf(*dialog->mainPanel->GetComponent<ui::RectTransform>())
                          .ScreenBounds();
  const Color panel = at({bounds.x + 18, bounds.y + bounds.h / 2});
  EXPECT_LT(corner.r, 0.9f) << "the board is dimmed";
  EXPECT_GT(panel.r, 0.95f) << "the dialog's white panel is in front";
  EXPECT_GT(panel.g, 0.95f);
}

TEST(FitCanvasTest, TheShorterSideOfEveryScreenIsEightHundredUnits) {
  platform::HeadlessEngine engine(640, 480);
  ui::Canvas* canvas = ui::CreateCanvas();
  for (auto [w, h] : {std::pair{1280, 800}, {2340, 1080}, {1080, 2340}, {390, 844}}) {
    FitCanvasToScreen(*canvas, w, h);
    EXPECT_NEAR(canvas->ScaleFactorFor(w, h), std::min(w, h) / 800.0f, 1e-4f) << w << "x" << h;
  }
}

}  // namespace
}  // namespace plimsy
