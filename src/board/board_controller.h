// board/board_controller.h: the drawing board. It turns finger and stylus input into commands,
// hands each command to the brush drawer that draws it and to the recorder, measures the
// finger's speed and pressure every frame, rejects touches on interface widgets, keeps the
// cross-brush undo order and the unsaved-changes flag, owns the page and its background, and
// draws replayed commands. Main thread only.
//
// Input (only the first finger draws; a stylus counts as that finger):
//   finger down  -> a StrokeCommand on the selected brush (ProccessStroke), recorded;
//   finger move  -> a ProccessPointCommand on the last stroke, recorded only when the drawer's
//                   distance filter accepted it;
//   finger up    -> shows the toolbar again.
// Taps with several fingers (touch_gestures.h): two fingers undo, three redo. Until a touch
// can no longer be such a tap, the first finger's stroke is tentative: drawn and recorded at
// once, but the redo side is kept; if the touch ends as a tap the stroke is taken back as if
// it had never been drawn (not recorded, no undo or redo entry, the dirty flag and the command
// numbering as they were) before the undo or redo.
// Finger callbacks arrive in step 1 of the frame, before the board's per-frame step (step 3:
// stylus detection, then speed and pressure estimation), so a point carries the speed and
// pressure smoothed up to the previous frame.
//
// Page (board_page.cpp): NewPageAsync, SetBackgroundImageAsync. Replay (board_replay.cpp): the
// recorder's replay loop calls the ReplayBoard operations; the toolbar calls StartReplay,
// PauseReplay, StopReplay and the speed steps.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/touch_gestures.h"
#include "brushes/brush_drawer_factory.h"
#include "commands/commands.h"
#include "platform/engine.h"
#include "util/event.h"
#include "platform/input.h"
#include "render/sprites.h"
#include "platform/tasks.h"
#include "recording/commands_recorder.h"

namespace plimsy {

class BoardController : public platform::Component, public ReplayBoard {
 public:
  PLIMSY_COMPONENT(BoardController)
  BoardController() = default;
  BoardController(const BoardController& other);
  ~BoardController() override;

  // ---- Scene settings ----
  platform::Ref<BrushDrawerFactory> brushDrawerFactory;
  platform::Ref<CommandsRecorder> recorder;
  platform::Ref<platform::GameObject> tasksBar;  // the drawing toolbar, hidden while drawing
  platform::Event<> onStartDrawing;
  bool showDebugWindow = false;  // the shell's debug-window flag
  bool DrawInputPoints = false;
  platform::Ref<platform::GameObject> markerTemplate;
  bool useFakePressure = false;
  float fakeDevicePressure = 1.5f;
  // Page.
  platform::Ref<platform::SpriteRenderer> background;
  std::shared_ptr<ColorsDescriptorsAsset> backgroundColorsAsset;
  int maxImageSize = 1024;
  // Where a replayed page (an opened drawing, a replay) may load its background picture from:
  // files inside these folders only, so a drawing from elsewhere cannot pull any picture of
  // the machine into view. Empty: the data folder and the user's pictures folder (the picture
  // gallery's, ui/photo_picker.h).
  std::vector<std::string> backgroundFolders;
  // The data folder's subfolder that holds the copies of imported photos.
  static constexpr const char* kImportedPicturesFolder = "Backgrounds";
  platform::Event<> onNewPageCreated;  // raised last by every new page (the shell listens)
  // Raised when a finger-down or a move is refused because the page's drawing file would grow
  // past the largest file that can be read again (the shell tells the child the page is full).
  platform::Event<> onPageFull;
  // Replay.
  int maxReplaySpeedMultiplier = 12;
  // Taps with several fingers (read when the board wakes up).
  TouchGestures::Settings tapGestures;

  // ---- Fixed constants ----
  static constexpr float minDevicePressure = 0.02f;
  static constexpr float maxDevicePressure = 0.09f;
  static constexpr float MaxExpectedFingerSpeed = 1000;  // screen pixels per second
  static constexpr float smoothTime = 0.08f;

  // ---- State ----
  bool IsReplayMode = false;
  bool IsDirty = false;
  bool DisableRedundantEventsMerging() const { return disableRedundantEventsMerging_; }
  float SmoothSpeed() const { return smoothSpeed_; }
  float SmoothPressure() const { return smoothPressure_; }
  const std::shared_ptr<StrokeCommand>& LastStrokeCommand() const { return lastStrokeCommand_; }
  size_t UndoCount() const { return brushesToUndo_.size(); }
  size_t RedoCount() const { return brushesToRedo_.size(); }
  const std::vector<platform::Ref<platform::GameObject>>& DrawnInputPoints() const {
    return drawnInputPoints_;
  }
  int k() const { return k_; }
  // The newest stroke may still be taken back by a tap with several fingers.
  bool HasTentativeStroke() const { return tentative_.has_value(); }
  const TouchGestures& Gestures() const { return gestures_; }
  // The page's drawing file has no room for another stroke: finger-downs start nothing and
  // raise onPageFull, and a stroke that reaches the limit ends there.
  bool IsPageFull() const;

  // ---- Input entry points (screen pixels, origin bottom-left) ----
  void OnPointerDown(Vector2 screenPosition, int finderIndex);
  void OnPointerMove(Vector2 screenPosition, int fingerIndex);
  void OnPointerUp();

  // ---- Shell and toolbar ----
  void Undo();
  void Redo();

  // Debug settings: written into the fill-rate settings of the selected drawer.
  void SetDrawInputPoints(bool on) { DrawInputPoints = on; }
  void UseDynamicDrawDistance(bool on);
  void FillEmptySpaces(bool on);
  void UseCurves(bool on);
  void CurveResolution(float value);
  void DrawDistanceAtLowerSpeed(float value);
  void DrawDistanceAtHigerSpeed(float value);
  void SetDisableRedundantEventsMerging(bool on) { disableRedundantEventsMerging_ = on; }
  // Refreshes the debug window's widgets from the selected drawer (the shell installs them).
  void UpdateDebugWindowUI();
  std::function<void()> debugWindowRefresh;  // set by the shell when the debug window exists

  // ---- Page ----
  // A replay still running is stopped first, and the page is replaced only once its loop has
  // ended (so no replayed command lands on the new page); without one it completes within
  // the frame.
  platform::Task<void> NewPageAsync();
  // Counts the pages begun: it rises by one at the moment each new page replaces the old one.
  uint64_t PageGeneration() const { return pageGeneration_; }
  // Shows a picture as the page background, decoded on the worker thread to at most
  // maxImageSize (so it appears some frames later and no frame waits for it). A later call,
  // and so a new page, replaces a picture still being decoded: that one is dropped unseen.
  platform::Task<void> SetBackgroundImageAsync(std::string imageFullPath);
  // A photo the user picked becomes the page background: it is copied, reduced to
  // maxImageSize, as a PNG into the data folder's kImportedPicturesFolder (named by its
  // content, so importing it again makes no second copy), and the page command names the
  // copy. A picture that cannot be read or copied changes nothing (one warning line).
  platform::Task<void> ImportBackgroundImageAsync(std::string pickedPath);
  // The folders backgroundFolders stands for (its defaults when empty).
  std::vector<std::string> BackgroundFolders() const;
  const std::shared_ptr<platform::Sprite>& BackgroundOriginalSprite() const {
    return backgroundOriginalSprite_;
  }

  // ---- Replay ----
  // A recorded stroke is started on the drawer its brush name selects; a name this build
  // does not have selects the registry's substitute brush (SubstituteBrushName), or skips the
  // stroke when there is none. A point is handed on only when it belongs to the stroke
  // started last, and only to the drawer that started it. Errors of a brush are reported to
  // crash reporting and the replay goes on.
  platform::Task<void> ReplayPageCommandAsync(std::shared_ptr<PageCommand> pageCommand,
                                              bool disposeUserDrawing) override;
  void ReplayStrokeCommand(const std::shared_ptr<StrokeCommand>& strokeCommand,
                           bool replayOnOriginalDrawer, bool randomBrush) override;
  void ReplayProccessPointCommand(ProccessPointCommand& proccessPointCommand) override;
  // The first start of a replay notes the drawing brush in use; stopping it selects that brush
  // again (the Eraser included), else the remembered or default one.
  void StartReplay();
  void PauseReplay();
  void StopReplay();
  void IncreaseReplaySpeed();
  void DecreaseReplaySpeed();
  // "x" followed by the pace, e.g. "x6".
  std::string SpeedText() const;
  // Writes SpeedText() through the given setter (the label of the replay toolbar).
  void UpdateSpeedTextUI(const std::function<void(const std::string&)>& setText) const {
    setText(SpeedText());
  }

  // The critically damped spring step used for speed and pressure (public for tests).
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                          float deltaTime);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool IsPointerOverUi(Vector2 screenPosition) const;
  Vector3 ScreenToWorld(Vector2 screenPosition) const;
  // The finger callbacks: the tap recogniser first, then the pointer entry points.
  void OnFingerDown(const platform::Finger& finger);
  void OnFingerMove(const platform::Finger& finger);
  void OnFingerUp(const platform::Finger& finger);
  void StartStroke(Vector2 screenPosition, int fingerIndex, bool tentative);
  // Starts the stroke on its drawer; with deferRedo the redo side is kept (a tentative
  // stroke). False when nothing was started.
  bool DriveStroke(const std::shared_ptr<StrokeCommand>& strokeCommand, bool deferRedo = false);
  void DisposeRedoSide();
  // The tentative stroke becomes an ordinary one (the redo side it kept is disposed).
  void ConfirmTentativeStroke();
  // Takes the tentative stroke back; false when it could not be (it is then confirmed).
  bool WithdrawTentativeStroke();
  void ConfirmUnlessTap() {
    if (tentative_ && !gestures_.MayBeTap()) ConfirmTentativeStroke();
  }
  void RefuseBecausePageIsFull();
  void PlaceMarker(Vector3 at);
  void DetectStylus();
  void EstimateSpeedAndPressure();
  FillRateAsset* SelectedFillRate() const;
  void ShowBackgroundSprite(const std::shared_ptr<platform::Sprite>& sprite);

  bool disableRedundantEventsMerging_ = true;
  float smoothSpeed_ = 0, smoothPressure_ = 0;
  float currentSpeedVel_ = 0, currentPressureVel_ = 0;
  bool isPenDownWasRegistered_ = false;
  bool useDynamicDrawDistance_ = false;
  bool useCurves_ = false;
  std::shared_ptr<StrokeCommand> lastStrokeCommand_;
  // The stroke the replay started last and the drawer that started it: the only stroke whose
  // points a replay hands on.
  std::shared_ptr<StrokeCommand> replayStroke_;
  platform::Ref<BrushDrawerBase> replayDrawer_;
  uint64_t pageGeneration_ = 0;
  uint64_t backgroundRequests_ = 0;  // SetBackgroundImageAsync calls, the latest one wins
  std::vector<platform::Ref<BrushDrawerBase>> brushesToUndo_, brushesToRedo_;
  std::vector<platform::Ref<platform::GameObject>> drawnInputPoints_;
  std::shared_ptr<platform::Sprite> backgroundOriginalSprite_;
  int k_ = 0;
  // The drawing brush in use when the replay started (the Eraser too), in use again when it
  // stops; empty while no replay runs.
  std::string brushBeforeReplay_;
  std::vector<uint64_t> inputCallbacks_;
  TouchGestures gestures_;
  struct Tentative {
    std::shared_ptr<StrokeCommand> stroke;
    platform::Ref<BrushDrawerBase> drawer;
    bool dirtyBefore = false;
  };
  std::optional<Tentative> tentative_;
  uint64_t debugListener_ = 0;
};

}  // namespace plimsy
