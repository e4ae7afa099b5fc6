#include "brushes/brush_drawer_factory.h"

#include <gtest/gtest.h>

#include <set>

#include "brushes/brush_test_support.h"
#include "brushes/polyline_brushes.h"

namespace plimsy {
namespace {

class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    templates = platform::GameObject::Create("Templates");
    templates->SetActive(false);
    data = std::make_shared<BrushDrawersData>();
    Add("A", /*isDefault=*/false);
    Add("B", true);
    Add("Hidden", true, /*hidden=*/true);
    Add("E", false, false, /*eraser=*/true);
    Add("C", false);
    factory = platform::GameObject::Create("Factory")->AddComponent<BrushDrawerFactory>();
    factory->availableDrawers = data;
    factory->onSelectedDrawerChanged.AddListener(
        [this](BrushDrawerBase* d) { announced.push_back(d ? d->name() : "null"); });
  }
  void Add(const std::string& name, bool isDefault, bool hidden = false, bool eraser = false) {
    testing::AddBrushTemplate(templates, *data, name, {isDefault, hidden, eraser});
  }

  platform::HeadlessEngine engine;
  platform::GameObject* templates = nullptr;
  std::shared_ptr<BrushDrawersData> data;
  BrushDrawerFactory* factory = nullptr;
  std::vector<std::string> announced;
};

TEST_F(FactoryTest, SelectingTheSameBrushTwiceCreatesOneDrawerAndAnnouncesTwice) {
  factory->SelectDrawerForDrawing("A");
  BrushDrawerBase* first = factory->SelectedBrushDrawer();
  factory->SelectDrawerForDrawing("A");
  EXPECT_EQ(factory->SelectedBrushDrawer(), first);
  EXPECT_EQ(factory->Pool().size(), 1u);
  EXPECT_EQ(announced, (std::vector<std::string>{"A", "A"}));
  EXPECT_EQ(first->name(), "A");
  EXPECT_EQ(first->gameObject().parent(), &factory->gameObject());
  EXPECT_TRUE(first->gameObject().activeInHierarchy());
  EXPECT_TRUE(first->IsSelected());
  EXPECT_FALSE(first->IsReplaying());
}

TEST_F(FactoryTest, AReplayTwinHasItsOwnDrawerAndGroupsActSeparately) {
  factory->SelectDrawerForDrawing("A");
  BrushDrawerBase* drawing = factory->SelectedBrushDrawer();
  factory->SelectDrawerForReplay("A");
  BrushDrawerBase* replay = factory->SelectedBrushDrawer();
  ASSERT_NE(drawing, replay);
  EXPECT_EQ(replay->name(), "A-ReplayDrawer");
  EXPECT_TRUE(replay->IsReplaying());
  EXPECT_EQ(announced, (std::vector<std::string>{"A"}));  // replay selections are not announced

  auto stroke = testing::MakeStroke("A");
  drawing->ProccessStroke(stroke);
  auto replayStroke = testing::MakeStroke("A");
  replay->ProccessStroke(replayStroke);
  factory->DisposeReplayDrawers();
  EXPECT_TRUE(replay->CanUndo() == false);
  EXPECT_TRUE(drawing->CanUndo());
  factory->HideNonReplayDrawers();
  EXPECT_TRUE(static_cast<PolylineBased*>(drawing)->IsHidden());
  EXPECT_FALSE(static_cast<PolylineBased*>(replay)->IsHidden());
  factory->ShowNonReplayDrawers();
  EXPECT_FALSE(static_cast<PolylineBased*>(drawing)->IsHidden());
  EXPECT_EQ(factory->GetDrawer("A-ReplayDrawer"), replay);  // still pooled after disposal
}

TEST_F(FactoryTest, TheDefaultIsTheFirstVisibleDefaultUntilSomethingIsRemembered) {
  factory->SelectDefaultOrLastSelectedBrush();
  EXPECT_EQ(factory->SelectedBrushDrawer()->name(), "B");
  factory->SelectDrawerForDrawing("C");
  factory->SelectDrawerForDrawing("E");  // the eraser is never remembered
  EXPECT_EQ(factory->LastSelectedBrush()->name(), "C");
  factory->SelectDefaultOrLastSelectedBrush();
  EXPECT_EQ(factory->SelectedBrushDrawer()->name(), "C");
}

TEST_F(FactoryTest, OnlyTheRememberedBrushIsEverDeselected) {
  factory->SelectDrawerForDrawing("A");
  BrushDrawerBase* a = factory->SelectedBrushDrawer();
  factory->SelectDrawerForDrawing("E");
  BrushDrawerBase* e = factory->SelectedBrushDrawer();
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(e->IsSelected());
  factory->SelectDrawerForDrawing("A");
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(e->IsSelected());  // stays set: E was never the remembered brush
  factory->SelectDrawerForDrawing("B");
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(factory->SelectedBrushDrawer()->IsSelected());
}

TEST_F(FactoryTest, GetDrawerNeverCreatesAndAnUnknownNameFails) {
  EXPECT_EQ(factory->GetDrawer("A"), nullptr);
  EXPECT_TRUE(factory->Pool().empty());
  factory->SelectDrawerForDrawing("A");
  EXPECT_THROW(factory->SelectDrawerForDrawing("Nope"), std::invalid_argument);
  EXPECT_EQ(factory->SelectedBrushDrawer(), nullptr);
  EXPECT_EQ(factory->Pool().size(), 1u);
}

TEST_F(FactoryTest, RandomPicksRepeatBySeedAndAvoidHiddenAndEraserBrushes) {
  std::set<std::string> picked;
  for (int seed = -50; seed < 50; ++seed) {
    factory->SelectRandomDrawer(seed, true);
    std::string name = factory->SelectedBrushDrawer()->name();
    factory->SelectRandomDrawer(seed, true);
    EXPECT_EQ(factory->SelectedBrushDrawer()->name(), name);
    picked.insert(name);
  }
  EXPECT_EQ(picked, (std::set<std::string>{"A-ReplayDrawer", "B-ReplayDrawer", "C-ReplayDrawer"}));
}

TEST_F(FactoryTest, ADestroyedDrawerCountsAsMissing) {
  factory->SelectDrawerForDrawing("A");
  platform::GameObject::Destroy(&factory->SelectedBrushDrawer()->gameObject());
  engine.Step(1.0 / 60);
  EXPECT_EQ(factory->SelectedBrushDrawer(), nullptr);
  EXPECT_EQ(factory->GetDrawer("A"), nullptr);
  factory->SelectDrawerForDrawing("A");  // made anew
  EXPECT_NE(factory->SelectedBrushDrawer(), nullptr);
  EXPECT_EQ(factory->Pool().size(), 1u);
}

}  // namespace
}  // namespace plimsy

namespace plimsy {
namespace {

// A brush that, like the debug brush, can neither hide nor show.
class Unhideable : public PolylineBased {
 public:
  PLIMSY_COMPONENT(Unhideable)
  void Hide() override { throw NotImplementedError("Hide is not implemented"); }
  void Show() override { throw NotImplementedError("Show is not implemented"); }
};

TEST_F(FactoryTest, ABrushThatCannotHideDoesNotStopTheRestOfItsGroup) {
  testing::AddBrushTemplate<Unhideable>(templates, *data, "Stubborn", {.isHidden = true});
  factory->SelectDrawerForDrawing("Stubborn");
  factory->SelectDrawerForDrawing("A");
  factory->HideNonReplayDrawers();
  EXPECT_TRUE(static_cast<PolylineBased*>(factory->GetDrawer("A"))->IsHidden());
  factory->ShowNonReplayDrawers();
  EXPECT_FALSE(static_cast<PolylineBased*>(factory->GetDrawer("A"))->IsHidden());
}

}  // namespace
}  // namespace plimsy
