#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/log.h"
#include "platform/worker_lanes.h"

namespace plimsy::platform {
namespace {

constexpr std::string_view kAppFolderName = "Plimsy";

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// ---- Folders ---------------------------------------------------------------------------------

std::string& ProductDataFolder() {
  static std::string path;
  return path;
}

std::string& DataFolderOverride() {
  static std::string path;
  return path;
}

std::string& CacheFolderOverride() {
  static std::string path;
  return path;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string MakeAbsolute(std::string path) {
  if (path.empty() || path.front() == '/') return WithoutTrailingSlashes(std::move(path));
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return WithoutTrailingSlashes(std::move(path));
  return WithoutTrailingSlashes(absolute.lexically_normal().string());
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // No $HOME (a service or a stripped environment): ask the password database.
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return JoinPath(WithoutTrailingSlashes(xdg), kAppFolderName);
  std::string home = HomeFolder();
  if (home.empty()) return {};
  return JoinPath(JoinPath(WithoutTrailingSlashes(home), ".local/share"), kAppFolderName);
}

std::string DefaultCacheFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return JoinPath(WithoutTrailingSlashes(xdg), kAppFolderName);
  std::string home = HomeFolder();
  if (home.empty()) return {};
  return JoinPath(JoinPath(WithoutTrailingSlashes(home), ".cache"), kAppFolderName);
}

// mkdir -p with mode 0700 for every folder it creates. Returns 0 or the errno that stopped it.
int CreateFolders(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  if (stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// ---- Reading ---------------------------------------------------------------------------------

// Reads a whole regular file into `out` (a std::string or a byte vector), refusing anything
// larger than maxBytes and anything that is not a regular file.
template <class Data>
ReadStatus ReadWhole(const std::string& path, uint64_t maxBytes, Data& out) {
  // O_NONBLOCK: opening a pipe must not hang; it is refused below anyway.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) return ReadStatus::NotFound;
    LogWarning("Cannot open " + path + ": " + ErrnoText(error));
    return ReadStatus::Failed;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    LogWarning("Cannot read " + path + ": " + ErrnoText(errno));
    close(fd);
    return ReadStatus::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    LogWarning("Refused to read " + path + ": " + DescribeNonRegularFile(st.st_mode));
    close(fd);
    return ReadStatus::NotRegularFile;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    LogWarning("Refused to read " + path + ": " + std::to_string(st.st_size) +
               " bytes is more than the limit of " + std::to_string(maxBytes));
    close(fd);
    return ReadStatus::TooLarge;
  }
  // Read up to one byte past the cap: a file that grew since fstat is still refused.
  out.resize(static_cast<size_t>(st.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (used > maxBytes) break;
      out.resize(std::min<uint64_t>(maxBytes + 1, used * 2 + 4096));
    }
    ssize_t n = read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      LogWarning("Cannot read " + path + ": " + ErrnoText(errno));
      close(fd);
      out.clear();
      return ReadStatus::Failed;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  if (used > maxBytes) {
    LogWarning("Refused to read " + path + ": it grew past the limit of " +
               std::to_string(maxBytes) + " bytes while being read");
    out.clear();
    return ReadStatus::TooLarge;
  }
  out.resize(used);
  return ReadStatus::Ok;
}

// ---- Writing ---------------------------------------------------------------------------------

bool WriteAll(int fd, const uint8_t* data, size_t size, int& error) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The folder and the name of a path ("." for a bare name); false for a path naming no file.
bool SplitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder.assign(1, '.');
  } else if (slash == 0) {
    folder.assign(1, '/');
  } else {
    folder = path.substr(0, slash);
  }
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  return !name.empty() && name != "." && name != "..";
}

// A temporary file written, flushed and closed, waiting to be renamed over its target.
struct Prepared {
  std::string path, folder, temporary;
};

// Writes the bytes to a new temporary file next to `path` and flushes it; nothing is left
// behind on failure.
bool PrepareTemporary(const std::string& path, const uint8_t* data, size_t size, Prepared& out,
                      std::string& error) {
  std::string name;
  if (!SplitPath(path, out.folder, name)) {
    error = "not a file path";
    return false;
  }
  mode_t mode = 0644;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = "a folder is in the way";
      return false;
    }
    mode = st.st_mode & 07777;
  }
  out.path = path;
  out.temporary = JoinPath(out.folder, TemporaryNameTemplate(name));
  int fd = mkostemp(out.temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a temporary file in " + out.folder + ": " + ErrnoText(errno);
    return false;
  }
  int failure = 0;
  const char* stage = nullptr;
  if (fchmod(fd, mode) != 0) {
    failure = errno, stage = "set the mode of";
  } else if (!WriteAll(fd, data, size, failure)) {
    stage = "write";
  } else {
    while (fsync(fd) != 0) {
      if (errno == EINTR) continue;
      failure = errno, stage = "flush";
      break;
    }
  }
  if (close(fd) != 0 && !stage) failure = errno, stage = "close";
  if (stage) {
    unlink(out.temporary.c_str());
    error = std::string("cannot ") + stage + " the temporary file: " + ErrnoText(failure);
    return false;
  }
  return true;
}

bool RenamePrepared(const Prepared& p, std::string& error) {
  if (rename(p.temporary.c_str(), p.path.c_str()) == 0) return true;
  int failure = errno;
  unlink(p.temporary.c_str());
  error = "cannot rename the temporary file: " + ErrnoText(failure);
  return false;
}

// Makes the renames durable. The new files are in place whether or not this works.
void SyncFolder(const std::string& folder) {
  int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
}

// The atomic replacement itself, without logging (it runs on the worker thread too).
bool WriteAtomicQuiet(const std::string& path, const uint8_t* data, size_t size,
                      std::string& error) {
  Prepared prepared;
  if (!PrepareTemporary(path, data, size, prepared, error)) return false;
  if (!RenamePrepared(prepared, error)) return false;
  SyncFolder(prepared.folder);
  return true;
}

// The test hook's pause after a save's first rename (see WriteFilesAtomic), 0 without it.
double PauseBetweenRenames() {
  const char* text = std::getenv("PLIMSY_TEST_PAUSE_BETWEEN_RENAMES");
  if (!text || !*text) return 0;
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  return end && *end == 0 && seconds > 0 && seconds <= 600 ? seconds : 0;
}

// Every temporary first, then every rename back to back (see the header); without logging.
bool WriteFilesQuiet(const std::vector<FileWrite>& files, std::string& error) {
  std::vector<Prepared> prepared(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const FileWrite& f = files[i];
    if (!PrepareTemporary(f.path, reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size(),
                          prepared[i], error)) {
      error = f.path + " failed: " + error;
      for (size_t j = 0; j < i; ++j) unlink(prepared[j].temporary.c_str());
      return false;
    }
  }
  for (size_t i = 0; i < prepared.size(); ++i) {
    if (!RenamePrepared(prepared[i], error)) {
      error = prepared[i].path + " failed: " + error;
      for (size_t j = i + 1; j < prepared.size(); ++j) unlink(prepared[j].temporary.c_str());
      for (size_t j = 0; j < i; ++j) SyncFolder(prepared[j].folder);
      return false;
    }
    if (i == 0 && prepared.size() > 1)
      if (double pause = PauseBetweenRenames(); pause > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(pause));
  }
  std::vector<std::string> synced;
  for (const Prepared& p : prepared) {
    if (std::find(synced.begin(), synced.end(), p.folder) != synced.end()) continue;
    SyncFolder(p.folder);
    synced.push_back(p.folder);
  }
  return true;
}

bool WriteAtomicLogged(const std::string& path, const uint8_t* data, size_t size) {
  std::string error;
  if (WriteAtomicQuiet(path, data, size, error)) return true;
  LogWarning("Writing " + path + " failed: " + error);
  return false;
}

// The asynchronous writes: a pool of their own with one thread, so writes run one at a time in
// the order they were started and never wait behind other work. It starts with the first write
// and, at process exit, finishes every queued write before it stops, so an accepted write is
// never dropped.
WorkerLanes& FileWorker() {
  static WorkerLanes worker(WorkerLanes::Options{});
  return worker;
}

struct WriteJob {
  std::string path;
  std::string text;
  std::vector<uint8_t> bytes;
  bool useBytes = false;
  std::vector<FileWrite> files;  // several files as one save (path names the first)
  bool several = false;
  std::string error;
};

Task<bool> RunWriteJob(std::shared_ptr<WriteJob> job) {
  std::function<bool()> write = [job] {
    if (job->several) return WriteFilesQuiet(job->files, job->error);
    const uint8_t* data =
        job->useBytes ? job->bytes.data() : reinterpret_cast<const uint8_t*>(job->text.data());
    size_t size = job->useBytes ? job->bytes.size() : job->text.size();
    return WriteAtomicQuiet(job->path, data, size, job->error);
  };
  // Built in its own statement: a capturing lambda inside the co_await expression is what
  // g++ 12 miscompiles.
  auto running = FileWorker().RunAsync(0, std::move(write), "WriteFileAsync");
  const bool ok = co_await running;
  // The log line is written here, on the main thread, where the log's sink lives.
  if (!ok)
    LogWarning(job->several ? "Writing " + job->error
                            : "Writing " + job->path + " failed: " + job->error);
  co_return ok;
}

// ---- Listing ---------------------------------------------------------------------------------

std::chrono::system_clock::time_point ToTimePoint(int64_t seconds, int64_t nanoseconds) {
  using namespace std::chrono;
  return system_clock::time_point(duration_cast<system_clock::duration>(
      std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

// Fills type, size and creation time of `name` in the open folder; false when it is not a
// regular file (or cannot be examined).
bool Examine(int folderFd, const char* name, FileInfo& info) {
#ifdef STATX_BTIME
  struct statx sx {};
  if (statx(folderFd, name, 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &sx) == 0) {
    if (!(sx.stx_mask & STATX_TYPE) || !S_ISREG(sx.stx_mode)) return false;
    info.size = sx.stx_size;
    const struct statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    info.creationTime = ToTimePoint(t.tv_sec, t.tv_nsec);
    return true;
  }
  if (errno != ENOSYS) return false;
    // No statx here (an old kernel or a sandbox that filters it): fall back to the modification
    // time.
#endif
  struct stat st {};
  if (fstatat(folderFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
  info.size = static_cast<uint64_t>(st.st_size);
  info.creationTime = ToTimePoint(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return true;
}

}  // namespace

// ---- Public functions ----------------------------------------------------------------------

namespace {

// The folder, created once per distinct path and run (a failure is one warning per path).
std::string Created(std::string folder, const char* what, std::string* created) {
  if (!folder.empty() && folder != *created) {
    if (int error = CreateFolders(folder); error != 0) {
      LogOnce(LogLevel::Warning, std::string("files.") + what + ":" + folder,
              "Cannot create the " + std::string(what) + " " + folder + ": " + ErrnoText(error));
    } else {
      *created = folder;
    }
  }
  return folder;
}

}  // namespace

std::string DataFolder() {
  std::string folder = MakeAbsolute(DataFolderOverride());
  if (folder.empty()) folder = MakeAbsolute(ProductDataFolder());
  if (folder.empty()) folder = DefaultDataFolder();
  if (folder.empty()) {
    LogOnce(LogLevel::Warning, "files.no-data-folder",
            "There is no data folder: neither $XDG_DATA_HOME nor a home folder is known");
    return folder;
  }
  static std::string created;
  return Created(std::move(folder), "data folder", &created);
}

std::string CacheFolder() {
  std::string folder = MakeAbsolute(CacheFolderOverride());
  if (folder.empty()) folder = DefaultCacheFolder();
  if (folder.empty()) {
    LogOnce(LogLevel::Warning, "files.no-cache-folder",
            "There is no cache folder: neither $XDG_CACHE_HOME nor a home folder is known");
    return folder;
  }
  static std::string created;
  return Created(std::move(folder), "cache folder", &created);
}

void SetCacheFolderOverride(std::string path) {
  CacheFolderOverride() = MakeAbsolute(std::move(path));
}

void SetProductDataFolder(std::string path) {
  ProductDataFolder() = MakeAbsolute(std::move(path));
}

void SetDataFolderOverride(std::string path) {
  DataFolderOverride() = MakeAbsolute(std::move(path));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  out += name;
  return out;
}

bool IsFileInsideFolder(const std::string& path, const std::string& folder, std::string* resolved) {
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  std::filesystem::path file = std::filesystem::canonical(path, ec);
  if (ec) return false;
  std::filesystem::path root = std::filesystem::canonical(folder, ec);
  if (ec) return false;
  auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (rootEnd != root.end() || fileAt == file.end()) return false;  // outside, or the folder
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  if (resolved) *resolved = file.string();
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<FileInfo> ListFiles(const std::string& folder, std::string_view pattern) {
  std::vector<FileInfo> files;
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    if (errno != ENOENT) LogWarning("Cannot list " + folder + ": " + ErrnoText(errno));
    return files;
  }
  std::string glob(pattern);
  int folderFd = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (fnmatch(glob.c_str(), name, FNM_PERIOD) != 0) continue;
    FileInfo info;
    if (!Examine(folderFd, name, info)) continue;
    info.name = name;
    info.path = JoinPath(folder, info.name);
    files.push_back(std::move(info));
  }
  closedir(dir);
  std::sort(files.begin(), files.end(), [](const FileInfo& a, const FileInfo& b) {
    if (a.creationTime != b.creationTime) return a.creationTime > b.creationTime;
    return a.name < b.name;
  });
  return files;
}

TextReadResult ReadText(const std::string& path, uint64_t maxBytes) {
  TextReadResult result;
  result.status = ReadWhole(path, maxBytes, result.data);
  if (result.Ok() && result.data.starts_with("\xEF\xBB\xBF")) result.data.erase(0, 3);
  return result;
}

BytesReadResult ReadBytes(const std::string& path, uint64_t maxBytes) {
  BytesReadResult result;
  result.status = ReadWhole(path, maxBytes, result.data);
  return result;
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
  return WriteAtomicLogged(path, bytes.data(), bytes.size());
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  return WriteAtomicLogged(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool TryWriteFileAtomic(const std::string& path, std::string_view bytes, std::string& error) {
  return WriteAtomicQuiet(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                          error);
}

bool WriteFilesAtomic(const std::vector<FileWrite>& files) {
  std::string error;
  if (WriteFilesQuiet(files, error)) return true;
  LogWarning("Writing " + error);
  return false;
}

Task<bool> WriteFilesAtomicAsync(std::vector<FileWrite> files) {
  auto job = std::make_shared<WriteJob>();
  job->path = files.empty() ? std::string() : files.front().path;
  job->files = std::move(files);
  job->several = true;
  return RunWriteJob(std::move(job));
}

std::string TemporaryNameTemplate(std::string_view name, std::string_view mark) {
  size_t keep = std::min(name.size(), kTemporaryNameStemBytes);
  // Never half a UTF-8 character: step back over continuation bytes.
  if (keep < name.size())
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  std::string out = ".";
  out += name.substr(0, keep);
  out += mark;
  out += "XXXXXX";
  return out;
}

Task<bool> WriteFileAsync(std::string path, std::string bytes) {
  auto job = std::make_shared<WriteJob>();
  job->path = std::move(path);
  job->text = std::move(bytes);
  return RunWriteJob(std::move(job));
}

Task<bool> WriteFileAsync(std::string path, std::vector<uint8_t> bytes) {
  auto job = std::make_shared<WriteJob>();
  job->path = std::move(path);
  job->bytes = std::move(bytes);
  job->useBytes = true;
  return RunWriteJob(std::move(job));
}

bool DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) == 0) return true;
  int error = errno;
  if (error == ENOENT) return true;
  LogWarning("Cannot delete " + path + ": " + ErrnoText(error));
  return false;
}

size_t RemoveLeftOverTemporaryFiles(const std::string& folder,
                                    std::chrono::system_clock::time_point writtenBefore,
                                    std::string_view mark, std::string_view what) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  int folderFd = dirfd(dir);
  // "." + at least one character of the target's name + the mark + mkostemp's six letters.
  const std::string pattern = ".?*" + std::string(mark) + "??????";
  size_t removed = 0;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (fnmatch(pattern.c_str(), name, 0) != 0) continue;
    bool sixLetters = true;
    for (const char* p = name + std::strlen(name) - 6; *p; ++p)
      sixLetters = sixLetters && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                                  (*p >= '0' && *p <= '9'));
    if (!sixLetters) continue;
    struct stat st {};
    if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (modified >= writtenBefore) continue;
    if (unlinkat(folderFd, name, 0) == 0) ++removed;
  }
  closedir(dir);
  if (removed > 0)
    LogInfo("removed " + std::to_string(removed) + " " + std::string(what) + " in " + folder);
  return removed;
}

std::string DescribeNonRegularFile(unsigned mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

std::string WhyNotARegularFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG
               ? "there is no such file"
               : "it cannot be examined: " + ErrnoText(errno);
  return DescribeNonRegularFile(st.st_mode);
}

}  // namespace plimsy::platform
