// app/recovery.h: a page with unsaved strokes is kept in a recovery drawing file, so that a
// crash, a kill, a closed window or a flat battery loses nothing; the next start puts it back.
// Main thread only (the file is made and written on the platform's worker thread).
//
// The recovery file: a drawing file (recording/drawing_json.h) in the data folder's
// kRecoveryFolder, named "recovery.json" for a page that has no stem yet, or
// "recovery-<stem>.json" for one that belongs to a saved drawing (opened or saved before), so
// the stem comes back with it. Written atomically; at most one is kept.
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
//     page, another drawing opened), in order after any write still under way.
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
#include <vector>

#include "board/board_controller.h"
#include "board/drawing_scene.h"
#include "platform/engine.h"
#include "platform/tasks.h"
#include "recording/commands_recorder.h"
#include "recording/serializable_recorded_commands.h"

namespace plimsy {

inline constexpr const char* kRecoveryFolder = "Recovery";

// The recovery file's name for a page with this stem ("" for none).
std::string RecoveryFileName(const std::string& stem);
// The stem a recovery file's name carries; nullopt for a name that is not a recovery file's
// (or that carries no stem a drawing could have).
std::optional<std::string> StemOfRecoveryFile(const std::string& name);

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

  // Writes done (for tests), a write under way, and the folder the file goes to.
  uint64_t WritesDone() const { return writesDone_; }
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
  uint64_t writesDone_ = 0;
  double longestFrame_ = 0;
  std::string writtenName_;
};

}  // namespace plimsy
