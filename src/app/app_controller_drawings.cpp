// AppController: new pages, saving, opening, the gallery and the photo import.
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "app/app_controller.h"
#include "app/drawing_files.h"
#include "platform/camera.h"
#include "platform/files.h"
#include "platform/gallery.h"
#include "platform/images.h"
#include "platform/log.h"
#include "recording/serializable_recorded_commands.h"
#include "util/utilities.h"

namespace plimsy {

using platform::GameObject;
using platform::Task;

namespace {

// "Drawing-03-05-2024 14-07-09" for ".../Drawing-03-05-2024 14-07-09.png".
std::string StemOf(const std::string& path) {
  std::filesystem::path p(path);
  return p.stem().string();
}

}  // namespace

Task<bool> AppController::AskIfDirtyAndSaveIfConfirmed() {
  BoardController* board = boardController.Get();
  if (!board || !board->IsDirty) co_return true;
  if (!saveDialog) co_return true;
  auto shown = saveDialog->ShowDialogAsync();
  const int index = co_await shown;
  switch (index) {
    case 0: {
      // A drawing that could not be kept stays on the board: going on would lose it.
      auto save = SaveDrawingAsync(0);
      co_return co_await save;
    }
    case 1:
      if (boardController) boardController->IsDirty = false;
      co_return true;
    case 2:
      co_return false;
    default:
      co_return true;
  }
}

Task<void> AppController::CreateNewPageAsync() {
  auto ask = AskIfDirtyAndSaveIfConfirmed();
  if (!co_await ask) co_return;
  SetStem({});
  if (!boardController) co_return;
  auto page = boardController->NewPageAsync();
  co_await page;
  newPageWasCreated = true;
}

Task<bool> AppController::SaveDrawingAsync(float delay) {
  platform::Ref<AppController> self(this);
  saving_ = true;
  struct Done {
    platform::Ref<AppController> app;
    ~Done() {
      if (AppController* a = app.Get()) a->saving_ = false;
    }
  } done{self};
  if (delay > 0) co_await platform::WaitSeconds(delay);
  if (!self) co_return false;
  // A new drawing gets a stem no other drawing has, even when saved in the same second.
  if (lastSavedDrawingName_.empty())
    SetStem(DrawingFiles::FreeStem(platform::DataFolder(), std::time(nullptr)));
  const std::string base = platform::JoinPath(platform::DataFolder(), lastSavedDrawingName_);
  auto data = SaveDrawingDataAsync(base);
  const bool written = co_await data;
  if (!self) co_return written;
  if (written) {
    auto thumbnail = SaveDrawingThumbnailAsync(base);
    co_await thumbnail;
    if (boardController) boardController->IsDirty = false;
  } else {
    // The strokes stay on the board, still unsaved, and the child is told.
    platform::LogWarning("the drawing \"" + Utilities::ShortQuote(lastSavedDrawingName_, 80) +
                         "\" could not be kept in " + platform::DataFolder());
    auto tell = ShowMessageAsync(cannotSaveMessage.Get());
    co_await tell;
    co_return false;
  }
  if (self && shouldRateUsAfterHeFinisDrawing && rateUsController &&
      !rateUsController->WasAskedToRateUsThisSession()) {
    auto ask = rateUsController->AskToRateUsAsync(0);
    co_await ask;
  }
  co_return written;
}

Task<bool> AppController::SaveDrawingDataAsync(std::string fileFullPath) {
  if (!commandsRecorder) co_return false;
  auto write = commandsRecorder->SerializeReplaysAsync(fileFullPath + ".json");
  co_return co_await write;
}

Task<bool> AppController::SaveDrawingThumbnailAsync(std::string fileFullPath) {
  platform::Ref<AppController> self(this);
  const std::string imagePath = fileFullPath + ".png";
  // What must not appear in the thumbnail, and whether each was showing.
  struct Hidden {
    platform::Ref<GameObject> element;
    bool wasShown;
  };
  std::vector<Hidden> hidden;
  auto hide = [&](GameObject* element) {
    if (!element) return;
    hidden.push_back({element, element->activeSelf()});
    SetShown(element, false);
  };
  hide(tasksToolbar.Get());
  hide(debugWindow.Get());
  hide(backButton ? &backButton->gameObject() : nullptr);
  hide(currentColorIndicator.Get());
  hide(ReplayToolbar());
  hide(exportConfirmation.Get());
  SetShown(brushesPanel, false);  // closed, not brought back
  if (colorsPaletteController) {
    auto slide = colorsPaletteController->ForceHideAsync();
    co_await slide;
  }
  co_await platform::EndOfFrame();
  if (!self) co_return false;

  platform::Image shot;
  bool written = false;
  if (platform::Engine::Current().mainCamera().CaptureScreen(shot)) {
    // Averaged over areas first, so small details blend instead of aliasing.
    Utilities::ScaleTo(platform::PrefilterForResize(shot, 100, 100), 100, 100);
    if (loaderController) loaderController->Show(false, true, true, false, false);
    std::vector<uint8_t> png = platform::EncodePng(shot);
    if (!png.empty()) {
      auto write = platform::WriteFileAsync(imagePath, std::move(png));
      written = co_await write;
    }
    if (!self) co_return written;
    if (loaderController) loaderController->Hide();
  } else {
    platform::LogWarning("no thumbnail: the screen cannot be read back");
  }
  for (const Hidden& h : hidden)
    if (h.element && h.wasShown) SetShown(h.element, true);
  // The palette stays out; its show button brings it back.
  if (colorsPaletteController && colorsPaletteController->isSupported && boardController &&
      !boardController->IsReplayMode)
    colorsPaletteController->Hide();
  co_return written;
}

Task<void> AppController::LoadDrawingDataAsync(std::string fileFullPath) {
  if (!commandsRecorder) co_return;
  auto read = commandsRecorder->DeSerializeReplaysAsync(std::move(fileFullPath));
  co_await read;
}

void AppController::OpenDrawingsPanel(float delay) {
  platform::FireAndForget(OpenDrawingsPanelAsync(delay), "open the gallery");
}

Task<void> AppController::OpenDrawingsPanelAsync(float delay) {
  if (delay > 0) co_await platform::WaitSeconds(delay);
  GalleryController* gallery = galleyController.Get();
  if (!gallery) co_return;
  if (loaderController) loaderController->Show(false, true, true, false, true);
  gallery->Show();
  gallery->onItemSelected.RemoveAllListeners();
  platform::Ref<AppController> self(this);
  gallery->onItemSelected.AddListener([self](DrawingItem* item) {
    if (self && item) self->StartFlow(self->OpenFromGalleryAsync(item), "open a drawing");
  });
  SetShown(mainMenu, false);
  if (loaderController) loaderController->Hide();
}

Task<void> AppController::OpenFromGalleryAsync(DrawingItem* item) {
  std::string thumbnail = item->DrawingFileName();
  auto open = OpenDrawingFileAsync(std::move(thumbnail));
  co_await open;
}

Task<void> AppController::OpenDrawingFileAsync(std::string drawingFile) {
  std::string stem = StemOf(drawingFile);
  // The data folder's drawing of that name; the thumbnail's own folder is not used.
  std::string json = platform::JoinPath(platform::DataFolder(), stem + ".json");
  auto open = OpenDrawingAsync(std::move(json), std::move(stem));
  co_await open;
}

Task<void> AppController::OpenDrawingPathAsync(std::string drawingJson) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(drawingJson, ec)) {
    platform::LogWarning("the drawing " + Utilities::ShortQuote(drawingJson, 120) +
                         " could not be opened: " + platform::WhyNotARegularFile(drawingJson));
    auto tell = ShowMessageAsync(cannotOpenMessage.Get());
    co_await tell;
    co_return;
  }
  std::filesystem::path p(drawingJson);
  const bool inDataFolder = std::filesystem::equivalent(
      p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path(),
      platform::DataFolder(), ec);
  std::string stem = inDataFolder && p.extension() == ".json" ? p.stem().string() : std::string();
  auto open = OpenDrawingAsync(std::move(drawingJson), std::move(stem));
  co_await open;
}

Task<void> AppController::OpenDrawingAsync(std::string jsonPath, std::string stem) {
  platform::Ref<AppController> self(this);
  // Opening replaces the page: unsaved strokes are asked about first.
  auto ask = AskIfDirtyAndSaveIfConfirmed();
  if (!co_await ask || !self || !drawingScene) co_return;
  if (loaderController) loaderController->Show(false, true, true, false, true);
  // The stem becomes current at the moment the drawing replaces the page, never before (a
  // drawing that cannot be read leaves the page and its stem as they were).
  std::function<void()> replaced = [self, stem] {
    AppController* app = self.Get();
    if (!app) return;
    app->SetStem(stem);
    app->newPageWasCreated = true;
    app->SetPlayMode();
  };
  bool failed = false;
  std::error_code ec;
  if (!std::filesystem::exists(jsonPath, ec)) {
    // A thumbnail whose drawing file is gone: a fresh page under its stem (a later save
    // writes both files again).
    auto page = boardController->NewPageAsync();
    co_await page;
    if (self) replaced();
    if (self && loaderController) loaderController->Hide();
    co_return;
  }
  try {
    auto open = drawingScene->OpenDrawingAsync(jsonPath, std::move(replaced));
    co_await open;
  } catch (const OpenDrawingError& e) {
    if (self && e.pageCleared) SetStem({});
    platform::LogWarning("the drawing " + Utilities::ShortQuote(jsonPath, 120) +
                         " was not opened: " + e.what());
    failed = e.pageCleared;
  } catch (const std::exception& e) {
    platform::LogWarning("the drawing " + Utilities::ShortQuote(jsonPath, 120) +
                         " could not be opened: " + e.what());
    failed = true;
  }
  if (!self) co_return;
  if (loaderController) loaderController->Hide();
  if (failed) {
    auto tell = ShowMessageAsync(cannotOpenMessage.Get());
    co_await tell;
  }
}

Task<void> AppController::PhotoImportAsync() {
  if (!newPageWasCreated) {
    auto page = CreateNewPageAsync();
    co_await page;
  }
  auto import = OpenImageAsync(0.2f);
  co_await import;
}

Task<void> AppController::OpenImageAsync(float delay) {
  platform::Ref<AppController> self(this);
  if (delay > 0) co_await platform::WaitSeconds(delay);
  if (!self) co_return;
  if (galleryBtn) galleryBtn->interactable = false;
  if (playBtn) playBtn->interactable = false;
  platform::Gallery& pictures = platform::Gallery::Of(platform::Engine::Current());
  platform::GalleryPermission permission =
      pictures.CheckPermission(platform::GalleryMediaType::ImageAndVideo);
  if (permission == platform::GalleryPermission::ShouldAsk) {
    auto request = pictures.RequestPermissionAsync(platform::GalleryMediaType::ImageAndVideo);
    permission = co_await request;
  }
  if (!self) co_return;
  if (permission == platform::GalleryPermission::Granted) {
    pictures.PickImage("Import Image", "image/*", [self](std::optional<std::string> path) {
      if (!path || !self) return;
      auto use = [](platform::Ref<AppController> app, std::string picked) -> Task<void> {
        if (!app || !app->boardController) co_return;
        auto import = app->boardController->ImportBackgroundImageAsync(std::move(picked));
        co_await import;
        if (app) app->SetPlayMode();
      };
      self->StartFlow(use(self, *path), "use the picked photo");
    });
  }
  if (galleryBtn) galleryBtn->interactable = true;
  if (playBtn) playBtn->interactable = true;
}

}  // namespace plimsy
