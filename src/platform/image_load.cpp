// Loading image files with a size limit, and the area-filter resampler (platform/images.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/files.h"
#include "platform/images.h"
#include "platform/log.h"
#include "platform/worker.h"

namespace plimsy::platform {
namespace {

using Span = AreaReducer::Span;

// For one axis: which source pixels each target pixel covers, and by how much.
std::vector<Span> AxisSpans(int source, int target) {
  std::vector<Span> spans(static_cast<size_t>(target));
  const double scale = static_cast<double>(source) / target;
  for (int t = 0; t < target; ++t) {
    double from = t * scale, to = (t + 1) * scale;
    int first = static_cast<int>(std::floor(from));
    int last = std::min(source - 1, static_cast<int>(std::ceil(to)) - 1);
    Span& s = spans[static_cast<size_t>(t)];
    s.first = first;
    for (int i = first; i <= last; ++i) {
      double cover = std::min<double>(to, i + 1) - std::max<double>(from, i);
      s.weights.push_back(static_cast<float>(std::max(cover, 0.0)));
    }
  }
  return spans;
}

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}

bool Refuse(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// Reads a whole regular file of at most kMaxImageFileBytes. The checks run on the opened file
// itself, so the path cannot be swapped between the check and the read; a pipe or device is
// opened without blocking and refused without reading.
bool ReadLimitedFile(const std::string& path, std::vector<uint8_t>& out, std::string* error) {
  if (path.empty()) return Refuse(error, "no file name");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Refuse(error, std::string("cannot open it: ") + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return Refuse(error, std::string("cannot stat it: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refuse(error, DescribeNonRegularFile(st.st_mode));
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxImageFileBytes)
    return Refuse(error, "the file has " + std::to_string(st.st_size) + " bytes, more than the " +
                             std::to_string(kMaxImageFileBytes) + "-byte limit");
  // The file may grow while it is read: read one byte past the limit to notice.
  out.resize(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  while (true) {
    if (got == out.size()) {
      if (got > kMaxImageFileBytes) return Refuse(error, "the file grew past the size limit");
      out.resize(std::min<size_t>(out.size() * 2, kMaxImageFileBytes + 1));
    }
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refuse(error, std::string("cannot read it: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return true;
}

}  // namespace

void FitWithin(int& width, int& height, int maxSize) {
  int longer = std::max(width, height);
  if (maxSize <= 0 || longer <= maxSize || width <= 0 || height <= 0) return;
  double k = static_cast<double>(maxSize) / longer;
  int w = static_cast<int>(std::lround(width * k));
  int h = static_cast<int>(std::lround(height * k));
  width = std::clamp(w, 1, maxSize);
  height = std::clamp(h, 1, maxSize);
}

AreaReducer::AreaReducer(int sourceWidth, int sourceHeight, int width, int height)
    : xs_(AxisSpans(sourceWidth, width)),
      ys_(AxisSpans(sourceHeight, height)),
      out_(width, height),
      sourceHeight_(sourceHeight) {}

AreaReducer::~AreaReducer() = default;

void AreaReducer::AddRow(const uint8_t* row) {
  if (nextRow_ >= sourceHeight_) return;
  const int y = nextRow_++;
  const int height = out_.height, width = out_.width;
  // Opens every target row whose span begins at or before this source row.
  while (firstOpen_ + static_cast<int>(open_.size()) < height &&
         ys_[static_cast<size_t>(firstOpen_) + open_.size()].first <= y)
    open_.push_back(OpenRow{0, std::vector<float>(static_cast<size_t>(width) * 4, 0.0f)});
  for (size_t k = 0; k < open_.size(); ++k) {
    const Span& sy = ys_[static_cast<size_t>(firstOpen_) + k];
    const int j = y - sy.first;
    if (j < 0 || j >= static_cast<int>(sy.weights.size())) continue;
    const float wy = sy.weights[static_cast<size_t>(j)];
    OpenRow& open = open_[k];
    open.rowWeight += wy;
    for (int tx = 0; tx < width; ++tx) {
      const Span& sx = xs_[static_cast<size_t>(tx)];
      float* acc = &open.sums[static_cast<size_t>(tx) * 4];
      for (size_t i = 0; i < sx.weights.size(); ++i) {
        const uint8_t* p = row + static_cast<size_t>(sx.first + static_cast<int>(i)) * 4;
        float w = sx.weights[i] * wy;
        float a = p[3] * w;
        acc[0] += p[0] * a;
        acc[1] += p[1] * a;
        acc[2] += p[2] * a;
        acc[3] += a;
      }
    }
  }
  // A target row whose span ends at this source row is complete.
  while (!open_.empty()) {
    const Span& sy = ys_[static_cast<size_t>(firstOpen_)];
    if (sy.first + static_cast<int>(sy.weights.size()) - 1 > y) break;
    WriteRow(firstOpen_, open_.front());
    open_.pop_front();
    ++firstOpen_;
  }
}

void AreaReducer::WriteRow(int ty, const OpenRow& row) {
  const int width = out_.width;
  for (int tx = 0; tx < width; ++tx) {
    const Span& sx = xs_[static_cast<size_t>(tx)];
    float area = row.rowWeight;
    float colWeight = 0;
    for (float w : sx.weights) colWeight += w;
    area *= colWeight;
    const float* acc = &row.sums[static_cast<size_t>(tx) * 4];
    uint8_t* o = &out_.rgba[(static_cast<size_t>(ty) * width + tx) * 4];
    if (acc[3] > 0) {
      o[0] = ToByte(acc[0] / acc[3]);
      o[1] = ToByte(acc[1] / acc[3]);
      o[2] = ToByte(acc[2] / acc[3]);
    } else {
      o[0] = o[1] = o[2] = 0;
    }
    o[3] = ToByte(area > 0 ? acc[3] / area : 0);
  }
}

Image AreaReducer::Finish() {
  for (; !open_.empty(); open_.pop_front(), ++firstOpen_) WriteRow(firstOpen_, open_.front());
  return std::move(out_);
}

Image ResampleImage(const Image& source, int width, int height) {
  if (width < 1 || height < 1 || source.Empty()) return Image();
  if (width == source.width && height == source.height) return source;
  AreaReducer reducer(source.width, source.height, width, height);
  for (int y = 0; y < source.height; ++y)
    reducer.AddRow(&source.rgba[static_cast<size_t>(y) * source.width * 4]);
  return reducer.Finish();
}

Image& PrefilterForResize(Image& image, int width, int height) {
  if (width < 1 || height < 1 || image.Empty()) return image;
  const int w = image.width > 2 * width ? 2 * width : image.width;
  const int h = image.height > 2 * height ? 2 * height : image.height;
  if (w != image.width || h != image.height) image = ResampleImage(image, w, h);
  return image;
}

std::optional<Image> LoadImageFile(const std::string& path, int maxSize, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadLimitedFile(path, bytes, error)) return std::nullopt;
  return DecodeImageWithin(bytes, maxSize, error);
}

Task<std::optional<Image>> LoadImageAsync(std::string path, int maxSize, std::string* error) {
  using Loaded = std::pair<std::optional<Image>, std::string>;  // the picture, else why not
  Loaded loaded;
  if (Scheduler::Current()) {
    // The worker keeps its own copies: this task may be destroyed while it runs.
    std::function<Loaded()> load = [path, maxSize] {
      Loaded out;
      out.first = LoadImageFile(path, maxSize, &out.second);
      return out;
    };
    auto work = RunOnWorkerAsync(std::move(load));
    try {
      loaded = co_await work;
    } catch (const std::exception& e) {
      loaded = {std::nullopt, e.what()};
    }
  } else {
    loaded.first = LoadImageFile(path, maxSize, &loaded.second);
  }
  if (!loaded.first) {
    LogWarning("cannot load the image " + path + ": " + loaded.second);
    if (error) *error = std::move(loaded.second);
  }
  co_return std::move(loaded.first);
}

}  // namespace plimsy::platform
