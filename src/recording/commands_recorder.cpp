#include "recording/commands_recorder.h"

#include <unordered_set>

#include "platform/engine.h"
#include "platform/log.h"
#include "util/ids.h"

namespace plimsy {

// A copy made from a template takes the settings, with an empty list of its own.
CommandsRecorder::CommandsRecorder(const CommandsRecorder& other)
    : platform::Component(other),
      speedMultiplier(other.speedMultiplier),
      waitingSpeed(other.waitingSpeed),
      replayBoard(other.replayBoard) {}

void CommandsRecorder::CaptureNewPage(std::shared_ptr<PageCommand> pageCommand) {
  recordedCommands_->ClearAndCapturePageCommand(pageCommand);
  newestStroke_ = nullptr;
  sizeBound_ = DrawingSizeBound(SerializableRecordedCommands::ModuleTag());
  sizeBound_.Add(*pageCommand);
}

void CommandsRecorder::CaptureChangingBackgroundImage(const std::string& backgroundImagePath) {
  const auto& list = recordedCommands_->CapturedCommands();
  if (list.empty()) return;
  if (auto* page = dynamic_cast<PageCommand*>(list.front().get())) {
    size_t before = sizeBound_.PageBytes(*page);
    page->SetBackgroundImage(backgroundImagePath);
    sizeBound_.PageChanged(before, *page);
  }
}

void CommandsRecorder::CaptureNewStroke(std::shared_ptr<StrokeCommand> strokeCommand) {
  DrawingSizeBound before = sizeBound_;
  recordedCommands_->CaptureStokeCommand(strokeCommand);
  sizeBeforeNewestStroke_ = before;
  newestStroke_ = strokeCommand.get();
  newestStrokeIndex_ = recordedCommands_->CapturedCommands().size() - 1;
  sizeBound_.Add(*strokeCommand);
}

bool CommandsRecorder::WithdrawStroke(const std::shared_ptr<StrokeCommand>& strokeCommand) {
  const auto& list = recordedCommands_->CapturedCommands();
  if (!strokeCommand || strokeCommand.get() != newestStroke_ || newestStrokeIndex_ >= list.size() ||
      list[newestStrokeIndex_].get() != newestStroke_)
    return false;
  for (std::size_t i = newestStrokeIndex_ + 1; i < list.size(); ++i) {
    auto* point = dynamic_cast<const ProccessPointCommand*>(list[i].get());
    if (!point || point->Stroke().get() != newestStroke_) return false;
  }
  recordedCommands_->RemoveCommandsFrom(newestStrokeIndex_);
  sizeBound_ = sizeBeforeNewestStroke_;
  newestStroke_ = nullptr;
  return true;
}

void CommandsRecorder::CapturePointProccess(
    std::shared_ptr<ProccessPointCommand> proccessPointCommand) {
  recordedCommands_->CaptureProccessPointCommand(proccessPointCommand);
  sizeBound_.Add(*proccessPointCommand);
}

bool CommandsRecorder::HasRoomForStroke(const StrokeCommand& strokeCommand) const {
  return sizeBound_.Bytes() + sizeBound_.StrokeBytes(strokeCommand) + kStrokeReserveBytes <=
         Limit();
}

bool CommandsRecorder::HasRoomForPoint(const ProccessPointCommand& point) const {
  return sizeBound_.Bytes() + sizeBound_.PointBytesIfAdded(point) <= Limit();
}

platform::Task<void> CommandsRecorder::StartReplayAsync(bool fromDrawingFile) {
  shouldPauseReplay_ = false;
  // A replay that was asked to stop finishes (after the command in hand) before another
  // starts; one that runs on is resumed and no second loop starts.
  const uint64_t stops = stopRequests_;
  while (isReplaying_) {
    if (!shouldStopReplay_) co_return;
    auto ended = platform::WaitUntil([this] { return !isReplaying_; });
    co_await ended;
  }
  if (stopRequests_ != stops) co_return;  // stopped again before it could begin
  auto loop = RunReplayLoop(fromDrawingFile);
  co_await loop;
}

platform::Task<void> CommandsRecorder::WaitForReplayToEndAsync() {
  while (isReplaying_) {
    auto ended = platform::WaitUntil([this] { return !isReplaying_; });
    co_await ended;
  }
}

void CommandsRecorder::StopReplay() {
  shouldStopReplay_ = true;
  shouldPauseReplay_ = false;
  ++stopRequests_;
}

platform::Task<void> CommandsRecorder::RunReplayLoop(bool fromDrawingFile) {
  shouldStopReplay_ = false;
  shouldPauseReplay_ = false;
  isReplaying_ = true;
  lastReplayRanToTheEnd_ = false;
  struct ReplayingFlag {
    bool& flag;
    ~ReplayingFlag() { flag = false; }
  } guard{isReplaying_};

  // The list object in hand: loading a drawing replaces the recorder's list, never this one.
  std::shared_ptr<SerializableRecordedCommands> list = recordedCommands_;
  const auto& commands = list->CapturedCommands();
  // An opened drawing is re-created over as many frames as the engine's work budget asks for
  // (none in tests and on the command line), without what is drawn meanwhile (that comes after
  // it in the list).
  size_t opened = commands.size();
  int counter = 0;
  bool skipped = false;
  int32_t lastId = commands.empty() ? 0 : commands.back()->Id();

  // A list read from a file may hold anything the reader accepts, in any order. A stroke is
  // started once, where it first appears: as a stroke element, or inline in the first point
  // that carries it. A point is drawn only while its stroke is the one in hand, the stroke
  // started last; any other point (of an earlier stroke, after a page) is skipped. Points and
  // strokes outside the drawing area are skipped too, with one line at the end.
  std::shared_ptr<StrokeCommand> inHand;
  std::unordered_set<const StrokeCommand*> started;
  size_t outside = 0, orphans = 0;
  auto start = [&](const std::shared_ptr<StrokeCommand>& stroke) {
    started.insert(stroke.get());
    if (!IsWithinDrawingArea(stroke->InputPoint())) {
      ++outside;
      inHand = nullptr;
      return;
    }
    replayBoard->ReplayStrokeCommand(stroke, fromDrawingFile, randomizeBrushesOnReplay_);
    inHand = stroke;
  };

  bool stopped = false;
  for (size_t i = 0; i < commands.size(); ++i) {
    while (shouldPauseReplay_) co_await platform::WaitSeconds(0.05);
    if (fromDrawingFile) {
      if (i >= opened) break;  // what was drawn meanwhile is no part of the opened drawing
      // Waits for the next frame only where no point goes on the stroke in hand, so that a
      // point is never drawn onto a stroke begun in between.
      auto* point = dynamic_cast<ProccessPointCommand*>(commands[i].get());
      bool continues = point && inHand && point->Stroke() == inHand;
      platform::Engine* engine = platform::Engine::CurrentOrNull();
      if (!continues && engine && engine->OverWorkBudget()) co_await platform::NextFrame();
    }
    // A stop asked for during the pause: the replay ends here, drawing nothing more.
    if (shouldStopReplay_ || i >= commands.size()) {
      stopped = true;
      break;
    }
    std::shared_ptr<Command> command = commands[i];
    ++counter;

    if (auto page = std::dynamic_pointer_cast<PageCommand>(command)) {
      Utilities::ResetIntegerGenerator(lastId);
      inHand = nullptr;
      auto prepare = replayBoard->ReplayPageCommandAsync(page, fromDrawingFile);
      co_await prepare;
    } else if (auto stroke = std::dynamic_pointer_cast<StrokeCommand>(command)) {
      skipped = stroke->IsUndone();
      if (skipped) {
        inHand = nullptr;
      } else if (!started.contains(stroke.get())) {
        start(stroke);
      }  // the same stroke again is not drawn twice, and changes nothing
    } else if (auto point = std::dynamic_pointer_cast<ProccessPointCommand>(command)) {
      const std::shared_ptr<StrokeCommand>& owner = point->Stroke();
      skipped = !owner || owner->IsUndone();
      if (!skipped && owner != inHand && !started.contains(owner.get())) start(owner);
      if (!skipped && owner != inHand) {
        ++orphans;
        skipped = true;
      }
      if (!skipped && !IsWithinDrawingArea(point->InputPoint())) {
        ++outside;
        skipped = true;
      }
      if (!skipped) replayBoard->ReplayProccessPointCommand(*point);
    }
    // A command of no kind does nothing and leaves the skipped flag as it was.

    if (!fromDrawingFile && !skipped && speedMultiplier > 0 && counter % speedMultiplier == 0) {
      if (pacingWait) {
        auto wait = pacingWait();
        co_await wait;
      } else {
        co_await platform::WaitSeconds(waitingSpeed);
      }
    }
    if (shouldStopReplay_) {
      stopped = i + 1 < commands.size();
      break;
    }
  }
  lastReplayRanToTheEnd_ = !stopped;
  if (outside > 0)
    platform::LogWarning("replay: " + std::to_string(outside) +
                         " strokes or points lie outside the drawing area and were skipped");
  if (orphans > 0)
    platform::LogWarning("replay: " + std::to_string(orphans) +
                         " points that do not follow their stroke were skipped");
}

platform::Task<bool> CommandsRecorder::SerializeReplaysAsync(std::string path) {
  auto write = recordedCommands_->SerializeRecordedCommandsAsync(std::move(path));
  co_return co_await write;
}

platform::Task<void> CommandsRecorder::DeSerializeReplaysAsync(std::string path) {
  auto load = SerializableRecordedCommands::LoadAsync(std::move(path));
  SerializableRecordedCommands loaded = co_await load;
  SetRecordedCommands(std::move(loaded));
}

void CommandsRecorder::SetRecordedCommands(SerializableRecordedCommands commands) {
  recordedCommands_ = std::make_shared<SerializableRecordedCommands>(std::move(commands));
  newestStroke_ = nullptr;
  sizeBound_ = DrawingSizeBound(SerializableRecordedCommands::ModuleTag());
  for (const auto& command : recordedCommands_->CapturedCommands()) sizeBound_.Add(*command);
}

}  // namespace plimsy
