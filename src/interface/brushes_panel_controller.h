// interface/brushes_panel_controller.h: the brushes panel, one button per brush the registry
// offers (hidden brushes excluded), in the registry's order, inside a horizontally scrolling
// view. Choosing a brush selects it for drawing and closes the panel delayBeforeClose seconds
// later; the registry then reports the new brush to its listeners (the palette's owner).
// Main thread only.
//
// The buttons are built once, when the panel is first activated; closing and reopening the
// panel keeps them (and the selection). A second brush chosen within the delay is selected
// too, and the panel closes after each delay.
#pragma once

#include <string>
#include <vector>

#include "brushes/brush_drawer_factory.h"
#include "interface/selectable_items.h"
#include "platform/tasks.h"

namespace plimsy {

// One button of the brushes panel.
class ToolbarButtom : public SelectableItem<DrawerData> {
 public:
  PLIMSY_COMPONENT(ToolbarButtom)
  ToolbarButtom() = default;
  ToolbarButtom(const ToolbarButtom& other);

  // Shows the brush's icon.
  platform::Ref<platform::ui::Image> buttonImage;
  // The brush this button selects (the name of its drawer template).
  std::string drawerName;

  void Initialize(const DrawerData& initializeParameter) override;
};

class BrushesPanelController : public SelectableItemsListController<DrawerData, ToolbarButtom> {
 public:
  PLIMSY_COMPONENT(BrushesPanelController)

  platform::Ref<BrushDrawerFactory> brushDrawerFactory;
  float delayBeforeClose = 0.2f;

  // The brushes of the registry that are not hidden, in its order.
  std::vector<DrawerData> GetDataSourceList() override;
  // The standard selection, then the registry selects the brush for drawing; the panel closes
  // delayBeforeClose seconds later. A name the registry does not know fails that handler
  // (logged); the panel then stays open.
  void SelectItem(ToolbarButtom* selectedItem) override;

  bool HasBeenBuilt() const { return built_; }

 protected:
  void OnEnable() override;

 private:
  platform::Task<void> SelectAndCloseAsync(ToolbarButtom* item);
  bool built_ = false;
};

}  // namespace plimsy
