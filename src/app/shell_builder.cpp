#include "app/shell_builder.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/debug_window.h"
#include "app/desktop_shortcuts.h"
#include "app/gallery_page.h"
#include "interface/element_builder.h"
#include "interface/screen_widgets.h"
#include "board/texture_library.h"
#include "platform/audio.h"
#include "ui/photo_picker.h"
#include "platform/log.h"
#include "services/product_settings.h"
#include "platform/sdl_engine.h"
#include "ui/tween.h"
#include "services/crash_reporting_controller.h"
#include "services/our_analytics.h"
#include "services/services_ui.h"
#include "ui/ui_elements.h"
#include "util/json_reader.h"

#ifndef PLIMSY_ASSETS_DIR
// BuildShell falls back to this folder when ShellOptions::assetsDir is empty. The build can define
// the macro beforehand to point elsewhere.
#define PLIMSY_ASSETS_DIR "assets"
#endif

namespace plimsy {

using platform::GameObject;
using platform::Ref;
namespace ui = platform::ui;
using ui::RectOf;
using ui::Stretched;

namespace {

constexpr Color kRestingTint{0.92f, 0.92f, 0.98f, 0.38f};

// Shows the icon of the drawing brush in use; true when it changed.
bool ShowBrushInUse(AppController& a, ui::Image& icon);

// Keeps what changes with the state of the board and the recorder on the screen: the replay
// button's picture (play or pause), the pace, the colour in the indicator, and undo and redo
// resting (dimmed, taking no taps) while there is nothing to undo or redo.
class ShellStatus : public platform::Component {
 public:
  PLIMSY_COMPONENT(ShellStatus)
  Ref<AppController> app;
  Ref<ui::Image> playPauseImage;
  std::shared_ptr<platform::Sprite> playSprite, pauseSprite;
  Ref<ui::Text> paceText;
  Ref<ui::Image> indicatorImage;
  Ref<ui::Button> undoButton, redoButton;
  // The icon of the drawing brush in use, on the brushes button.
  Ref<ui::Image> brushInUseImage;

 private:
  // A control that rests takes no taps at once, and fades to its resting look over a quarter
  // of a second (and back when it wakes).
  static void Rest(ui::Button* button, bool resting, float& amount, float dt) {
    if (!button) return;
    button->interactable = !resting;
    amount = std::clamp(amount + (resting ? dt : -dt) * 4, 0.0f, 1.0f);
    const Color look{1 + (kRestingTint.r - 1) * amount, 1 + (kRestingTint.g - 1) * amount,
                     1 + (kRestingTint.b - 1) * amount, 1 + (kRestingTint.a - 1) * amount};
    button->colors.normalColor = button->colors.disabledColor = look;
  }
  float undoRest_ = 1, redoRest_ = 1;
  bool shownOnce_ = false;
  float popElapsed_ = -1;

 protected:
  void LateUpdate() override {
    AppController* a = app.Get();
    if (!a) return;
    const float dt = platform::Engine::Current().DeltaTime();
    if (ui::Image* icon = brushInUseImage.Get()) {
      // A new brush pops onto the button: from a little smaller, overshooting softly.
      if (ShowBrushInUse(*a, *icon) && shownOnce_) popElapsed_ = 0;
      shownOnce_ = shownOnce_ || icon->sprite != nullptr;
      if (popElapsed_ >= 0) {
        popElapsed_ += dt;
        const float t = std::min(1.0f, popElapsed_ / 0.35f);
        const float scale = 0.6f + 0.4f * platform::EvaluateEase(platform::Ease::OutBack, t);
        icon->gameObject().SetLocalScale({scale, scale, 1});
        if (t >= 1) popElapsed_ = -1;
      }
    }
    if (BoardController* board = a->boardController.Get()) {
      Rest(undoButton.Get(), board->UndoCount() == 0, undoRest_, dt);
      Rest(redoButton.Get(), board->RedoCount() == 0, redoRest_, dt);
    }
    CommandsRecorder* recorder = a->commandsRecorder.Get();
    if (ui::Image* image = playPauseImage.Get(); image && recorder) {
      const bool playing = recorder->IsReplaying() && !recorder->IsPaused();
      const auto& sprite = playing ? pauseSprite : playSprite;
      if (sprite && image->sprite != sprite) image->sprite = sprite;
    }
    if (ui::Text* pace = paceText.Get(); pace && a->boardController) {
      std::string text = a->boardController->SpeedText();
      if (pace->text != text) pace->text = std::move(text);
    }
    if (ui::Image* indicator = indicatorImage.Get()) {
      // A brush without colours (the rainbow, the eraser) shows no colour at all.
      ColorsPaletteController* palette = a->colorsPaletteController.Get();
      const bool hasColour = palette && palette->isSupported && palette->currentColorImage;
      Color colour = hasColour ? palette->currentColorImage->color : Color{1, 1, 1, 0};
      if (hasColour) colour.a = 1;
      if (!(indicator->color == colour)) indicator->color = colour;
      indicator->shadowColor.a = hasColour ? 0.35f : 0;
      GameObject& o = indicator->gameObject();
      if (o.ChildCount() > 0 && o.Child(0)->activeSelf() != hasColour)
        o.Child(0)->SetActive(hasColour);
    }
  }
};

bool ShowBrushInUse(AppController& a, ui::Image& icon) {
  const BrushDrawerFactory* factory = a.brushDrawerFactory.Get();
  const BrushDrawerBase* inUse = factory ? factory->SelectedBrushDrawer() : nullptr;
  // A replay's own drawers are not the child's choice: the button keeps the brush in use.
  if (!inUse || inUse->name().ends_with(BrushDrawerFactory::replayDrawerSuffix()) ||
      !factory->availableDrawers)
    return false;
  for (const DrawerData& d : factory->availableDrawers->drawersData)
    if (d.TemplateName() == inUse->name()) {
      if (icon.sprite == d.drawerIcon) return false;
      icon.sprite = d.drawerIcon;
      return true;
    }
  return false;
}

// ---- The tables that bind the flows to the elements ----------------------------------------
// A new dialog is its designer data (interface.json's "dialogs") and one row in kDialogs; a new
// control of the controller is its designer data (shell.json) and one row in the table of what
// it does.

// The shell's dialogs and friendly messages, in front of the screens in this order: the dialog
// in interface.json, the name its buttons carry in the trace (dialog:NAME:INDEX), the answer a
// dismissal presses (the Escape key, the system's back) and the controller's reference to it
// (none: nothing in the controller opens it).
struct ShellDialog {
  const char* design;
  const char* traceName;
  int dismissWith;
  Ref<DialogController> AppController::*slot;
};
constexpr ShellDialog kDialogs[] = {
    {"save", "saveDialog", 2, &AppController::saveDialog},
    {"cannotOpen", "cannotOpen", 0, &AppController::cannotOpenMessage},
    {"cannotSave", "cannotSave", 0, &AppController::cannotSaveMessage},
    {"pageFull", "pageFull", 1, &AppController::pageFullMessage},
    {"cannotExport", "cannotExport", 0, &AppController::cannotExportMessage},
};

// The shell.json controls the controller holds.
constexpr std::pair<const char*, Ref<ui::Button> AppController::*> kControllerButtons[] = {
    {"backButton", &AppController::backButton}, {"newPageBtn", &AppController::newPageBtn},
    {"playBtn", &AppController::playBtn},       {"letsPlimsyBtn", &AppController::letsPlimsyBtn},
    {"galleryBtn", &AppController::galleryBtn},
};
constexpr std::pair<const char*, Ref<GameObject> AppController::*> kControllerElements[] = {
    {"saveBtn", &AppController::keepTarget},  // where the keep moment's card flies to
    {"tasksToolbar", &AppController::tasksToolbar},
    {"currentColorIndicator", &AppController::currentColorIndicator},
};

// The shell.json buttons whose press is one of the controller's flows.
constexpr std::pair<const char*, void (AppController::*)()> kControllerFlows[] = {
    {"saveBtn", &AppController::OnSaveClicked},
    {"myDrawingsBtn", &AppController::OnMyDrawingsClicked},
    {"replayBtn", &AppController::OnReplayClicked},
    {"replayStop", &AppController::OnReplayStopClicked},
    {"movieBtn", &AppController::OnMovieClicked},
    {"savePictureBtn", &AppController::OnSavePictureClicked},
    {"exportDone", &AppController::HideExportConfirmation},
};

// The shell.json buttons that act on the board. An edit of the page waits while a flow runs,
// and its failure (the debug brush keeps no undo) is logged and leaves the board as it is.
struct BoardControl {
  const char* name;
  bool editsThePage;
  void (*action)(BoardController&, CommandsRecorder*);
};
constexpr BoardControl kBoardControls[] = {
    {"undoBtn", true, [](BoardController& b, CommandsRecorder*) { b.Undo(); }},
    {"redoBtn", true, [](BoardController& b, CommandsRecorder*) { b.Redo(); }},
    {"replayFaster", false, [](BoardController& b, CommandsRecorder*) { b.IncreaseReplaySpeed(); }},
    {"replaySlower", false, [](BoardController& b, CommandsRecorder*) { b.DecreaseReplaySpeed(); }},
    {"replayPlayPause", false,
     [](BoardController& b, CommandsRecorder* recorder) {
       if (!recorder || !b.IsReplayMode) return;
       if (recorder->IsReplaying())
         b.PauseReplay();
       else
         b.StartReplay();
     }},
};

// Puts the shell together, one part after the other (BuildShell reads as the list of parts).
class ShellAssembly {
 public:
  ShellAssembly(Shell& shell, DrawingScene& scene, const ShellOptions& options)
      : s_(shell),
        scene_(scene),
        options_(options),
        assets_(options.assetsDir.empty() ? PLIMSY_ASSETS_DIR : options.assetsDir),
        library_(scene.pictures.get()),
        pictures_([library = library_](const std::string& name) { return library->Get(name); }) {
    s_.scene = &scene;
    s_.design = InterfaceDesign::Load(assets_, pictures_);
    s_.shellDesign = ShellDesign::Load(assets_, *s_.design, pictures_);
    s_.builder = std::make_unique<InterfaceBuilder>(*s_.design, pictures_);
    s_.servicesPictures = std::make_unique<ServicesPictures>(library_->folder());
    elements_.emplace(*s_.builder, "shell.json", s_.elements);
  }

  // The drawing screen: the debug window, the palette, the brushes panel, the shell.json
  // controls in the part of the screen the palette leaves free, the replay toolbar over the
  // whole width (it shows while the palette is away) and the keep moment's card.
  void DrawingScreen() {
    InterfaceBuilder& builder = *s_.builder;
    s_.canvas = ui::CreateCanvas("Shell");
    root_ = &s_.canvas->gameObject();
    root_->AddComponent<ScreenFit>();
    playUI_ = Stretched(root_, "playUI");
    debugWindow_ = BuildDebugWindow(playUI_, builder, DebugWindowDesign::Load(assets_, pictures_),
                                    scene_.board, scene_.factory);
    s_.palette = builder.Palette(playUI_);
    if (ui::Button* show = s_.palette->showBtn.Get()) show->gameObject().SetName("showBtn");
    s_.brushesPanel = builder.BrushesPanel(playUI_, scene_.factory, &s_.palette->gameObject());
    GameObject* boardArea = Stretched(playUI_, "Board Area");
    RectOf(boardArea)->pivot = {0, 0.5f};
    RectOf(boardArea)->anchoredPosition = {};
    RectOf(boardArea)->sizeDelta = {-builder.PaletteWidth(), 0};
    elements_->Screen(boardArea, s_.shellDesign->drawing);
    elements_->Screen(playUI_, s_.shellDesign->replay);
    keepFlight_ = builder.KeepFlightLayer(playUI_);
  }

  void MainMenuAndGallery() {
    mainMenuUI_ = Stretched(root_, "mainMenuUI");
    mainMenu_ = Stretched(mainMenuUI_, "mainMenu");
    elements_->Screen(mainMenu_, s_.shellDesign->mainMenu);
    galleryPage_ = BuildGalleryPage(root_, *s_.builder, GalleryDesign::Load(assets_, pictures_));
    s_.gallery = galleryPage_.gallery;
  }

  // In front of the screens: the busy guard (it takes every touch while a flow runs), the
  // dialogs, the splash and the loader.
  void FrontLayers() {
    busyGuard_ = ui::CreateBlockingPanel(root_, "busyGuard");
    busyGuard_->color = {0, 0, 0, 0};
    busyGuard_->gameObject().SetActive(false);
    for (const ShellDialog& d : kDialogs) {
      DialogController* dialog = s_.builder->Dialog(root_, d.design);
      AddDialog(d.traceName, dialog, d.dismissWith);
    }
    splash_ = Stretched(root_, "splash");
    elements_->Screen(splash_, s_.shellDesign->splash);
    loader_ = s_.builder->Loader(root_);
  }

  // The services' screens, their controls named for the trace.
  void ServicesScreens() {
    ServicesLook look = ServicesLook::Load(assets_ + "/services.json");
    ServicesPictures& pictures = *s_.servicesPictures;
    DialogController* rateUs = BuildRateUsDialog(root_, look, pictures);
    DialogController* feedback = BuildFeedbackForm(root_, look, pictures);
    gate_ = BuildParentalGate(root_, look, pictures);
    terms_ = BuildTermsPanel(root_, look, pictures);
    grownUps_ = BuildGrownUpsPage(root_, look, pictures, terms_);
    BuildFullTermsReader(root_, look, pictures, terms_)->gameObject().SetName("fullTerms:text");
    AddDialog("rateUsDialog", rateUs, 0);
    AddDialog("feedBackForm", feedback, 0);
    std::vector<std::pair<ui::Selectable*, std::string>> names = {
        {terms_->acceptButton.Get(), "acceptButton"},
        {terms_->termsLinkButton.Get(), "termsLink"},
        {terms_->fullTermsCloseButton.Get(), "fullTerms:close"},
        {grownUps_->musicToggle.Get(), "grownups:music"},
        {grownUps_->soundsToggle.Get(), "grownups:sounds"},
        {grownUps_->ratingToggle.Get(), "grownups:rating"},
        {grownUps_->fullscreenToggle.Get(), "grownups:fullscreen"},
        {grownUps_->termsButton.Get(), "grownups:terms"},
        {grownUps_->webButton.Get(), "grownups:web"},
        {grownUps_->closeButton.Get(), "grownups:close"}};
    for (size_t d = 0; d < gate_->digitButtons.size(); ++d)
      names.emplace_back(gate_->digitButtons[d].Get(), "gate:" + std::to_string(d));
    names.emplace_back(gate_->eraseButton.Get(), "gate:erase");
    names.emplace_back(gate_->okButton.Get(), "gate:ok");
    names.emplace_back(gate_->closeButton.Get(), "gate:close");
    for (const auto& [selectable, traceName] : names)
      if (selectable) selectable->gameObject().SetName(traceName);
    s_.parentalGate = gate_;
    s_.grownUps = grownUps_;
    s_.terms = terms_;
    if (s_.gallery) {
      s_.dialogs["deleteDialog"] = s_.gallery->deleteDialogController;
      s_.dismissals.emplace_back(s_.gallery->deleteDialogController, 1);
      s_.dialogs["cannotDeleteDialog"] = s_.gallery->cannotDeleteDialogController;
      s_.dismissals.emplace_back(s_.gallery->cannotDeleteDialogController, 0);
    }
    rateUsDialog_ = rateUs;
    feedbackForm_ = feedback;
  }

  // Crash reporting, analytics, remote configuration and the rate-us flow; the music and the
  // click.
  void ServicesAndSound() {
    GameObject* services = GameObject::Create("Services");
    services->AddComponent<CrashReportingController>();
    auto* analytics = services->AddComponent<OurAnalytics>();
    remote_ = services->AddComponent<RemoteConfigController>();
    store_ = TargetStoreFromName(ProductSettings::GetString("targetStore"));
    remote_->targetStore = store_;
    remote_->defaultCrossPromoJson = ProductSettings::GetString("defaultCrossPromoJson");
    remote_->ourAnalytics = analytics;
    rateUs_ = services->AddComponent<RateUsController>();
    // A build in no store has no page to rate on, whatever address the settings hold.
    if (store_ != TargetStore::None)
      rateUs_->ratingURL = ProductSettings::GetString("ratingAddress");
    grownUps_->canAskForRating = [rateUs = Ref<RateUsController>(rateUs_)] {
      return rateUs && rateUs->HasStorePage();
    };
    rateUs_->rateUsDialog = rateUsDialog_;
    rateUs_->feedBackForm = feedbackForm_;
    rateUs_->parentalGate = gate_;

    GameObject* audio = GameObject::Create("Audio");
    music_ = audio->AddComponent<platform::AudioSource>();
    click_ = audio->AddComponent<platform::AudioSource>();
    std::string error;
    music_->clip = platform::AudioClip::Load(library_->folder() + "/sounds/music.wav", &error);
    if (!music_->clip) platform::LogWarning("no music: " + error);
    music_->loop = true;
    music_->volume = 0.45f;
    click_->clip = platform::AudioClip::Load(library_->folder() + "/sounds/click.wav", &error);
    if (!click_->clip) platform::LogWarning("no click sound: " + error);
    click_->volume = 0.8f;
    keepSound_ = platform::AudioClip::Load(library_->folder() + "/sounds/keep.wav", &error);
    if (!keepSound_) platform::LogWarning("no keep sound: " + error);
  }

  // The AppController with every reference set, and the drawing recovery.
  void Controller() {
    BoardController* board = scene_.board;
    auto* app = GameObject::Create("App Controller")->AddComponent<AppController>();
    app_ = app;
    s_.app = app;
    app->showDebugWindow = options_.showDebugWindow;
    app->environment = options_.environment;
    app->backgroundAudio = music_;
    app->clickAudio = click_;
    app->keepSound = keepSound_;
    app->keepFlight = keepFlight_;
    app->targetStore = store_;
    app->openAtStart = options_.openAtStart;
    app->boardController = board;
    app->brushDrawerFactory = scene_.factory;
    app->commandsRecorder = scene_.recorder;
    app->remoteConfigController = remote_;
    app->termsAndConditionController = terms_;
    app->galleyController = s_.gallery;
    app->colorsPaletteController = s_.palette;
    app->rateUsController = rateUs_;
    app->loaderController = loader_;
    app->parentalGate = gate_;
    app->drawingScene = &scene_;
    for (const ShellDialog& d : kDialogs)
      if (d.slot) app->*d.slot = s_.dialogs.at(d.traceName);
    app->mainMenuUI = mainMenuUI_;
    app->playUI = playUI_;
    app->debugWindow = &debugWindow_->gameObject();
    app->brushesPanel = &s_.brushesPanel->gameObject();
    app->mainMenu = mainMenu_;
    app->splash = splash_;
    app->busyGuard = &busyGuard_->gameObject();
    for (const auto& [name, slot] : kControllerElements) app->*slot = Need(name);
    app->SetReplayToolbar(Need("ReplayToolbar"));
    for (const auto& [name, slot] : kControllerButtons) app->*slot = NeedButton(name);
    app->backFromMyCreationButton = galleryPage_.backFromMyCreationButton;
    app->backFromEmptyMyCreation = galleryPage_.backFromEmptyMyCreation;
    app->emptyGalleryNewPage = galleryPage_.emptyGalleryNewPage;
    app->musicToggle = NeedToggle("musicToggle");
    NeedButton("exportDone");
    app->exportConfirmation = Need("exportDone");
    if (const ElementDesign* e = ShellDesign::Find(s_.shellDesign->replay, "movieBtn"))
      app->movieSprite = s_.builder->SpriteOf(e->icon);
    if (const ElementDesign* e = ShellDesign::Find(s_.shellDesign->drawing, "savePictureBtn"))
      app->pictureSprite = s_.builder->SpriteOf(e->icon);
    // The board hides its toolbar while a finger draws and shows it at every finger-up, in any
    // mode; it gets a holder of its own, so the toolbar's mode (hidden in the main menu and in
    // replay) stays the shell's.
    GameObject* holder = Stretched(app->tasksToolbar->parent(), "Toolbar Holder");
    holder->SetSiblingIndex(app->tasksToolbar->SiblingIndex());
    app->tasksToolbar->SetParent(holder, false);
    board->tasksBar = holder;
    auto* recovery = GameObject::Create("Drawing Recovery")->AddComponent<DrawingRecovery>();
    recovery->board = board;
    recovery->recorder = scene_.recorder;
    recovery->currentStem = [stemOf = Ref<AppController>(app)] {
      return stemOf ? stemOf->LastSavedDrawingName() : std::string();
    };
    app->drawingRecovery = recovery;
    board->showDebugWindow = options_.showDebugWindow;
  }

  // The bindings the scene owns (the AppController wires its own at the end of its start-up).
  void Bindings() {
    Ref<AppController> appRef(app_);
    for (const auto& [name, handler] : kControllerFlows)
      NeedButton(name)->onClick.AddListener([appRef, handler = handler] {
        if (AppController* a = appRef.Get()) (a->*handler)();
      });
    Ref<BoardController> boardRef(scene_.board);
    Ref<CommandsRecorder> recorderRef(scene_.recorder);
    for (const BoardControl& control : kBoardControls)
      NeedButton(control.name)->onClick.AddListener([appRef, boardRef, recorderRef, control] {
        BoardController* b = boardRef.Get();
        if (!b) return;
        if (!control.editsThePage) return control.action(*b, recorderRef.Get());
        if (!appRef || appRef->IsBusy()) return;
        try {
          control.action(*b, recorderRef.Get());
        } catch (const std::exception& e) {
          platform::LogWarning(std::string("that did not work: ") + e.what());
        }
      });
    ui::Toggle* random = NeedToggle("replayRandom");
    random->SetIsOnWithoutNotify(scene_.recorder->RandomizeBrushesOnReplay());
    random->onValueChanged.AddListener([recorderRef](bool on) {
      if (recorderRef) recorderRef->SetRandomizeBrushesOnReplay(on);
    });
    Ref<BrushesPanelController> panelRef(s_.brushesPanel);
    NeedButton("brushesBtn")->onClick.AddListener([panelRef, appRef] {
      BrushesPanelController* panel = panelRef.Get();
      if (!panel || (appRef && appRef->IsBusy())) return;
      GameObject& o = panel->gameObject();
      o.SetActive(!o.activeSelf());
      // The brush buttons are made at the first opening; the trace names them by brush.
      for (const Ref<ToolbarButtom>& item : panel->children)
        if (ToolbarButtom* b = item.Get()) b->gameObject().SetName("brush:" + b->drawerName);
    });
    // Drawing on the page closes the brushes panel.
    scene_.board->onStartDrawing.AddListener([panelRef] {
      if (BrushesPanelController* panel = panelRef.Get()) panel->gameObject().SetActive(false);
    });
    // The grown-ups' page, behind the sum: its switches change the sound, the rating question
    // and the window at once; the web button is there only when the product names a page.
    grownUps_->parentalGate = gate_;
    grownUps_->webAddress = ProductSettings::GetString("grownUpsAddress");
    grownUps_->onMusicChanged = [appRef](bool on) {
      if (!appRef) return;
      appRef->SwitchMusicStatus(on);
      appRef->ShowSoundSwitch();
    };
    grownUps_->onSoundsChanged = [appRef](bool) {
      if (appRef) appRef->ShowSoundSwitch();
    };
    grownUps_->onFullscreenChanged = [](bool on) {
      platform::SetWindowFullscreen(platform::Engine::Current(), on);
    };
    grownUps_->isFullscreen = [] {
      return platform::WindowFullscreen(platform::Engine::Current())
          .value_or(GrownUpsSettings::FullscreenOn());
    };
    if (ui::Button* parents = s_.Button("parentsBtn")) {
      Ref<GrownUpsPageController> pageRef(grownUps_);
      parents->onClick.AddListener([appRef, pageRef] {
        if (!appRef || !pageRef || appRef->IsBusy()) return;
        platform::FireAndForget(pageRef->OpenAsync(), "grown-ups' page");
      });
    }
  }

  // What changes with the board and the recorder: the play/pause picture, the pace, the colour
  // in the indicator, undo and redo resting, and the brush in use on the brushes button.
  void Status() {
    auto* status = GameObject::Create("Shell Status")->AddComponent<ShellStatus>();
    status->app = app_;
    if (GameObject* playPause = s_.Element("replayPlayPause")) {
      status->playPauseImage =
          dynamic_cast<ui::Image*>(playPause->GetComponent<ui::Button>()->targetGraphic.Get());
      if (status->playPauseImage) status->playSprite = status->playPauseImage->sprite;
      if (const ElementDesign* e = ShellDesign::Find(s_.shellDesign->replay, "replayPlayPause"))
        status->pauseSprite = s_.builder->SpriteOf(e->offIcon);
    }
    if (GameObject* pace = s_.Element("replayPace"))
      status->paceText = pace->GetComponent<ui::Text>();
    status->indicatorImage = app_->currentColorIndicator->GetComponent<ui::Image>();
    for (ui::Button* b : {NeedButton("undoBtn"), NeedButton("redoBtn")}) {
      // Resting: the same bright picture, faded, so it reads as "not now" rather than broken.
      b->colors.disabledColor = kRestingTint;
      b->interactable = false;
    }
    // The brushes button shows the brush in use: its icon on a white face in a bright ring.
    ui::Button* brushes = NeedButton("brushesBtn");
    if (auto* ring = dynamic_cast<ui::Image*>(brushes->targetGraphic.Get())) {
      const float size = RectOf(&brushes->gameObject())->sizeDelta.x;
      ring->sprite = nullptr;
      ring->preserveAspect = false;
      ring->color = {0.6f, 0.38f, 0.94f, 1};
      ring->cornerRadius = size / 2;
      ring->shadowColor = {0.25f, 0.12f, 0.45f, 0.4f};
      ring->shadowBlur = 10;
      ring->shadowOffset = {0, -4};
      GameObject* faceObject = Stretched(&ring->gameObject(), "Face");
      RectOf(faceObject)->sizeDelta = {-size * 0.14f, -size * 0.14f};
      auto* face = faceObject->AddComponent<ui::Image>();
      face->cornerRadius = size * 0.43f;
      face->raycastTarget = false;
      GameObject* iconObject = Stretched(faceObject, "Brush In Use");
      RectOf(iconObject)->sizeDelta = {-size * 0.16f, -size * 0.16f};
      auto* icon = iconObject->AddComponent<ui::Image>();
      icon->preserveAspect = true;
      icon->raycastTarget = false;
      status->brushInUseImage = icon;
    }
    status->undoButton = NeedButton("undoBtn");
    status->redoButton = NeedButton("redoBtn");
  }

  // The keyboard's accelerators, the drops, and every screen hidden until its time.
  void Finish() {
    auto* keys = GameObject::Create("Desktop Shortcuts")->AddComponent<DesktopShortcuts>();
    keys->shell = &s_;
    // Drops are heard from the start.
    platform::Gallery::Of(platform::Engine::Current());
    playUI_->SetActive(false);
    mainMenuUI_->SetActive(false);
    app_->exportConfirmation->SetActive(false);
    s_.gallery->Hide();
  }

 private:
  void AddDialog(const std::string& traceName, DialogController* dialog, int dismissWith) {
    NameDialogButtons(dialog, traceName);
    s_.dialogs[traceName] = dialog;
    s_.dismissals.emplace_back(dialog, dismissWith);
  }

  // What the shell needs from the designer data.
  GameObject* Need(const std::string& name) const {
    GameObject* o = s_.Element(name);
    if (!o) throw AssetError("shell.json", name, "the application needs this element");
    return o;
  }
  ui::Button* NeedButton(const std::string& name) const {
    auto* b = Need(name)->GetComponent<ui::Button>();
    if (!b) throw AssetError("shell.json", name, "must be a button or a pill");
    return b;
  }
  ui::Toggle* NeedToggle(const std::string& name) const {
    auto* t = Need(name)->GetComponent<ui::Toggle>();
    if (!t) throw AssetError("shell.json", name, "must be a toggle");
    return t;
  }

  Shell& s_;
  DrawingScene& scene_;
  const ShellOptions& options_;
  const std::string assets_;
  TextureLibrary* library_;
  TextureSource pictures_;
  std::optional<ElementBuilder> elements_;

  GameObject* root_ = nullptr;
  GameObject* playUI_ = nullptr;
  GameObject* mainMenuUI_ = nullptr;
  GameObject* mainMenu_ = nullptr;
  GameObject* splash_ = nullptr;
  DebugWindow* debugWindow_ = nullptr;
  KeepFlight* keepFlight_ = nullptr;
  GalleryPage galleryPage_;
  ui::BlockingPanel* busyGuard_ = nullptr;
  LoaderController* loader_ = nullptr;
  DialogController* rateUsDialog_ = nullptr;
  DialogController* feedbackForm_ = nullptr;
  ParentalGateController* gate_ = nullptr;
  TermsAndConditionController* terms_ = nullptr;
  GrownUpsPageController* grownUps_ = nullptr;
  RemoteConfigController* remote_ = nullptr;
  RateUsController* rateUs_ = nullptr;
  TargetStore store_ = TargetStore::None;
  platform::AudioSource* music_ = nullptr;
  platform::AudioSource* click_ = nullptr;
  std::shared_ptr<platform::AudioClip> keepSound_;
  AppController* app_ = nullptr;
};

}  // namespace

// Constructor and destructor are defined here because the header just forward-declares
// ServicesPictures, and a unique_ptr needs the complete type to destroy what it holds.
Shell::Shell() = default;
Shell::~Shell() = default;

// Gives null both for an unknown name and for an element whose Ref no longer leads to an object.
GameObject* Shell::Element(const std::string& name) const {
  auto it = elements.find(name);
  return it == elements.end() ? nullptr : it->second.Get();
}

DialogController* Shell::Dialog(const std::string& traceName) const {
  auto it = dialogs.find(traceName);
  return it == dialogs.end() ? nullptr : it->second.Get();
}

// Looks for the component on the element itself, so an element of another kind gives null just as
// a missing one does.
ui::Button* Shell::Button(const std::string& name) const {
  GameObject* o = Element(name);
  return o ? o->GetComponent<ui::Button>() : nullptr;
}

ui::Toggle* Shell::Toggle(const std::string& name) const {
  GameObject* o = Element(name);
  return o ? o->GetComponent<ui::Toggle>() : nullptr;
}

bool Shell::Press(const std::string& name) const {
  GameObject* o = Element(name);
  if (!o || !o->activeInHierarchy()) return false;
  if (ui::Button* b = o->GetComponent<ui::Button>(); b && b->IsInteractable()) {
    b->Click();
    return true;
  }
  if (ui::Toggle* t = o->GetComponent<ui::Toggle>(); t && t->IsInteractable()) {
    t->Click();
    return true;
  }
  return false;
}

bool Shell::DismissOpenDialog() const {
  if (TermsAndConditionController* t = terms.Get(); t && t->IsShowingFullTerms()) {
    t->HideFullTerms();
    return true;
  }
  if (ParentalGateController* gate = parentalGate.Get(); gate && gate->IsOpen()) {
    gate->PressClose();
    return true;
  }
  if (GrownUpsPageController* page = grownUps.Get(); page && page->IsOpen()) {
    page->Close();
    return true;
  }
  for (const auto& [dialog, index] : dismissals) {
    DialogController* d = dialog.Get();
    if (!d || !d->IsOpen() || index < 0 || static_cast<size_t>(index) >= d->buttons.size())
      continue;
    if (ui::Button* b = d->buttons[static_cast<size_t>(index)].Get()) {
      b->Click();
      return true;
    }
  }
  return false;
}


std::unique_ptr<Shell> BuildShell(DrawingScene& scene, const ShellOptions& options) {
  auto shell = std::make_unique<Shell>();
  ShellAssembly parts(*shell, scene, options);
  parts.DrawingScreen();
  parts.MainMenuAndGallery();
  parts.FrontLayers();
  parts.ServicesScreens();
  parts.ServicesAndSound();
  parts.Controller();
  parts.Bindings();
  parts.Status();
  parts.Finish();
  return shell;
}

}  // namespace plimsy
