// The replay side of the board: drawing replayed commands, and the replay toolbar's actions.
#include <cstdint>
#include <cstring>

#include "board/board_controller.h"
#include "util/utilities.h"

namespace plimsy {

platform::Task<void> BoardController::ReplayPageCommandAsync(std::shared_ptr<PageCommand> page,
                                                             bool disposeUserDrawing) {
  if (brushDrawerFactory) {
    if (disposeUserDrawing) brushDrawerFactory->DisposeNonReplayDrawers();
    brushDrawerFactory->DisposeReplayDrawers();
  }
  if (background) background->SetColor(page->BackgroundColor());
  const auto& image = page->BackgroundImage();
  if (image && !image->empty()) {
    auto set = SetBackgroundImageAsync(*image);
    co_await set;
  }
}

void BoardController::ReplayStrokeCommand(const std::shared_ptr<StrokeCommand>& stroke,
                                          bool replayOnOriginalDrawer, bool randomBrush) {
  BrushDrawerFactory& factory = *brushDrawerFactory;
  if (replayOnOriginalDrawer) {
    factory.SelectDrawerForDrawing(stroke->BrushDrawer());
  } else if (randomBrush) {
    // hash(name) * k in 32-bit arithmetic with wrap-around.
    uint32_t h = static_cast<uint32_t>(Utilities::StableHash(stroke->BrushDrawer()));
    uint32_t product = h * static_cast<uint32_t>(k_);
    int32_t seed;
    std::memcpy(&seed, &product, sizeof seed);
    factory.SelectRandomDrawer(seed, /*useForReplay=*/true);
  } else {
    factory.SelectDrawerForReplay(stroke->BrushDrawer());
  }
  BrushDrawerBase* drawer = factory.SelectedBrushDrawer();
  if (drawer->brushColorsAsset) drawer->brushColorsAsset->SetPrefferedColor(stroke->StrokeColor());
  drawer->ReplayStroke(stroke);
}

void BoardController::ReplayProccessPointCommand(ProccessPointCommand& point) {
  if (BrushDrawerBase* drawer =
          brushDrawerFactory ? brushDrawerFactory->SelectedBrushDrawer() : nullptr)
    drawer->ReplayProccessPoint(point);
}

void BoardController::StartReplay() {
  ++k_;
  if (brushDrawerFactory) brushDrawerFactory->HideNonReplayDrawers();
  if (recorder) platform::FireAndForget(recorder->StartReplayAsync(false), "replay");
}

void BoardController::PauseReplay() {
  if (recorder) recorder->PauseReplay();
}

void BoardController::StopReplay() {
  if (recorder) recorder->StopReplay();
  if (brushDrawerFactory) {
    brushDrawerFactory->DisposeReplayDrawers();
    brushDrawerFactory->ShowNonReplayDrawers();
    brushDrawerFactory->SelectDefaultOrLastSelectedBrush();
  }
}

void BoardController::IncreaseReplaySpeed() {
  if (!recorder) return;
  recorder->speedMultiplier =
      std::clamp(recorder->speedMultiplier + 1, 1, maxReplaySpeedMultiplier);
}

void BoardController::DecreaseReplaySpeed() {
  if (!recorder) return;
  recorder->speedMultiplier =
      std::clamp(recorder->speedMultiplier - 1, 1, maxReplaySpeedMultiplier);
}

std::string BoardController::SpeedText() const {
  return "x" + std::to_string(recorder ? recorder->speedMultiplier : 0);
}

}  // namespace plimsy
