// The input side of the board: touches and the stylus to commands, speed and pressure, the UI
// hit test, undo and redo across brushes, and the debug settings.
#include "board/board_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/camera.h"
#include "platform/crash_reporting.h"
#include "platform/log.h"
#include "ui/ui.h"
#include "util/recycling_allocator.h"
#include "util/ids.h"

namespace plimsy {

namespace {
// An error from a brush must never take the board down: report it and go on.
template <class F>
void Guarded(const char* what, F f) {
  try {
    f();
  } catch (const std::exception& e) {
    platform::CrashReporting::RecordException(std::string(what) + ": " + e.what());
  }
}
}  // namespace

BoardController::BoardController(const BoardController& other)
    : platform::Component(other),
      brushDrawerFactory(other.brushDrawerFactory),
      recorder(other.recorder),
      tasksBar(other.tasksBar),
      showDebugWindow(other.showDebugWindow),
      DrawInputPoints(other.DrawInputPoints),
      markerTemplate(other.markerTemplate),
      useFakePressure(other.useFakePressure),
      fakeDevicePressure(other.fakeDevicePressure),
      background(other.background),
      backgroundColorsAsset(other.backgroundColorsAsset),
      maxImageSize(other.maxImageSize),
      maxReplaySpeedMultiplier(other.maxReplaySpeedMultiplier),
      tapGestures(other.tapGestures) {}

BoardController::~BoardController() = default;

void BoardController::Awake() {
  if (showDebugWindow && brushDrawerFactory)
    debugListener_ = brushDrawerFactory->onSelectedDrawerChanged.AddListener(
        [this](BrushDrawerBase*) { UpdateDebugWindowUI(); });

  // The page background: remember its plain look and hide it until the first new page.
  if (background) {
    backgroundOriginalSprite_ = background->sprite();
    background->gameObject().SetActive(false);
  }

  gestures_ = TouchGestures(tapGestures);
  platform::Input& input = platform::Engine::Current().input();
  input.EnableTouchTracking();
  inputCallbacks_.push_back(
      input.OnFingerDown([this](const platform::Finger& f) { OnFingerDown(f); }));
  inputCallbacks_.push_back(
      input.OnFingerMove([this](const platform::Finger& f) { OnFingerMove(f); }));
  inputCallbacks_.push_back(input.OnFingerUp([this](const platform::Finger& f) { OnFingerUp(f); }));
}

void BoardController::OnDestroy() {
  if (auto* engine = platform::Engine::CurrentOrNull())
    for (uint64_t id : inputCallbacks_) engine->input().RemoveCallback(id);
  inputCallbacks_.clear();
  if (debugListener_ && brushDrawerFactory)
    brushDrawerFactory->onSelectedDrawerChanged.RemoveListener(debugListener_);
}

// ---- Input -------------------------------------------------------------------------------------

bool BoardController::IsPointerOverUi(Vector2 screenPosition) const {
  auto hits = platform::ui::RaycastAll(screenPosition);
  if (hits.empty()) return false;
  return hits.front().layer == platform::kUiLayer;
}

Vector3 BoardController::ScreenToWorld(Vector2 screenPosition) const {
  const platform::Camera& camera = platform::Engine::Current().mainCamera();
  Vector3 world = camera.ScreenToWorldPoint({screenPosition.x, screenPosition.y, 0});
  return world + Vector3{0, 0, -1} * camera.position.z;
}

// ---- Taps with several fingers ----------------------------------------------------------------

void BoardController::OnFingerDown(const platform::Finger& finger) {
  double now = platform::Engine::Current().Time();
  Vector2 at = finger.screenPosition;
  bool first = !gestures_.InSession();
  bool onBoard =
      first && isActiveAndEnabled() && !IsReplayMode && IsFinite(at) && !IsPointerOverUi(at);
  bool ordinary = gestures_.Down(finger.index, at, now, onBoard);
  ConfirmUnlessTap();
  if (ordinary) StartStroke(at, finger.index, first && gestures_.MayBeTap());
}

void BoardController::OnFingerMove(const platform::Finger& finger) {
  bool ordinary =
      gestures_.Move(finger.index, finger.screenPosition, platform::Engine::Current().Time());
  ConfirmUnlessTap();
  if (ordinary) OnPointerMove(finger.screenPosition, finger.index);
}

void BoardController::OnFingerUp(const platform::Finger& finger) {
  TouchGestures::Tap tap = gestures_.Up(finger.index, platform::Engine::Current().Time());
  if (tap != TouchGestures::Tap::None && isActiveAndEnabled() && !IsReplayMode) {
    if (tentative_) WithdrawTentativeStroke();
    if (tap == TouchGestures::Tap::Undo) Guarded("undoing by a tap", [&] { Undo(); });
    if (tap == TouchGestures::Tap::Redo) Guarded("redoing by a tap", [&] { Redo(); });
  }
  ConfirmUnlessTap();
  OnPointerUp();
}

void BoardController::DisposeRedoSide() {
  if (brushesToRedo_.empty()) return;
  for (auto it = brushesToRedo_.rbegin(); it != brushesToRedo_.rend(); ++it)
    if (BrushDrawerBase* d = it->Get())
      Guarded("disposing undone strokes", [&] { d->DisposeLeftStrokes(); });
  brushesToRedo_.clear();
}

void BoardController::ConfirmTentativeStroke() {
  if (!tentative_) return;
  tentative_.reset();
  DisposeRedoSide();  // a new stroke ends every chance to redo
}

bool BoardController::WithdrawTentativeStroke() {
  if (!tentative_) return false;
  Tentative t = std::move(*tentative_);
  tentative_.reset();
  BrushDrawerBase* drawer = t.drawer.Get();
  bool taken = false;
  if (drawer) Guarded("taking a stroke back", [&] { taken = drawer->WithdrawStroke(t.stroke); });
  if (!taken) {  // a drawer that keeps no strokes: the stroke stays, as an ordinary one
    DisposeRedoSide();
    return false;
  }
  // Drawn nowhere now: if the list could not give it back either, it is at least never
  // replayed.
  if (!recorder || !recorder->WithdrawStroke(t.stroke)) t.stroke->SetIsUndone(true);
  if (!brushesToUndo_.empty() && brushesToUndo_.back().Get() == drawer) brushesToUndo_.pop_back();
  if (lastStrokeCommand_ == t.stroke) lastStrokeCommand_ = nullptr;
  IsDirty = t.dirtyBefore;
  // Its number goes back too, unless a later command took one meanwhile.
  if (t.stroke->Id() > 0 && Utilities::LastInteger() == t.stroke->Id())
    Utilities::ResetIntegerGenerator(t.stroke->Id() - 1);
  return true;
}

// ---- Pointer entry points ----------------------------------------------------------------------

void BoardController::OnPointerDown(Vector2 screenPosition, int finderIndex) {
  StartStroke(screenPosition, finderIndex, /*tentative=*/false);
}

void BoardController::StartStroke(Vector2 screenPosition, int finderIndex, bool tentative) {
  // An inactive board (behind the start-up screens) draws nothing.
  if (!isActiveAndEnabled()) return;
  platform::Engine::Current().input().SetMergeRedundantMoves(!disableRedundantEventsMerging_);
  if (finderIndex > 0 || IsReplayMode || !IsFinite(screenPosition)) return;
  if (IsPointerOverUi(screenPosition)) return;

  if (tasksBar) tasksBar->SetActive(false);
  onStartDrawing.Invoke();

  BrushDrawerFactory* factory = brushDrawerFactory.Get();
  if (!factory) return;
  if (!factory->SelectedBrushDrawer())
    Guarded("selecting the default brush", [&] { factory->SelectDefaultOrLastSelectedBrush(); });
  BrushDrawerBase* drawer = factory->SelectedBrushDrawer();
  if (!drawer) return;

  Vector3 world = ScreenToWorld(screenPosition);
  float startPressure =
      useFakePressure ? fakeDevicePressure
                      : Clamp01(((minDevicePressure + maxDevicePressure) / 2 - minDevicePressure) /
                                (maxDevicePressure - minDevicePressure));
  auto stroke = std::make_shared<StrokeCommand>(drawer->name(), world, startPressure);
  if (recorder && !recorder->HasRoomForStroke(*stroke)) {
    RefuseBecausePageIsFull();
    return;
  }
  if (tentative_) ConfirmTentativeStroke();
  bool dirtyBefore = IsDirty;
  brushesToUndo_.emplace_back(drawer);
  lastStrokeCommand_ = stroke;
  if (DriveStroke(stroke, tentative) && tentative)
    tentative_ = Tentative{stroke, platform::Ref<BrushDrawerBase>(drawer), dirtyBefore};
}

bool BoardController::IsPageFull() const {
  if (!recorder) return false;
  BrushDrawerBase* selected =
      brushDrawerFactory ? brushDrawerFactory->SelectedBrushDrawer() : nullptr;
  StrokeCommand probe(0, selected ? selected->name() : std::string(), 0, {}, {}, 0);
  return !recorder->HasRoomForStroke(probe);
}

void BoardController::RefuseBecausePageIsFull() {
  lastStrokeCommand_ = nullptr;
  platform::LogInfo("the page is full: it takes no more strokes");
  onPageFull.Invoke();
}

bool BoardController::DriveStroke(const std::shared_ptr<StrokeCommand>& stroke, bool deferRedo) {
  BrushDrawerFactory* factory = brushDrawerFactory.Get();
  // A new stroke ends every chance to redo (a tentative one only once it is confirmed).
  if (!deferRedo) DisposeRedoSide();
  BrushDrawerBase* drawer = factory->GetDrawer(stroke->BrushDrawer());
  if (!drawer) {
    // Nothing is drawn, recorded or marked; the entry pushed for it goes too.
    if (!brushesToUndo_.empty()) brushesToUndo_.pop_back();
    return false;
  }
  Guarded("starting a stroke", [&] { drawer->ProccessStroke(stroke); });
  if (DrawInputPoints) PlaceMarker(stroke->DrawnPoint());
  IsDirty = true;
  if (recorder) recorder->CaptureNewStroke(stroke);
  return true;
}

void BoardController::OnPointerMove(Vector2 screenPosition, int fingerIndex) {
  if (!isActiveAndEnabled()) return;
  if (fingerIndex > 0 || IsReplayMode || !IsFinite(screenPosition)) return;
  if (IsPointerOverUi(screenPosition)) return;
  if (!lastStrokeCommand_) return;

  // Most moves of a slow finger are rejected by the brush's distance filter; their commands are
  // dropped at once, so their memory is recycled for the next move.
  auto point = std::allocate_shared<ProccessPointCommand>(
      RecyclingAllocator<ProccessPointCommand>(), lastStrokeCommand_, ScreenToWorld(screenPosition),
      smoothSpeed_, smoothPressure_);
  point->SetSpeed(smoothSpeed_);
  point->SetPressure(smoothPressure_);
  if (recorder && !recorder->HasRoomForPoint(*point)) {
    RefuseBecausePageIsFull();  // the stroke ends here, whole in the file
    return;
  }

  bool accepted = false;
  if (brushDrawerFactory) {
    if (BrushDrawerBase* drawer = brushDrawerFactory->GetDrawer(lastStrokeCommand_->BrushDrawer()))
      Guarded("drawing a point", [&] { accepted = drawer->ProccessPoint(*point); });
  }
  if (DrawInputPoints) PlaceMarker(point->InputPoint());
  if (accepted && recorder) recorder->CapturePointProccess(point);
}

void BoardController::OnPointerUp() {
  if (tasksBar) tasksBar->SetActive(true);
}

void BoardController::PlaceMarker(Vector3 at) {
  if (!markerTemplate) return;
  platform::GameObject* marker = platform::GameObject::Instantiate(*markerTemplate, &gameObject());
  marker->SetActive(true);
  marker->SetPosition(at);
  drawnInputPoints_.emplace_back(marker);
}

// ---- Per frame -------------------------------------------------------------------------------

void BoardController::Update() {
  gestures_.Tick(platform::Engine::Current().Time());
  ConfirmUnlessTap();
  DetectStylus();
  EstimateSpeedAndPressure();
}

void BoardController::DetectStylus() {
  const platform::PenState& pen = platform::Engine::Current().input().Pen();
  if (!pen.exists) return;
  if (!isPenDownWasRegistered_ && pen.tipPressed) {
    OnPointerDown(pen.position, 0);
    isPenDownWasRegistered_ = true;
  }
  if (isPenDownWasRegistered_ && pen.tipPressed) OnPointerMove(pen.position, 0);
  if (pen.tipReleasedThisFrame) isPenDownWasRegistered_ = false;
}

float BoardController::SmoothDamp(float current, float target, float& velocity,
                                  float smoothTimeSeconds, float deltaTime) {
  float t = std::max(smoothTimeSeconds, 0.0001f);
  float omega = 2.0f / t;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float result = target + (change + temp) * decay;
  bool targetAbove = target - current > 0;
  if (targetAbove == (result > target)) {
    result = target;
    velocity = 0;
  }
  return result;
}

void BoardController::EstimateSpeedAndPressure() {
  platform::Engine& engine = platform::Engine::Current();
  float dt = engine.DeltaTime();
  if (dt <= 0) return;
  const platform::Input& input = engine.input();
  const auto& touches = input.ActiveTouches();
  const platform::PenState& pen = input.Pen();
  if (!touches.empty()) {
    const platform::Touch& touch = touches.front();
    float raw = Clamp01(touch.delta.Length() / dt / MaxExpectedFingerSpeed);
    smoothSpeed_ = SmoothDamp(smoothSpeed_, raw, currentSpeedVel_, smoothTime, dt);
    float target = useFakePressure ? fakeDevicePressure
                                   : Clamp01((touch.pressure - minDevicePressure) /
                                             (maxDevicePressure - minDevicePressure));
    smoothPressure_ = SmoothDamp(smoothPressure_, target, currentPressureVel_, smoothTime, dt);
  } else if (pen.exists) {
    float raw = Clamp01(pen.delta.Length() / dt / MaxExpectedFingerSpeed);
    smoothSpeed_ = SmoothDamp(smoothSpeed_, raw, currentSpeedVel_, smoothTime, dt);
    smoothPressure_ = pen.pressure;
  } else {
    smoothSpeed_ = SmoothDamp(smoothSpeed_, 0, currentSpeedVel_, smoothTime, dt);
    smoothPressure_ = SmoothDamp(smoothPressure_, 0, currentPressureVel_, smoothTime, dt);
  }
}

// ---- Undo and redo ------------------------------------------------------------------------------

void BoardController::Undo() {
  ConfirmTentativeStroke();
  // A drawer whose object is gone can undo nothing; drop such entries.
  while (!brushesToUndo_.empty() && !brushesToUndo_.back()) brushesToUndo_.pop_back();
  if (brushesToUndo_.empty()) return;
  platform::Ref<BrushDrawerBase> drawer = brushesToUndo_.back();
  brushesToUndo_.pop_back();
  brushesToRedo_.push_back(drawer);
  // A finger still down ends its stroke here: the moves that follow add nothing to the stroke
  // being undone (nothing drawn that cannot be undone, nothing missing from the file).
  lastStrokeCommand_ = nullptr;
  drawer->Undo();
  IsDirty = true;
}

void BoardController::Redo() {
  ConfirmTentativeStroke();
  while (!brushesToRedo_.empty() && !brushesToRedo_.back()) brushesToRedo_.pop_back();
  if (brushesToRedo_.empty()) return;
  platform::Ref<BrushDrawerBase> drawer = brushesToRedo_.back();
  brushesToRedo_.pop_back();
  brushesToUndo_.push_back(drawer);
  lastStrokeCommand_ = nullptr;  // a redone stroke takes no more points
  drawer->Redo();
  IsDirty = true;
}

// ---- Debug settings
// ------------------------------------------------------------------------------

FillRateAsset* BoardController::SelectedFillRate() const {
  BrushDrawerBase* d = brushDrawerFactory ? brushDrawerFactory->SelectedBrushDrawer() : nullptr;
  return d && d->fillRateAsset ? d->fillRateAsset.get() : nullptr;
}

void BoardController::UseDynamicDrawDistance(bool on) {
  useDynamicDrawDistance_ = on;
  if (FillRateAsset* f = SelectedFillRate()) f->useDynamicFillRate = on;
  if (debugWindowRefresh) debugWindowRefresh();
}
void BoardController::FillEmptySpaces(bool on) {
  if (FillRateAsset* f = SelectedFillRate()) f->fillEmptySpaces = on;
}
void BoardController::UseCurves(bool on) {
  useCurves_ = on;
  if (FillRateAsset* f = SelectedFillRate()) f->useCurvesAtHighSpeed = on;
  if (debugWindowRefresh) debugWindowRefresh();
}
void BoardController::CurveResolution(float value) {
  if (FillRateAsset* f = SelectedFillRate()) f->curveResolution = value;
}
void BoardController::DrawDistanceAtLowerSpeed(float value) {
  if (FillRateAsset* f = SelectedFillRate()) f->minDrawDistance = value;
}
void BoardController::DrawDistanceAtHigerSpeed(float value) {
  if (FillRateAsset* f = SelectedFillRate()) f->minDrawDistanceAtHighSpeed = value;
}
void BoardController::UpdateDebugWindowUI() {
  if (debugWindowRefresh) debugWindowRefresh();
}

}  // namespace plimsy
