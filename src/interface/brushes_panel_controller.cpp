#include "interface/brushes_panel_controller.h"

#include <algorithm>
#include <cmath>

#include "ui/ui.h"

namespace plimsy {

using platform::Ref;
using platform::Task;

ToolbarButtom::ToolbarButtom(const ToolbarButtom& other)
    : SelectableItem<DrawerData>(other),
      buttonImage(other.buttonImage),
      selectedMark(other.selectedMark),
      drawerName(other.drawerName) {
  copied_.Keep(other, buttonImage);
  copied_.Keep(other, selectedMark);
}

void ToolbarButtom::LateUpdate() {
  if (platform::ui::Image* mark = selectedMark.Get(); mark && mark->enabled() != IsSelected())
    mark->SetEnabled(IsSelected());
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
  if (!built_) {
    built_ = true;
    Initialize();
    // The panel's horizontally scrolling view starts at its first brush.
    if (auto* scroll = gameObject().GetComponent<platform::ui::ScrollRect>())
      scroll->SetHorizontalNormalizedPosition(0);
    Ref<BrushesPanelController> self(this);
    auto glide = [self](float views) {
      return [self, views] {
        if (BrushesPanelController* panel = self.Get()) panel->GlideBy(views);
      };
    };
    if (platform::ui::Button* left = moreLeft.Get()) left->onClick.AddListener(glide(-0.75f));
    if (platform::ui::Button* right = moreRight.Get()) right->onClick.AddListener(glide(0.75f));
  }
  // Opening shows the brush in use where it is, at once.
  followed_.clear();
  Follow(BrushInUse(), false);
  ShowEdgeHints();
}

std::string BrushesPanelController::BrushInUse() const {
  const BrushDrawerFactory* factory = brushDrawerFactory.Get();
  const BrushDrawerBase* inUse = factory ? factory->SelectedBrushDrawer() : nullptr;
  if (!inUse || inUse->name().ends_with(BrushDrawerFactory::replayDrawerSuffix())) return {};
  return inUse->name();
}

ToolbarButtom* BrushesPanelController::MarkedItem() const {
  return SelectedItem();
}

void BrushesPanelController::Follow(const std::string& name, bool glide) {
  if (name.empty() || name == followed_) return;
  ToolbarButtom* found = nullptr;
  for (const Ref<ToolbarButtom>& child : children)
    if (ToolbarButtom* item = child.Get()) {
      item->SetIsSelected(item->drawerName == name);
      if (item->drawerName == name) found = item;
    }
  if (!found) return;
  followed_ = name;
  std::optional<float> target = PositionShowing(*found);
  auto* scroll = gameObject().GetComponent<platform::ui::ScrollRect>();
  if (!target || !scroll) return;
  if (glide) {
    glideTarget_ = target;
  } else {
    glideTarget_.reset();
    scroll->StopMovement();
    scroll->SetHorizontalNormalizedPosition(*target);
  }
}

std::optional<float> BrushesPanelController::PositionShowing(ToolbarButtom& item) const {
  const auto* scroll = gameObject().GetComponent<platform::ui::ScrollRect>();
  if (!scroll || !scroll->content || !scroll->viewport) return std::nullopt;
  platform::ui::UiSystem& interface = platform::ui::UiSystem::Of(platform::Engine::Current());
  const Rect view = interface.PlacementOf(*scroll->viewport.Get()).ScreenBounds();
  const Rect row = interface.PlacementOf(*scroll->content.Get()).ScreenBounds();
  const auto* itemRect = item.gameObject().GetComponent<platform::ui::RectTransform>();
  if (!itemRect) return std::nullopt;
  const Rect button = interface.PlacementOf(*itemRect).ScreenBounds();
  const float overflow = row.w - view.w;
  if (overflow <= 0.5f) return std::nullopt;
  // Clear of the hints at both ends, or centred when the view is too narrow for that.
  const float pixels = interface.PlacementOf(*scroll->viewport.Get()).PixelScale();
  const float margin = std::min(edgeMargin * pixels, std::max(0.0f, (view.w - button.w) / 2));
  float shift = 0;  // how far the row moves right
  if (button.x < view.x + margin) shift = view.x + margin - button.x;
  if (button.x + button.w > view.x + view.w - margin)
    shift = view.x + view.w - margin - (button.x + button.w);
  const float left = row.x + shift;
  return std::clamp((view.x - left) / overflow, 0.0f, 1.0f);
}

void BrushesPanelController::GlideBy(float views) {
  auto* scroll = gameObject().GetComponent<platform::ui::ScrollRect>();
  if (!scroll || !scroll->content || !scroll->viewport) return;
  platform::ui::UiSystem& interface = platform::ui::UiSystem::Of(platform::Engine::Current());
  const Rect view = interface.PlacementOf(*scroll->viewport.Get()).ScreenBounds();
  const Rect row = interface.PlacementOf(*scroll->content.Get()).ScreenBounds();
  const float overflow = row.w - view.w;
  if (overflow <= 0.5f) return;
  const float from = glideTarget_.value_or(scroll->HorizontalNormalizedPosition());
  glideTarget_ = std::clamp(from + views * view.w / overflow, 0.0f, 1.0f);
}

void BrushesPanelController::LateUpdate() {
  Follow(BrushInUse(), true);
  auto* scroll = gameObject().GetComponent<platform::ui::ScrollRect>();
  if (scroll && glideTarget_) {
    // A finger on the row takes over from the glide.
    if (scroll->Velocity().x != 0) {
      glideTarget_.reset();
    } else {
      const float now = scroll->HorizontalNormalizedPosition();
      const float dt = static_cast<float>(platform::Engine::Current().DeltaTime());
      const float left = std::pow(std::clamp(glideRemaining, 1e-6f, 1.0f), std::max(0.0f, dt));
      float next = *glideTarget_ + (now - *glideTarget_) * left;
      if (std::fabs(next - *glideTarget_) < 0.002f) {
        next = *glideTarget_;
        glideTarget_.reset();
      }
      scroll->SetHorizontalNormalizedPosition(next);
    }
  }
  ShowEdgeHints();
}

void BrushesPanelController::ShowEdgeHints() {
  auto* scroll = gameObject().GetComponent<platform::ui::ScrollRect>();
  if (!scroll || !scroll->content || !scroll->viewport) return;
  platform::ui::UiSystem& interface = platform::ui::UiSystem::Of(platform::Engine::Current());
  const Rect view = interface.PlacementOf(*scroll->viewport.Get()).ScreenBounds();
  const Rect row = interface.PlacementOf(*scroll->content.Get()).ScreenBounds();
  const bool overflows = row.w - view.w > 0.5f;
  const float at = glideTarget_.value_or(scroll->HorizontalNormalizedPosition());
  auto show = [](const Ref<platform::ui::Button>& hint, bool shown) {
    if (platform::ui::Button* b = hint.Get(); b && b->gameObject().activeSelf() != shown)
      b->gameObject().SetActive(shown);
  };
  show(moreLeft, overflows && at > 0.01f);
  show(moreRight, overflows && at < 0.99f);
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
