// brushes/brush_drawer_factory.h: the registry of every brush the application offers. It
// creates drawers on demand from their templates, keeps them in a pool by name and tracks the
// selection. Two drawers can exist for one brush: the drawing drawer (keyed by the brush name)
// and the replay drawer (the brush name + "-ReplayDrawer"), which draws a replay over the
// hidden drawing and is disposed when the replay stops. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brushes/brush_drawer_base.h"
#include "platform/engine.h"
#include "util/event.h"
#include "render/sprites.h"

namespace plimsy {

// One offered brush. The template's object name is the brush name used everywhere (stroke
// commands, drawing files, pool keys).
struct DrawerData {
  platform::Ref<platform::GameObject> brushDrawerTemplate;
  std::shared_ptr<platform::Sprite> drawerIcon;
  bool isDefault = false;
  bool isHidden = false;  // not in the panel, never the default, never picked at random
  bool isEraser = false;  // never remembered, never picked at random

  std::string TemplateName() const {
    return brushDrawerTemplate ? brushDrawerTemplate->name() : std::string();
  }
};

// All brushes in panel order.
struct BrushDrawersData {
  std::vector<DrawerData> drawersData;
};

class BrushDrawerFactory : public platform::Component {
 public:
  PLIMSY_COMPONENT(BrushDrawerFactory)

  static const std::string& replayDrawerSuffix() {
    static const std::string suffix = "-ReplayDrawer";
    return suffix;
  }

  std::shared_ptr<BrushDrawersData> availableDrawers;
  // Raised when a drawer is selected for drawing.
  platform::Event<BrushDrawerBase*> onSelectedDrawerChanged;

  BrushDrawerBase* SelectedBrushDrawer() const { return selectedBrushDrawer_.Get(); }

  // The remembered brush, else the first visible default template. Fails with
  // std::invalid_argument when there is neither.
  void SelectDefaultOrLastSelectedBrush();
  // Select by brush name (created on first use). A name that matches no template fails with
  // std::invalid_argument; the selection is then empty.
  void SelectDrawerForDrawing(const std::string& drawerName) { SelectDrawer(drawerName, false); }
  void SelectDrawerForReplay(const std::string& drawerName) { SelectDrawer(drawerName, true); }
  // The pooled drawer under exactly this key, or null; never creates.
  BrushDrawerBase* GetDrawer(const std::string& drawerName);
  // Re-seeds the shared generator and picks among the brushes that are neither eraser nor hidden.
  void SelectRandomDrawer(int seed, bool useForReplay);
  void DisposeNonReplayDrawers();
  void HideNonReplayDrawers();
  void ShowNonReplayDrawers();
  void DisposeReplayDrawers();

  BrushDrawerBase* LastSelectedBrush() const { return lastSelectedBrush_.Get(); }
  // Whether a template of exactly this brush name is offered.
  bool HasBrush(const std::string& drawerName) const;
  // The brush that stands in for one this build does not have: the first visible default
  // brush, else the first brush that is neither hidden nor an eraser; empty when there is none.
  std::string SubstituteBrushName() const;
  // Every pooled drawer in creation order, with its key.
  std::vector<std::pair<std::string, BrushDrawerBase*>> Pool() const;

 private:
  void SelectDrawer(const std::string& drawerName, bool useForReplay);
  void ChangeBrushSelectionStatus(BrushDrawerBase* selectedBrush, bool useForReplay);
  bool IsEraser(const BrushDrawerBase* brushDrawer) const;
  BrushDrawerBase* InstantiateBrushFromTemplate(const DrawerData& data);
  template <class F>
  void ForEachPooled(bool replay, F f);

  platform::Ref<BrushDrawerBase> selectedBrushDrawer_;
  platform::Ref<BrushDrawerBase> lastSelectedBrush_;
  std::vector<std::pair<std::string, platform::Ref<BrushDrawerBase>>> drawersPool_;
  size_t lastFound_ = 0;  // index of the entry GetDrawer found last
};

}  // namespace plimsy
