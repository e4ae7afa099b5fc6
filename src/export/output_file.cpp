#include "export/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "ui/photo_picker.h"
#include "platform/log.h"

namespace plimsy {

namespace {

constexpr const char* kTemporaryMark = ".plimsy-export-";

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ErrnoText(int e) {
  return std::strerror(e);
}

bool SyncFd(int fd) {
  while (fsync(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

std::string OutputPathProblem(const std::string& path, const std::string& input) {
  std::string name = NameOf(path);
  if (name.empty() || name == "." || name == "..") return "it is not a file name";
  std::string folder = FolderOf(path);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return "the folder " + folder + " does not exist";
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "a folder is in the way";
    struct stat in {};
    if (stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino)
      return "it is the drawing itself";
  }
  return {};
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path, std::string& error) {
  std::unique_ptr<OutputFile> f(new OutputFile());
  f->path_ = path;
  f->folder_ = FolderOf(path);
  f->temporary_ =
      platform::JoinPath(f->folder_, platform::TemporaryNameTemplate(NameOf(path), kTemporaryMark));
  f->fd_ = mkostemp(f->temporary_.data(), O_CLOEXEC);
  if (f->fd_ < 0) {
    error = ErrnoText(errno);
    f->temporary_.clear();  // nothing was made
    return nullptr;
  }
  // An existing output keeps its mode; a new one is readable by all, like every file written.
  mode_t mode = 0644;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  if (fchmod(f->fd_, mode) != 0) {
    error = ErrnoText(errno);
    return nullptr;  // the destructor removes the temporary file
  }
  return f;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::Write(std::span<const uint8_t> bytes, std::string& error) {
  const uint8_t* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    ssize_t n = write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::Commit(std::string& error) {
  // The bytes were written through this descriptor or by FFmpeg under the same name: either
  // way the same inode, which this flushes.
  if (!SyncFd(fd_)) {
    error = ErrnoText(errno);
    return false;
  }
  if (close(fd_) != 0) {
    fd_ = -1;
    error = ErrnoText(errno);
    return false;
  }
  fd_ = -1;
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  committed_ = true;
  int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    SyncFd(folder);  // the rename made durable; the file is in place either way
    close(folder);
  }
  return true;
}

size_t RemoveStaleOutputTemporaries(const std::string& folder,
                                    std::chrono::system_clock::time_point writtenBefore) {
  return platform::RemoveLeftOverTemporaryFiles(folder, writtenBefore, kTemporaryMark,
                                                "temporary files of stopped exports");
}

void TidyExportFolders() {
  const auto before = std::chrono::system_clock::now() - kStaleOutputTemporaryAge;
  const std::string videos = platform::VideosFolder(), pictures = platform::PicturesFolder();
  if (!videos.empty()) RemoveStaleOutputTemporaries(videos, before);
  // One folder for both (a desktop that keeps them together) is looked through once.
  if (!pictures.empty() && pictures != videos) RemoveStaleOutputTemporaries(pictures, before);
}

}  // namespace plimsy
