#include "app/app_controller.h"

#include <utility>

#include "platform/log.h"
#include "platform/prefs.h"

namespace plimsy {

using platform::GameObject;
using platform::Task;
namespace ui = platform::ui;

// ---- Start-up -----------------------------------------------------------------------------------

void AppController::Start() {
  platform::FireAndForget(StartUpAsync(), "start-up");
}

void AppController::OnDestroy() {
  // A movie being made stops; its thread is joined by whoever lets the job go last.
  export_.Reset();
  if (BrushDrawerFactory* factory = brushDrawerFactory.Get())
    factory->onSelectedDrawerChanged.RemoveListener(selectionListener_);
  if (RateUsController* rateUs = rateUsController.Get())
    rateUs->ShouldRateUsAfterPlayingABit.RemoveListener(rateUsListener_);
  if (BoardController* board = boardController.Get()) {
    board->onPageFull.RemoveListener(pageFullListener_);
    board->onNewPageCreated.RemoveListener(newPageListener_);
  }
  if (platform::Engine* engine = platform::Engine::CurrentOrNull())
    ui::UiSystem::Of(*engine).onControlPressed.RemoveListener(clickListener_);
}

Task<void> AppController::StartUpAsync() {
  platform::Ref<AppController> self(this);
  auto run = Startup().RunAsync();
  const bool through = co_await run;
  if (!through || !self) co_return;
  startedUp_ = true;
  platform::LogInfo("the main menu is ready");

  if (!openAtStart.empty()) {
    // The drawing asked for comes first; a recovery drawing waits for the next start.
    Opening().WatchFromNowOn();
    std::string path = std::exchange(openAtStart, {});
    StartFlow(Opening().PathAsync(std::move(path)), "open the drawing given at start");
  } else {
    StartFlow(Opening().RecoverAsync(), "recover the unsaved drawing");
  }
}

void AppController::EnableMainMenuUI() {
  SetShown(mainMenuUI, true);
  OpenMainMenu();
  PlayMusicIfAllowed();
  if (musicToggle) {
    platform::Ref<AppController> self(this);
    // The main menu's switch is for all sound at once: off silences the music and the clicks,
    // on brings both back (the grown-ups' page switches them one by one).
    musicToggle->onValueChanged.AddListener([self](bool on) {
      GrownUpsSettings::SetSoundsOn(on);
      if (self) self->SwitchMusicStatus(on);
    });
  }
  AddClickSounds();
}

void AppController::AddClickSounds() {
  // Every press that does something, on any control made at any time (list items, dialog
  // answers, the picker's tiles), is heard in one place: the UI's.
  platform::Ref<AppController> self(this);
  ui::UiSystem& interface = ui::UiSystem::Of(platform::Engine::Current());
  interface.onControlPressed.RemoveListener(clickListener_);
  clickListener_ = interface.onControlPressed.AddListener([self](ui::Selectable&) {
    if (AppController* app = self.Get()) app->PlayClick();
  });
}

void AppController::PlayClick() {
  if (!GrownUpsSettings::SoundsOn() || !clickAudio) return;
  clickAudio->PlayOneShot();
  ++clicksPlayed_;
}

void AppController::WireHandlers() {
  platform::Ref<AppController> self(this);
  auto on = [self](void (AppController::*handler)()) {
    return [self, handler] {
      if (AppController* app = self.Get()) (app->*handler)();
    };
  };
  if (playBtn) playBtn->onClick.AddListener(on(&AppController::OnPlayClicked));
  if (letsPlimsyBtn) letsPlimsyBtn->onClick.AddListener(on(&AppController::OnPlayClicked));
  if (backButton) backButton->onClick.AddListener(on(&AppController::OnBackClicked));
  if (backFromMyCreationButton)
    backFromMyCreationButton->onClick.AddListener(on(&AppController::GoBackFromMyCreation));
  if (backFromEmptyMyCreation)
    backFromEmptyMyCreation->onClick.AddListener(on(&AppController::GoBackFromMyCreation));
  if (emptyGalleryNewPage)
    emptyGalleryNewPage->onClick.AddListener(on(&AppController::OnPlayClicked));
  if (galleryBtn) galleryBtn->onClick.AddListener(on(&AppController::OnPhotoClicked));
  if (RateUsController* rateUs = rateUsController.Get())
    rateUsListener_ = rateUs->ShouldRateUsAfterPlayingABit.AddListener([self] {
      if (self) self->shouldRateUsAfterHeFinisDrawing = true;
    });
  if (newPageBtn) newPageBtn->onClick.AddListener(on(&AppController::OnNewPageClicked));
  if (BrushDrawerFactory* factory = brushDrawerFactory.Get())
    selectionListener_ = factory->onSelectedDrawerChanged.AddListener([self](BrushDrawerBase* b) {
      if (self) self->OnSelectedBrushChanged(b);
    });
  if (BoardController* board = boardController.Get()) {
    pageFullListener_ = board->onPageFull.AddListener(on(&AppController::OnPageFull));
    newPageListener_ = board->onNewPageCreated.AddListener([self] {
      if (self) self->onNewPageCreated.Invoke();
    });
  }
  // The brush the board starts with was chosen before anybody listened.
  if (BrushDrawerFactory* factory = brushDrawerFactory.Get())
    if (BrushDrawerBase* selected = factory->SelectedBrushDrawer())
      OnSelectedBrushChanged(selected);
}

// ---- Modes
// ----------------------------------------------------------------------------------------

void AppController::OpenMainMenu() {
  SetShown(debugWindow, false);
  SetShown(tasksToolbar, false);
  SetShown(ReplayToolbar(), false);
  SetShown(brushesPanel, false);
  SetShown(mainMenu, true);
  if (backButton) SetShown(&backButton->gameObject(), false);
  SetShown(currentColorIndicator, false);
  SetShown(crossPromoController, false);
  HideExportConfirmation();
  platform::Prefs().Save();
}

void AppController::CloseMainMenu() {
  SetShown(debugWindow, showDebugWindow);
  SetShown(tasksToolbar, true);
  SetShown(mainMenu, false);
  if (backButton) SetShown(&backButton->gameObject(), true);
  SetShown(currentColorIndicator, true);
  if (playBtn) playBtn->interactable = true;
  if (galleryBtn) galleryBtn->interactable = true;
  SetShown(crossPromoController, false);
}

void AppController::SetPlayMode() {
  if (galleyController) galleyController->Hide();
  CloseMainMenu();
  SetShown(playUI, true);
}

void AppController::SetReplayMode(bool isReplayMode) {
  platform::FireAndForget(SetReplayModeAsync(isReplayMode), "replay mode");
}

Task<void> AppController::SetReplayModeAsync(bool isReplayMode) {
  platform::Ref<AppController> self(this);
  if (isReplayMode) {
    SetShown(tasksToolbar, false);
    SetShown(ReplayToolbar(), true);
    if (backButton) SetShown(&backButton->gameObject(), false);
    SetShown(currentColorIndicator, false);
    // An open brushes panel would lie under the replay toolbar.
    SetShown(brushesPanel, false);
    if (colorsPaletteController) {
      auto hide = colorsPaletteController->ForceHideAsync();
      co_await hide;
    }
  } else {
    SetShown(tasksToolbar, true);
    SetShown(ReplayToolbar(), false);
    if (backButton) SetShown(&backButton->gameObject(), true);
    SetShown(currentColorIndicator, true);
    if (colorsPaletteController) colorsPaletteController->ShowIfSupported();
  }
  if (self && boardController) boardController->IsReplayMode = isReplayMode;
}

Task<void> AppController::PlayAsync(float delay) {
  co_await platform::WaitSeconds(delay);
  SetPlayMode();
  auto page = Saving().NewPageAsync();
  co_await page;
}

Task<void> AppController::GoBackAsync() {
  auto ask = Saving().AskIfDirtyAndSaveAsync();
  const bool proceed = co_await ask;
  BoardController* board = boardController.Get();
  if (board && board->IsReplayMode) {
    board->StopReplay();
    SetReplayMode(false);
  }
  if (!proceed || !board) co_return;
  // The stem belongs to what is on the board: the fresh page is a new drawing.
  SetStem({});
  auto page = board->NewPageAsync();
  co_await page;
  OpenMainMenu();
}

void AppController::GoBackFromMyCreation() {
  if (galleyController) galleyController->Hide();
  OpenMainMenu();
}

void AppController::OnSelectedBrushChanged(BrushDrawerBase* selectedBrush) {
  ColorsPaletteController* palette = colorsPaletteController.Get();
  if (!palette) return;
  palette->PopulatePalette(selectedBrush);
  // The swatches are made anew on every population; the interface trace names them by place.
  for (size_t i = 0; i < palette->children.size(); ++i)
    if (PaletteColorItem* swatch = palette->children[i].Get())
      swatch->gameObject().SetName("color:" + std::to_string(i));
}

void AppController::OpenURL(const std::string& url) {
  platform::FireAndForget(OpenOutsideAsync(url, parentalGate.Get()), "open url");
}

// ---- Music
// ----------------------------------------------------------------------------------------

void AppController::PlayMusicIfAllowed() {
  ShowSoundSwitch();
  SwitchMusicStatus(GrownUpsSettings::MusicOn());
}

void AppController::ShowSoundSwitch() {
  if (musicToggle)
    musicToggle->SetIsOnWithoutNotify(GrownUpsSettings::MusicOn() || GrownUpsSettings::SoundsOn());
}

void AppController::SwitchMusicStatus(bool isOn) {
  isMuted_ = !isOn;
  if (platform::AudioSource* music = backgroundAudio.Get()) {
    if (!isOn)
      music->Stop();
    else if (!music->isPlaying())
      music->Play();
  }
  platform::PreferenceStore& prefs = platform::Prefs();
  const int32_t stored = isMuted_ ? 1 : 0;
  const bool changed = !prefs.HasKey(kIsMutedKey) || prefs.GetInt(kIsMutedKey) != stored;
  prefs.SetInt(kIsMutedKey, stored);
  // A switch turned in the main menu and the window closed right after must be remembered.
  if (changed && startedUp_) prefs.Save();
}

// ---- Flows ------------------------------------------------------------------------------------

bool AppController::StartFlow(Task<void> flow, const std::string& name) {
  if (busy_ > 0) {
    platform::LogInfo(name + ": not now, another action is still running");
    return false;
  }
  platform::FireAndForget(RunFlow(std::move(flow)), name);
  return true;
}

Task<void> AppController::RunFlow(Task<void> flow) {
  // The count lives in the controller; a flow outliving it (engine shutdown) must not touch it.
  platform::Ref<AppController> self(this);
  Busy(+1);
  struct Done {
    platform::Ref<AppController> app;
    ~Done() {
      if (AppController* a = app.Get()) a->Busy(-1);
    }
  } done{self};
  co_await flow;
}

void AppController::Busy(int change) {
  busy_ += change;
  SetShown(busyGuard, busy_ > 0);
}

void AppController::OnPlayClicked() {
  StartFlow(PlayAsync(0.1f), "play");
}

void AppController::OnBackClicked() {
  // Back while a movie or a picture is made stops it, and only that.
  if (IsExporting()) {
    CancelExport();
    return;
  }
  if (!IsBusy()) {
    StartFlow(GoBackAsync(), "back");
    return;
  }
  // Back during a save goes back once the save is over.
  if (!Saving().IsSaving() || backQueued_) return;
  backQueued_ = true;
  platform::Ref<AppController> self(this);
  auto later = [](platform::Ref<AppController> app) -> Task<void> {
    auto idle = platform::WaitUntil([app] { return !app || !app->IsBusy(); });
    co_await idle;
    if (!app) co_return;
    app->backQueued_ = false;
    if (app->backButton && app->backButton->IsInteractable()) app->OnBackClicked();
  };
  platform::FireAndForget(later(self), "back after saving");
}

void AppController::OnNewPageClicked() {
  StartFlow(Saving().NewPageAsync(), "new page");
}

void AppController::OnSaveClicked() {
  auto save = [](SaveFlow* flow) -> Task<void> {
    auto task = flow->SaveAsync(0);
    co_await task;
  };
  StartFlow(save(&Saving()), "save");
}

void AppController::OnPhotoClicked() {
  StartFlow(PhotoImport().RunAsync(), "photo import");
}

void AppController::OnMyDrawingsClicked() {
  auto open = [](AppController* app) -> Task<void> {
    // Never a drawing with unsaved strokes left behind for another one.
    auto ask = app->Saving().AskIfDirtyAndSaveAsync();
    if (!co_await ask) co_return;
    auto gallery = app->OpenDrawingsPanelAsync(0.1f);
    co_await gallery;
  };
  StartFlow(open(this), "my drawings");
}

void AppController::OnReplayClicked() {
  auto replay = [](AppController* app) -> Task<void> {
    auto mode = app->SetReplayModeAsync(true);
    co_await mode;
    if (app->boardController) app->boardController->StartReplay();
  };
  StartFlow(replay(this), "replay");
}

void AppController::OnReplayStopClicked() {
  BoardController* board = boardController.Get();
  if (!board || !board->IsReplayMode) return;
  board->StopReplay();
  SetReplayMode(false);
}

bool AppController::OnCloseRequested(std::function<void()> quit) {
  return Closing().Request(std::move(quit));
}

void AppController::OnPageFull() {
  BoardController* board = boardController.Get();
  DialogController* message = pageFullMessage.Get();
  if (!board || !message || message->IsOpen()) return;
  if (pageFullShownFor_ == board->PageGeneration()) return;
  pageFullShownFor_ = board->PageGeneration();
  auto tell = [](platform::Ref<AppController> app,
                 platform::Ref<DialogController> m) -> Task<void> {
    auto shown = m->ShowDialogAsync();
    const int index = co_await shown;
    if (index == 0 && app) app->OnNewPageClicked();
  };
  platform::FireAndForget(tell(platform::Ref<AppController>(this), message), "page full");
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
    if (self && item) self->StartFlow(self->Opening().FromGalleryAsync(item), "open a drawing");
  });
  SetShown(mainMenu, false);
  if (loaderController) loaderController->Hide();
}

}  // namespace plimsy
