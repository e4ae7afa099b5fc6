// AppController: new pages, saving, opening, the gallery and the photo import.
#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/app_controller.h"
#include "app/drawing_files.h"
#include "os/camera.h"
#include "os/files.h"
#include "ui/photo_picker.h"
#include "os/images.h"
#include "os/log.h"
#include "recording/drawing_json.h"
#include "recording/serializable_recorded_commands.h"
#include "util/text.h"

namespace plimsy {

using platform::GameObject;
using platform::Task;

namespace {

// "Drawing-03-05-2024 14-07-09" for ".../Drawing-03-05-2024 14-07-09.png".
std::string StemOf(const std::string& path) {
  // Only the folder and the last extension are dropped, so "a/b.c.png" gives "b.c".
  std::filesystem::path p(path);
  return p.stem().string();
}

}  // namespace

// Callers that are about to replace the page wait for this first and stop on false. With no board,
// nothing unsaved or no dialog, it answers true without showing a question.
Task<bool> AppController::AskIfDirtyAndSaveIfConfirmed() {
  BoardController* board = boardController.Get();
  if (!board || !board->IsDirty) co_return true;
  if (!saveDialog) co_return true;
  auto shown = saveDialog->ShowDialogAsync();
  const int index = co_await shown;
  // The index is the position of the tapped button: 0 saves, 1 discards, 2 cancels.
  switch (index) {
    case 0: {
      // A drawing that could not be kept stays on the board: going on would lose it.
      auto save = SaveDrawingAsync(0);
      co_return co_await save;
    }
    case 1:
      // Discarding only clears the mark; the strokes stay on the board until the caller replaces
      // the page. The board is tested again because the dialog may have been open for many frames.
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
  // The stem is cleared only after the question. If it were cleared before, answering "save" would
  // find no stem, and SaveDrawingAsync would write a second drawing under a new name instead of
  // updating the current one.
  SetStem({});
  if (!boardController) co_return;
  auto page = boardController->NewPageAsync();
  co_await page;
  // PhotoImportAsync reads this to decide whether it must make a page first.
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
  const std::string stem = lastSavedDrawingName_;
  const std::string base = platform::JoinPath(platform::DataFolder(), stem);
  // The page's text is made now: strokes drawn while the files are written belong to the next
  // save.
  std::optional<std::string> text;
  bool written = false;
  if (commandsRecorder) text = commandsRecorder->recordedCommands().DrawingText(base + ".json");
  if (text) {
    auto capture = CaptureThumbnailAsync();
    std::string png = co_await capture;
    if (!self) co_return false;
    // A kill in the middle of this save must recover the page as this very drawing: the
    // recovery file carries the stem before any of the drawing's files land.
    if (drawingRecovery) {
      auto named = drawingRecovery->StemChosenAsync(stem);
      co_await named;
      if (!self) co_return false;
    }
    std::vector<platform::FileWrite> files{{base + ".json", std::move(*text)}};
    if (!png.empty()) files.push_back({base + ".png", std::move(png)});
    if (loaderController) loaderController->Show(false, true, true, false, false);
    auto write = platform::WriteFilesAtomicAsync(std::move(files));
    written = co_await write;
    if (!self) co_return written;
    if (loaderController) loaderController->Hide();
  }
  if (written) {
    if (boardController) boardController->IsDirty = false;
    PlayKeepMoment();
  } else {
    keptSnapshot_.reset();  // nothing was kept: no picture flies, none is held
    // The strokes stay on the board, still unsaved, and the child is told.
    platform::LogWarning("the drawing \"" + Utilities::ShortQuote(stem, 80) +
                         "\" could not be kept in " + platform::DataFolder());
    auto tell = ShowMessageAsync(cannotSaveMessage.Get());
    co_await tell;
    co_return false;
  }
  // Never on the way to closing the window: the close is never held up by more questions.
  if (self && shouldRateUsAfterHeFinisDrawing && !closing_ && rateUsController &&
      !rateUsController->WasAskedToRateUsThisSession()) {
    auto ask = rateUsController->AskToRateUsAsync(0);
    co_await ask;
  }
  co_return written;
}

Task<std::string> AppController::CaptureThumbnailAsync() {
  platform::Ref<AppController> self(this);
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
  if (!self) co_return std::string();

  platform::Image shot;
  std::string png;
  keptSnapshot_.reset();  // a picture of an earlier save that was not kept never flies
  if (platform::Engine::Current().mainCamera().CaptureScreen(shot)) {
    // The keep moment's snapshot: half size is sharp enough for a card that shrinks at once.
    platform::Image half = shot;
    const int w = std::max(1, shot.width / 2), h = std::max(1, shot.height / 2);
    platform::ScaleTo(platform::PrefilterForResize(half, w, h), w, h);
    keptSnapshot_ = platform::Texture::Create(std::move(half), "kept drawing");
    png = DrawingFiles::ThumbnailPng(shot);
  } else {
    platform::LogWarning("no thumbnail: the screen cannot be read back");
  }
  for (const Hidden& h : hidden)
    if (h.element && h.wasShown) SetShown(h.element, true);
  // The palette stays out; its show button brings it back.
  if (colorsPaletteController && colorsPaletteController->isSupported && boardController &&
      !boardController->IsReplayMode)
    colorsPaletteController->Hide();
  co_return png;
}

void AppController::PlayKeepMoment() {
  std::shared_ptr<platform::Texture> snapshot = std::exchange(keptSnapshot_, nullptr);
  if (KeepFlight* flight = keepFlight.Get(); flight && snapshot && keepTarget)
    flight->Fly(std::move(snapshot), keepTarget.Get());
  ++keepMoments_;
  if (GrownUpsSettings::SoundsOn() && clickAudio && keepSound) clickAudio->PlayOneShot(keepSound);
}

// The path is used as given, extension included, unlike SaveDrawingDataAsync, which adds ".json"
// itself.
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
  // The panel can be opened many times and each opening adds a listener; without this, one tap
  // would call StartFlow once for every earlier opening.
  gallery->onItemSelected.RemoveAllListeners();
  platform::Ref<AppController> self(this);
  gallery->onItemSelected.AddListener([self](DrawingItem* item) {
    if (self && item) self->StartFlow(self->OpenFromGalleryAsync(item), "open a drawing");
  });
  SetShown(mainMenu, false);
  if (loaderController) loaderController->Hide();
}

Task<void> AppController::OpenFromGalleryAsync(DrawingItem* item) {
  platform::Ref<AppController> self(this);
  std::string thumbnail = item->DrawingFileName();
  auto open = OpenDrawingFileAsync(std::move(thumbnail));
  co_await open;
  // Still on the gallery: the drawing did not open (it was told). Another program may have
  // changed the folder, so the list is read again.
  if (!self) co_return;
  if (GalleryController* gallery = galleyController.Get(); gallery && gallery->IsShown())
    gallery->Reload();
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
  // A drawing whose file is gone (another program removed it) cannot come back: the child is
  // told, and the page and its stem stay as they were, so no later save writes a new drawing
  // under the old name.
  auto gone = [](const std::string& path) {
    std::error_code ec;
    return !std::filesystem::exists(path, ec);
  };
  if (!gone(jsonPath)) {
    // Opening replaces the page: unsaved strokes are asked about first.
    auto ask = AskIfDirtyAndSaveIfConfirmed();
    if (!co_await ask || !self || !drawingScene) co_return;
  }
  // Looked at again after the question, which may stay open for as long as the child likes.
  if (gone(jsonPath)) {
    platform::LogWarning("the drawing " + Utilities::ShortQuote(jsonPath, 120) +
                         " could not be opened: its file is gone");
    auto tell = ShowMessageAsync(cannotOpenMessage.Get());
    co_await tell;
    co_return;
  }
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
  // Only an undecided permission brings up the request, and its answer replaces the value tested
  // below. Anything but Granted skips the picker.
  if (permission == platform::GalleryPermission::ShouldAsk) {
    auto request = pictures.RequestPermissionAsync(platform::GalleryMediaType::ImageAndVideo);
    permission = co_await request;
  }
  if (!self) co_return;
  if (permission == platform::GalleryPermission::Granted) {
    pictures.PickImage("Import Image", "image/*", [self](std::optional<std::string> path) {
      // No path means that no picture was chosen, and the page stays as it is.
      if (!path || !self) return;
      // The lambda captures nothing and takes its values as parameters. Parameters are copied into
      // the coroutine's frame, while captures would live in the lambda object, which is gone once
      // this callback returns.
      auto use = [](platform::Ref<AppController> app, std::string picked) -> Task<void> {
        if (!app || !app->boardController) co_return;
        auto import = app->boardController->ImportBackgroundImageAsync(std::move(picked));
        co_await import;
        // Drawing mode is entered only after the import has finished, and the controller is tested
        // again because it may have gone during the wait.
        if (app) app->SetPlayMode();
      };
      self->StartFlow(use(self, *path), "use the picked photo");
    });
  }
  // Both buttons come back whether the permission was granted or refused.
  if (galleryBtn) galleryBtn->interactable = true;
  if (playBtn) playBtn->interactable = true;
}

}  // namespace plimsy
