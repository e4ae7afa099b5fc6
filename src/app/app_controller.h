// app/app_controller.h: the one controller of the application shell. It moves the interface
// between its modes (main menu, drawing, replay, the gallery of saved drawings), handles back
// navigation, the music switch and the click sound, hands the selected brush to the colour
// palette, and runs one flow at a time. The flows themselves are components of their own in
// app/flows/, each given only what it works on:
//   StartupFlow      the start-up sequence, from the splash to the main menu (startup_flow.h);
//   SaveFlow         saving with its thumbnail and keep moment, the unsaved-changes question,
//                    a new page (save_flow.h);
//   OpenFlow         opening from the gallery or the command line, and the drawing a crash or
//                    a kill left unsaved, at start (open_flow.h);
//   PhotoImportFlow  a photo as the page's background (photo_import_flow.h);
//   CloseFlow        the window's close button and the page's recovery file (close_flow.h);
//   ExportFlow       a movie or a picture of the drawing (export_flow.h).
// The controller keeps the current drawing's stem and newPageWasCreated, which the flows share.
// Main thread only. Handlers are fire-and-forget (platform/tasks.h); an error escaping one is
// logged and the interface stays where the handler stopped.
//
// Start (StartupFlow::RunAsync): when it is through, IsStartedUp holds; then a drawing named on
// the command line (openAtStart) is opened, as the gallery opens one; without one, a drawing a
// crash or a kill left unsaved (app/recovery.h) comes back in the drawing screen, still unsaved.
// Only then does the recovery start watching the page.
//
// Modes (what each operation shows and hides; "-" leaves an element as it is):
//   element                OpenMainMenu  CloseMainMenu          SetReplayMode(true/false)
//   debugWindow            hidden        shown if showDebugWindow  -
//   tasksToolbar           hidden        shown                  hidden / shown
//   ReplayToolbar          hidden        -                      shown / hidden
//   brushesPanel           hidden        -                      hidden / -
//   mainMenu               shown         hidden                 -
//   backButton             hidden        shown                  hidden / shown
//   currentColorIndicator  hidden        shown                  hidden / shown
//   the palette            -             -                      slid out (awaited) / back
// SetPlayMode (entering drawing mode) hides the gallery, runs CloseMainMenu and shows playUI.
// Entering replay mode sets the board's IsReplayMode only once the palette is out of view.
//
// One flow at a time: a tap on a control that starts a flow (play, back, new page, save, the
// photo import, the gallery, opening a drawing, replay) while another flow runs is ignored, so
// double taps and taps during a save do nothing twice; while a flow runs, busyGuard takes every
// touch. OnBackClicked during a save (the keyboard's Esc) goes back once the save is over.
//
// Movies and pictures: the movie button (replay toolbar) and the save-picture button (drawing
// screen) start the ExportFlow. Back or closing the window during it cancels it: no file is left.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/flows/close_flow.h"
#include "app/flows/export_flow.h"
#include "app/flows/flow_support.h"
#include "app/flows/open_flow.h"
#include "app/flows/photo_import_flow.h"
#include "app/flows/save_flow.h"
#include "app/flows/startup_flow.h"
#include "app/gallery_controller.h"
#include "app/recovery.h"
#include "board/board_controller.h"
#include "board/drawing_scene.h"
#include "brushes/brush_drawer_factory.h"
#include "interface/colors_palette_controller.h"
#include "interface/dialog_controller.h"
#include "interface/keep_flight.h"
#include "interface/loader_controller.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/images.h"
#include "platform/tasks.h"
#include "ui/ui.h"
#include "recording/commands_recorder.h"
#include "services/grown_ups_page.h"
#include "services/parental_gate.h"
#include "services/rate_us_controller.h"
#include "services/remote_config_controller.h"
#include "services/terms_and_condition_controller.h"

namespace plimsy {

class AppController : public platform::Component {
 public:
  PLIMSY_COMPONENT(AppController)
  AppController() = default;
  AppController(const AppController& other) = default;

  static constexpr const char* kIsMutedKey = GrownUpsSettings::kMusicMutedKey;  // "IsMuted"

  // ---- Settings ----
  bool showDebugWindow = false;
  std::string environment = "production";
  platform::Ref<platform::AudioSource> backgroundAudio;
  platform::Ref<platform::AudioSource> clickAudio;
  // The keep moment: the sound of a drawing kept (played on clickAudio), the flying snapshot
  // and where it flies to (the keep button).
  std::shared_ptr<platform::AudioClip> keepSound;
  platform::Ref<KeepFlight> keepFlight;
  platform::Ref<platform::GameObject> keepTarget;
  TargetStore targetStore = TargetStore::GoogleStore;
  // A drawing file opened once the start-up is through (the command line's); empty: none.
  std::string openAtStart;

  // ---- Collaborators ----
  platform::Ref<BoardController> boardController;
  platform::Ref<BrushDrawerFactory> brushDrawerFactory;
  platform::Ref<CommandsRecorder> commandsRecorder;
  platform::Ref<RemoteConfigController> remoteConfigController;
  platform::Ref<TermsAndConditionController> termsAndConditionController;
  platform::Ref<platform::GameObject> crossPromoController;  // the promotion panel, kept hidden
  platform::Ref<GalleryController> galleyController;
  platform::Ref<ColorsPaletteController> colorsPaletteController;
  platform::Ref<RateUsController> rateUsController;
  platform::Ref<LoaderController> loaderController;
  platform::Ref<DialogController> saveDialog;
  platform::Ref<ParentalGateController> parentalGate;
  // Opening and re-creating drawings all or nothing (board/drawing_scene.h); it outlives the
  // scene objects.
  DrawingScene* drawingScene = nullptr;
  // Keeps an unsaved page in a recovery file; it starts watching once the start is through.
  platform::Ref<DrawingRecovery> drawingRecovery;
  // The friendly messages: a drawing that cannot be opened, a drawing that could not be kept,
  // a page that is full. Each has one button that closes it; the page-full one has a new-page
  // button first (index 0).
  platform::Ref<DialogController> cannotOpenMessage;
  platform::Ref<DialogController> cannotSaveMessage;
  platform::Ref<DialogController> pageFullMessage;
  // A movie or a picture could not be made (one button that closes it).
  platform::Ref<DialogController> cannotExportMessage;

  // ---- Interface elements ----
  platform::Ref<platform::GameObject> mainMenuUI;
  platform::Ref<platform::GameObject> playUI;
  platform::Ref<platform::GameObject> debugWindow;
  platform::Ref<platform::GameObject> tasksToolbar;
  platform::Ref<platform::GameObject> brushesPanel;
  platform::Ref<platform::GameObject> mainMenu;
  platform::Ref<platform::GameObject> currentColorIndicator;
  platform::Ref<platform::GameObject> splash;  // shown while the application starts
  // An invisible layer over the screens that takes every touch while a flow runs.
  platform::Ref<platform::GameObject> busyGuard;
  platform::Ref<platform::ui::Button> backButton;
  platform::Ref<platform::ui::Button> backFromMyCreationButton;
  platform::Ref<platform::ui::Button> backFromEmptyMyCreation;
  // The empty gallery's pill that starts a fresh page (as play does).
  platform::Ref<platform::ui::Button> emptyGalleryNewPage;
  platform::Ref<platform::ui::Button> newPageBtn;
  platform::Ref<platform::ui::Button> playBtn;
  platform::Ref<platform::ui::Button> letsPlimsyBtn;
  platform::Ref<platform::ui::Button> galleryBtn;
  platform::Ref<platform::ui::Toggle> musicToggle;
  // The small confirmation after a movie or a picture was made: a pill with a picture (its
  // child "Icon") and a word (its child "Label"); tapping it sends it away.
  platform::Ref<platform::GameObject> exportConfirmation;
  std::shared_ptr<platform::Sprite> movieSprite, pictureSprite;  // its pictures

  // ---- Movies and pictures of the drawing ----
  using ExportChoices = plimsy::ExportChoices;  // read when an export starts
  ExportChoices exportChoices;
  static constexpr double kConfirmationSeconds = ExportFlow::kConfirmationSeconds;

  platform::GameObject* ReplayToolbar() const { return replayToolbar_.Get(); }
  void SetReplayToolbar(platform::GameObject* toolbar) { replayToolbar_ = toolbar; }

  // ---- State ----
  // The music is off (the clicks have their own switch: GrownUpsSettings::SoundsOn).
  bool IsMuted() const { return isMuted_; }
  const std::string& LastSavedDrawingName() const { return lastSavedDrawingName_; }
  bool newPageWasCreated = false;
  bool shouldRateUsAfterHeFinisDrawing = false;
  platform::Event<> onNewPageCreated;
  // The start-up sequence has run to its end (step 14).
  bool IsStartedUp() const { return startedUp_; }
  // A flow started by a control is running.
  bool IsBusy() const { return busy_ > 0; }
  // The click every press of a control makes (unless the sounds are off), and how many
  // sounded so far.
  void PlayClick();
  uint64_t ClicksPlayed() const { return clicksPlayed_; }

  // ---- Operations for the interface ----
  void SetReplayMode(bool isReplayMode);
  void OpenDrawingsPanel(float delay);
  void OpenURL(const std::string& url);

  // ---- Internal operations (public for the scene's bindings and for tests) ----
  void EnableMainMenuUI();
  void OpenMainMenu();
  void CloseMainMenu();
  void SetPlayMode();
  void PlayMusicIfAllowed();
  // The main menu's sound switch shows on while the music or the clicks are on.
  void ShowSoundSwitch();
  void SwitchMusicStatus(bool isOn);
  platform::Task<void> PlayAsync(float delay);
  platform::Task<void> GoBackAsync();
  void GoBackFromMyCreation();
  void OnSelectedBrushChanged(BrushDrawerBase* selectedBrush);
  platform::Task<void> SetReplayModeAsync(bool isReplayMode);

  // ---- Saving and opening (the flows' own operations, app/flows/) ----
  // SaveFlow::NewPageAsync.
  platform::Task<void> CreateNewPageAsync();
  // SaveFlow::AskIfDirtyAndSaveAsync: true to go on (saved, thrown away, or nothing to save).
  platform::Task<bool> AskIfDirtyAndSaveIfConfirmed();
  // SaveFlow::SaveAsync: true when the drawing file was written.
  platform::Task<bool> SaveDrawingAsync(float delay);
  // How many times the keep moment was played (its sound only while the sounds are on).
  uint64_t KeepMomentsPlayed() const;
  // OpenFlow::ThumbnailsDrawingAsync: `drawingFile` is a thumbnail's full path.
  platform::Task<void> OpenDrawingFileAsync(std::string drawingFile);
  // OpenFlow::PathAsync: any drawing file (the command line's).
  platform::Task<void> OpenDrawingPathAsync(std::string drawingJson);

  // ---- Fire-and-forget entry points of the controls ----
  // Each starts its flow unless another one runs (see the top of this header).
  void OnPlayClicked();
  void OnBackClicked();
  void OnNewPageClicked();
  void OnSaveClicked();
  void OnPhotoClicked();
  // A movie of the page being drawn into the videos folder; the page as a picture into the
  // pictures folder (ExportFlow).
  void OnMovieClicked();
  void OnSavePictureClicked();
  void OnMyDrawingsClicked();
  void OnReplayClicked();
  void OnReplayStopClicked();
  // The window's close button: with unsaved strokes the save dialog asks first, and nothing
  // else does (no rating question after its save); `quit` runs when the window may close
  // (cancel keeps it open). Returns true when it may close at once (CloseFlow).
  bool OnCloseRequested(std::function<void()> quit);
  // The board said its page is full: the child is told (once per page).
  void OnPageFull();
  // A movie or a picture is being made.
  bool IsExporting() const;
  // Stops the export that runs, if any: it ends without a file.
  void CancelExport();
  // The file the last export that worked wrote.
  const std::string& LastExportPath() const;
  void HideExportConfirmation();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  platform::Task<void> StartUpAsync();
  void WireHandlers();
  void AddClickSounds();
  // Starts `flow` unless one runs; false when it was ignored.
  bool StartFlow(platform::Task<void> flow, const std::string& name);
  platform::Task<void> RunFlow(platform::Task<void> flow);
  platform::Task<void> OpenDrawingsPanelAsync(float delay);
  void SetStem(std::string stem) { lastSavedDrawingName_ = std::move(stem); }
  void Busy(int change);
  // The flows, each made on first use with what it needs (app/flows/).
  StartupFlow& Startup();
  SaveFlow& Saving();
  OpenFlow& Opening();
  PhotoImportFlow& PhotoImport();
  CloseFlow& Closing();
  ExportFlow& Exports();
  StartFlowFn FlowStarter();

  platform::Ref<platform::GameObject> replayToolbar_;
  bool isMuted_ = false;
  std::string lastSavedDrawingName_;
  bool startedUp_ = false;
  int busy_ = 0;
  bool backQueued_ = false;
  uint64_t pageFullShownFor_ = ~0ull;  // the page generation the page-full message was shown on
  uint64_t selectionListener_ = 0;
  uint64_t rateUsListener_ = 0;
  uint64_t pageFullListener_ = 0;
  uint64_t newPageListener_ = 0;
  uint64_t clickListener_ = 0;
  uint64_t clicksPlayed_ = 0;
  FlowSlot<StartupFlow> startup_;
  FlowSlot<SaveFlow> save_;
  FlowSlot<OpenFlow> open_;
  FlowSlot<PhotoImportFlow> photoImport_;
  FlowSlot<CloseFlow> close_;
  FlowSlot<ExportFlow> export_;
};

}  // namespace plimsy
