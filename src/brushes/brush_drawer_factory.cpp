#include "brushes/brush_drawer_factory.h"

#include <stdexcept>

#include "platform/log.h"
#include "util/random.h"

namespace plimsy {

namespace {
bool IsReplayKey(const std::string& key) {
  return key.find(BrushDrawerFactory::replayDrawerSuffix()) != std::string::npos;
}
}  // namespace

void BrushDrawerFactory::SelectDefaultOrLastSelectedBrush() {
  if (BrushDrawerBase* last = lastSelectedBrush_.Get()) {
    SelectDrawerForDrawing(last->name());
    return;
  }
  if (availableDrawers) {
    for (const DrawerData& d : availableDrawers->drawersData) {
      if (!d.isHidden && d.isDefault) {
        SelectDrawerForDrawing(d.TemplateName());
        return;
      }
    }
  }
  selectedBrushDrawer_ = nullptr;
  throw std::invalid_argument("no brush is remembered and no visible brush is the default");
}

BrushDrawerBase* BrushDrawerFactory::GetDrawer(const std::string& drawerName) {
  // Every finger move looks its drawer up: try the entry found last time first.
  BrushDrawerBase* found = nullptr;
  if (lastFound_ < drawersPool_.size() && drawersPool_[lastFound_].first == drawerName) {
    found = drawersPool_[lastFound_].second.Get();
  } else {
    for (size_t i = 0; i < drawersPool_.size(); ++i) {
      if (drawersPool_[i].first == drawerName) {
        found = drawersPool_[i].second.Get();
        lastFound_ = i;
        break;
      }
    }
  }
  ChangeBrushSelectionStatus(found, false);
  return found;
}

void BrushDrawerFactory::SelectRandomDrawer(int seed, bool useForReplay) {
  Utilities::SeedRandom(seed);
  std::vector<const DrawerData*> candidates;
  if (availableDrawers)
    for (const DrawerData& d : availableDrawers->drawersData)
      if (!d.isEraser && !d.isHidden) candidates.push_back(&d);
  if (candidates.empty()) {
    selectedBrushDrawer_ = nullptr;
    throw std::invalid_argument("no brush can be picked at random");
  }
  int index = Utilities::GetRandom(0, static_cast<int>(candidates.size()));
  SelectDrawer(candidates[static_cast<size_t>(index)]->TemplateName(), useForReplay);
}

void BrushDrawerFactory::SelectDrawer(const std::string& drawerName, bool useForReplay) {
  std::string key = useForReplay ? drawerName + replayDrawerSuffix() : drawerName;
  selectedBrushDrawer_ = GetDrawer(key);
  if (!selectedBrushDrawer_) {
    const DrawerData* data = nullptr;
    if (availableDrawers)
      for (const DrawerData& d : availableDrawers->drawersData)
        if (d.TemplateName() == drawerName) {
          data = &d;
          break;
        }
    if (!data) throw std::invalid_argument("no brush named \"" + drawerName + "\"");
    BrushDrawerBase* drawer = InstantiateBrushFromTemplate(*data);
    drawer->gameObject().SetName(key);
    std::erase_if(drawersPool_, [&](auto& e) { return e.first == key; });  // a destroyed one
    lastFound_ = drawersPool_.size();
    drawersPool_.emplace_back(key, drawer);
    selectedBrushDrawer_ = drawer;
  }
  BrushDrawerBase* selected = selectedBrushDrawer_.Get();
  if (!useForReplay) {
    if (!IsEraser(selected)) lastSelectedBrush_ = selected;
    onSelectedDrawerChanged.Invoke(selected);
  }
  ChangeBrushSelectionStatus(selectedBrushDrawer_.Get(), useForReplay);
}

void BrushDrawerFactory::ChangeBrushSelectionStatus(BrushDrawerBase* selectedBrush,
                                                    bool useForReplay) {
  if (selectedBrush) {
    selectedBrush->isSelected_ = true;
    selectedBrush->isReplaying_ = useForReplay;
  }
  BrushDrawerBase* last = lastSelectedBrush_.Get();
  if (last && last != selectedBrush) last->isSelected_ = false;
}

bool BrushDrawerFactory::IsEraser(const BrushDrawerBase* brushDrawer) const {
  if (!brushDrawer || !availableDrawers) return false;
  for (const DrawerData& d : availableDrawers->drawersData)
    if (d.TemplateName() == brushDrawer->name()) return d.isEraser;
  return false;
}

BrushDrawerBase* BrushDrawerFactory::InstantiateBrushFromTemplate(const DrawerData& data) {
  platform::GameObject* tmpl = data.brushDrawerTemplate.Get();
  platform::GameObject* copy = platform::GameObject::Instantiate(*tmpl, &gameObject());
  copy->SetName(tmpl->name());
  copy->SetActive(true);  // templates are kept inactive so they never draw
  BrushDrawerBase* drawer = copy->GetComponent<BrushDrawerBase>();
  if (!drawer) throw std::logic_error("brush template \"" + tmpl->name() + "\" has no drawer");
  drawer->Initialize();
  return drawer;
}

// Applies f to every pooled drawer of one group. A drawer that cannot do it (the debug brush
// supports neither hiding nor showing) is skipped with a warning, so the rest of the group is
// still hidden, shown or disposed.
template <class F>
void BrushDrawerFactory::ForEachPooled(bool replay, F f) {
  for (auto& [key, drawer] : drawersPool_) {
    if (IsReplayKey(key) != replay || !drawer) continue;
    try {
      f(*drawer.Get());
    } catch (const NotImplementedError& e) {
      platform::LogOnce(platform::LogLevel::Warning, "group-op:" + key,
                        "brush \"" + key + "\" skipped: " + e.what());
    }
  }
}

void BrushDrawerFactory::DisposeNonReplayDrawers() {
  ForEachPooled(false, [](BrushDrawerBase& d) { d.Dispose(); });
}
void BrushDrawerFactory::HideNonReplayDrawers() {
  ForEachPooled(false, [](BrushDrawerBase& d) { d.Hide(); });
}
void BrushDrawerFactory::ShowNonReplayDrawers() {
  ForEachPooled(false, [](BrushDrawerBase& d) { d.Show(); });
}
void BrushDrawerFactory::DisposeReplayDrawers() {
  ForEachPooled(true, [](BrushDrawerBase& d) { d.Dispose(); });
}

bool BrushDrawerFactory::HasBrush(const std::string& drawerName) const {
  if (availableDrawers)
    for (const DrawerData& d : availableDrawers->drawersData)
      if (d.brushDrawerTemplate && d.TemplateName() == drawerName) return true;
  return false;
}

std::string BrushDrawerFactory::SubstituteBrushName() const {
  if (!availableDrawers) return {};
  for (const DrawerData& d : availableDrawers->drawersData)
    if (d.brushDrawerTemplate && !d.isHidden && d.isDefault) return d.TemplateName();
  for (const DrawerData& d : availableDrawers->drawersData)
    if (d.brushDrawerTemplate && !d.isHidden && !d.isEraser) return d.TemplateName();
  return {};
}

std::vector<std::pair<std::string, BrushDrawerBase*>> BrushDrawerFactory::Pool() const {
  std::vector<std::pair<std::string, BrushDrawerBase*>> out;
  for (auto& [key, drawer] : drawersPool_)
    if (drawer) out.emplace_back(key, drawer.Get());
  return out;
}

}  // namespace plimsy
