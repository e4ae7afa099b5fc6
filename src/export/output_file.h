// export/output_file.h: an output written whole or not at all. The bytes go to a new temporary
// file in the output's folder (platform::TemporaryNameTemplate: ".NAME.tmp-XXXXXX", NAME cut
// short for a long one); Commit flushes it to the disk and renames it over the output, then
// flushes the folder. Dropping an uncommitted OutputFile removes the temporary file, so a
// failure, a full disk or a cancel leaves no output file and an existing one as it was.
#pragma once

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

}  // namespace plimsy
