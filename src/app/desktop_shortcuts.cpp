#include "app/desktop_shortcuts.h"

#include <exception>

#include "ui/photo_picker.h"
#include "platform/log.h"

namespace plimsy {

void DesktopShortcuts::Awake() {
  callback_ = platform::Engine::Current().input().OnKeyDown(
      [this](const platform::KeyPress& k) { Handle(k); });
}

void DesktopShortcuts::OnDestroy() {
  if (auto* e = platform::Engine::CurrentOrNull()) e->input().RemoveCallback(callback_);
}

void DesktopShortcuts::Handle(const platform::KeyPress& k) {
  if (!shell || !shell->app || !isActiveAndEnabled() || k.repeat) return;
  AppController& app = *shell->app;
  // The picker answers Escape itself; the other keys wait until it is closed.
  if (platform::Gallery::Of(platform::Engine::Current()).IsPickerOpen()) return;
  if (k.key == platform::KeyPress::kEscape) {
    Back();
    return;
  }
  // The grown-ups' page and the reader of the terms cover the screen: the other keys wait.
  if ((shell->grownUps && shell->grownUps->IsOpen()) ||
      (shell->terms && shell->terms->IsShowingFullTerms()))
    return;
  if (k.ctrl) {
    if (k.key == 'z' && !k.shift) shell->Press("undoBtn");
    if ((k.key == 'z' && k.shift) || k.key == 'y') shell->Press("redoBtn");
    if (k.key == 'n') shell->Press("newPageBtn");
    if (k.key == 's') shell->Press("saveBtn");
    if (k.key == 'o' && !shell->Press("myDrawingsBtn") && shell->Element("saveBtn") &&
        shell->Element("saveBtn")->activeInHierarchy())
      app.OnMyDrawingsClicked();
    return;
  }
  if (k.key >= '1' && k.key <= '9') {
    SelectBrush(static_cast<size_t>(k.key - '1') + (k.shift ? 9 : 0));
  } else if (k.key == 'c') {
    NextColour();
  } else if (k.key == 'r') {
    shell->Press("replayBtn");
  } else if (k.key == ' ') {
    shell->Press("replayPlayPause");
  } else if (k.key == '+' || k.key == '=') {
    shell->Press("replayFaster");
  } else if (k.key == '-') {
    shell->Press("replaySlower");
  } else if (k.key == 'b') {
    shell->Press("replayRandom");
  }
}

void DesktopShortcuts::Back() {
  if (shell->DismissOpenDialog()) return;
  // During a save the back button is out of reach; back then goes back once the save is over.
  if (shell->app->IsBusy()) {
    shell->app->OnBackClicked();
    return;
  }
  if (shell->Press("replayStop")) return;
  if (shell->Press("backButton")) return;
  AppController& app = *shell->app;
  for (platform::ui::Button* b :
       {app.backFromMyCreationButton.Get(), app.backFromEmptyMyCreation.Get()}) {
    if (b && b->IsInteractable()) {
      b->Click();
      return;
    }
  }
}

void DesktopShortcuts::SelectBrush(size_t index) {
  // Only where the brushes panel could be opened: drawing mode, nothing else going on.
  platform::GameObject* opener = shell->Element("brushesBtn");
  if (!opener || !opener->activeInHierarchy() || shell->app->IsBusy()) return;
  auto brushes = shell->scene->VisibleBrushes();
  if (index >= brushes.size()) return;
  try {
    shell->scene->factory->SelectDrawerForDrawing(brushes[index]->TemplateName());
  } catch (const std::exception& e) {
    platform::LogWarning(std::string("that brush cannot be chosen: ") + e.what());
  }
}

void DesktopShortcuts::NextColour() {
  ColorsPaletteController* palette = shell->palette;
  platform::GameObject* opener = shell->Element("brushesBtn");
  if (!palette || !opener || !opener->activeInHierarchy() || palette->children.empty()) return;
  size_t next = 0;
  for (size_t i = 0; i < palette->children.size(); ++i)
    if (palette->children[i] && palette->children[i]->IsSelected())
      next = (i + 1) % palette->children.size();
  if (PaletteColorItem* swatch = palette->children[next].Get())
    if (platform::ui::Button* button = swatch->targetButton.Get()) button->Click();
}

}  // namespace plimsy
