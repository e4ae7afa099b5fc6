// recording/serializable_recorded_commands.h: the command list of one page, and the drawing file
// it is saved to and loaded from. Main thread only (the commands are unsynchronised shared data).
//
// The list begins with the page's PageCommand and holds every stroke and drawn point command in
// the order they were made; undone strokes stay in it (with IsUndone set) and are saved too.
// The file's text is described in recording/drawing_json.h.
//
// Saving: SerializeRecordedCommandsAsync produces the whole text at the call, so later changes
// to the list do not reach the file, then writes it to a temporary file in the same folder,
// flushes it to the disk and renames it over the old file: a failed or interrupted save leaves
// the previous file exactly as it was. It completes with false (and a warning in the log) when
// the list cannot be written (a non-finite number) or the file cannot; it never throws.
//
// Loading: LoadAsync gives an empty list for a path where no file exists (a directory counts as
// none), and throws DrawingFileError naming the file and what is wrong for a file that cannot
// be read or parsed, or that is larger than DrawingJson::kMaxBytes. Nothing is returned
// half-read.
//
// The module tag written into every type tag is a process-wide setting ("Plimsy" unless the
// product settings give another); a file can be read only with the tag it was written with.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "platform/tasks.h"
#include "recording/drawing_json.h"

namespace plimsy {

class SerializableRecordedCommands {
 public:
  SerializableRecordedCommands() = default;
  explicit SerializableRecordedCommands(std::vector<std::shared_ptr<Command>> commands)
      : capturedCommands_(std::move(commands)) {}

  const std::vector<std::shared_ptr<Command>>& CapturedCommands() const {
    return capturedCommands_;
  }

  // Empties the list, then appends the page command. A null command is refused
  // (std::invalid_argument) by these three, so the list never holds an empty slot.
  void ClearAndCapturePageCommand(std::shared_ptr<PageCommand> pageCommand);
  void CaptureStokeCommand(std::shared_ptr<StrokeCommand> strokeCommand);
  void CaptureProccessPointCommand(std::shared_ptr<ProccessPointCommand> proccessPointCommand);

  // Removes every stroke command whose IsUndone is true and every point command whose Stroke is
  // one of those very objects (identity, not equal values), keeping the order of the rest.
  void RemoveUndoneCommands();
  // Drops every command from `index` on (nothing when the list is shorter).
  void RemoveCommandsFrom(std::size_t index);

  // The list as a drawing file's text; nothing, with one warning line naming `path` (where it
  // was to be written), when it cannot be made.
  std::optional<std::string> DrawingText(const std::string& path) const;

  // Writes the list as a drawing file at path (see above). True when written.
  platform::Task<bool> SerializeRecordedCommandsAsync(std::string path) const;

  // Reads the drawing file at path into a new object (see above).
  static platform::Task<SerializableRecordedCommands> LoadAsync(std::string path);

  // The module tag setting. SetModuleTag refuses (std::invalid_argument) an empty tag and one
  // with blanks at either end, which no file could be read back with.
  static const std::string& ModuleTag();
  static void SetModuleTag(std::string moduleTag);

 private:
  std::vector<std::shared_ptr<Command>> capturedCommands_;
};

}  // namespace plimsy
