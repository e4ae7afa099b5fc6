#include "recording/commands_recorder.h"

#include "platform/engine.h"
#include "util/utilities.h"

namespace plimsy {

// A copy made from a template takes the settings, with an empty list of its own.
CommandsRecorder::CommandsRecorder(const CommandsRecorder& other)
    : platform::Component(other),
      speedMultiplier(other.speedMultiplier),
      waitingSpeed(other.waitingSpeed),
      replayBoard(other.replayBoard) {}

void CommandsRecorder::CaptureNewPage(std::shared_ptr<PageCommand> pageCommand) {
  recordedCommands_->ClearAndCapturePageCommand(std::move(pageCommand));
}

void CommandsRecorder::CaptureChangingBackgroundImage(const std::string& backgroundImagePath) {
  const auto& list = recordedCommands_->CapturedCommands();
  if (list.empty()) return;
  if (auto* page = dynamic_cast<PageCommand*>(list.front().get()))
    page->SetBackgroundImage(backgroundImagePath);
}

void CommandsRecorder::CaptureNewStroke(std::shared_ptr<StrokeCommand> strokeCommand) {
  recordedCommands_->CaptureStokeCommand(std::move(strokeCommand));
}

void CommandsRecorder::CapturePointProccess(
    std::shared_ptr<ProccessPointCommand> proccessPointCommand) {
  recordedCommands_->CaptureProccessPointCommand(std::move(proccessPointCommand));
}

platform::Task<void> CommandsRecorder::StartReplayAsync(bool fromDrawingFile) {
  shouldPauseReplay_ = false;
  if (isReplaying_) co_return;
  auto loop = RunReplayLoop(fromDrawingFile);
  co_await loop;
}

platform::Task<void> CommandsRecorder::RunReplayLoop(bool fromDrawingFile) {
  shouldStopReplay_ = false;
  shouldPauseReplay_ = false;
  isReplaying_ = true;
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

  for (size_t i = 0; i < commands.size(); ++i) {
    while (shouldPauseReplay_) co_await platform::WaitSeconds(0.05);
    if (i >= commands.size()) break;  // the list was emptied while paused
    if (fromDrawingFile) {
      if (i >= opened) break;
      // Only before a stroke, so that no point is ever drawn onto another stroke.
      platform::Engine* engine = platform::Engine::CurrentOrNull();
      if (engine && engine->OverWorkBudget() && dynamic_cast<StrokeCommand*>(commands[i].get()))
        co_await platform::NextFrame();
      if (i >= commands.size()) break;
    }
    std::shared_ptr<Command> command = commands[i];
    ++counter;

    if (auto page = std::dynamic_pointer_cast<PageCommand>(command)) {
      Utilities::ResetIntegerGenerator(lastId);
      auto prepare = replayBoard->ReplayPageCommandAsync(page, fromDrawingFile);
      co_await prepare;
    } else if (auto stroke = std::dynamic_pointer_cast<StrokeCommand>(command)) {
      skipped = stroke->IsUndone();
      if (!skipped)
        replayBoard->ReplayStrokeCommand(stroke, fromDrawingFile, randomizeBrushesOnReplay_);
    } else if (auto point = std::dynamic_pointer_cast<ProccessPointCommand>(command)) {
      skipped = !point->Stroke() || point->Stroke()->IsUndone();
      if (!skipped) replayBoard->ReplayProccessPointCommand(*point);
    }
    // A command of no kind does nothing and leaves the skipped flag as it was.

    if (!fromDrawingFile && !skipped && speedMultiplier > 0 && counter % speedMultiplier == 0)
      co_await platform::WaitSeconds(waitingSpeed);
    if (shouldStopReplay_) break;
  }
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
}

}  // namespace plimsy
