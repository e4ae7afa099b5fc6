#include "interface/brushes_panel_controller.h"

#include <algorithm>
#include <cmath>

namespace plimsy {

using platform::Ref;
using platform::Task;

ToolbarButtom::ToolbarButtom(const ToolbarButtom& other)
    : SelectableItem<DrawerData>(other),
      buttonImage(other.buttonImage),
      drawerName(other.drawerName) {
  copied_.Keep(other, buttonImage);
}

void ToolbarButtom::Initialize(const DrawerData& initializeParameter) {
  SelectableItem<DrawerData>::Initialize(initializeParameter);
  drawerName = initializeParameter.TemplateName();
  gameObject().SetName("Brush " + drawerName);
  if (platform::ui::Image* image = buttonImage.Get())
    image->sprite = initializeParameter.drawerIcon;
}

std::vector<DrawerData> BrushesPanelController::GetDataSourceList() {
  std::vector<DrawerData> out;
  const BrushDrawerFactory* factory = brushDrawerFactory.Get();
  if (!factory || !factory->availableDrawers) return out;
  for (const DrawerData& entry : factory->availableDrawers->drawersData)
    if (!entry.isHidden) out.push_back(entry);
  return out;
}

void BrushesPanelController::OnEnable() {
  if (built_) return;
  built_ = true;
  Initialize();
  // The panel's horizontally scrolling view starts at its first brush.
  if (auto* scroll = gameObject().GetComponent<platform::ui::ScrollRect>())
    scroll->SetHorizontalNormalizedPosition(0);
}

void BrushesPanelController::SelectItem(ToolbarButtom* selectedItem) {
  if (!selectedItem) return;
  platform::FireAndForget(SelectAndCloseAsync(selectedItem), "brush choice");
}

Task<void> BrushesPanelController::SelectAndCloseAsync(ToolbarButtom* item) {
  Ref<BrushesPanelController> self(this);
  SelectableItemsListController::SelectItem(item);
  const std::string name = item->drawerName;
  if (BrushDrawerFactory* factory = brushDrawerFactory.Get()) factory->SelectDrawerForDrawing(name);
  const double delay = std::isfinite(delayBeforeClose) ? std::max(0.0f, delayBeforeClose) : 0.0;
  co_await platform::WaitSeconds(delay);
  if (BrushesPanelController* panel = self.Get()) panel->gameObject().SetActive(false);
}

}  // namespace plimsy
