// The pictures folder, recognising pictures by their first bytes, listing them and making their
// thumbnails (ui/photo_picker.h). Everything here but the folder override may run on a worker
// thread: it touches no shared state and logs nothing.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files.h"
#include "ui/photo_picker.h"

namespace plimsy::platform {

// ---- The folder -----------------------------------------------------------------------------

namespace {

std::string& PicturesOverride() {
  static std::string path;
  return path;
}

std::string& VideosOverride() {
  static std::string path;
  return path;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string TrimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

void SetPicturesFolderOverride(std::string path) {
  PicturesOverride() = std::move(path);
}

void SetVideosFolderOverride(std::string path) {
  VideosOverride() = std::move(path);
}

std::string UserFolderFromUserDirs(std::string_view text, std::string_view key,
                                   const std::string& home) {
  std::string found;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != '=') continue;
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    // The value is written in double quotes, with \ escaping a quote, a backslash or a $.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    std::string value;
    bool fromHome = false;
    if (line.starts_with("$HOME")) {
      std::string_view rest = line.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;  // $HOMEWORK is not $HOME
      value = home;
      line = rest;
      fromHome = true;
    } else if (!line.starts_with("/")) {
      continue;  // the format allows only these two forms
    }
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    value = TrimSlashes(value);
    // The later line wins, as when the file is sourced by a shell.
    found = (fromHome && value == TrimSlashes(home)) || value.empty() ? std::string() : value;
  }
  return found;
}

std::string PicturesFolderFromUserDirs(std::string_view text, const std::string& home) {
  return UserFolderFromUserDirs(text, "XDG_PICTURES_DIR", home);
}

namespace {

// The first of: the override, the environment variable, the user-dirs.dirs key, home/fallback.
std::string UserFolder(const std::string& override, const char* environment, const char* key,
                       const char* fallback) {
  if (!override.empty()) return override;
  if (const char* env = std::getenv(environment); env && env[0] == '/') return TrimSlashes(env);
  const std::string home = HomeFolder();
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    config = xdg;
  else
    config = JoinPath(home, ".config");
  TextReadResult dirs = ReadText(JoinPath(config, "user-dirs.dirs"), 64 * 1024);
  if (dirs) {
    std::string folder = UserFolderFromUserDirs(dirs.data, key, home);
    if (!folder.empty()) return folder;
  }
  return JoinPath(home, fallback);
}

}  // namespace

std::string PicturesFolder() {
  return UserFolder(PicturesOverride(), "PLIMSY_PICTURES_DIR", "XDG_PICTURES_DIR", "Pictures");
}

std::string VideosFolder() {
  return UserFolder(VideosOverride(), "PLIMSY_VIDEOS_DIR", "XDG_VIDEOS_DIR", "Videos");
}

// ---- Recognising pictures -------------------------------------------------------------------

PictureFormat SniffPictureFormat(std::span<const uint8_t> head) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (head.size() >= 8 && std::memcmp(head.data(), kPng, 8) == 0) return PictureFormat::Png;
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    return PictureFormat::Jpeg;
  return PictureFormat::None;
}

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a regular file for reading without blocking on a pipe or device (checked on the open
// file itself, so the path cannot be swapped between check and read).
int OpenRegular(int folderFd, const char* name, struct stat* st) {
  int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    errno = EINVAL;  // a folder, a pipe, a device
    return -1;
  }
  return fd;
}

PictureFormat SniffOpen(int fd) {
  uint8_t head[8];
  size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return SniffPictureFormat({head, got});
}

}  // namespace

PictureFormat SniffPictureFile(const std::string& path) {
  struct stat st {};
  Fd file{OpenRegular(AT_FDCWD, path.c_str(), &st)};
  return file.fd < 0 ? PictureFormat::None : SniffOpen(file.fd);
}

// ---- Listing --------------------------------------------------------------------------------

std::vector<PictureEntry> ListPictures(const std::string& folder, size_t limit,
                                       const std::atomic<bool>* cancelled,
                                       const std::function<void(const PictureEntry&)>& found) {
  std::vector<PictureEntry> pictures;
  auto stop = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
  DIR* dir = opendir(folder.c_str());
  if (!dir) return pictures;
  const int folderFd = dirfd(dir);
  // First the candidates with their times (no file is opened yet), newest first, so that the
  // pictures are looked at in the order they are shown and the newest make the cut.
  std::vector<PictureEntry> candidates;
  size_t examined = 0;
  while (dirent* entry = readdir(dir)) {
    if (++examined > kMaxExaminedEntries || stop()) break;
    const char* name = entry->d_name;
    if (name[0] == '.') continue;  // ".", "..", hidden files and half-written temporaries
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    struct stat st {};
    if (fstatat(folderFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode) || st.st_size < 8) continue;
    PictureEntry e;
    e.name = name;
    e.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                            static_cast<int64_t>(st.st_mtim.tv_nsec);
    candidates.push_back(std::move(e));
  }
  std::sort(candidates.begin(), candidates.end(), [](const PictureEntry& a, const PictureEntry& b) {
    if (a.modifiedNanoseconds != b.modifiedNanoseconds)
      return a.modifiedNanoseconds > b.modifiedNanoseconds;
    return a.name < b.name;
  });
  for (PictureEntry& e : candidates) {
    if (pictures.size() >= limit || stop()) break;
    struct stat st {};
    Fd file{OpenRegular(folderFd, e.name.c_str(), &st)};
    if (file.fd < 0) continue;  // unreadable: it could not be picked anyway
    e.format = SniffOpen(file.fd);
    if (e.format == PictureFormat::None) continue;
    e.path = JoinPath(folder, e.name);
    pictures.push_back(std::move(e));
    if (found) found(pictures.back());
  }
  closedir(dir);
  return pictures;
}

// ---- Thumbnails -----------------------------------------------------------------------------

namespace {

// Pictures above this many pixels are decoded one at a time, whichever worker asks, so two huge
// photographs never sit in memory at once.
constexpr uint64_t kLargeDecodePixels = 16ull << 20;

std::mutex& LargeDecodeMutex() {
  static std::mutex m;
  return m;
}

// Coverage (0..1) of a pixel whose centre lies `inside` pixels within an edge (negative:
// outside it).
float Coverage(float inside) {
  return std::clamp(inside + 0.5f, 0.0f, 1.0f);
}

// Reads a whole regular file of at most maxBytes without logging (workers must stay quiet).
bool ReadQuietly(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out,
                 std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  struct stat st {};
  Fd file{OpenRegular(AT_FDCWD, path.c_str(), &st)};
  if (file.fd < 0) {
    return fail(errno == ENOENT   ? "the file is gone"
                : errno == EINVAL ? "not a regular file"
                                  : "the file cannot be read");
  }
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes)
    return fail("the file is too large");
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(file.fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("the file cannot be read");
    if (n == 0) break;  // it shrank meanwhile: decode what is there
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return true;
}

}  // namespace

std::optional<Image> DecodePictureFile(const std::string& path, uint64_t maxPixels,
                                       std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadQuietly(path, kMaxImageFileBytes, bytes, error)) return std::nullopt;
  std::optional<ImageSize> size = ReadImageSize(bytes, error);
  if (!size) return std::nullopt;
  const uint64_t pixels = static_cast<uint64_t>(size->width) * static_cast<uint64_t>(size->height);
  if (pixels == 0 || pixels > maxPixels) {
    if (error)
      *error = "the picture is " + std::to_string(size->width) + " x " +
               std::to_string(size->height) + " pixels, more than the limit";
    return std::nullopt;
  }
  std::unique_lock<std::mutex> large(LargeDecodeMutex(), std::defer_lock);
  if (pixels > kLargeDecodePixels) large.lock();
  return DecodeImage(bytes, error);
}

std::optional<Image> MakePictureThumbnail(const std::string& path, int size, float cornerRadius,
                                          std::string* error) {
  if (size < 1) {
    if (error) *error = "no thumbnail size";
    return std::nullopt;
  }
  std::optional<Image> picture = DecodePictureFile(path, kMaxPickerPixels, error);
  if (!picture) return std::nullopt;
  // The centre square, then the area filter down to the thumbnail's size.
  const int side = std::min(picture->width, picture->height);
  const int x0 = (picture->width - side) / 2, y0 = (picture->height - side) / 2;
  Image square(side, side);
  for (int y = 0; y < side; ++y) {
    const uint8_t* from = &picture->rgba[(static_cast<size_t>(y0 + y) * picture->width + x0) * 4];
    std::memcpy(&square.rgba[static_cast<size_t>(y) * side * 4], from,
                static_cast<size_t>(side) * 4);
  }
  picture.reset();
  Image thumb = ResampleImage(square, size, size);
  // Rounded corners, anti-aliased by the distance of each pixel centre from the corner arc.
  const float r = std::clamp(cornerRadius, 0.0f, size / 2.0f);
  if (r > 0) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float cx = std::clamp(px, r, size - r), cy = std::clamp(py, r, size - r);
        const float dx = px - cx, dy = py - cy;
        if (dx == 0 && dy == 0) continue;
        const float cover = Coverage(r - std::sqrt(dx * dx + dy * dy));
        uint8_t& a = thumb.rgba[(static_cast<size_t>(y) * size + x) * 4 + 3];
        a = static_cast<uint8_t>(std::lround(a * cover));
      }
    }
  }
  return thumb;
}

}  // namespace plimsy::platform
