#include "interface/loader_controller.h"

#include <cmath>
#include <string>

#include "platform/log.h"

namespace plimsy {

using platform::Ref;
namespace ui = platform::ui;

LoaderController::LoaderController(const LoaderController& other)
    : Component(other),
      mainPanel(other.mainPanel),
      loaderImage(other.loaderImage),
      progressBar(other.progressBar),
      panelBackground(other.panelBackground),
      blockPanel(other.blockPanel),
      speed(other.speed) {
  copied_.Keep(other, mainPanel);
  copied_.Keep(other, loaderImage);
  copied_.Keep(other, progressBar);
  copied_.Keep(other, panelBackground);
  copied_.Keep(other, blockPanel);
}

void LoaderController::CaptureBackground() {
  copied_.Bind(gameObject());
  if (captured_ || !mainPanel) return;
  captured_ = true;
  backgroundImage = mainPanel->GetComponent<ui::Image>();
  if (const ui::Image* background = backgroundImage.Get())
    originalBackgroundColor = background->color;
}

void LoaderController::Awake() {
  CaptureBackground();
  Hide();
}

void LoaderController::Start() {
  CaptureBackground();
  // Set up after Awake (a loader built in code gets its settings then): hidden until shown.
  if (!shownOnce_) Hide();
  if (ui::Image* spinner = loaderImage.Get()) {
    spinner->type = ui::ImageType::Filled;
    spinner->fillMethod = ui::FillMethod::Radial360;
    if (!spinner_.IsActive()) spinner->fillAmount = 0;
    spinner->gameObject().SetActive(true);
  }
  if (ui::Slider* bar = progressBar.Get(); bar && !shownOnce_) bar->SetValueWithoutNotify(0);
}

void LoaderController::Show(bool showProgressBar, bool showLoader, bool transparantBackground,
                            bool showBackgroundImage, bool blockPanelwhiteBackground) {
  CaptureBackground();
  shownOnce_ = true;
  spinner_.Kill();
  SetModularMode(true, blockPanelwhiteBackground, 0.5f);
  if (mainPanel) mainPanel->SetActive(true);
  if (ui::Image* background = backgroundImage.Get()) {
    Color c = originalBackgroundColor;
    if (!transparantBackground) c.a = 1;
    background->color = c;
  }
  if (panelBackground) panelBackground->SetActive(showBackgroundImage);
  if (ui::Image* spinner = loaderImage.Get()) {
    spinner->SetEnabled(showLoader);
    spinner->type = ui::ImageType::Filled;
    spinner->fillMethod = ui::FillMethod::Radial360;
    // One fill every `speed` seconds from where it is, started again at every end, until
    // hidden. The tween system ends at once a cycle of no length, so a bad speed cannot spin
    // a frame forever.
    Ref<ui::Image> target(spinner);
    spinner_ = platform::TweenFloat(*spinner, spinner->fillAmount, 1, speed, [target](float v) {
      if (ui::Image* image = target.Get()) image->fillAmount = v;
    });
    spinner_.SetLoops(-1, platform::LoopType::Restart);
  }
  if (ui::Slider* bar = progressBar.Get()) bar->gameObject().SetActive(showProgressBar);
}

void LoaderController::Hide() {
  copied_.Bind(gameObject());
  spinner_.Kill();
  if (ui::Image* spinner = loaderImage.Get()) {
    spinner->fillAmount = 0;
    spinner->SetEnabled(false);
  }
  if (ui::Image* background = backgroundImage.Get()) background->color = originalBackgroundColor;
  if (mainPanel) mainPanel->SetActive(false);
  if (ui::Slider* bar = progressBar.Get()) bar->gameObject().SetActive(false);
  SetModularMode(false, true, 0.5f);
}

void LoaderController::SetModularMode(bool isModular, bool asWhite, float fade) {
  copied_.Bind(gameObject());
  ui::Image* layer = blockPanel.Get();
  if (!layer) return;
  layer->gameObject().SetActive(isModular);
  layer->color = asWhite ? Color::White() : Color::Black();
  layer->color.a = fade;
}

void LoaderController::AddProgress(float maxSteps) {
  if (!(maxSteps > 0) || !std::isfinite(maxSteps)) {
    platform::LogOnce(
        platform::LogLevel::Warning, "loader-steps",
        "loader: progress of a task with " + std::to_string(maxSteps) + " steps adds nothing");
    return;
  }
  currentProgressAmount += 1.0f / maxSteps;
  if (ui::Slider* bar = progressBar.Get()) bar->SetValue(currentProgressAmount);
}

}  // namespace plimsy
