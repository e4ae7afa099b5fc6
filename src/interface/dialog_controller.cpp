#include "interface/dialog_controller.h"

#include <utility>

namespace plimsy {

using platform::GameObject;
using platform::Ref;
using platform::Task;
using platform::ui::Canvas;
using platform::ui::RectTransform;

DialogController::DialogController(const DialogController& other)
    : Component(other),
      mainPanel(other.mainPanel),
      blockPanelTemplate(other.blockPanelTemplate),
      buttons(other.buttons),
      pressedBtnIndex(other.pressedBtnIndex),
      subjectPicture(other.subjectPicture),
      subjectCard(other.subjectCard),
      subjectSize(other.subjectSize) {
  // A copied dialog makes its own blocking layer.
  copied_.Keep(other, mainPanel);
  copied_.Keep(other, buttons);
  copied_.Keep(other, subjectPicture);
  copied_.Keep(other, subjectCard);
}

void DialogController::ShowSubject(std::shared_ptr<platform::Texture> picture, float aspect) {
  copied_.Bind(gameObject());
  platform::ui::Image* image = subjectPicture.Get();
  if (!image) return;
  image->texture = std::move(picture);
  image->sprite = nullptr;
  image->SetEnabled(image->texture != nullptr);
  RectTransform* card = subjectCard.Get();
  if (!card || !(aspect > 0) || subjectSize.x <= 0 || subjectSize.y <= 0) return;
  Vector2 size{subjectSize.x, subjectSize.x / aspect};
  if (size.y > subjectSize.y) size = {subjectSize.y * aspect, subjectSize.y};
  card->sizeDelta = size;
}

void DialogController::Awake() {
  copied_.Bind(gameObject());
}

void DialogController::Start() {
  Setup();
}

void DialogController::Setup() {
  if (setUp_) return;
  setUp_ = true;
  copied_.Bind(gameObject());
  if (mainPanel) mainPanel->SetActive(false);
  Ref<DialogController> self(this);
  for (size_t i = 0; i < buttons.size(); ++i) {
    platform::ui::Button* button = buttons[i].Get();
    if (!button) continue;
    const auto index = static_cast<int32_t>(i);
    button->onClick.AddListener([self, index] {
      DialogController* dialog = self.Get();
      if (!dialog) return;
      dialog->pressedBtnIndex = index;
      dialog->onButtonPressed.Invoke(index);
    });
  }
}

Task<int32_t> DialogController::ShowDialogAsync() {
  return ShowDialogAsync(nullptr);
}

Task<int32_t> DialogController::ShowDialogAsync(std::function<bool()> predicate) {
  Setup();
  if (blockPanelTemplate && !blockPanelInstance) CreateBlockPanel();
  if (blockPanelInstance) blockPanelInstance->SetActive(true);
  pressedBtnIndex = -1;
  if (mainPanel) mainPanel->SetActive(true);

  Ref<DialogController> self(this);
  std::function<bool()> condition = [self, predicate = std::move(predicate)] {
    const DialogController* dialog = self.Get();
    if (!dialog) return true;
    return predicate ? predicate() : dialog->pressedBtnIndex != -1;
  };
  platform::ConditionAwaiter closed = platform::WaitUntil(std::move(condition));
  co_await closed;
  DialogController* dialog = self.Get();
  if (!dialog) co_return -1;
  dialog->HideDialog();
  co_return dialog->pressedBtnIndex;
}

void DialogController::HideDialog() {
  if (mainPanel) mainPanel->SetActive(false);
  if (blockPanelInstance) blockPanelInstance->SetActive(false);
}

RectTransform* DialogController::FindBestRootToHostBlockPanel(
    RectTransform*& lastNotSuitableHost) const {
  lastNotSuitableHost = nullptr;
  if (!mainPanel) return nullptr;
  RectTransform* current = mainPanel->GetComponent<RectTransform>();
  while (current && !IsBestHost(*current)) {
    GameObject* parent = current->gameObject().parent();
    RectTransform* up = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!up) break;  // the top of the interface: it hosts the layer
    lastNotSuitableHost = current;
    current = up;
  }
  return current;
}

bool DialogController::IsBestHost(const RectTransform& rectTransform) {
  if (rectTransform.gameObject().GetComponent<Canvas>()) return true;
  // 1e-5 squared, as a 32-bit float.
  constexpr float kEpsilon = 9.99999944e-11f;
  auto near = [](Vector2 a, Vector2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < kEpsilon;
  };
  return near(rectTransform.anchorMin, {0, 0}) && near(rectTransform.anchorMax, {1, 1});
}

void DialogController::CreateBlockPanel() {
  RectTransform* lastNotSuitable = nullptr;
  RectTransform* host = FindBestRootToHostBlockPanel(lastNotSuitable);
  GameObject* panel = mainPanel.Get();
  GameObject* hostObject = nullptr;
  size_t siblingIndex = 0;
  if (host && lastNotSuitable) {
    hostObject = &host->gameObject();
    siblingIndex = lastNotSuitable->gameObject().SiblingIndex();
  } else if (panel && panel->parent()) {
    // The panel is a suitable host itself: the layer goes just behind it.
    hostObject = panel->parent();
    siblingIndex = panel->SiblingIndex();
  } else if (panel) {
    hostObject = panel;
    siblingIndex = 0;
  } else {
    hostObject = &gameObject();
    siblingIndex = 0;
  }
  GameObject* layer = GameObject::Instantiate(*blockPanelTemplate, hostObject);
  layer->SetActive(true);
  layer->SetSiblingIndex(siblingIndex);
  blockPanelInstance = layer;
}

}  // namespace plimsy
