// The busy overlay: hidden from creation, the colours and spinner of Show and Hide, the
// blocking layer, progress, and the spinner's endless fill.
#include "interface/loader_controller.h"

#include <gtest/gtest.h>

#include "interface_test_support.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using namespace plimsy::testing;
using platform::GameObject;

constexpr Color kSceneColour{0.9f, 0.85f, 1.0f, 0.3f};

class LoaderTest : public InterfaceTest {
 protected:
  LoaderTest() {
    behind = MakeButton(root(), "Behind", kStretched);
    behind->onClick.AddListener([this] { ++behindClicks; });
    GameObject* loaderRoot = MakeBox(root(), "Loader", kStretched);
    loaderRoot->SetActive(false);  // wired before it wakes, as a scene is
    layer = ui::CreateBlockingPanel(loaderRoot, "LoaderBlock");
    overlay = MakeImage(loaderRoot, "Overlay", kStretched, kSceneColour);
    overlay->raycastTarget = false;
    background = &MakeImage(&overlay->gameObject(), "Sky", kStretched)->gameObject();
    spinner = MakeImage(&overlay->gameObject(), "Spinner", {.size = {140, 140}});
    bar = ui::CreateSlider(&overlay->gameObject(), "Progress");
    loader = loaderRoot->AddComponent<LoaderController>();
    loader->mainPanel = &overlay->gameObject();
    loader->loaderImage = spinner;
    loader->progressBar = bar;
    loader->panelBackground = background;
    loader->blockPanel = layer;
    loaderRoot->SetActive(true);
    Frame();
  }

  ui::Button* behind = nullptr;
  int behindClicks = 0;
  ui::BlockingPanel* layer = nullptr;
  ui::Image* overlay = nullptr;
  GameObject* background = nullptr;
  ui::Image* spinner = nullptr;
  ui::Slider* bar = nullptr;
  LoaderController* loader = nullptr;
};

TEST_F(LoaderTest, TheLoaderIsHiddenFromItsCreation) {
  EXPECT_FALSE(loader->IsShown());
  EXPECT_FALSE(layer->gameObject().activeSelf());
  EXPECT_FALSE(bar->gameObject().activeSelf());
  EXPECT_FALSE(spinner->enabled());
  EXPECT_TRUE(spinner->gameObject().activeSelf());
  EXPECT_EQ(spinner->type, ui::ImageType::Filled);
  EXPECT_EQ(spinner->fillMethod, ui::FillMethod::Radial360);
  EXPECT_FLOAT_EQ(spinner->fillAmount, 0);
  EXPECT_FLOAT_EQ(bar->Value(), 0);
  EXPECT_EQ(loader->originalBackgroundColor, kSceneColour);
  EXPECT_EQ(loader->backgroundImage.Get(), overlay);
  Tap(Vector2{30, 30});
  EXPECT_EQ(behindClicks, 1) << "a hidden loader blocks nothing";
}

TEST_F(LoaderTest, ShowThenHideReturnsEverythingToTheSceneLook) {
  loader->Show(false, true, true, false, true);
  EXPECT_TRUE(loader->IsShown());
  EXPECT_EQ(overlay->color, kSceneColour) << "transparent: the scene's alpha";
  EXPECT_TRUE(spinner->enabled());
  EXPECT_TRUE(loader->IsSpinning());
  EXPECT_FALSE(background->activeSelf());
  EXPECT_FALSE(bar->gameObject().activeSelf());
  EXPECT_TRUE(layer->gameObject().activeSelf());
  EXPECT_EQ(layer->color, (Color{1, 1, 1, 0.5f})) << "half-transparent white";
  Frames(20);
  EXPECT_GT(spinner->fillAmount, 0);

  loader->Hide();
  EXPECT_FALSE(loader->IsShown());
  EXPECT_EQ(overlay->color, kSceneColour);
  EXPECT_FALSE(spinner->enabled());
  EXPECT_FLOAT_EQ(spinner->fillAmount, 0);
  EXPECT_FALSE(loader->IsSpinning());
  EXPECT_FALSE(layer->gameObject().activeSelf());
  Frames(20);
  EXPECT_FLOAT_EQ(spinner->fillAmount, 0) << "the spinner stopped";
}

TEST_F(LoaderTest, AnOpaqueShowKeepsTheSceneHueAtFullAlphaOverABlackLayer) {
  loader->Show(true, false, false, true, false);
  EXPECT_EQ(overlay->color, (Color{0.9f, 0.85f, 1.0f, 1}));
  EXPECT_EQ(layer->color, (Color{0, 0, 0, 0.5f}));
  EXPECT_TRUE(background->activeSelf());
  EXPECT_TRUE(bar->gameObject().activeSelf());
  EXPECT_FALSE(spinner->enabled());
  loader->Hide();
  EXPECT_EQ(overlay->color, kSceneColour);
}

TEST_F(LoaderTest, TheSpinnerFillsOverItsSpeedAndStartsAgainForever) {
  loader->speed = 0.5f;
  loader->Show(false, true, true, false, true);
  Frames(15);
  EXPECT_GT(spinner->fillAmount, 0.5f) << "eased: more than half after half the time";
  EXPECT_LT(spinner->fillAmount, 1);
  float lowest = 1;
  for (int i = 0; i < 600; ++i) {  // ten seconds: twenty cycles
    Frame();
    lowest = std::min(lowest, spinner->fillAmount);
  }
  EXPECT_LT(lowest, 0.1f) << "each cycle starts again";
  EXPECT_TRUE(loader->IsSpinning());
}

TEST_F(LoaderTest, ShowingAgainRestartsTheSpinnerFromWhereItIs) {
  loader->Show(false, true, true, false, true);
  Frames(20);
  const float at = spinner->fillAmount;
  loader->Show(false, true, true, false, true);
  EXPECT_FLOAT_EQ(spinner->fillAmount, at);
  EXPECT_TRUE(loader->IsSpinning());
  Frames(70);
  EXPECT_TRUE(loader->IsSpinning());
}

TEST_F(LoaderTest, ABadSpeedNeverSpinsAFrameForever) {
  loader->speed = 0;
  loader->Show(false, true, true, false, true);
  Frames(3);
  EXPECT_FALSE(loader->IsSpinning());
  EXPECT_FLOAT_EQ(spinner->fillAmount, 1);
}

TEST_F(LoaderTest, ThreeStepsOfThreeFillTheBarAndAFourthGoesPastOne) {
  loader->Show(true, false, false, true, false);
  for (int i = 1; i <= 3; ++i) {
    loader->AddProgress(3);
    EXPECT_NEAR(bar->Value(), i / 3.0f, 1e-6f);
  }
  EXPECT_NEAR(loader->currentProgressAmount, 1, 1e-6f);
  loader->AddProgress(3);
  EXPECT_NEAR(loader->currentProgressAmount, 4 / 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(bar->Value(), 1) << "the bar stops at full";
  loader->Hide();
  loader->Show(true, false, false, true, false);
  EXPECT_NEAR(loader->currentProgressAmount, 4 / 3.0f, 1e-6f) << "never reset";
}

TEST_F(LoaderTest, AStepCountThatIsNotPositiveAddsNothing) {
  LogCapture log;
  for (float steps : {0.0f, -2.0f, std::nanf(""), INFINITY}) loader->AddProgress(steps);
  EXPECT_FLOAT_EQ(loader->currentProgressAmount, 0);
  EXPECT_FLOAT_EQ(bar->Value(), 0);
  EXPECT_EQ(log.CountContaining("adds nothing"), 1) << "said once";
}

TEST_F(LoaderTest, WhileShownATapReachesNothingBehindIt) {
  loader->Show(false, true, true, false, true);
  Tap(Vector2{30, 30});
  Tap(Vector2{640, 400});
  EXPECT_EQ(behindClicks, 0);
  loader->Hide();
  Tap(Vector2{30, 30});
  EXPECT_EQ(behindClicks, 1);
}

TEST_F(LoaderTest, ALoaderBuiltActiveGetsItsSettingsBeforeItsFirstFrame) {
  // Components added to an active object wake before their fields are set: the first frame
  // still hides the loader and captures its colours.
  GameObject* other = MakeBox(root(), "Other", kStretched);
  ui::Image* panel = MakeImage(other, "Panel", kStretched, kSceneColour);
  auto* l = other->AddComponent<LoaderController>();
  l->mainPanel = &panel->gameObject();
  EXPECT_TRUE(panel->gameObject().activeSelf());
  Frame();
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_EQ(l->originalBackgroundColor, kSceneColour);
  l->Show(false, false, false, false, false);
  EXPECT_EQ(panel->color.a, 1);
}

}  // namespace
}  // namespace plimsy
