// app/gallery_stand_in.h: a plain gallery of saved drawings with the interface of the real one
// (GalleryController, DrawingItem and the builder of the gallery page), used by the shell until
// the real gallery joins it: thumbnails newest first in a scrolling grid, a delete control per
// drawing with its dialog, the empty-gallery panel, two back buttons. No debug window.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "interface/dialog_controller.h"
#include "interface/interface_builder.h"
#include "interface/selectable_items.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/ui.h"

namespace plimsy {

class DrawingItem : public SelectableItem<std::string> {
 public:
  PLIMSY_COMPONENT(DrawingItem)
  platform::Ref<platform::ui::Image> drawingImage;
  platform::Event<> OnDeleteRequest;
  const std::string& DrawingFileName() const { return drawingFileName_; }
  void Initialize(const std::string& path) override;
  void OnDelete() { OnDeleteRequest.Invoke(); }

 private:
  std::string drawingFileName_;
};

class GalleryController : public SelectableItemsListController<std::string, DrawingItem> {
 public:
  PLIMSY_COMPONENT(GalleryController)
  platform::Ref<platform::GameObject> mainPanel;
  platform::Ref<platform::GameObject> backButton;
  platform::Ref<platform::GameObject> onEmptyGalleryPanel;
  platform::Ref<DialogController> deleteDialogController;

  void Show();
  void Hide();
  void DeleteDrawingItem(DrawingItem* drawingItem);
  std::vector<std::string> GetDataSourceList() override;
  void Initialize() override;
  void OnInitializeItem(DrawingItem* item, const std::string& path) override;

 private:
  platform::Task<void> DeleteAsync(platform::Ref<DrawingItem> item);
};

struct GalleryScreens {
  GalleryController* gallery = nullptr;
  platform::ui::Button* backFromMyCreationButton = nullptr;
  platform::ui::Button* backFromEmptyMyCreation = nullptr;
  platform::GameObject* debugWindow = nullptr;  // none here
};

// The gallery page under `parent` (an element covering the screen), hidden.
GalleryScreens BuildGalleryScreens(platform::GameObject* parent, InterfaceBuilder& builder);

}  // namespace plimsy
