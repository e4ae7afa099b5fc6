// interface/selectable_items.h: the generic pair behind every list of tappable items with at
// most one selected (the brushes panel, the colour palette, the gallery): the list item
// SelectableItem<TData> and the list SelectableItemsListController<TData, TItem>.
// Main thread only.
//
// The list builds one copy of its item template per data element under its content root, in
// data order, and owns them: Initialize() rebuilds, Clear() destroys. A tap runs this chain:
//   item's targetButton clicked -> item marks itself selected -> item.OnItemSelected()
//   -> item.OnSelectionChanged(true) -> list.SelectItem(item) -> every other item deselected
//   (IsSelected false, OnItemDeselected()) -> list.onItemSelected(item).
// Tapping the selected item again runs the same chain again. A fresh Initialize() starts with
// no item selected.
//
// The item template is a component on an object kept out of sight (under an inactive parent);
// its copies are activated. Item references to objects of the item's own hierarchy (its
// button, its picture) follow the copies (interface/copied_refs.h).
#pragma once

#include <string>
#include <vector>

#include "interface/copied_refs.h"
#include "platform/engine.h"
#include "util/event.h"
#include "platform/log.h"
#include "ui/ui.h"

namespace plimsy {

template <class TData>
class SelectableItem : public platform::Component {
 public:
  SelectableItem() = default;
  SelectableItem(const SelectableItem& other)
      : Component(other), targetButton(other.targetButton), isSelected_(other.isSelected_) {
    copied_.Keep(other, targetButton);
  }

  // The control whose click selects the item.
  platform::Ref<platform::ui::Button> targetButton;
  // true when a click selects the item, false when the list deselects it.
  platform::Event<bool> OnSelectionChanged;

  bool IsSelected() const { return isSelected_; }
  void SetIsSelected(bool selected) { isSelected_ = selected; }

  // Prepares the item for its data element: not selected, and its button wired (any earlier
  // click listener removed) to select it.
  virtual void Initialize(const TData& itemData) {
    (void)itemData;
    BindCopiedRefs();
    isSelected_ = false;
    platform::ui::Button* button = targetButton.Get();
    if (!button) return;
    button->onClick.RemoveAllListeners();
    platform::Ref<SelectableItem> self(this);
    button->onClick.AddListener([self] {
      if (SelectableItem* item = self.Get()) {
        item->isSelected_ = true;
        item->OnItemSelected();
      }
    });
  }
  virtual void OnItemSelected() { OnSelectionChanged.Invoke(true); }
  virtual void OnItemDeselected() { OnSelectionChanged.Invoke(false); }

 protected:
  void Awake() override { BindCopiedRefs(); }
  // Derived items keep their own references here too (in their copy constructors).
  CopiedRefs copied_;
  void BindCopiedRefs() {
    if (copied_.HasPending()) copied_.Bind(gameObject());
  }

 private:
  bool isSelected_ = false;
};

template <class TData, class TItem>
class SelectableItemsListController : public platform::Component {
 public:
  SelectableItemsListController() = default;
  // A copied list starts empty; its template and content root stay shared.
  SelectableItemsListController(const SelectableItemsListController& other)
      : Component(other),
        selectableItemTemplate(other.selectableItemTemplate),
        itemsContentRoot(other.itemsContentRoot) {}

  platform::Ref<TItem> selectableItemTemplate;
  platform::Ref<platform::GameObject> itemsContentRoot;
  platform::Event<TItem*> onItemSelected;
  // The items of the last Initialize(), in data order.
  std::vector<platform::Ref<TItem>> children;

  // The first item whose IsSelected is set, or null.
  TItem* SelectedItem() const {
    for (const platform::Ref<TItem>& child : children)
      if (TItem* item = child.Get(); item && item->IsSelected()) return item;
    return nullptr;
  }

  // Rebuilds the items from GetDataSourceList().
  virtual void Initialize() {
    Clear();
    std::vector<TData> data = GetDataSourceList();
    if (data.empty()) return;
    TItem* itemTemplate = selectableItemTemplate.Get();
    if (!itemTemplate) {
      platform::LogOnce(platform::LogLevel::Warning, "list-template:" + gameObject().name(),
                        gameObject().name() + ": a list without an item template shows nothing");
      return;
    }
    platform::GameObject* parent = itemsContentRoot ? itemsContentRoot.Get() : &gameObject();
    for (const TData& element : data) {
      platform::GameObject* copy =
          platform::GameObject::Instantiate(itemTemplate->gameObject(), parent);
      copy->SetActive(true);
      TItem* item = copy->GetComponent<TItem>();
      if (!item) continue;
      OnInitializeItem(item, element);
      children.emplace_back(item);
    }
  }

  // Standard form: initialise the item and route its selection to SelectItem.
  virtual void OnInitializeItem(TItem* selectableItemInstance, const TData& data) {
    selectableItemInstance->Initialize(data);
    selectableItemInstance->OnSelectionChanged.RemoveAllListeners();
    platform::Ref<SelectableItemsListController> self(this);
    platform::Ref<TItem> item(selectableItemInstance);
    selectableItemInstance->OnSelectionChanged.AddListener([self, item](bool selected) {
      if (!selected) return;
      SelectableItemsListController* list = self.Get();
      if (list && item) list->SelectItem(item.Get());
    });
  }

  // Standard form: this item selected, every other one deselected, onItemSelected raised.
  virtual void SelectItem(TItem* selectedItem) {
    if (!selectedItem) return;
    selectedItem->SetIsSelected(true);
    // Deselecting may run listeners that change the list: walk a snapshot.
    const std::vector<platform::Ref<TItem>> snapshot = children;
    for (const platform::Ref<TItem>& child : snapshot) {
      TItem* item = child.Get();
      if (!item || item == selectedItem) continue;
      item->SetIsSelected(false);
      item->OnItemDeselected();
    }
    onItemSelected.Invoke(selectedItem);
  }

  virtual std::vector<TData> GetDataSourceList() = 0;

  // Destroys every item that still exists and empties the list.
  void Clear() {
    for (const platform::Ref<TItem>& child : children)
      if (TItem* item = child.Get()) platform::GameObject::Destroy(&item->gameObject());
    children.clear();
  }
};

}  // namespace plimsy
