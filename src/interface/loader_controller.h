// interface/loader_controller.h: the busy overlay: a spinning ring (a radial fill that fills
// over `speed` seconds and starts again, until hidden) and/or a progress bar, over a
// half-transparent blocking layer, shown while the gallery is built, a drawing is opened, a
// thumbnail is written or remote pictures are downloaded.
// Main thread only. The spinner is a tween (ui/tween.h, step 5 of the frame).
//
// The component lives on an object that stays active; `mainPanel` is the overlay (its own
// Image is the overlay's background) and `blockPanel` the full-screen layer behind it. Both
// are hidden from creation until Show, and again by Hide. The callers:
//   opening the gallery or a drawing  Show(false, true, true, false, true)
//   writing a thumbnail               Show(false, true, true, false, false)
//   downloading remote pictures       Show(true, false, false, true, false), then AddProgress
//                                     once per finished picture
#pragma once

#include "interface/copied_refs.h"
#include "platform/engine.h"
#include "ui/tween.h"
#include "ui/ui.h"

namespace plimsy {

class LoaderController : public platform::Component {
 public:
  PLIMSY_COMPONENT(LoaderController)
  LoaderController() = default;
  LoaderController(const LoaderController& other);

  platform::Ref<platform::GameObject> mainPanel;
  // The spinner, drawn as a radial fill.
  platform::Ref<platform::ui::Image> loaderImage;
  // Values 0 to 1.
  platform::Ref<platform::ui::Slider> progressBar;
  // A background picture shown on request.
  platform::Ref<platform::GameObject> panelBackground;
  // The full-screen blocking layer.
  platform::Ref<platform::ui::Image> blockPanel;
  // Seconds of one spinner fill.
  float speed = 1;
  // Accumulated progress; it only grows.
  float currentProgressAmount = 0;
  // The overlay background's colour as the scene set it, and that background.
  Color originalBackgroundColor{};
  platform::Ref<platform::ui::Image> backgroundImage;

  void Show(bool showProgressBar, bool showLoader, bool transparantBackground,
            bool showBackgroundImage, bool blockPanelwhiteBackground);
  void Hide();
  // Adds 1 / maxSteps to the progress and shows it on the bar (which stops at full). A step
  // count that is not a positive number adds nothing.
  void AddProgress(float maxSteps);
  // Shows the blocking layer exactly when isModular, opaque white (asWhite) or black, then with
  // its alpha set to `fade`.
  void SetModularMode(bool isModular, bool asWhite, float fade);

  bool IsShown() const { return mainPanel && mainPanel->activeSelf(); }
  bool IsSpinning() const { return spinner_.IsActive(); }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override { spinner_.Kill(); }

 private:
  // Takes the overlay's background and its scene colour, once mainPanel is known.
  void CaptureBackground();

  platform::Tween spinner_;
  bool captured_ = false;
  bool shownOnce_ = false;
  CopiedRefs copied_;
};

}  // namespace plimsy
