#include "app/shell_builder.h"


#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "app/debug_window.h"
#include "app/desktop_shortcuts.h"
#include "app/gallery_page.h"
#include "app/shell_widgets.h"
#include "board/texture_library.h"
#include "os/audio.h"
#include "ui/photo_picker.h"
#include "os/log.h"
#include "services/product_settings.h"
#include "os/sdl_engine.h"
#include "ui/tween.h"
#include "services/crash_reporting_controller.h"
#include "services/our_analytics.h"
#include "services/services_ui.h"
#include "util/json_reader.h"

#ifndef PLIMSY_ASSETS_DIR
#define PLIMSY_ASSETS_DIR "assets"
#endif

namespace plimsy {

using platform::GameObject;
using platform::Ref;
namespace ui = platform::ui;

namespace {

constexpr Color kOffTint{1, 1, 1, 0.42f};
constexpr Color kRestingTint{0.92f, 0.92f, 0.98f, 0.38f};

ui::RectTransform* RectOf(GameObject* o) {
  return o->GetComponent<ui::RectTransform>();
}

GameObject* Stretched(GameObject* parent, std::string name) {
  GameObject* o = ui::CreateUiObject(std::move(name), parent);
  RectOf(o)->StretchToParent();
  return o;
}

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

class ScreenBuilder {
 public:
  ScreenBuilder(Shell& shell, const std::string& file) : shell_(shell), file_(file) {}

  // The screen's elements under `parent`, with its background picture when it has one.
  void Screen(GameObject* parent, const ShellScreenDesign& screen) {
    if (screen.background) {
      auto* blocker = parent->AddComponent<ui::Image>();
      blocker->color = screen.backgroundColor;  // takes the touches the board must not get
      GameObject* picture = ui::CreateUiObject("Background", parent);
      auto* image = picture->AddComponent<ui::Image>();
      image->sprite = shell_.builder->SpriteOf(screen.background);
      image->raycastTarget = false;
      auto* fit = picture->AddComponent<CoverFit>();
      fit->pictureSize = {static_cast<float>(screen.background.texture->width()),
                          static_cast<float>(screen.background.texture->height())};
    }
    for (const ShellElement& e : screen.elements) Build(parent, e);
  }

  GameObject* Build(GameObject* parent, const ShellElement& e) {
    if (!e.attachTo.empty()) {
      GameObject* host = shell_.Element(e.attachTo);
      if (!host)
        throw AssetError(file_, e.name, "attaches to \"" + e.attachTo + "\", not built yet");
      parent = host;
    }
    GameObject* o = ui::CreateUiObject(e.name, parent);
    ui::RectTransform* rt = RectOf(o);
    rt->anchorMin = rt->anchorMax = e.place.anchor;
    rt->pivot = e.place.pivot;
    rt->anchoredPosition = e.place.position;
    if (e.portrait) {
      auto* oriented = o->AddComponent<OrientedPlacement>();
      oriented->anchor = e.place.anchor;
      oriented->pivot = e.place.pivot;
      oriented->position = e.place.position;
      oriented->uprightAnchor = e.portrait->anchor;
      oriented->uprightPivot = e.portrait->pivot;
      oriented->uprightPosition = e.portrait->position;
    }
    const InterfaceDesign& design = *shell_.design;
    GameObject* animated = nullptr;  // where a looping animation plays, when not on `o`
    switch (e.kind) {
      case ShellKind::Button: {
        // The picture on a child, so that a picture that breathes leaves the control in place.
        rt->sizeDelta = {e.size, e.size};
        animated = Stretched(o, "Icon");
        auto* image = animated->AddComponent<ui::Image>();
        image->sprite = shell_.builder->SpriteOf(e.icon);
        image->preserveAspect = true;
        auto* button = o->AddComponent<ui::Button>();
        button->targetGraphic = image;
        button->colors.pressedColor = design.pressedColor;
        break;
      }
      case ShellKind::Picture: {
        rt->sizeDelta = {e.size, e.size};
        auto* image = o->AddComponent<ui::Image>();
        image->sprite = shell_.builder->SpriteOf(e.icon);
        image->preserveAspect = true;
        image->raycastTarget = false;
        break;
      }
      case ShellKind::Pill: {
        rt->sizeDelta = {e.width, e.size};
        BuildPill(o, *shell_.builder, e.size, e.color, e.icon, e.text, e.fontSize,
                  ui::HorizontalWrapMode::Overflow);  // one line, as it fits
        break;
      }
      case ShellKind::Toggle: {
        rt->sizeDelta = {e.size, e.size};
        auto* toggle = o->AddComponent<ui::Toggle>();
        auto state = [&](const char* name, const PictureRef& picture, Color tint) {
          GameObject* s = Stretched(o, name);
          auto* image = s->AddComponent<ui::Image>();
          image->sprite = shell_.builder->SpriteOf(picture);
          image->preserveAspect = true;
          image->color = tint;
          return image;
        };
        const bool samePicture = e.icon.name == e.offIcon.name;
        toggle->onGraphic = state("On", e.icon, {1, 1, 1, 1});
        toggle->offGraphic = state("Off", e.offIcon, samePicture ? kOffTint : Color{1, 1, 1, 1});
        toggle->colors.pressedColor = design.pressedColor;
        toggle->SetIsOnWithoutNotify(true);
        break;
      }
      case ShellKind::Text: {
        rt->sizeDelta = {e.width, static_cast<float>(e.fontSize) * 1.5f};
        ui::Text* text = shell_.builder->Label(o, e.text, e.fontSize);
        text->color = e.color;
        text->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
        break;
      }
      case ShellKind::Row:
      case ShellKind::Panel: {
        auto* row = o->AddComponent<OrientedRow>();
        row->spacing = e.spacing;
        row->turns = e.turns;
        row->childAlignment = ui::TextAnchor::MiddleCenter;
        row->padding = {e.padding, e.padding, e.padding, e.padding};
        if (e.kind == ShellKind::Panel) {
          auto* face = o->AddComponent<ui::Image>();
          face->color = e.color;
          face->cornerRadius = e.size / 2 + e.padding;
          face->shadowColor = {0.1f, 0.08f, 0.3f, 0.3f};
          face->shadowBlur = 18;
          face->shadowOffset = {0, -6};
        }
        for (const ShellElement& child : e.children) Build(o, child);
        break;
      }
      case ShellKind::Badge: {
        rt->sizeDelta = {e.size, e.size};
        if (!e.attachTo.empty()) {
          rt->anchorMin = rt->anchorMax = {1, 1};
          rt->pivot = {0.5f, 0.5f};
          rt->anchoredPosition = {-e.size * 0.2f, -e.size * 0.2f};
        }
        auto* disc = o->AddComponent<ui::Image>();
        disc->cornerRadius = e.size / 2;
        disc->shadowColor = {0.1f, 0.08f, 0.3f, 0.35f};
        disc->shadowBlur = 6;
        disc->shadowOffset = {0, -2};
        disc->raycastTarget = false;
        GameObject* ring = Stretched(o, "Ring");
        auto* ringImage = ring->AddComponent<ui::Image>();
        ringImage->sprite = shell_.builder->SpriteOf(shell_.design->palette.shine);
        ringImage->raycastTarget = false;
        break;
      }
    }
    if (e.animation) {
      GameObject* target = e.animation->loop && animated ? animated : o;
      target->AddComponent<Animated>()->animationAsset = e.animation;
    }
    shell_.elements[e.name] = o;
    return o;
  }

 private:
  Shell& shell_;
  std::string file_;
};

// Every button of a dialog named for the trace: dialog:NAME:INDEX.
void NameDialogButtons(DialogController* dialog, const std::string& name) {
  if (!dialog) return;
  for (size_t i = 0; i < dialog->buttons.size(); ++i)
    if (ui::Button* b = dialog->buttons[i].Get())
      b->gameObject().SetName("dialog:" + name + ":" + std::to_string(i));
}

template <class T>
void Wire(ui::Button* button, platform::Ref<T> target, void (T::*handler)()) {
  if (!button) return;
  button->onClick.AddListener([target, handler] {
    if (T* t = target.Get()) (t->*handler)();
  });
}

}  // namespace

Shell::Shell() = default;
Shell::~Shell() = default;

GameObject* Shell::Element(const std::string& name) const {
  auto it = elements.find(name);
  return it == elements.end() ? nullptr : it->second.Get();
}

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
  Shell& s = *shell;
  s.scene = &scene;
  const std::string assets = options.assetsDir.empty() ? PLIMSY_ASSETS_DIR : options.assetsDir;
  TextureLibrary* library = scene.pictures.get();
  TextureSource pictures = [library](const std::string& name) { return library->Get(name); };
  s.design = InterfaceDesign::Load(assets, pictures);
  s.shellDesign = ShellDesign::Load(assets, *s.design, pictures);
  s.builder = std::make_unique<InterfaceBuilder>(*s.design, pictures);
  s.servicesPictures = std::make_unique<ServicesPictures>(library->folder());
  InterfaceBuilder& builder = *s.builder;
  ScreenBuilder screens(s, "shell.json");
  BoardController* board = scene.board;

  s.canvas = ui::CreateCanvas("Shell");
  GameObject* root = &s.canvas->gameObject();
  root->AddComponent<ScreenFit>();

  // ---- The drawing screen ----
  GameObject* playUI = Stretched(root, "playUI");
  DebugWindow* debugWindow = BuildDebugWindow(
      playUI, builder, DebugWindowDesign::Load(assets, pictures), board, scene.factory);
  s.palette = builder.Palette(playUI);
  if (ui::Button* show = s.palette->showBtn.Get()) show->gameObject().SetName("showBtn");
  s.brushesPanel = builder.BrushesPanel(playUI, scene.factory, &s.palette->gameObject());
  // The drawing screen's controls are placed in the part of the screen the palette leaves free
  // (its strip at the right edge, in both orientations), so none lies under a colour. The replay
  // toolbar shows while the palette is away and has the whole width.
  GameObject* boardArea = Stretched(playUI, "Board Area");
  RectOf(boardArea)->pivot = {0, 0.5f};
  RectOf(boardArea)->anchoredPosition = {};
  RectOf(boardArea)->sizeDelta = {-builder.PaletteWidth(), 0};
  screens.Screen(boardArea, s.shellDesign->drawing);
  screens.Screen(playUI, s.shellDesign->replay);
  KeepFlight* keepFlight = builder.KeepFlightLayer(playUI);

  // ---- The main menu ----
  GameObject* mainMenuUI = Stretched(root, "mainMenuUI");
  GameObject* mainMenu = Stretched(mainMenuUI, "mainMenu");
  screens.Screen(mainMenu, s.shellDesign->mainMenu);

  // ---- The gallery ----
  GalleryPage galleryPage = BuildGalleryPage(root, builder, GalleryDesign::Load(assets, pictures));
  s.gallery = galleryPage.gallery;

  // ---- Layers in front ----
  ui::BlockingPanel* busyGuard = ui::CreateBlockingPanel(root, "busyGuard");
  busyGuard->color = {0, 0, 0, 0};
  busyGuard->gameObject().SetActive(false);

  DialogController* saveDialog = builder.Dialog(root, "save");
  DialogController* cannotOpen = builder.Dialog(root, "cannotOpen");
  DialogController* cannotSave = builder.Dialog(root, "cannotSave");
  DialogController* pageFull = builder.Dialog(root, "pageFull");
  DialogController* cannotExport = builder.Dialog(root, "cannotExport");
  NameDialogButtons(saveDialog, "saveDialog");
  NameDialogButtons(cannotOpen, "cannotOpen");
  NameDialogButtons(cannotSave, "cannotSave");
  NameDialogButtons(pageFull, "pageFull");
  NameDialogButtons(cannotExport, "cannotExport");

  GameObject* splash = Stretched(root, "splash");
  screens.Screen(splash, s.shellDesign->splash);
  LoaderController* loader = builder.Loader(root);

  ServicesLook look = ServicesLook::Load(assets + "/services.json");
  ServicesPictures& servicesPictures = *s.servicesPictures;
  DialogController* rateUsDialog = BuildRateUsDialog(root, look, servicesPictures);
  DialogController* feedBackForm = BuildFeedbackForm(root, look, servicesPictures);
  ParentalGateController* gate = BuildParentalGate(root, look, servicesPictures);
  TermsAndConditionController* terms = BuildTermsPanel(root, look, servicesPictures);
  GrownUpsPageController* grownUps = BuildGrownUpsPage(root, look, servicesPictures, terms);
  ui::ScrollRect* fullTermsText = BuildFullTermsReader(root, look, servicesPictures, terms);
  fullTermsText->gameObject().SetName("fullTerms:text");
  NameDialogButtons(rateUsDialog, "rateUsDialog");
  NameDialogButtons(feedBackForm, "feedBackForm");
  if (ui::Button* accept = terms->acceptButton.Get()) accept->gameObject().SetName("acceptButton");
  if (ui::Button* link = terms->termsLinkButton.Get()) link->gameObject().SetName("termsLink");
  if (ui::Button* close = terms->fullTermsCloseButton.Get())
    close->gameObject().SetName("fullTerms:close");
  for (auto [selectable, traceName] :
       std::initializer_list<std::pair<ui::Selectable*, const char*>>{
           {grownUps->musicToggle.Get(), "grownups:music"},
           {grownUps->soundsToggle.Get(), "grownups:sounds"},
           {grownUps->ratingToggle.Get(), "grownups:rating"},
           {grownUps->fullscreenToggle.Get(), "grownups:fullscreen"},
           {grownUps->termsButton.Get(), "grownups:terms"},
           {grownUps->webButton.Get(), "grownups:web"},
           {grownUps->closeButton.Get(), "grownups:close"}})
    if (selectable) selectable->gameObject().SetName(traceName);
  for (size_t d = 0; d < gate->digitButtons.size(); ++d)
    if (ui::Button* key = gate->digitButtons[d].Get())
      key->gameObject().SetName("gate:" + std::to_string(d));
  if (gate->eraseButton) gate->eraseButton->gameObject().SetName("gate:erase");
  if (gate->okButton) gate->okButton->gameObject().SetName("gate:ok");
  if (gate->closeButton) gate->closeButton->gameObject().SetName("gate:close");
  s.parentalGate = gate;
  s.grownUps = grownUps;
  s.terms = terms;
  s.dismissals = {{saveDialog, 2},   {cannotOpen, 0},   {cannotSave, 0},  {pageFull, 1},
                  {cannotExport, 0}, {rateUsDialog, 0}, {feedBackForm, 0}};
  if (s.gallery) s.dismissals.emplace_back(s.gallery->deleteDialogController, 1);
  if (s.gallery) s.dismissals.emplace_back(s.gallery->cannotDeleteDialogController, 0);

  // ---- What the shell needs from the designer data ----
  auto need = [&](const std::string& name) {
    GameObject* o = s.Element(name);
    if (!o) throw AssetError("shell.json", name, "the application needs this element");
    return o;
  };
  auto needButton = [&](const std::string& name) {
    auto* b = need(name)->GetComponent<ui::Button>();
    if (!b) throw AssetError("shell.json", name, "must be a button or a pill");
    return b;
  };
  auto needToggle = [&](const std::string& name) {
    auto* t = need(name)->GetComponent<ui::Toggle>();
    if (!t) throw AssetError("shell.json", name, "must be a toggle");
    return t;
  };

  // ---- Services and sound ----
  GameObject* services = GameObject::Create("Services");
  services->AddComponent<CrashReportingController>();
  auto* analytics = services->AddComponent<OurAnalytics>();
  auto* remote = services->AddComponent<RemoteConfigController>();
  const TargetStore store =
      TargetStoreFromName(ProductSettings::GetString("targetStore"));
  remote->targetStore = store;
  remote->defaultCrossPromoJson = ProductSettings::GetString("defaultCrossPromoJson");
  remote->ourAnalytics = analytics;
  auto* rateUs = services->AddComponent<RateUsController>();
  // A build in no store has no page to rate on, whatever address the settings hold.
  if (store != TargetStore::None)
    rateUs->ratingURL = ProductSettings::GetString("ratingAddress");
  grownUps->canAskForRating = [rateUs = platform::Ref<RateUsController>(rateUs)] {
    return rateUs && rateUs->HasStorePage();
  };
  rateUs->rateUsDialog = rateUsDialog;
  rateUs->feedBackForm = feedBackForm;
  rateUs->parentalGate = gate;

  GameObject* audio = GameObject::Create("Audio");
  auto* music = audio->AddComponent<platform::AudioSource>();
  auto* click = audio->AddComponent<platform::AudioSource>();
  std::string error;
  music->clip = platform::AudioClip::Load(library->folder() + "/sounds/music.wav", &error);
  if (!music->clip) platform::LogWarning("no music: " + error);
  music->loop = true;
  music->volume = 0.45f;
  click->clip = platform::AudioClip::Load(library->folder() + "/sounds/click.wav", &error);
  if (!click->clip) platform::LogWarning("no click sound: " + error);
  click->volume = 0.8f;
  std::shared_ptr<platform::AudioClip> keepSound =
      platform::AudioClip::Load(library->folder() + "/sounds/keep.wav", &error);
  if (!keepSound) platform::LogWarning("no keep sound: " + error);

  // ---- The controller ----
  auto* app = GameObject::Create("App Controller")->AddComponent<AppController>();
  s.app = app;
  app->showDebugWindow = options.showDebugWindow;
  app->environment = options.environment;
  app->backgroundAudio = music;
  app->clickAudio = click;
  app->keepSound = keepSound;
  app->keepFlight = keepFlight;
  app->keepTarget = need("saveBtn");
  app->targetStore = store;
  app->openAtStart = options.openAtStart;
  app->boardController = board;
  app->brushDrawerFactory = scene.factory;
  app->commandsRecorder = scene.recorder;
  app->remoteConfigController = remote;
  app->termsAndConditionController = terms;
  app->galleyController = s.gallery;
  app->colorsPaletteController = s.palette;
  app->rateUsController = rateUs;
  app->loaderController = loader;
  app->saveDialog = saveDialog;
  app->parentalGate = gate;
  app->drawingScene = &scene;
  app->cannotOpenMessage = cannotOpen;
  app->cannotSaveMessage = cannotSave;
  app->pageFullMessage = pageFull;
  app->cannotExportMessage = cannotExport;
  app->mainMenuUI = mainMenuUI;
  app->playUI = playUI;
  app->debugWindow = &debugWindow->gameObject();
  app->tasksToolbar = need("tasksToolbar");
  app->brushesPanel = &s.brushesPanel->gameObject();
  app->mainMenu = mainMenu;
  app->currentColorIndicator = need("currentColorIndicator");
  app->splash = splash;
  app->busyGuard = &busyGuard->gameObject();
  app->SetReplayToolbar(need("ReplayToolbar"));
  app->backButton = needButton("backButton");
  app->backFromMyCreationButton = galleryPage.backFromMyCreationButton;
  app->backFromEmptyMyCreation = galleryPage.backFromEmptyMyCreation;
  app->emptyGalleryNewPage = galleryPage.emptyGalleryNewPage;
  app->newPageBtn = needButton("newPageBtn");
  app->playBtn = needButton("playBtn");
  app->letsPlimsyBtn = needButton("letsPlimsyBtn");
  app->galleryBtn = needButton("galleryBtn");
  app->musicToggle = needToggle("musicToggle");
  needButton("exportDone");
  app->exportConfirmation = need("exportDone");
  if (const ShellElement* e = ShellDesign::Find(s.shellDesign->replay, "movieBtn"))
    app->movieSprite = builder.SpriteOf(e->icon);
  if (const ShellElement* e = ShellDesign::Find(s.shellDesign->drawing, "savePictureBtn"))
    app->pictureSprite = builder.SpriteOf(e->icon);
  // The board hides its toolbar while a finger draws and shows it at every finger-up, in any
  // mode; it gets a holder of its own, so the toolbar's mode (hidden in the main menu and in
  // replay) stays the shell's.
  GameObject* holder = Stretched(app->tasksToolbar->parent(), "Toolbar Holder");
  holder->SetSiblingIndex(app->tasksToolbar->SiblingIndex());
  app->tasksToolbar->SetParent(holder, false);
  board->tasksBar = holder;
  auto* recovery = GameObject::Create("Drawing Recovery")->AddComponent<DrawingRecovery>();
  recovery->board = board;
  recovery->recorder = scene.recorder;
  Ref<AppController> stemOf(app);
  recovery->currentStem = [stemOf] {
    return stemOf ? stemOf->LastSavedDrawingName() : std::string();
  };
  app->drawingRecovery = recovery;
  board->showDebugWindow = options.showDebugWindow;

  // ---- The scene's bindings ----
  Ref<AppController> appRef(app);
  Wire(needButton("saveBtn"), appRef, &AppController::OnSaveClicked);
  Wire(needButton("myDrawingsBtn"), appRef, &AppController::OnMyDrawingsClicked);
  Wire(needButton("replayBtn"), appRef, &AppController::OnReplayClicked);
  Wire(needButton("replayStop"), appRef, &AppController::OnReplayStopClicked);
  Wire(needButton("movieBtn"), appRef, &AppController::OnMovieClicked);
  Wire(needButton("savePictureBtn"), appRef, &AppController::OnSavePictureClicked);
  Wire(needButton("exportDone"), appRef, &AppController::HideExportConfirmation);
  Ref<BoardController> boardRef(board);
  Ref<CommandsRecorder> recorderRef(scene.recorder);
  auto onBoard = [appRef, boardRef](auto action) {
    return [appRef, boardRef, action] {
      BoardController* b = boardRef.Get();
      if (!b || !appRef || appRef->IsBusy()) return;
      // The debug brush keeps no undo: its error is logged and the board stays as it is.
      try {
        action(*b);
      } catch (const std::exception& e) {
        platform::LogWarning(std::string("that did not work: ") + e.what());
      }
    };
  };
  needButton("undoBtn")->onClick.AddListener(onBoard([](BoardController& b) { b.Undo(); }));
  needButton("redoBtn")->onClick.AddListener(onBoard([](BoardController& b) { b.Redo(); }));
  needButton("replayFaster")->onClick.AddListener([boardRef] {
    if (boardRef) boardRef->IncreaseReplaySpeed();
  });
  needButton("replaySlower")->onClick.AddListener([boardRef] {
    if (boardRef) boardRef->DecreaseReplaySpeed();
  });
  needButton("replayPlayPause")->onClick.AddListener([boardRef, recorderRef] {
    if (!boardRef || !recorderRef || !boardRef->IsReplayMode) return;
    if (recorderRef->IsReplaying())
      boardRef->PauseReplay();
    else
      boardRef->StartReplay();
  });
  ui::Toggle* random = needToggle("replayRandom");
  random->SetIsOnWithoutNotify(scene.recorder->RandomizeBrushesOnReplay());
  random->onValueChanged.AddListener([recorderRef](bool on) {
    if (recorderRef) recorderRef->SetRandomizeBrushesOnReplay(on);
  });
  Ref<BrushesPanelController> panelRef(s.brushesPanel);
  needButton("brushesBtn")->onClick.AddListener([panelRef, appRef] {
    BrushesPanelController* panel = panelRef.Get();
    if (!panel || (appRef && appRef->IsBusy())) return;
    GameObject& o = panel->gameObject();
    o.SetActive(!o.activeSelf());
    // The brush buttons are made at the first opening; the trace names them by brush.
    for (const Ref<ToolbarButtom>& item : panel->children)
      if (ToolbarButtom* b = item.Get()) b->gameObject().SetName("brush:" + b->drawerName);
  });
  // Drawing on the page closes the brushes panel.
  board->onStartDrawing.AddListener([panelRef] {
    if (BrushesPanelController* panel = panelRef.Get()) panel->gameObject().SetActive(false);
  });
  // The grown-ups' page, behind the sum: its switches change the sound, the rating question and
  // the window at once; the web button is there only when the product names a page.
  grownUps->parentalGate = gate;
  grownUps->webAddress = ProductSettings::GetString("grownUpsAddress");
  grownUps->onMusicChanged = [appRef](bool on) {
    if (!appRef) return;
    appRef->SwitchMusicStatus(on);
    appRef->ShowSoundSwitch();
  };
  grownUps->onSoundsChanged = [appRef](bool) {
    if (appRef) appRef->ShowSoundSwitch();
  };
  grownUps->onFullscreenChanged = [](bool on) {
    platform::SetWindowFullscreen(platform::Engine::Current(), on);
  };
  grownUps->isFullscreen = [] {
    return platform::WindowFullscreen(platform::Engine::Current())
        .value_or(GrownUpsSettings::FullscreenOn());
  };
  if (ui::Button* parents = s.Button("parentsBtn")) {
    Ref<GrownUpsPageController> pageRef(grownUps);
    parents->onClick.AddListener([appRef, pageRef] {
      if (!appRef || !pageRef || appRef->IsBusy()) return;
      platform::FireAndForget(pageRef->OpenAsync(), "grown-ups' page");
    });
  }

  auto* status = GameObject::Create("Shell Status")->AddComponent<ShellStatus>();
  status->app = app;
  if (GameObject* playPause = s.Element("replayPlayPause")) {
    status->playPauseImage =
        playPause->GetComponent<ui::Button>()->targetGraphic.Get()
            ? dynamic_cast<ui::Image*>(playPause->GetComponent<ui::Button>()->targetGraphic.Get())
            : nullptr;
    if (status->playPauseImage) status->playSprite = status->playPauseImage->sprite;
    if (const ShellElement* e = ShellDesign::Find(s.shellDesign->replay, "replayPlayPause"))
      status->pauseSprite = builder.SpriteOf(e->offIcon);
  }
  if (GameObject* pace = s.Element("replayPace")) status->paceText = pace->GetComponent<ui::Text>();
  status->indicatorImage = app->currentColorIndicator->GetComponent<ui::Image>();
  for (ui::Button* b : {needButton("undoBtn"), needButton("redoBtn")}) {
    // Resting: the same bright picture, faded, so it reads as "not now" rather than broken.
    b->colors.disabledColor = kRestingTint;
    b->interactable = false;
  }
  {
    // The brushes button shows the brush in use: its icon on a white face in a bright ring.
    ui::Button* brushes = needButton("brushesBtn");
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
  }
  status->undoButton = needButton("undoBtn");
  status->redoButton = needButton("redoBtn");

  // The keyboard's accelerators for the controls.
  auto* keys = GameObject::Create("Desktop Shortcuts")->AddComponent<DesktopShortcuts>();
  keys->shell = &s;
  // Drops are heard from the start.
  platform::Gallery::Of(platform::Engine::Current());
  // Hidden until their time.
  playUI->SetActive(false);
  mainMenuUI->SetActive(false);
  app->exportConfirmation->SetActive(false);
  s.gallery->Hide();
  return shell;
}

}  // namespace plimsy
