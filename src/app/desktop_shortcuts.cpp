#include "app/desktop_shortcuts.h"

#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>

#include "app/drawing_files.h"
#include "platform/files.h"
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
  if (!scene || !isActiveAndEnabled()) return;
  BoardController& board = *scene->board;
  // Shortcuts run from the input callback; an error (the debug brush has no undo) is logged
  // and the application goes on.
  try {
    if (k.ctrl) {
      if (k.key == 'z' && !k.shift) board.Undo();
      if ((k.key == 'z' && k.shift) || k.key == 'y') board.Redo();
      if (k.key == 'n') NewPage();
      if (k.key == 's') Save();
      if (k.key == 'o') OpenNewest();
      return;
    }
    if (k.key >= '1' && k.key <= '9' && !board.IsReplayMode) {
      auto brushes = scene->VisibleBrushes();
      size_t index = static_cast<size_t>(k.key - '1') + (k.shift ? 9 : 0);
      if (index < brushes.size())
        scene->factory->SelectDrawerForDrawing(brushes[index]->TemplateName());
    } else if (k.key == 'c') {
      NextColour();
    } else if (k.key == 'r') {
      ToggleReplay(true);
    } else if (k.key == platform::KeyPress::kEscape) {
      ToggleReplay(false);
    } else if (k.key == ' ' && board.IsReplayMode) {
      board.PauseReplay();
    } else if (k.key == '+' || k.key == '=') {
      board.IncreaseReplaySpeed();
      platform::LogInfo("replay pace " + board.SpeedText());
    } else if (k.key == '-') {
      board.DecreaseReplaySpeed();
      platform::LogInfo("replay pace " + board.SpeedText());
    } else if (k.key == 'b') {
      scene->recorder->SetRandomizeBrushesOnReplay(!scene->recorder->RandomizeBrushesOnReplay());
      platform::LogInfo(std::string("random brushes on replay: ") +
                        (scene->recorder->RandomizeBrushesOnReplay() ? "on" : "off"));
    }
  } catch (const std::exception& e) {
    platform::LogError(std::string("shortcut failed: ") + e.what());
  }
}

void DesktopShortcuts::NextColour() {
  BrushDrawerBase* drawer = scene->factory->SelectedBrushDrawer();
  if (!drawer || !drawer->brushColorsAsset) return;
  BrushColorBase& colours = *drawer->brushColorsAsset;
  const auto& all = colours.GetAllColors();
  if (all.empty()) return;
  size_t next = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == colours.PrefferedStrokeColor) next = (i + 1) % all.size();
  colours.PrefferedStrokeColor = all[next];
}

void DesktopShortcuts::NewPage() {
  if (scene->board->IsReplayMode) ToggleReplay(false);
  LastSavedDrawingName.clear();
  platform::FireAndForget(scene->board->NewPageAsync(), "new page");
}

void DesktopShortcuts::Save() {
  if (LastSavedDrawingName.empty())
    LastSavedDrawingName = DrawingFiles::FreeStem(platform::DataFolder(), std::time(nullptr));
  std::string stem = LastSavedDrawingName;
  auto save = [](DrawingScene* s, std::string folder, std::string name) -> platform::Task<void> {
    auto task = DrawingFiles::SaveAsync(*s, folder, name);
    bool saved = co_await task;
    if (saved) {
      s->board->IsDirty = false;
      platform::LogInfo("saved \"" + name + "\" in " + folder);
    } else {
      platform::LogWarning("the drawing \"" + name + "\" could not be saved");
    }
  };
  platform::FireAndForget(save(scene, platform::DataFolder(), stem), "save drawing");
}

void DesktopShortcuts::OpenNewest() {
  std::optional<std::string> path = DrawingFiles::NewestDrawing(platform::DataFolder());
  if (!path) {
    platform::LogInfo("there is no saved drawing to open yet");
    return;
  }
  Open(*path);
}

void DesktopShortcuts::Open(const std::string& path) {
  if (scene->board->IsReplayMode) ToggleReplay(false);
  auto open = [](DesktopShortcuts* self, std::string file) -> platform::Task<void> {
    std::string name = file.substr(file.find_last_of('/') + 1);
    // A drawing of the data folder keeps its stem; one from elsewhere is a new drawing there.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    bool inDataFolder =
        std::filesystem::equivalent(folder.empty() ? "." : folder, platform::DataFolder(), ec);
    std::string stem = inDataFolder ? name.substr(0, name.size() - 5) : std::string();
    // The stem becomes current at the moment the drawing replaces the page, never before
    // (a save in between would write this drawing over the previous one) nor after.
    std::function<void()> replaced = [self, stem] { self->LastSavedDrawingName = stem; };
    try {
      auto task = self->scene->OpenDrawingAsync(file, replaced);
      co_await task;
    } catch (const OpenDrawingError& e) {
      if (e.pageCleared) self->LastSavedDrawingName.clear();
      platform::LogWarning("Sorry, that drawing could not be opened. (" + std::string(e.what()) +
                           ")");
    } catch (const std::exception& e) {
      // Not readable: the page and its stem stay as they were.
      platform::LogWarning("Sorry, that drawing could not be opened. (" + std::string(e.what()) +
                           ")");
    }
  };
  platform::FireAndForget(open(this, path), "open drawing");
}

void DesktopShortcuts::ToggleReplay(bool start) {
  BoardController& board = *scene->board;
  if (start) {
    board.IsReplayMode = true;
    board.StartReplay();
  } else if (board.IsReplayMode) {
    board.StopReplay();
    board.IsReplayMode = false;
  }
}

}  // namespace plimsy
