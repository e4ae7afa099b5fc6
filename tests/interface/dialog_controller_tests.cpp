// The modal dialog: results by button, the blocking layer (made once, placed behind the
// dialog's branch, swallowing taps), the condition form, and copies of a dialog template.
#include "interface/dialog_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "interface_test_support.h"

namespace plimsy {
namespace {

using namespace plimsy::testing;
using platform::GameObject;
using platform::Task;

class DialogTest : public InterfaceTest {
 protected:
  DialogTest() {
    behind = MakeButton(root(), "Behind", kStretched);
    behind->onClick.AddListener([this] { ++behindClicks; });
    dialogRoot = MakeBox(root(), "SaveDialog", kStretched);
    panel = MakeImage(dialogRoot, "Panel", {.size = {600, 300}})
                ->gameObject()
                .GetComponent<ui::RectTransform>();
    for (int i = 0; i < 3; ++i)
      buttons.push_back(MakeButton(
          &panel->gameObject(), "Button" + std::to_string(i),
          {.position = {-200.0f + 200.0f * static_cast<float>(i), 0}, .size = {120, 120}}));
    layerTemplate = MakeImage(templates, "BlockLayer", kStretched, {0, 0, 0, 0.5f})
                        ->gameObject()
                        .GetComponent<ui::RectTransform>();
    dialog = dialogRoot->AddComponent<DialogController>();
    dialog->mainPanel = &panel->gameObject();
    dialog->blockPanelTemplate = &layerTemplate->gameObject();
    for (ui::Button* b : buttons) dialog->buttons.emplace_back(b);
    dialog->onButtonPressed.AddListener([this](int32_t i) { pressed.push_back(i); });
    Frame();  // Start hides the panel
  }

  int LayersUnder(const GameObject& host) const {
    int n = 0;
    for (size_t i = 0; i < host.ChildCount(); ++i)
      if (host.Child(i)->name() == "BlockLayer" && !host.Child(i)->IsDestroyed()) ++n;
    return n;
  }

  ui::Button* behind = nullptr;
  int behindClicks = 0;
  GameObject* dialogRoot = nullptr;
  ui::RectTransform* panel = nullptr;
  std::vector<ui::Button*> buttons;
  ui::RectTransform* layerTemplate = nullptr;
  DialogController* dialog = nullptr;
  std::vector<int32_t> pressed;
};

TEST_F(DialogTest, TheDialogStartsClosed) {
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_FALSE(dialog->IsOpen());
  EXPECT_EQ(dialog->pressedBtnIndex, -1);
  EXPECT_FALSE(dialog->blockPanelInstance);
}

TEST_F(DialogTest, AThreeButtonDialogCompletesWithTheIndexOfTheButtonTapped) {
  for (int index = 0; index < 3; ++index) {
    pressed.clear();
    Task<int32_t> shown = dialog->ShowDialogAsync();
    shown.Start();
    Frame();
    ASSERT_TRUE(dialog->IsOpen());
    ASSERT_TRUE(dialog->blockPanelInstance->activeSelf());
    Tap(buttons[static_cast<size_t>(index)]->gameObject());
    ASSERT_TRUE(RunUntilDone(shown));
    EXPECT_EQ(shown.Get(), index);
    EXPECT_EQ(pressed, std::vector<int32_t>{index}) << "onButtonPressed once with the index";
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(dialog->blockPanelInstance->activeSelf());
  }
}

TEST_F(DialogTest, ThePressIsSeenAtTheNextFrameAndTheLaterOfTwoPressesInOneFrameWins) {
  Task<int32_t> shown = dialog->ShowDialogAsync();
  shown.Start();
  Frame();
  buttons[2]->Click();
  buttons[0]->Click();
  EXPECT_FALSE(shown.IsDone());
  Frame();
  ASSERT_TRUE(shown.IsDone());
  EXPECT_EQ(shown.Get(), 0);
  EXPECT_EQ(pressed, (std::vector<int32_t>{2, 0}));
}

TEST_F(DialogTest, ShowingTheDialogTwiceMakesTheBlockingLayerOnce) {
  for (int round = 0; round < 2; ++round) {
    Task<int32_t> shown = dialog->ShowDialogAsync();
    shown.Start();
    Frame();
    buttons[1]->Click();
    ASSERT_TRUE(RunUntilDone(shown));
  }
  EXPECT_EQ(LayersUnder(*dialogRoot), 1);
}

TEST_F(DialogTest, TheBlockingLayerLiesBehindTheDialogAndSwallowsTapsOutsideIt) {
  Task<int32_t> shown = dialog->ShowDialogAsync();
  shown.Start();
  Frame();
  GameObject* layer = dialog->blockPanelInstance.Get();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->parent(), dialogRoot);
  EXPECT_LT(layer->SiblingIndex(), panel->gameObject().SiblingIndex());
  Tap(Vector2{40, 40});  // on the layer, over the button behind it
  EXPECT_EQ(behindClicks, 0);
  EXPECT_TRUE(dialog->IsOpen());
  auto hits = ui::RaycastAll(CentreOf(buttons[0]->gameObject()));
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject, &buttons[0]->gameObject()) << "the dialog is in front";
  buttons[0]->Click();
  ASSERT_TRUE(RunUntilDone(shown));
  Tap(Vector2{40, 40});
  EXPECT_EQ(behindClicks, 1) << "closed, the layer no longer blocks";
}

TEST_F(DialogTest, ADialogWithoutALayerTemplateShowsNoLayerAndTheScreenStaysTouchable) {
  dialog->blockPanelTemplate = nullptr;
  Task<int32_t> shown = dialog->ShowDialogAsync();
  shown.Start();
  Frame();
  EXPECT_FALSE(dialog->blockPanelInstance);
  EXPECT_EQ(LayersUnder(*dialogRoot), 0);
  Tap(Vector2{40, 40});
  EXPECT_EQ(behindClicks, 1);
  EXPECT_FALSE(shown.IsDone());
}

TEST_F(DialogTest, APressWhileClosedIsForgottenByTheNextShowing) {
  dialog->pressedBtnIndex = 2;  // as a press through some other binding would leave it
  Task<int32_t> shown = dialog->ShowDialogAsync();
  shown.Start();
  EXPECT_EQ(dialog->pressedBtnIndex, -1);
  Frames(3);
  EXPECT_FALSE(shown.IsDone());
  buttons[1]->Click();
  ASSERT_TRUE(RunUntilDone(shown));
  EXPECT_EQ(shown.Get(), 1);
}

TEST_F(DialogTest, TheConditionFormCompletesWhenItsConditionHoldsWithTheIndexAtThatMoment) {
  bool done = false;
  Task<int32_t> shown = dialog->ShowDialogAsync([&done] { return done; });
  shown.Start();
  Frames(3);
  buttons[1]->Click();
  Frames(3);
  EXPECT_FALSE(shown.IsDone()) << "a press alone does not end it";
  EXPECT_TRUE(dialog->IsOpen());
  done = true;
  Frame();
  ASSERT_TRUE(shown.IsDone());
  EXPECT_EQ(shown.Get(), 1);
  EXPECT_FALSE(dialog->IsOpen());

  Task<int32_t> unanswered = dialog->ShowDialogAsync([] { return true; });
  unanswered.Start();
  ASSERT_TRUE(RunUntilDone(unanswered));
  EXPECT_EQ(unanswered.Get(), -1);
}

TEST_F(DialogTest, ShowingBeforeTheFirstFrameOfANewDialogKeepsItOpen) {
  GameObject* other = MakeBox(root(), "Other", kStretched);
  ui::Image* p = MakeImage(other, "OtherPanel");
  ui::Button* ok = MakeButton(&p->gameObject(), "Ok");
  auto* d = other->AddComponent<DialogController>();
  d->mainPanel = &p->gameObject();
  d->buttons.emplace_back(ok);
  Task<int32_t> shown = d->ShowDialogAsync();
  shown.Start();
  Frame();  // Start runs now and must not hide the open panel
  EXPECT_TRUE(d->IsOpen());
  Tap(ok->gameObject());
  ASSERT_TRUE(RunUntilDone(shown));
  EXPECT_EQ(shown.Get(), 0);
  EXPECT_EQ(ok->onClick.ListenerCount(), 1u) << "buttons are wired once";
}

TEST_F(DialogTest, ASecondShowingOfAnOpenDialogEndsWithTheFirstOnTheSameIndex) {
  Task<int32_t> first = dialog->ShowDialogAsync();
  first.Start();
  Frames(2);
  Task<int32_t> second = dialog->ShowDialogAsync();
  second.Start();
  Frame();
  Tap(buttons[1]->gameObject());
  ASSERT_TRUE(RunUntilDone(first));
  ASSERT_TRUE(RunUntilDone(second));
  EXPECT_EQ(first.Get(), 1);
  EXPECT_EQ(second.Get(), 1);
  EXPECT_EQ(pressed, std::vector<int32_t>{1});
  EXPECT_EQ(LayersUnder(*dialogRoot), 1);
  EXPECT_FALSE(dialog->IsOpen());
}

TEST_F(DialogTest, ADialogDestroyedWhileOpenCompletesWithMinusOne) {
  Task<int32_t> shown = dialog->ShowDialogAsync();
  shown.Start();
  Frame();
  GameObject::Destroy(dialogRoot);
  ASSERT_TRUE(RunUntilDone(shown, 5));
  EXPECT_EQ(shown.Get(), -1);
}

TEST_F(DialogTest, ACopiedDialogAnswersWithItsOwnButtons) {
  GameObject* copy = GameObject::Instantiate(*dialogRoot, root());
  auto* copied = copy->GetComponent<DialogController>();
  ASSERT_TRUE(copied);
  Frame();
  ASSERT_NE(copied->mainPanel.Get(), &panel->gameObject());
  ASSERT_EQ(copied->buttons.size(), 3u);
  ui::Button* copiedButton = copied->buttons[2].Get();
  ASSERT_TRUE(copiedButton);
  EXPECT_NE(copiedButton, buttons[2]);
  EXPECT_EQ(copied->blockPanelTemplate.Get(), &layerTemplate->gameObject());
  Task<int32_t> shown = copied->ShowDialogAsync();
  shown.Start();
  Frame();
  Tap(copiedButton->gameObject());
  ASSERT_TRUE(RunUntilDone(shown));
  EXPECT_EQ(shown.Get(), 2);
  EXPECT_TRUE(pressed.empty()) << "the original's listeners are not copied";
  EXPECT_EQ(copied->blockPanelInstance->parent(), copy);
}

// ---- Where the blocking layer goes ----

TEST(DialogHostTest, TheBestHostIsACanvasOrAnElementStretchedOverItsParent) {
  platform::HeadlessEngine engine(640, 480);
  ui::Canvas* canvas = ui::CreateCanvas();
  struct Case {
    const char* name;
    Vector2 min, max;
    bool host;
  };
  const Case cases[] = {
      {"stretched", {0, 0}, {1, 1}, true},
      {"within the tolerance", {0, 5e-6f}, {1 - 5e-6f, 1}, true},
      {"just outside it", {0, 0}, {1, 1 - 2e-5f}, false},
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, false},
      {"a bottom bar", {0, 0}, {1, 0}, false},
  };
  for (const Case& c : cases) {
    GameObject* o = MakeBox(&canvas->gameObject(), c.name, {c.min, c.max});
    EXPECT_EQ(DialogController::IsBestHost(*o->GetComponent<ui::RectTransform>()), c.host)
        << c.name;
  }
  GameObject* nested = MakeBox(&canvas->gameObject(), "Nested");
  nested->AddComponent<ui::Canvas>();
  EXPECT_TRUE(DialogController::IsBestHost(*nested->GetComponent<ui::RectTransform>()));
}

TEST_F(DialogTest, ALayerForADeeplyPlacedDialogTakesThePlaceOfItsBranchUnderTheHost) {
  // Screen (stretched) > [Toolbar, Column > Panel, Footer]: the host is Screen and the layer
  // takes Column's place, so the toolbar is below the layer and the column and footer above.
  GameObject* screen = MakeBox(root(), "Screen", kStretched);
  MakeImage(screen, "Toolbar", {{0, 1}, {1, 1}, {}, {0, 120}});
  GameObject* column = MakeBox(screen, "Column", {.size = {700, 700}});
  ui::Image* deepPanel = MakeImage(column, "DeepPanel");
  ui::Button* yes = MakeButton(&deepPanel->gameObject(), "Yes");
  MakeImage(screen, "Footer", {{0, 0}, {1, 0}, {}, {0, 80}});
  auto* d = screen->AddComponent<DialogController>();
  d->mainPanel = &deepPanel->gameObject();
  d->blockPanelTemplate = &layerTemplate->gameObject();
  d->buttons.emplace_back(yes);
  Frame();

  ui::RectTransform* last = nullptr;
  ui::RectTransform* host = d->FindBestRootToHostBlockPanel(last);
  EXPECT_EQ(host, screen->GetComponent<ui::RectTransform>());
  EXPECT_EQ(last, column->GetComponent<ui::RectTransform>());

  Task<int32_t> shown = d->ShowDialogAsync();
  shown.Start();
  Frame();
  GameObject* layer = d->blockPanelInstance.Get();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->parent(), screen);
  std::vector<std::string> order;
  for (size_t i = 0; i < screen->ChildCount(); ++i) order.push_back(screen->Child(i)->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Toolbar", "BlockLayer", "Column", "Footer"}));
  Tap(yes->gameObject());
  ASSERT_TRUE(RunUntilDone(shown));
  EXPECT_EQ(shown.Get(), 0);
}

TEST_F(DialogTest, APanelThatIsItselfASuitableHostGetsTheLayerJustBehindIt) {
  panel->StretchToParent();
  ui::RectTransform* last = reinterpret_cast<ui::RectTransform*>(1);
  EXPECT_EQ(dialog->FindBestRootToHostBlockPanel(last), panel);
  EXPECT_EQ(last, nullptr);
  Task<int32_t> shown = dialog->ShowDialogAsync();
  shown.Start();
  Frame();
  GameObject* layer = dialog->blockPanelInstance.Get();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->parent(), dialogRoot);
  EXPECT_EQ(layer->SiblingIndex() + 1, panel->gameObject().SiblingIndex());
  Tap(Vector2{5, 5});
  EXPECT_EQ(behindClicks, 0);
}

}  // namespace
}  // namespace plimsy
