// The colour palette: rebuilding per brush, keeping the colour chosen last, the preview and the
// swatch highlight, sliding out for brushes without colours, the show button, and the forced
// hide that waits for its slide.
#include "interface/colors_palette_controller.h"

#include <gtest/gtest.h>

#include "brushes/brush_test_support.h"
#include "brushes/polyline_brushes.h"
#include "interface_test_support.h"

namespace plimsy {
namespace {

using namespace plimsy::testing;
using platform::GameObject;
using platform::Task;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 0.8f, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kYellow{1, 0.9f, 0, 1};
constexpr Color kBlack{0, 0, 0, 1};

class PaletteTest : public InterfaceTest {
 protected:
  PaletteTest() {
    // The swatch template: a tinted disc that is its own button, with a highlight ring.
    ui::Button* swatchButton = MakeButton(templates, "Swatch", {.size = {96, 96}});
    ui::Image* ring = MakeImage(&swatchButton->gameObject(), "Ring", {.size = {110, 110}});
    ring->raycastTarget = false;
    auto* swatch = swatchButton->gameObject().AddComponent<PaletteColorItem>();
    swatch->targetButton = swatchButton;
    swatch->highlightedImage = ring;

    ui::Image* strip =
        MakeImage(root(), "PaletteStrip", {{0, 0.5f}, {0, 0.5f}, {80, 0}, {120, 700}});
    paletteObject = &strip->gameObject();
    content = MakeBox(paletteObject, "Swatches", kStretched);
    preview = MakeImage(paletteObject, "Current", {{0.5f, 1}, {0.5f, 1}, {0, -60}, {96, 96}});
    showButton = MakeButton(root(), "ShowPalette", {{0, 0}, {0, 0}, {70, 70}, {110, 110}});

    animated = paletteObject->AddComponent<Animated>();
    slideIn = std::make_shared<AnimationAsset>();
    slideIn->animateWhenActivated = false;
    slideIn->animateScale = false;
    slideIn->animatePosition = true;
    slideIn->direction = MoveDirection::Horizontal;
    slideIn->positionFromValue = -200;
    slideIn->positionDuration = 0.3f;
    slideOut = std::make_shared<AnimationAsset>(*slideIn);
    slideOut->positionFromValue = 80;
    slideOut->setPositionEndValue = true;
    slideOut->positionEndValue = -200;
    slideOut->positionDuration = 0.4f;
    slideOut->positionEase = platform::Ease::InBack;
    animated->animationAsset = slideIn;
    animated->backwardAnimationAsset = slideOut;
    animated->supportsBackwardsAnimation = true;

    palette = paletteObject->AddComponent<ColorsPaletteController>();
    palette->selectableItemTemplate = swatch;
    palette->itemsContentRoot = content;
    palette->animatedPalette = animated;
    palette->currentColorImage = preview;
    palette->showBtn = showButton;
    showButton->onClick.AddListener([this] { palette->ShowIfSupported(); });
  }

  // A brush with a colour table (null colours: none) that the user may or may not change.
  BrushDrawerBase* Brush(const std::string& name, std::vector<Color> colours,
                         bool canChange = true) {
    auto* drawer = MakeDrawer<PolylineBased>(name);
    auto settings = std::make_shared<ColorsAsset>();
    settings->ColorsCanBeChanged = canChange;
    settings->colorsDescriptorsAsset = MakePalette(std::move(colours));
    drawer->brushColorsAsset = settings;
    return drawer;
  }
  PaletteColorItem* Swatch(size_t i) { return palette->children.at(i).Get(); }
  Color Chosen() const {
    const PaletteColorItem* s = palette->SelectedItem();
    return s && s->colorDescriptor ? s->colorDescriptor->color : Color{};
  }
  Color Preferred(BrushDrawerBase* brush) const {
    const auto& c = brush->brushColorsAsset->PrefferedStrokeColor;
    return c ? c->color : Color{};
  }
  int Highlighted() const {
    int n = 0;
    for (auto& s : palette->children) n += s->IsHighlighted() ? 1 : 0;
    return n;
  }
  void SpreadOut() {
    for (size_t i = 0; i < palette->children.size(); ++i)
      palette->children[i]->gameObject().GetComponent<ui::RectTransform>()->anchoredPosition = {
          0, 250 - 110.0f * static_cast<float>(i)};
  }
  float X() const { return paletteObject->GetComponent<ui::RectTransform>()->anchoredPosition.x; }
  bool ShowButtonVisible() const { return showButton->gameObject().activeSelf(); }

  GameObject* paletteObject = nullptr;
  GameObject* content = nullptr;
  ui::Image* preview = nullptr;
  ui::Button* showButton = nullptr;
  Animated* animated = nullptr;
  std::shared_ptr<AnimationAsset> slideIn, slideOut;
  ColorsPaletteController* palette = nullptr;
};

TEST_F(PaletteTest, TheFirstBrushGetsSwatchesInItsOrderWithTheFirstChosenAndPreviewed) {
  BrushDrawerBase* marker = Brush("Marker", {kGreen, kRed, kBlue});
  palette->PopulatePalette(marker);
  ASSERT_EQ(palette->children.size(), 3u);
  EXPECT_EQ(Swatch(1)->gameObject().GetComponent<ui::Image>()->color, kRed) << "tinted";
  EXPECT_EQ(Chosen(), kGreen);
  EXPECT_EQ(Preferred(marker), kGreen);
  EXPECT_EQ(palette->lastSelectedColor->color, kGreen);
  EXPECT_EQ(preview->color, kGreen);
  EXPECT_TRUE(Swatch(0)->IsHighlighted());
  EXPECT_EQ(Highlighted(), 1);
  EXPECT_FALSE(palette->isHidden);
  EXPECT_FALSE(ShowButtonVisible());
}

TEST_F(PaletteTest, ATappedSwatchBecomesTheBrushColourThePreviewAndTheOnlyHighlight) {
  BrushDrawerBase* marker = Brush("Marker", {kGreen, kRed, kBlue});
  palette->PopulatePalette(marker);
  SpreadOut();
  Tap(Swatch(2)->gameObject());
  EXPECT_EQ(Chosen(), kBlue);
  EXPECT_EQ(Preferred(marker), kBlue);
  EXPECT_EQ(preview->color, kBlue);
  EXPECT_TRUE(Swatch(2)->IsHighlighted());
  EXPECT_EQ(Highlighted(), 1);
}

TEST_F(PaletteTest, RedChosenOnOneBrushIsChosenOnTheNextBrushThatOffersIt) {
  BrushDrawerBase* a = Brush("A", {kGreen, kRed, kBlue});
  Color paleRed = kRed;
  paleRed.a = 0.5f;  // equal red, green and blue: the same colour
  BrushDrawerBase* b = Brush("B", {kYellow, paleRed});
  palette->PopulatePalette(a);
  SpreadOut();
  Tap(Swatch(1)->gameObject());
  palette->PopulatePalette(b);
  ASSERT_EQ(palette->children.size(), 2u);
  EXPECT_EQ(palette->SelectedItem(), Swatch(1));
  EXPECT_EQ(Preferred(b), paleRed) << "B draws with its own red entry";
  EXPECT_EQ(b->brushColorsAsset->PrefferedStrokeColor, b->brushColorsAsset->GetAllColors()[1]);
  EXPECT_EQ(Highlighted(), 1);
  EXPECT_TRUE(Swatch(1)->IsHighlighted());
}

TEST_F(PaletteTest, ABrushWithoutTheLastColourTakesItsFirstAndRedIsNotRestoredLater) {
  BrushDrawerBase* a = Brush("A", {kGreen, kRed, kBlue});
  BrushDrawerBase* b = Brush("B", {kYellow, kBlue});
  BrushDrawerBase* c = Brush("C", {kBlack, kRed});
  palette->PopulatePalette(a);
  SpreadOut();
  Tap(Swatch(1)->gameObject());  // red
  palette->PopulatePalette(b);
  EXPECT_EQ(Chosen(), kYellow);
  EXPECT_EQ(Preferred(b), kYellow);
  EXPECT_EQ(palette->lastSelectedColor->color, kYellow);
  palette->PopulatePalette(a);  // A has no yellow: its first colour
  EXPECT_EQ(Chosen(), kGreen);
  palette->PopulatePalette(b);
  SpreadOut();
  Tap(Swatch(1)->gameObject());  // blue
  palette->PopulatePalette(a);
  EXPECT_EQ(Chosen(), kBlue) << "A offers blue";
  palette->PopulatePalette(c);
  EXPECT_EQ(Chosen(), kBlack) << "red is not remembered behind blue";
}

TEST_F(PaletteTest, ABrushWithoutColoursSlidesThePaletteOutAndABrushWithColoursBackIn) {
  palette->PopulatePalette(Brush("Marker", {kRed, kBlue}));
  Frames(30);
  const float shown = X();
  EXPECT_FLOAT_EQ(shown, 80);
  struct Case {
    const char* name;
    BrushDrawerBase* brush;
  };
  BrushDrawerBase* noTable = MakeDrawer<PolylineBased>("Chalk");
  const Case cases[] = {{"no colour component", noTable},
                        {"colours it may not change", Brush("Rainbow", {kRed}, false)},
                        {"no brush", nullptr}};
  for (const Case& c : cases) {
    palette->PopulatePalette(c.brush);
    EXPECT_TRUE(palette->isHidden) << c.name;
    EXPECT_FALSE(palette->isSupported) << c.name;
    EXPECT_FALSE(ShowButtonVisible()) << c.name;
    Frames(30);
    EXPECT_FLOAT_EQ(X(), -200) << c.name;
    palette->PopulatePalette(Brush("Crayon", {kYellow}));
    EXPECT_FALSE(palette->isHidden) << c.name;
    EXPECT_FALSE(ShowButtonVisible()) << c.name;
    EXPECT_FLOAT_EQ(X(), -200) << "slides in from the start";
    Frames(30);
    EXPECT_FLOAT_EQ(X(), shown) << c.name;
  }
}

TEST_F(PaletteTest, HidingABrushsPaletteShowsItsButtonWhichBringsItBack) {
  palette->PopulatePalette(Brush("Marker", {kRed, kBlue}));
  palette->Hide();
  EXPECT_TRUE(palette->isHidden);
  EXPECT_TRUE(ShowButtonVisible());
  Frames(30);
  Tap(showButton->gameObject());
  EXPECT_FALSE(palette->isHidden);
  EXPECT_FALSE(ShowButtonVisible());
  Frames(30);
  EXPECT_FLOAT_EQ(X(), 80);
  palette->Hide();
  palette->Hide();  // already out: the button stays, no second slide
  EXPECT_TRUE(ShowButtonVisible());
}

TEST_F(PaletteTest, ForceHideWaitsForTheWholeSlideAndHidesTheButton) {
  palette->PopulatePalette(Brush("Marker", {kRed, kBlue}));
  Frames(30);
  Task<void> hide = palette->ForceHideAsync();
  hide.Start();
  EXPECT_FALSE(ShowButtonVisible());
  int frames = 0;
  while (!hide.IsDone() && frames < 200) {
    EXPECT_FALSE(palette->isHidden) << "set only when the slide is over";
    palette->ShowIfSupported();  // finds the palette still marked visible: nothing happens
    Frame();
    ++frames;
  }
  ASSERT_TRUE(hide.IsDone());
  EXPECT_TRUE(palette->isHidden);
  EXPECT_FLOAT_EQ(X(), -200) << "at its end the moment the wait completes";
  EXPECT_GE(frames, 24) << "0.4 s of slide";
  EXPECT_LE(frames, 26);
  EXPECT_FALSE(ShowButtonVisible());
}

TEST_F(PaletteTest, ForceHideOnAHiddenPaletteCompletesAtOnceAndHidesTheButton) {
  palette->PopulatePalette(Brush("Marker", {kRed}));
  palette->Hide();
  ASSERT_TRUE(ShowButtonVisible());
  Task<void> hide = palette->ForceHideAsync();
  hide.Start();
  EXPECT_TRUE(hide.IsDone());
  EXPECT_FALSE(ShowButtonVisible());
}

TEST_F(PaletteTest, AnEmptyColourTableLeavesNoSelectionAndThePreviewAsItWas) {
  palette->PopulatePalette(Brush("Marker", {kRed}));
  BrushDrawerBase* empty = Brush("Empty", {});
  palette->PopulatePalette(empty);
  EXPECT_TRUE(palette->children.empty());
  EXPECT_EQ(palette->SelectedItem(), nullptr);
  EXPECT_EQ(preview->color, kRed);
  EXPECT_EQ(empty->brushColorsAsset->PrefferedStrokeColor, nullptr);
}

TEST_F(PaletteTest, WithoutAnAnimationThePaletteStillKeepsItsState) {
  palette->animatedPalette = nullptr;
  palette->PopulatePalette(nullptr);
  EXPECT_TRUE(palette->isHidden);
  Task<void> hide = palette->ForceHideAsync();
  hide.Start();
  EXPECT_TRUE(hide.IsDone());
  palette->PopulatePalette(Brush("Marker", {kRed}));
  EXPECT_FALSE(palette->isHidden);
}

}  // namespace
}  // namespace plimsy
