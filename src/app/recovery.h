// app/recovery.h: a page with unsaved strokes is kept in a recovery drawing file, so that a
// crash, a kill, a closed window or a flat battery loses nothing; the next start puts it back.
// Main thread only (the file is made and written on the platform's worker thread).
//
// The recovery file: kRecoveryFileName in the data folder's kRecoveryFolder, a drawing file
// (recording/drawing_json.h) that, for a page that belongs to a drawing (opened, saved before,
// or whose first save has begun), begins with one more key, "StemBytes": the stem's bytes in
// hexadecimal (any stem a file can have, whatever its length or characters), which drawing
// readers ignore. So a recovered page is the very drawing it was, and keeping it replaces that
// drawing instead of making a second one. Written atomically; at most one is kept. Files an
// earlier version wrote, "recovery-<stem>.json" with the stem in the name, are still read.
//
// DrawingRecovery (a component next to the board) writes it:
//   - when the page has unsaved strokes (the board's IsDirty) and its list or its undo state
//     changed since the last write, once kQuietSeconds passed without a change (well within
//     kMaxDelaySeconds of the last change), never while a finger or the stylus is down (a
//     stroke is being drawn) nor while the recorder replays;
//   - from a copy of the list made on the main thread a slice per frame (at most
//     kCopyBudget commands or kCopySeconds a frame, new commands only: the copy is kept and
//     grows with the page), turned into the file's text and written on the worker thread, so
//     no frame waits for either;
//   - and removes it once the page has no unsaved strokes any more (saved, discarded, a new
//     page, another drawing opened), in order after any write still under way; SettleAsync
//     does it at once, for a window about to close, after which no frame comes;
//   - a write that fails (a read-only or full data folder) is tried again after 1 s, then
//     after twice as long each time up to kMaxRetrySeconds, with one log line until a write
//     works again;
//   - StemChosenAsync puts the stem a save has just chosen into a file written without one
//     before that save's files land (a kill in the middle of the first save then recovers the
//     page as the half-saved drawing, never as a second one).
//
// At start (RecoveryAtStart): FindRecovery looks for the file; a file that cannot be read
// (damaged, empty, too large, another module tag) is moved aside as "<name>.damaged" with one
// warning line and nothing is recovered. RestoreRecoveryAsync opens what was found on the board
// as opening a drawing does and marks the page unsaved again; the shell makes the stem current
// (the application shell calls both once its start-up sequence is through and shows the
// drawing screen).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_controller.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/tasks.h"
#include "recording/commands_recorder.h"
#include "recording/serializable_recorded_commands.h"

namespace plimsy {

inline constexpr const char* kRecoveryFolder = "Recovery";
inline constexpr const char* kRecoveryFileName = "recovery.json";

// The stem a recovery file's name carries ("" for kRecoveryFileName, which carries it inside,
// or none); nullopt for a name that is not a recovery file's (or that carries no stem a drawing
// could have).
std::optional<std::string> StemOfRecoveryFile(const std::string& name);

// A recovery file's text: the drawing file's text `drawingJson` with the stem put in front
// (nothing added for ""). RecoveryStemOf reads the stem back from the file's beginning
// (kRecoveryHeadBytes are enough): nullopt when it carries none or one no drawing could have
// (empty, ".", "..", a '/' or a NUL in it, longer than kMaxStemBytes).
inline constexpr size_t kMaxStemBytes = 250;  // stem + ".json" fits a 255-byte name
inline constexpr size_t kRecoveryHeadBytes = 16 + 2 * kMaxStemBytes + 2;
std::string RecoveryText(const std::string& stem, std::string drawingJson);
std::optional<std::string> RecoveryStemOf(std::string_view head);

struct RecoveredDrawing {
  SerializableRecordedCommands commands;
  std::string stem;  // empty when the page had none
  std::string path;  // the recovery file it was read from
};

// Looks in `dataFolder` for a recovery file and reads it (the newest when there are several).
// Nothing (and no file left in the way) when there is none or it cannot be read.
platform::Task<std::optional<RecoveredDrawing>> FindRecoveryAsync(std::string dataFolder);

// Opens the recovered list on the board as opening a drawing does, then marks the page unsaved
// (the recovery file stays until the page is saved or discarded). onPageReplaced is called
// when the list replaces the page, as with OpenCommandsAsync. Errors as OpenCommandsAsync's.
platform::Task<void> RestoreRecoveryAsync(DrawingScene& scene, RecoveredDrawing drawing,
                                          std::function<void()> onPageReplaced = nullptr);

class DrawingRecovery : public platform::Component {
 public:
  PLIMSY_COMPONENT(DrawingRecovery)

  // Scene settings.
  BoardController* board = nullptr;
  CommandsRecorder* recorder = nullptr;
  std::string dataFolder;  // empty: platform::DataFolder()
  // The stem of the drawing on the board ("" when it has none), asked at every write.
  std::function<std::string()> currentStem;
  // Off until the shell has looked for a recovery drawing at start (so a file from the last
  // run is not removed before it is read).
  bool watching = false;
  // The page on the board came from this recovery file: it is removed once the page is saved
  // or discarded, like one this component wrote.
  void Adopt() { haveFile_ = true; }

  static constexpr double kQuietSeconds = 0.5;
  static constexpr double kMaxDelaySeconds = 2;
  static constexpr size_t kCopyBudget = 20000;
  static constexpr double kCopySeconds = 0.0005;
  static constexpr double kFirstRetrySeconds = 1;
  static constexpr double kMaxRetrySeconds = 60;

  // The page is saved under `stem` (just chosen for its first save, or its own): the page's
  // recovery file, when it has one, is given that stem, in order after any write under way,
  // before this completes. The save awaits it before any of its files land. False (one log line)
  // when the file is there but cannot be given the stem.
  platform::Task<bool> StemChosenAsync(std::string stem);
  // When the page has no unsaved strokes: removes its recovery file now, in order after any
  // write under way, and completes once it is gone (no later frame may come to do it: the
  // window is about to close). Settle only starts that removal; the worker thread finishes it
  // even when the process is ending (its queue is emptied before it stops). Neither touches a
  // file this component neither wrote nor adopted (one from the last run that waits).
  platform::Task<void> SettleAsync();
  void Settle();

  // Writes done and tried (for tests), a write under way, and the folder the file goes to.
  uint64_t WritesDone() const { return writesDone_; }
  uint64_t WritesTried() const { return writesTried_; }
  bool IsWriting() const { return writing_; }
  std::string Folder() const;
  // Main-thread time of the most expensive frame of this component so far (seconds), for the
  // benchmark; ResetFrameCost starts again.
  double LongestFrameSeconds() const { return longestFrame_; }
  void ResetFrameCost() { longestFrame_ = 0; }

 protected:
  void Update() override;

 private:
  struct Snapshot;
  bool FingerDown() const;
  uint64_t Signature() const;
  void CatchUp();
  void StartWrite();
  void StartRemoval();

  std::shared_ptr<Snapshot> snapshot_;
  uint64_t seenSignature_ = 0, writtenSignature_ = 0;
  double lastChange_ = 0;
  bool haveFile_ = false;  // a file of this page may be there (written, or adopted)
  bool writing_ = false;
  uint64_t writesDone_ = 0, writesTried_ = 0;
  double longestFrame_ = 0;
  // After a failed write: when to try again, the wait after the next failure, and whether its
  // line was logged.
  double retryAt_ = 0, retryDelay_ = kFirstRetrySeconds;
  bool failureLogged_ = false;
};

}  // namespace plimsy
