#include "recording/serializable_recorded_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "platform/log.h"

namespace plimsy {

namespace {

// ---- File I/O -------------------------------------------------------------------------------
// The only two places that touch the file system. They are written against POSIX so that they
// can be swapped for the platform's file facility without changing anything else here.

std::string ErrnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

struct FileRead {
  enum class Status { Ok, Missing, Failed };
  Status status = Status::Failed;
  std::string text;
  std::string error;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the result (a deferred write error can surface here).
  bool Close() {
    int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads the whole file at path, refusing one larger than maxBytes (checked before reading and
// again while reading, in case the file grows). A missing file, a missing folder on the way and
// a directory at path all count as "no file". Other kinds of file (pipes, devices) are refused
// without being read, so reading cannot block.
FileRead ReadWholeFile(const std::string& path, size_t maxBytes) {
  FileRead result;
  auto failed = [&](std::string error) {
    result.status = FileRead::Status::Failed;
    result.error = std::move(error);
    result.text.clear();
    return std::move(result);
  };
  auto tooLarge = [&](size_t size) {
    return failed("the file is " + std::to_string(size) + " bytes long, more than the limit of " +
                  std::to_string(maxBytes) + " bytes");
  };
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      result.status = FileRead::Status::Missing;
      return result;
    }
    return failed("cannot open it: " + ErrnoText(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed("cannot inspect it: " + ErrnoText(errno));
  if (S_ISDIR(info.st_mode)) {
    result.status = FileRead::Status::Missing;
    return result;
  }
  if (!S_ISREG(info.st_mode)) return failed("it is not a regular file");
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes)
    return tooLarge(static_cast<size_t>(info.st_size));

  std::string& text = result.text;
  text.reserve(static_cast<size_t>(info.st_size) + 64 * 1024);
  text.resize(static_cast<size_t>(info.st_size));
  size_t filled = 0;
  for (;;) {
    if (filled == text.size()) {
      if (text.size() > maxBytes) return tooLarge(text.size());
      // The file may be longer than fstat said: keep reading in small steps.
      text.resize(text.size() + 64 * 1024);
    }
    ssize_t n = ::read(fd.get(), text.data() + filled, text.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("cannot read it: " + ErrnoText(errno));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  if (filled > maxBytes) return tooLarge(filled);
  text.resize(filled);
  result.status = FileRead::Status::Ok;
  return result;
}

// Replaces the file at path with text atomically: the text goes to a new temporary file in the
// same folder, is flushed to the disk, and the temporary file is renamed over path. On any
// failure the temporary file is removed and the old file is untouched. The new file keeps the
// permissions of the file it replaces.
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error) {
  static unsigned counter = 0;
  std::string temp;
  int rawFd = -1;
  for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
    temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (rawFd < 0 && errno != EEXIST) {
      error = "cannot create a temporary file beside it: " + ErrnoText(errno);
      return false;
    }
  }
  if (rawFd < 0) {
    error = "cannot find a free temporary file name beside it";
    return false;
  }
  FileDescriptor fd(rawFd);
  auto fail = [&](std::string what) {
    error = std::move(what);
    fd.Close();
    ::unlink(temp.c_str());
    return false;
  };

  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
      return fail("cannot set the permissions of the new file: " + ErrnoText(errno));
  }
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write it: " + ErrnoText(errno));
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail("cannot flush it to the disk: " + ErrnoText(errno));
  if (!fd.Close()) return fail("cannot close it: " + ErrnoText(errno));
  if (::rename(temp.c_str(), path.c_str()) != 0)
    return fail("cannot replace the old file: " + ErrnoText(errno));

  // Make the rename itself durable. The new file is complete either way, so a folder that
  // cannot be flushed is not a failure.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  FileDescriptor dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
  return true;
}

// ---- Settings -------------------------------------------------------------------------------

std::string& ModuleTagSetting() {
  static std::string tag(DrawingJson::kDefaultModuleTag);
  return tag;
}

platform::Task<bool> WriteTextAsync(std::string path, std::string text) {
  std::string error;
  bool written = WriteFileAtomically(path, text, error);
  if (!written) platform::LogWarning("drawing file \"" + path + "\" not saved: " + error);
  co_return written;
}

}  // namespace

void SerializableRecordedCommands::ClearAndCapturePageCommand(
    std::shared_ptr<PageCommand> pageCommand) {
  if (!pageCommand) throw std::invalid_argument("ClearAndCapturePageCommand: no page command");
  capturedCommands_.clear();
  capturedCommands_.push_back(std::move(pageCommand));
}

void SerializableRecordedCommands::CaptureStokeCommand(
    std::shared_ptr<StrokeCommand> strokeCommand) {
  if (!strokeCommand) throw std::invalid_argument("CaptureStokeCommand: no stroke command");
  capturedCommands_.push_back(std::move(strokeCommand));
}

void SerializableRecordedCommands::CaptureProccessPointCommand(
    std::shared_ptr<ProccessPointCommand> proccessPointCommand) {
  if (!proccessPointCommand)
    throw std::invalid_argument("CaptureProccessPointCommand: no point command");
  capturedCommands_.push_back(std::move(proccessPointCommand));
}

void SerializableRecordedCommands::RemoveUndoneCommands() {
  std::unordered_set<const StrokeCommand*> undone;
  for (const auto& command : capturedCommands_) {
    auto* stroke = dynamic_cast<const StrokeCommand*>(command.get());
    if (stroke && stroke->IsUndone()) undone.insert(stroke);
  }
  if (undone.empty()) return;
  std::erase_if(capturedCommands_, [&](const std::shared_ptr<Command>& command) {
    if (auto* stroke = dynamic_cast<const StrokeCommand*>(command.get()))
      return undone.count(stroke) > 0;
    if (auto* point = dynamic_cast<const ProccessPointCommand*>(command.get()))
      return undone.count(point->Stroke().get()) > 0;
    return false;
  });
}

platform::Task<bool> SerializableRecordedCommands::SerializeRecordedCommandsAsync(
    std::string path) const {
  std::string text;
  try {
    text = WriteDrawingJson(capturedCommands_, ModuleTag());
  } catch (const std::exception& e) {
    platform::LogWarning("drawing file \"" + path + "\" not saved: " + e.what());
    return platform::FromResult(false);
  }
  return WriteTextAsync(std::move(path), std::move(text));
}

platform::Task<SerializableRecordedCommands> SerializableRecordedCommands::LoadAsync(
    std::string path) {
  FileRead file = ReadWholeFile(path, DrawingJson::kMaxBytes);
  if (file.status == FileRead::Status::Missing) co_return SerializableRecordedCommands();
  if (file.status == FileRead::Status::Failed)
    throw DrawingFileError("drawing file \"" + path + "\": " + file.error);
  std::vector<std::shared_ptr<Command>> commands;
  try {
    // The text was read with room to spare after it, so it is parsed where it lies.
    DrawingJsonReader reader;
    commands = reader.ReadInPlace(file.text, ModuleTag());
  } catch (const DrawingFileError& e) {
    throw DrawingFileError("drawing file \"" + path + "\": " + e.what());
  }
  co_return SerializableRecordedCommands(std::move(commands));
}

const std::string& SerializableRecordedCommands::ModuleTag() {
  return ModuleTagSetting();
}

void SerializableRecordedCommands::SetModuleTag(std::string moduleTag) {
  bool blankEdge = !moduleTag.empty() && (moduleTag.front() == ' ' || moduleTag.back() == ' ' ||
                                          moduleTag.front() == '\t' || moduleTag.back() == '\t');
  if (moduleTag.empty() || blankEdge)
    throw std::invalid_argument(
        "the drawing file module tag must be non-empty without blanks at its ends");
  ModuleTagSetting() = std::move(moduleTag);
}

}  // namespace plimsy
