// interface/brushes_panel_controller.h: the brushes panel, one button per brush the registry
// offers (hidden brushes excluded), in the registry's order, inside a horizontally scrolling
// view. Choosing a brush selects it for drawing and closes the panel delayBeforeClose seconds
// later; the registry then reports the new brush to its listeners (the palette's owner).
// Main thread only.
//
// The buttons are built once, when the panel is first activated; closing and reopening the
// panel keeps them (and the selection). A second brush chosen within the delay is selected
// too, and the panel closes after each delay.
//
// The panel follows the brush in use however it was chosen (a tap, a key, a replay giving it
// back): while the panel shows, its button is marked (its selectedMark shown) and the row
// glides until the button is wholly in view, clear of the edge hints; at an opening it is
// there at once. The edge hints (moreLeft, moreRight) show only while more brushes lie beyond
// that edge; a tap on one glides the row by most of a view towards them.
#pragma once

#include <optional>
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
  // Shown while this is the brush in use (may be empty).
  platform::Ref<platform::ui::Image> selectedMark;
  // The brush this button selects (the name of its drawer template).
  std::string drawerName;

  void Initialize(const DrawerData& initializeParameter) override;

 protected:
  void LateUpdate() override;
};

class BrushesPanelController : public SelectableItemsListController<DrawerData, ToolbarButtom> {
 public:
  PLIMSY_COMPONENT(BrushesPanelController)

  platform::Ref<BrushDrawerFactory> brushDrawerFactory;
  float delayBeforeClose = 0.2f;
  // The edge hints: controls at the panel's left and right ends (may be empty).
  platform::Ref<platform::ui::Button> moreLeft, moreRight;
  // How far (units) from each end of the view the hints reach: a button there is not in view.
  float edgeMargin = 0;
  // How quickly the row glides to where it goes: the share of the way left after a second.
  float glideRemaining = 0.0005f;

  // The brushes of the registry that are not hidden, in its order.
  std::vector<DrawerData> GetDataSourceList() override;
  // The standard selection, then the registry selects the brush for drawing; the panel closes
  // delayBeforeClose seconds later. A name the registry does not know fails that handler
  // (logged); the panel then stays open.
  void SelectItem(ToolbarButtom* selectedItem) override;

  bool HasBeenBuilt() const { return built_; }
  // The button of the brush in use, marked, or null.
  ToolbarButtom* MarkedItem() const;
  // Where the row goes (a horizontal normalised position), while it glides there.
  std::optional<float> GlideTarget() const { return glideTarget_; }
  // Glides the row by `views` of its view's width (negative: towards the start).
  void GlideBy(float views);

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  platform::Task<void> SelectAndCloseAsync(ToolbarButtom* item);
  // The name of the drawing brush in use (empty during a replay's own drawers).
  std::string BrushInUse() const;
  // Marks the button of `name`; with `glide` the row glides to it, else it is there at once.
  void Follow(const std::string& name, bool glide);
  // The row's horizontal normalised position that shows `item` wholly, clear of the hints.
  std::optional<float> PositionShowing(ToolbarButtom& item) const;
  void ShowEdgeHints();
  bool built_ = false;
  std::string followed_;
  std::optional<float> glideTarget_;
};

}  // namespace plimsy
