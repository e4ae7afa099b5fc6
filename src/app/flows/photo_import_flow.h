// app/flows/photo_import_flow.h: a photo from the device's pictures as the page's background.
// Main thread only.
//
// RunAsync: without a fresh page made yet, a new page first (with the unsaved-strokes question);
// then, a moment later, the pictures permission (asked for when it may be) and the picker. While
// they are open the buttons that would start another import or a page (importButtons) cannot be
// pressed; they can again once the picker is open or the permission refused. A picked photo
// becomes the background as a flow of its own (startFlow: a tap during the import does nothing
// twice), and the drawing screen is shown. Nothing picked: nothing changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/flows/flow_support.h"
#include "board/board_controller.h"
#include "platform/engine.h"
#include "platform/tasks.h"
#include "ui/ui.h"

namespace plimsy {

struct PhotoImportParts {
  platform::Ref<BoardController> board;
  // Set once a fresh page was made (the controller's flag).
  const bool& newPageWasCreated;
  std::vector<platform::Ref<platform::ui::Button>> importButtons;
  std::function<platform::Task<void>()> newPage;
  // The drawing screen.
  std::function<void()> showPage;
  StartFlowFn startFlow;
};

class PhotoImportFlow {
 public:
  explicit PhotoImportFlow(PhotoImportParts parts) : p_(std::move(parts)) {}

  platform::Task<void> RunAsync();
  // The permission and the picker only, after `delay` seconds.
  platform::Task<void> OpenPickerAsync(float delay);

  std::weak_ptr<const void> Liveness() const { return life_.Weak(); }

 private:
  void SetButtonsPressable(bool pressable);

  PhotoImportParts p_;
  platform::LifeToken life_;
};

}  // namespace plimsy
