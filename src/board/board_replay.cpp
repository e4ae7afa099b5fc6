// The replay side of the board: drawing replayed commands, and the replay toolbar's actions.
#include <cstdint>
#include <cstring>

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "board/board_controller.h"
#include "platform/crash_reporting.h"
#include "platform/files.h"
#include "platform/log.h"
#include "util/text.h"

namespace plimsy {

namespace {
// An error from a brush must never end a replay or take the board down: report it, go on.
template <class F>
bool GuardedReplay(const char* what, F f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    platform::CrashReporting::RecordException(std::string(what) + ": " + e.what());
    return false;
  }
}
}  // namespace

platform::Task<void> BoardController::ReplayPageCommandAsync(std::shared_ptr<PageCommand> page,
                                                             bool disposeUserDrawing) {
  replayStroke_ = nullptr;
  replayDrawer_ = nullptr;
  if (brushDrawerFactory) {
    if (disposeUserDrawing) brushDrawerFactory->DisposeNonReplayDrawers();
    brushDrawerFactory->DisposeReplayDrawers();
  }
  if (background) background->SetColor(page->BackgroundColor());
  const auto& image = page->BackgroundImage();
  if (image && !image->empty()) {
    // Only a picture inside the allowed folders (resolved, so neither ".." nor a link leads
    // out of them); any other picture is not shown: the plain page, as for a picture that
    // cannot be shown, and the page command keeps its path.
    std::string shown;  // empty: the plain page
    bool allowed = false;
    for (const std::string& folder : BackgroundFolders())
      if (platform::IsFileInsideFolder(*image, folder, &shown)) {
        allowed = true;
        break;
      }
    std::error_code ec;
    if (!allowed && std::filesystem::exists(*image, ec))
      platform::LogWarning("the page's background \"" + Utilities::ShortQuote(*image, 120) +
                           "\" is not a picture in the data folder or the pictures folder: "
                           "not shown");
    auto set = SetBackgroundImageAsync(shown);
    co_await set;
  }
}

void BoardController::ReplayStrokeCommand(const std::shared_ptr<StrokeCommand>& stroke,
                                          bool replayOnOriginalDrawer, bool randomBrush) {
  replayStroke_ = nullptr;
  replayDrawer_ = nullptr;
  if (!brushDrawerFactory || !stroke) return;
  BrushDrawerFactory& factory = *brushDrawerFactory;
  // A brush this build does not have (a newer build's, or a damaged name) is drawn with the
  // default brush in the recorded colour; the command keeps its name, so saving keeps it too.
  std::string name = stroke->BrushDrawer();
  const bool byName = replayOnOriginalDrawer || !randomBrush;
  if (byName && !factory.HasBrush(name)) {
    std::string substitute = factory.SubstituteBrushName();
    platform::LogOnce(platform::LogLevel::Warning, "unknown brush:" + Utilities::ShortQuote(name),
                      "replay: there is no brush \"" + Utilities::ShortQuote(name) + "\"; " +
                          (substitute.empty() ? std::string("its strokes are skipped")
                                              : "its strokes are drawn with " + substitute));
    if (substitute.empty()) return;
    name = substitute;
  }
  bool selected = GuardedReplay("selecting a brush for replay", [&] {
    if (replayOnOriginalDrawer) {
      factory.SelectDrawerForDrawing(name);
    } else if (randomBrush) {
      // hash(name) * k in 32-bit arithmetic with wrap-around.
      uint32_t h = static_cast<uint32_t>(Utilities::StableHash(name));
      uint32_t product = h * static_cast<uint32_t>(k_);
      int32_t seed;
      std::memcpy(&seed, &product, sizeof seed);
      factory.SelectRandomDrawer(seed, /*useForReplay=*/true);
    } else {
      factory.SelectDrawerForReplay(name);
    }
  });
  BrushDrawerBase* drawer = factory.SelectedBrushDrawer();
  if (!selected || !drawer) return;
  bool started = GuardedReplay("replaying a stroke", [&] {
    if (drawer->brushColorsAsset)
      drawer->brushColorsAsset->SetPrefferedColor(stroke->StrokeColor());
    drawer->ReplayStroke(stroke);
  });
  if (started && drawer->CurrentStrokeCommand() == stroke) {
    replayStroke_ = stroke;
    replayDrawer_ = drawer;
  }
}

void BoardController::ReplayProccessPointCommand(ProccessPointCommand& point) {
  // Only a point of the stroke this replay started last reaches a brush, and only the brush
  // that started it.
  BrushDrawerBase* drawer = replayDrawer_.Get();
  if (!drawer || !replayStroke_ || point.Stroke() != replayStroke_ ||
      drawer->CurrentStrokeCommand() != replayStroke_)
    return;
  GuardedReplay("replaying a point", [&] { drawer->ReplayProccessPoint(point); });
}

void BoardController::StartReplay() {
  ++k_;
  if (brushBeforeReplay_.empty() && brushDrawerFactory)
    if (BrushDrawerBase* inUse = brushDrawerFactory->SelectedBrushDrawer();
        inUse && !inUse->name().ends_with(BrushDrawerFactory::replayDrawerSuffix()))
      brushBeforeReplay_ = inUse->name();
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
    // The brush in use before the replay, whatever it was (the Eraser is no exception).
    const std::string before = std::exchange(brushBeforeReplay_, {});
    if (before.empty() || !brushDrawerFactory->HasBrush(before))
      brushDrawerFactory->SelectDefaultOrLastSelectedBrush();
    else
      brushDrawerFactory->SelectDrawerForDrawing(before);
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
