// AppController: each flow made with what it works on, and the controller's operations that are
// a flow's.
#include <utility>

#include "app/app_controller.h"

namespace plimsy {

using platform::GameObject;
using platform::Task;

// The returned function keeps a Ref and asks it for the controller at each call. When the Ref
// gives null, it returns false and the flow is not handed on.
StartFlowFn AppController::FlowStarter() {
  platform::Ref<AppController> self(this);
  return [self](Task<void> flow, const std::string& name) {
    AppController* app = self.Get();
    return app && app->StartFlow(std::move(flow), name);
  };
}

StartupFlow& AppController::Startup() {
  return startup_.Get([this] {
    platform::Ref<AppController> self(this);
    // Turns a member function into a function without arguments that looks up the controller on
    // each call. call(&AppController::WireHandlers) gives one that runs app->WireHandlers(), or
    // does nothing when the Ref gives null.
    auto call = [self](void (AppController::*step)()) {
      return [self, step] {
        if (AppController* app = self.Get()) (app->*step)();
      };
    };
    return StartupParts{
        .environment = environment,
        .targetStore = targetStore,
        .board = boardController,
        .terms = termsAndConditionController,
        .remoteConfig = remoteConfigController,
        .rateUs = rateUsController,
        .gallery = galleyController,
        .playUI = playUI,
        .mainMenuUI = mainMenuUI,
        .splash = splash,
        .playMusicIfAllowed = call(&AppController::PlayMusicIfAllowed),
        .showMainMenu = call(&AppController::EnableMainMenuUI),
        .wireHandlers = call(&AppController::WireHandlers),
    };
  });
}

SaveFlow& AppController::Saving() {
  return save_.Get([this] {
    platform::Ref<AppController> self(this);
    // Designated initializers must follow the order in which SaveParts declares its members, so a
    // new part goes in at its declared place. Without a back button, overThePage gets an empty
    // Ref.
    return SaveParts{
        .stem = lastSavedDrawingName_,
        .newPageWasCreated = newPageWasCreated,
        .board = boardController,
        .recorder = commandsRecorder,
        .recovery = drawingRecovery,
        .loader = loaderController,
        .saveDialog = saveDialog,
        .cannotSaveMessage = cannotSaveMessage,
        .rateUs = rateUsController,
        // Never on the way to closing the window: the close is never held up by more questions.
        .mayAskToRate =
            [self] {
              // Worked out at each call, not when the flow is made. close_ is read through IfMade
              // so that asking makes no CloseFlow: with the flag set and no CloseFlow yet the
              // answer is true, and while IsClosing() holds it is false.
              AppController* app = self.Get();
              return app && app->shouldRateUsAfterHeFinisDrawing &&
                     !(app->close_.IfMade() && app->close_.IfMade()->IsClosing());
            },
        .overThePage = {tasksToolbar, debugWindow,
                        backButton ? platform::Ref<GameObject>(&backButton->gameObject())
                                   : platform::Ref<GameObject>(),
                        currentColorIndicator, replayToolbar_, exportConfirmation},
        .brushesPanel = brushesPanel,
        .palette = colorsPaletteController,
        .keepFlight = keepFlight,
        .keepTarget = keepTarget,
        .clickAudio = clickAudio,
        .keepSound = keepSound,
        .places = {},
    };
  });
}

OpenFlow& AppController::Opening() {
  return open_.Get([this] {
    platform::Ref<AppController> self(this);
    return OpenParts{
        .stem = lastSavedDrawingName_,
        .newPageWasCreated = newPageWasCreated,
        .scene = drawingScene,
        .loader = loaderController,
        .cannotOpenMessage = cannotOpenMessage,
        .gallery = galleyController,
        .recovery = drawingRecovery,
        .askIfDirty = [self]() -> Task<bool> {
          AppController* app = self.Get();
          // The outer lambda is not a coroutine; it only passes a Task on. The false comes from an
          // inner coroutine that captures nothing, so its frame needs nothing from a lambda object
          // destroyed at the end of this statement.
          if (!app) return []() -> Task<bool> { co_return false; }();
          return app->Saving().AskIfDirtyAndSaveAsync();
        },
        .showPage =
            [self] {
              if (AppController* app = self.Get()) app->SetPlayMode();
            },
        .places = {},
    };
  });
}

PhotoImportFlow& AppController::PhotoImport() {
  return photoImport_.Get([this] {
    platform::Ref<AppController> self(this);
    return PhotoImportParts{
        .board = boardController,
        .newPageWasCreated = newPageWasCreated,
        .importButtons = {galleryBtn, playBtn},
        .newPage = [self]() -> Task<void> {
          AppController* app = self.Get();
          // The caller always gets a Task to await: without a controller it is one that finishes
          // without making a page.
          if (!app) return []() -> Task<void> { co_return; }();
          return app->Saving().NewPageAsync();
        },
        .showPage =
            [self] {
              if (AppController* app = self.Get()) app->SetPlayMode();
            },
        .startFlow = FlowStarter(),
    };
  });
}

// This flow and the save flow refer to each other: askIfDirty calls Saving(), and the save flow's
// mayAskToRate reads close_. Both links are lambdas that find the other flow when called, so
// gathering the parts of one does not make the other.
CloseFlow& AppController::Closing() {
  return close_.Get([this] {
    platform::Ref<AppController> self(this);
    return CloseParts{
        .board = boardController,
        .recovery = drawingRecovery,
        .isBusy = [self] { return self && self->IsBusy(); },
        .busy =
            [self](int change) {
              if (AppController* app = self.Get()) app->Busy(change);
            },
        .cancelExport =
            [self] {
              if (AppController* app = self.Get()) app->CancelExport();
            },
        .askIfDirty = [self]() -> Task<bool> {
          AppController* app = self.Get();
          if (!app) return []() -> Task<bool> { co_return false; }();
          return app->Saving().AskIfDirtyAndSaveAsync();
        },
    };
  });
}

ExportFlow& AppController::Exports() {
  return export_.Get([this] {
    return ExportParts{
        .stem = lastSavedDrawingName_,
        .choices = exportChoices,
        .recorder = commandsRecorder,
        .loader = loaderController,
        .cannotExportMessage = cannotExportMessage,
        .confirmation = exportConfirmation,
        .movieSprite = movieSprite,
        .pictureSprite = pictureSprite,
        .places = {},
    };
  });
}

// ---- The flows' operations ----------------------------------------------------------------------

Task<void> AppController::CreateNewPageAsync() {
  auto page = Saving().NewPageAsync();
  co_await page;
}

Task<bool> AppController::AskIfDirtyAndSaveIfConfirmed() {
  auto ask = Saving().AskIfDirtyAndSaveAsync();
  co_return co_await ask;
}

Task<bool> AppController::SaveDrawingAsync(float delay) {
  auto save = Saving().SaveAsync(delay);
  co_return co_await save;
}

// Reading the count must not make a save flow, so 0 also stands for none made yet.
uint64_t AppController::KeepMomentsPlayed() const {
  const SaveFlow* flow = save_.IfMade();
  return flow ? flow->KeepMomentsPlayed() : 0;
}

// The name is taken by value because a coroutine's parameters live in its frame, so the caller's
// string may be gone before the wait ends.
Task<void> AppController::OpenDrawingFileAsync(std::string drawingFile) {
  auto open = Opening().ThumbnailsDrawingAsync(std::move(drawingFile));
  co_await open;
}

Task<void> AppController::OpenDrawingPathAsync(std::string drawingJson) {
  auto open = Opening().PathAsync(std::move(drawingJson));
  co_await open;
}

// Movie and picture share one ExportFlow, and the flag to RunAsync chooses between them: true
// here, false in OnSavePictureClicked.
void AppController::OnMovieClicked() {
  StartFlow(Exports().RunAsync(true), "make a movie");
}

void AppController::OnSavePictureClicked() {
  StartFlow(Exports().RunAsync(false), "save a picture");
}

bool AppController::IsExporting() const {
  const ExportFlow* flow = export_.IfMade();
  return flow && flow->IsExporting();
}

void AppController::CancelExport() {
  // With no export flow made there is nothing to cancel. The close flow's cancelExport comes here,
  // so closing makes no ExportFlow just to stop it.
  if (ExportFlow* flow = export_.IfMade()) flow->Cancel();
}

// The result is a reference, so the answer for no flow needs a string that outlives the call: the
// static empty one.
const std::string& AppController::LastExportPath() const {
  static const std::string kNone;
  const ExportFlow* flow = export_.IfMade();
  return flow ? flow->LastPath() : kNone;
}

void AppController::HideExportConfirmation() {
  Exports().HideConfirmation();
}

}  // namespace plimsy
