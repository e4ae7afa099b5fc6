// The generic item list and the brushes panel: building from the data, the selection chain
// through real taps, rebuilding, and a panel that selects a brush and closes.
#include "interface/selectable_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brushes/brush_test_support.h"
#include "interface/brushes_panel_controller.h"
#include "interface_test_support.h"
#include "support/test_support.h"

namespace plimsy {
namespace {

using namespace plimsy::testing;
using platform::GameObject;

// An item of a list of numbers that logs what happens to it.
class NumberItem : public SelectableItem<int> {
 public:
  PLIMSY_COMPONENT(NumberItem)
  void Initialize(const int& itemData) override {
    SelectableItem<int>::Initialize(itemData);
    value = itemData;
  }
  void OnItemDeselected() override {
    ++deselections;
    SelectableItem<int>::OnItemDeselected();
  }
  int value = -1;
  int deselections = 0;
};

class NumberList : public SelectableItemsListController<int, NumberItem> {
 public:
  PLIMSY_COMPONENT(NumberList)
  std::vector<int> GetDataSourceList() override { return data; }
  std::vector<int> data;
};

class ItemListTest : public InterfaceTest {
 protected:
  ItemListTest() {
    ui::Button* button = MakeButton(templates, "Item", {.size = {120, 120}});
    auto* item = button->gameObject().AddComponent<NumberItem>();
    item->targetButton = button;
    content = MakeBox(root(), "Content", kStretched);
    list = MakeBox(root(), "List")->AddComponent<NumberList>();
    list->selectableItemTemplate = item;
    list->itemsContentRoot = content;
    list->onItemSelected.AddListener([this](NumberItem* i) { selected.push_back(i); });
  }
  // Spreads the items out so that each can be tapped.
  void SpreadOut() {
    for (size_t i = 0; i < list->children.size(); ++i)
      list->children[i]->gameObject().GetComponent<ui::RectTransform>()->anchoredPosition = {
          -300.0f + 200.0f * static_cast<float>(i), 0};
  }
  std::vector<int> Values() const {
    std::vector<int> out;
    for (auto& c : list->children) out.push_back(c->value);
    return out;
  }
  size_t LiveChildrenOfContent() const {
    size_t n = 0;
    for (size_t i = 0; i < content->ChildCount(); ++i)
      if (!content->Child(i)->IsDestroyed()) ++n;
    return n;
  }

  GameObject* content = nullptr;
  NumberList* list = nullptr;
  std::vector<NumberItem*> selected;
};

TEST_F(ItemListTest, InitializeBuildsOneItemPerElementInDataOrderWithNoSelection) {
  list->data = {7, 8, 9};
  list->Initialize();
  EXPECT_EQ(Values(), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(list->SelectedItem(), nullptr);
  ASSERT_EQ(content->ChildCount(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(content->Child(i), &list->children[i]->gameObject());
    EXPECT_TRUE(content->Child(i)->activeInHierarchy());
    EXPECT_EQ(list->children[i]->targetButton->gameObject().parent(), content)
        << "each item's button is its own copy";
  }
}

TEST_F(ItemListTest, TappingTheSecondOfThreeItemsSelectsItAndDeselectsTheOthers) {
  list->data = {1, 2, 3};
  list->Initialize();
  SpreadOut();
  NumberItem* second = list->children[1].Get();
  Tap(second->gameObject());
  EXPECT_TRUE(second->IsSelected());
  EXPECT_EQ(list->SelectedItem(), second);
  EXPECT_EQ(list->children[0]->deselections, 1);
  EXPECT_EQ(list->children[2]->deselections, 1);
  EXPECT_EQ(second->deselections, 0);
  EXPECT_EQ(selected, std::vector<NumberItem*>{second});

  NumberItem* third = list->children[2].Get();
  Tap(third->gameObject());
  EXPECT_FALSE(second->IsSelected());
  EXPECT_EQ(list->SelectedItem(), third);
  EXPECT_EQ((std::vector<NumberItem*>{second, third}), selected);
}

TEST_F(ItemListTest, TappingTheSelectedItemAgainRaisesTheSelectionAgain) {
  list->data = {1, 2, 3};
  list->Initialize();
  SpreadOut();
  NumberItem* first = list->children[0].Get();
  Tap(first->gameObject());
  Tap(first->gameObject());
  EXPECT_EQ(selected, (std::vector<NumberItem*>{first, first}));
  EXPECT_TRUE(first->IsSelected());
}

TEST_F(ItemListTest, InitializingTwiceLeavesOnlyTheSecondSetWithNoSelection) {
  list->data = {1, 2, 3};
  list->Initialize();
  list->SelectItem(list->children[0].Get());
  list->data = {4, 5};
  list->Initialize();
  Frame();  // destroyed objects are removed in this frame
  EXPECT_EQ(Values(), (std::vector<int>{4, 5}));
  EXPECT_EQ(LiveChildrenOfContent(), 2u);
  EXPECT_EQ(content->ChildCount(), 2u);
  EXPECT_EQ(list->SelectedItem(), nullptr);
}

TEST_F(ItemListTest, ClearSkipsItemsThatWereAlreadyDestroyed) {
  list->data = {1, 2, 3};
  list->Initialize();
  GameObject::Destroy(&list->children[1]->gameObject());
  Frame();
  list->Clear();
  Frame();
  EXPECT_TRUE(list->children.empty());
  EXPECT_EQ(content->ChildCount(), 0u);
}

TEST_F(ItemListTest, AnEmptyDataSourceGivesAnEmptyListAndNoSelection) {
  list->data = {1};
  list->Initialize();
  list->data = {};
  list->Initialize();
  EXPECT_TRUE(list->children.empty());
  EXPECT_EQ(list->SelectedItem(), nullptr);
}

TEST_F(ItemListTest, ItemsBuiltUnderAClosedPanelStillSelectWithTheirOwnButtons) {
  content->SetActive(false);
  list->data = {1, 2};
  list->Initialize();
  content->SetActive(true);
  SpreadOut();
  NumberItem* second = list->children[1].Get();
  Tap(second->gameObject());
  EXPECT_EQ(list->SelectedItem(), second);
  EXPECT_EQ(selected.size(), 1u);
}

TEST_F(ItemListTest, AListWithoutATemplateBuildsNothingAndSaysSo) {
  LogCapture log;
  list->selectableItemTemplate = nullptr;
  list->data = {1, 2};
  list->Initialize();
  EXPECT_TRUE(list->children.empty());
  EXPECT_EQ(log.CountContaining("without an item template"), 1);
}

// ---- The brushes panel ----

class BrushesPanelTest : public InterfaceTest {
 protected:
  BrushesPanelTest() {
    brushTemplates = GameObject::Create("BrushTemplates");
    brushTemplates->SetActive(false);
    data = std::make_shared<BrushDrawersData>();
    for (const char* name : {"Marker", "Chalk", "Debug", "Stars"})
      AddBrushTemplate(
          brushTemplates, *data, name,
          {.isDefault = std::string(name) == "Marker", .isHidden = std::string(name) == "Debug"});
    icon = platform::Sprite::Create(platform::Texture::Create(platform::Image(8, 8)));
    data->drawersData[3].drawerIcon = icon;
    factory = GameObject::Create("Registry")->AddComponent<BrushDrawerFactory>();
    factory->availableDrawers = data;
    factory->onSelectedDrawerChanged.AddListener(
        [this](BrushDrawerBase* d) { chosen.push_back(d->name()); });

    // Template: a button with the icon on a child image.
    ui::Button* button = MakeButton(templates, "BrushButton", {.size = {110, 110}});
    ui::Image* picture = MakeImage(&button->gameObject(), "Icon", {.size = {90, 90}});
    picture->raycastTarget = false;
    auto* item = button->gameObject().AddComponent<ToolbarButtom>();
    item->targetButton = button;
    item->buttonImage = picture;

    panelObject = MakeBox(root(), "BrushesPanel", {{0, 0}, {1, 0}, {}, {0, 140}, {0.5f, 0}});
    panelObject->SetActive(false);
    content = MakeBox(panelObject, "Content", kStretched);
    panel = panelObject->AddComponent<BrushesPanelController>();
    panel->brushDrawerFactory = factory;
    panel->selectableItemTemplate = item;
    panel->itemsContentRoot = content;
  }
  std::vector<std::string> ButtonNames() const {
    std::vector<std::string> out;
    for (auto& c : panel->children) out.push_back(c->drawerName);
    return out;
  }
  void SpreadOut() {
    for (size_t i = 0; i < panel->children.size(); ++i)
      panel->children[i]->gameObject().GetComponent<ui::RectTransform>()->anchoredPosition = {
          -400.0f + 130.0f * static_cast<float>(i), 0};
  }

  GameObject* brushTemplates = nullptr;
  std::shared_ptr<BrushDrawersData> data;
  std::shared_ptr<platform::Sprite> icon;
  BrushDrawerFactory* factory = nullptr;
  GameObject* panelObject = nullptr;
  GameObject* content = nullptr;
  BrushesPanelController* panel = nullptr;
  std::vector<std::string> chosen;
};

TEST_F(BrushesPanelTest, TheFirstOpeningBuildsAButtonPerVisibleBrushAndAHiddenBrushGetsNone) {
  EXPECT_TRUE(panel->children.empty()) << "nothing is built before the panel opens";
  panelObject->SetActive(true);
  EXPECT_EQ(ButtonNames(), (std::vector<std::string>{"Marker", "Chalk", "Stars"}));
  EXPECT_EQ(panel->children[2]->buttonImage->sprite, icon);
  EXPECT_NE(panel->children[2]->buttonImage.Get(), nullptr);
  EXPECT_EQ(panel->children[2]->buttonImage->gameObject().parent(),
            &panel->children[2]->gameObject());
}

TEST_F(BrushesPanelTest, ChoosingABrushSelectsItForDrawingAndClosesThePanelAfterTheDelay) {
  panelObject->SetActive(true);
  SpreadOut();
  Tap(panel->children[1]->gameObject());
  EXPECT_EQ(chosen, std::vector<std::string>{"Chalk"});
  ASSERT_TRUE(factory->SelectedBrushDrawer());
  EXPECT_EQ(factory->SelectedBrushDrawer()->name(), "Chalk");
  EXPECT_EQ(panel->SelectedItem(), panel->children[1].Get());
  // 0.2 s at 60 frames a second: open for 11 more frames, closed by the 13th.
  Frames(11);
  EXPECT_TRUE(panelObject->activeSelf());
  Frames(2);
  EXPECT_FALSE(panelObject->activeSelf());
}

TEST_F(BrushesPanelTest, ReopeningThePanelKeepsItsButtonsAndSelection) {
  panelObject->SetActive(true);
  SpreadOut();
  std::vector<ToolbarButtom*> first;
  for (auto& c : panel->children) first.push_back(c.Get());
  Tap(panel->children[0]->gameObject());
  Frames(20);
  ASSERT_FALSE(panelObject->activeSelf());
  panelObject->SetActive(true);
  ASSERT_EQ(panel->children.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(panel->children[i].Get(), first[i]);
  EXPECT_EQ(panel->SelectedItem(), first[0]);
}

TEST_F(BrushesPanelTest, ASecondBrushWithinTheDelayIsSelectedTooAndThePanelClosesAfterEach) {
  panelObject->SetActive(true);
  SpreadOut();
  Tap(panel->children[0]->gameObject());
  Frames(3);
  Tap(panel->children[2]->gameObject());
  EXPECT_EQ(chosen, (std::vector<std::string>{"Marker", "Stars"}));
  Frames(20);
  EXPECT_FALSE(panelObject->activeSelf());
  EXPECT_EQ(factory->SelectedBrushDrawer()->name(), "Stars");
}

TEST_F(BrushesPanelTest, ABrushTheRegistryDoesNotKnowIsLoggedAndThePanelStaysOpen) {
  panelObject->SetActive(true);
  LogCapture log;
  panel->children[0]->drawerName = "Nonexistent";
  panel->SelectItem(panel->children[0].Get());
  Frames(20);
  EXPECT_TRUE(panelObject->activeSelf());
  EXPECT_EQ(log.CountContaining("brush choice failed"), 1);
}

}  // namespace
}  // namespace plimsy
