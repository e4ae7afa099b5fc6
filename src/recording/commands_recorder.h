// recording/commands_recorder.h: keeps the ordered command list of the current page, replays it
// through the board, and saves or loads it as a drawing file. Main thread only.
//
// The list begins with the page's PageCommand, followed by every stroke command and every
// accepted point command in the order they were made; undone strokes stay in it, marked.
//
// The replay loop (StartReplayAsync), for each command in order:
//   1. while a pause is requested, wait 0.05 s and look again (a stop asked for meanwhile
//      ends the loop there);
//   2. count it (skipped commands count too);
//   3. a page command resets the command counter to the last command's id, then the board
//      prepares the page (awaited); a stroke or point of an undone stroke is skipped; a
//      stroke is started once, where it first appears (as an element, or inline in its first
//      point), and a point is drawn only while its stroke is the one started last; strokes
//      and points outside the drawing area are skipped (one warning line per replay);
//   4. animated replay only: unless skipped, after every speedMultiplier-th command wait
//      waitingSpeed seconds (never within the frame it began, so a replay advances by about
//      speedMultiplier commands per frame);
//   5. a stop request ends the loop after the command in hand.
// Re-creating an opened drawing (fromDrawingFile) never waits for pacing: apart from a
// background image, the whole drawing is drawn within one frame.
#pragma once

#include <algorithm>
#include <cstddef>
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

  // The largest drawing file the page may need: every file the recorder writes must be
  // readable again, so the page stops taking strokes before its file could grow past the
  // reader's limit (tests use a smaller value).
  std::size_t maxFileBytes = DrawingJson::kMaxBytes;
  // Room a new stroke needs besides itself: about a hundred points, so a stroke that starts
  // can be drawn for a while.
  static constexpr std::size_t kStrokeReserveBytes = 100 * 300;

  const SerializableRecordedCommands& recordedCommands() const { return *recordedCommands_; }
  // An upper bound of the length of the list's drawing file.
  std::size_t FileBytesBound() const { return sizeBound_.Bytes(); }
  // Whether the file can still take this stroke (and its reserve), or this point.
  bool HasRoomForStroke(const StrokeCommand& strokeCommand) const;
  bool HasRoomForPoint(const ProccessPointCommand& proccessPointCommand) const;
  bool RandomizeBrushesOnReplay() const { return randomizeBrushesOnReplay_; }
  void SetRandomizeBrushesOnReplay(bool on) { randomizeBrushesOnReplay_ = on; }
  bool IsReplaying() const { return isReplaying_; }
  bool IsPaused() const { return shouldPauseReplay_; }

  // Capture (the board calls these).
  void CaptureNewPage(std::shared_ptr<PageCommand> pageCommand);
  // Stores the path in the page command at the head of the list, if the list starts with one.
  void CaptureChangingBackgroundImage(const std::string& backgroundImagePath);
  void CaptureNewStroke(std::shared_ptr<StrokeCommand> strokeCommand);
  void CapturePointProccess(std::shared_ptr<ProccessPointCommand> proccessPointCommand);
  // Takes the newest stroke back out of the list as if it had never been captured: the stroke
  // and its points, when they are the end of the list and nothing else was captured after
  // them. False (and nothing changes) otherwise.
  bool WithdrawStroke(const std::shared_ptr<StrokeCommand>& strokeCommand);

  // Runs the replay loop and completes when it ends. If a loop is running and was not asked
  // to stop, completes at once without starting another (the running one is resumed). If the
  // running loop was asked to stop, waits for it to finish and then starts; a stop asked for
  // during that wait cancels the start. Errors of a replay step end the loop and reach the
  // caller.
  platform::Task<void> StartReplayAsync(bool fromDrawingFile);
  void PauseReplay() { shouldPauseReplay_ = !shouldPauseReplay_; }  // a toggle
  // Asks the running loop to stop: it ends after the command in hand (a paused one at once,
  // without drawing more).
  void StopReplay();
  bool IsStopRequested() const { return isReplaying_ && shouldStopReplay_; }
  // Completes when no replay loop runs (at once when none does).
  platform::Task<void> WaitForReplayToEndAsync();
  // Whether the last replay loop went through the whole list (false when it was stopped or
  // failed, or while it runs).
  bool LastReplayRanToTheEnd() const { return lastReplayRanToTheEnd_; }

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

  std::size_t Limit() const { return std::min(maxFileBytes, DrawingJson::kMaxBytes); }

  std::shared_ptr<SerializableRecordedCommands> recordedCommands_ =
      std::make_shared<SerializableRecordedCommands>();
  DrawingSizeBound sizeBound_{SerializableRecordedCommands::ModuleTag()};
  // The newest stroke's place in the list and the size bound before it (for WithdrawStroke).
  const StrokeCommand* newestStroke_ = nullptr;
  std::size_t newestStrokeIndex_ = 0;
  DrawingSizeBound sizeBeforeNewestStroke_{SerializableRecordedCommands::ModuleTag()};
  bool randomizeBrushesOnReplay_ = false;
  bool shouldStopReplay_ = false;
  bool shouldPauseReplay_ = false;
  bool isReplaying_ = false;
  bool lastReplayRanToTheEnd_ = false;
  uint64_t stopRequests_ = 0;
};

}  // namespace plimsy
