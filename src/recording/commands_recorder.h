// recording/commands_recorder.h: keeps the ordered command list of the current page, replays it
// through the board, and saves or loads it as a drawing file. Main thread only.
//
// The list begins with the page's PageCommand, followed by every stroke command and every
// accepted point command in the order they were made; undone strokes stay in it, marked.
//
// The replay loop (StartReplayAsync), for each command in order:
//   1. while a pause is requested, wait 0.05 s and look again;
//   2. count it (skipped commands count too);
//   3. a page command resets the command counter to the last command's id, then the board
//      prepares the page (awaited); a stroke or point of an undone stroke is skipped;
//   4. animated replay only: unless skipped, after every speedMultiplier-th command wait
//      waitingSpeed seconds (never within the frame it began, so a replay advances by about
//      speedMultiplier commands per frame);
//   5. a stop request ends the loop after the command in hand.
// Re-creating an opened drawing (fromDrawingFile) never waits for pacing: apart from a
// background image, the whole drawing is drawn within one frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "commands/commands.h"
#include "platform/engine.h"
#include "platform/tasks.h"
#include "recording/serializable_recorded_commands.h"

namespace plimsy {

// What the replay loop draws on (the board implements it).
class ReplayBoard {
 public:
  virtual ~ReplayBoard() = default;
  virtual platform::Task<void> ReplayPageCommandAsync(std::shared_ptr<PageCommand> pageCommand,
                                                      bool disposeUserDrawing) = 0;
  virtual void ReplayStrokeCommand(const std::shared_ptr<StrokeCommand>& strokeCommand,
                                   bool replayOnOriginalDrawer, bool randomBrush) = 0;
  virtual void ReplayProccessPointCommand(ProccessPointCommand& proccessPointCommand) = 0;
};

class CommandsRecorder : public platform::Component {
 public:
  PLIMSY_COMPONENT(CommandsRecorder)
  CommandsRecorder() = default;
  CommandsRecorder(const CommandsRecorder& other);

  // Scene settings.
  int speedMultiplier = 6;     // commands between two pacing waits; at least 1
  float waitingSpeed = 0.01f;  // seconds of each pacing wait
  ReplayBoard* replayBoard = nullptr;

  // The wait at each pacing point of an animated replay; empty means WaitSeconds(waitingSpeed).
  // The time-lapse export puts its movie clock here, so that one frame of the movie can pass
  // as many pacing points as its timeline gives it. Not copied with the component.
  std::function<platform::Task<void>()> pacingWait;

  const SerializableRecordedCommands& recordedCommands() const { return *recordedCommands_; }
  bool RandomizeBrushesOnReplay() const { return randomizeBrushesOnReplay_; }
  void SetRandomizeBrushesOnReplay(bool on) { randomizeBrushesOnReplay_ = on; }
  bool IsReplaying() const { return isReplaying_; }
  bool IsPaused() const { return shouldPauseReplay_; }
  // How many pacing waits an animated replay of the current list makes at the current
  // speedMultiplier (the same rule as the replay loop's).
  int64_t PacingPointCount() const;

  // Capture (the board calls these).
  void CaptureNewPage(std::shared_ptr<PageCommand> pageCommand);
  // Stores the path in the page command at the head of the list, if the list starts with one.
  void CaptureChangingBackgroundImage(const std::string& backgroundImagePath);
  void CaptureNewStroke(std::shared_ptr<StrokeCommand> strokeCommand);
  void CapturePointProccess(std::shared_ptr<ProccessPointCommand> proccessPointCommand);

  // Runs the replay loop and completes when it ends; if a loop is already running, completes at
  // once without starting another. Errors of a replay step end the loop and reach the caller.
  platform::Task<void> StartReplayAsync(bool fromDrawingFile);
  void PauseReplay() { shouldPauseReplay_ = !shouldPauseReplay_; }  // a toggle
  void StopReplay() {
    shouldStopReplay_ = true;
    shouldPauseReplay_ = false;
  }

  // Writes the list as a drawing file; false when writing failed.
  platform::Task<bool> SerializeReplaysAsync(std::string path);
  // Reads a drawing file and makes its list the recorder's list; on failure the error reaches
  // the caller and the previous list stays.
  platform::Task<void> DeSerializeReplaysAsync(std::string path);
  // Makes an already read list the recorder's list (opening checks a file before it clears
  // the page, and then hands over what it read).
  void SetRecordedCommands(SerializableRecordedCommands commands);

 private:
  platform::Task<void> RunReplayLoop(bool fromDrawingFile);
  // Whether a command is skipped as part of an undone stroke; a page command and a command of
  // no kind keep the previous command's answer.
  static bool Skipped(const Command& command, bool previous);
  bool IsPacingPoint(int64_t counter, bool skipped) const {
    return !skipped && speedMultiplier > 0 && counter % speedMultiplier == 0;
  }

  std::shared_ptr<SerializableRecordedCommands> recordedCommands_ =
      std::make_shared<SerializableRecordedCommands>();
  bool randomizeBrushesOnReplay_ = false;
  bool shouldStopReplay_ = false;
  bool shouldPauseReplay_ = false;
  bool isReplaying_ = false;
};

}  // namespace plimsy
