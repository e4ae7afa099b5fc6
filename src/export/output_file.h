// export/output_file.h: an output written whole or not at all. The bytes go to a new temporary
// file in the output's folder (platform::TemporaryNameTemplate with the exports' own mark:
// ".NAME.plimsy-export-XXXXXX", NAME cut short for a long one, a name no other program makes);
// Commit flushes it to the disk and renames it over the output, then flushes the folder.
// Dropping an uncommitted OutputFile removes the temporary file, so a failure, a full disk or a
// cancel leaves no output file and an existing one as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace plimsy {

class OutputFile {
 public:
  // The temporary file for `path`; null with `error` set (why the folder cannot take it).
  static std::unique_ptr<OutputFile> Create(const std::string& path, std::string& error);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where to write (FFmpeg opens it by this name).
  const std::string& TemporaryPath() const { return temporary_; }
  // Writes bytes at the end of the temporary file.
  bool Write(std::span<const uint8_t> bytes, std::string& error);
  // Puts the complete file in place of the output.
  bool Commit(std::string& error);

 private:
  OutputFile() = default;
  std::string path_, temporary_, folder_;
  int fd_ = -1;
  bool committed_ = false;
};

// Why `path` cannot be an output at all, checked before any work: its folder is missing or is
// not a folder, a folder is at the path, or the path names the very file `input` (the same
// device and inode, through any link). Empty when none of these.
std::string OutputPathProblem(const std::string& path, const std::string& input);

// Removes the temporary files that killed exports left directly in `folder` (a kill skips the
// cleanup of an OutputFile): only regular files of this user named exactly as OutputFile names
// them and last modified before `writtenBefore`, so that an export another process is writing
// right now (its file's time moves with every frame) is left alone. Returns how many were
// removed; one information line names the count when there were any.
size_t RemoveStaleOutputTemporaries(const std::string& folder,
                                    std::chrono::system_clock::time_point writtenBefore);
// How old a temporary file must be to count as a killed export's: far longer than any pause
// between two writes of an export (learning a GIF's palette is the longest).
inline constexpr std::chrono::hours kStaleOutputTemporaryAge{1};
// At start: removes the stale temporaries in the videos and the pictures folders, where the
// application's exports go.
void TidyExportFolders();

}  // namespace plimsy
