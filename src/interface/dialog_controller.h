// interface/dialog_controller.h: the one modal dialog component of the shell. A dialog is a
// panel with a row of buttons; showing it is awaitable and completes with the index of the
// button pressed. While it is open, an optional blocking layer lies behind it, so nothing else
// on the screen reacts to touches.
// Main thread only.
//
// The component lives on an object that stays active (the dialog's root); `mainPanel` is the
// dialog itself, usually a child of it, hidden while the dialog is closed.
//   open:   ShowDialogAsync creates the blocking layer from `blockPanelTemplate` the first time
//           it needs one, shows the layer and the panel, sets pressedBtnIndex to -1 and tests
//           its condition once per frame (step 4 of platform/engine.h);
//   press:  a click on buttons[i] sets pressedBtnIndex to i and raises onButtonPressed(i);
//   close:  at the first test that holds, HideDialog() hides panel and layer, and the await
//           completes with pressedBtnIndex.
// Where the layer goes: its host is the nearest element from `mainPanel` upwards that carries
// a Canvas or whose anchors span its parent (IsBestHost); the layer takes the sibling place of
// the host's child on the way up from the panel, so that child (the panel's branch, the dialog
// included) and everything after it draw above the layer, the host's earlier children below.
// When the panel is itself a suitable host, the layer becomes the sibling just before the
// panel (or, for a panel without a parent, its first child).
//
// g++ 12: build the awaited task in its own statement when passing a capturing lambda:
//   auto shown = dialog->ShowDialogAsync(std::move(condition)); int i = co_await shown;
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "interface/copied_refs.h"
#include "platform/engine.h"
#include "util/event.h"
#include "platform/tasks.h"
#include "ui/ui.h"

namespace plimsy {

class DialogController : public platform::Component {
 public:
  PLIMSY_COMPONENT(DialogController)
  DialogController() = default;
  DialogController(const DialogController& other);

  platform::Ref<platform::GameObject> mainPanel;
  // Template of the blocking layer (kept under an inactive parent); empty: no layer.
  platform::Ref<platform::GameObject> blockPanelTemplate;
  // A button's index here is the dialog's result when it is pressed.
  std::vector<platform::Ref<platform::ui::Button>> buttons;
  platform::Event<int32_t> onButtonPressed;
  int32_t pressedBtnIndex = -1;
  // The layer made from the template at the first showing, reused afterwards.
  platform::Ref<platform::GameObject> blockPanelInstance;
  // What the question is about, shown in the dialog (a drawing's thumbnail), when it has a
  // place for it: the picture and the card around it, which fits `subjectSize` units.
  platform::Ref<platform::ui::Image> subjectPicture;
  platform::Ref<platform::ui::RectTransform> subjectCard;
  Vector2 subjectSize{};

  // Shows `picture` (null: the card's own quiet colour) in the subject's place, as large as
  // fits while keeping `aspect` (width / height; the picture is stretched to it).
  void ShowSubject(std::shared_ptr<platform::Texture> picture, float aspect);

  // Shows the dialog and completes with the index of the pressed button.
  platform::Task<int32_t> ShowDialogAsync();
  // Shows the dialog and completes when `predicate` holds (tested once per frame), with
  // pressedBtnIndex at that moment. An empty predicate waits for a button press. If the
  // dialog is destroyed while open, the await completes with -1.
  platform::Task<int32_t> ShowDialogAsync(std::function<bool()> predicate);
  void HideDialog();

  // The host of the blocking layer; `lastNotSuitableHost` receives the last element found
  // unsuitable on the way up (null when the panel itself is suitable). Null without a panel
  // or when the panel has no layout rectangle. When the top of the interface is reached
  // without a suitable element, the topmost element hosts the layer.
  platform::ui::RectTransform* FindBestRootToHostBlockPanel(
      platform::ui::RectTransform*& lastNotSuitableHost) const;
  // A canvas root, or an element whose anchors are (0, 0) and (1, 1).
  static bool IsBestHost(const platform::ui::RectTransform& rectTransform);

  bool IsOpen() const { return mainPanel && mainPanel->activeSelf(); }

 protected:
  void Awake() override;
  void Start() override;

 private:
  // Hides the panel and wires the buttons, once (at Start, or at an earlier first showing).
  void Setup();
  void CreateBlockPanel();

  bool setUp_ = false;
  CopiedRefs copied_;
};

}  // namespace plimsy
