// platform/images.h: RGBA images in memory, sampling and resizing, PNG/JPEG decoding and PNG
// encoding. Main thread for the awaitable loader; the plain functions are safe on any thread.
// Backends: [x] SDL2_image (decode, encode)  [x] plain code (sampling, resize)
//
// Pixels are 8-bit RGBA, rows stored from the top row down. Normalised coordinates (u, v) run
// from 0 to 1 across the image with v = 0 at the top row; texel centres sit at
// ((x + 0.5) / width, (y + 0.5) / height) and sampling clamps at the edges.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/math.h"
#include "platform/tasks.h"

namespace plimsy::platform {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  Image() = default;
  Image(int w, int h, Color fill = Color::Clear());

  bool Empty() const { return width <= 0 || height <= 0; }
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Bilinear sample at normalised coordinates (see the header comment).
  Color GetPixelBilinear(float u, float v) const;
  // Reallocates to w x h in place; the previous pixels are gone (all transparent black).
  void Resize(int w, int h);
  friend bool operator==(const Image&, const Image&) = default;
};

// Largest file the decoders accept; anything larger is refused before it is read.
inline constexpr uint64_t kMaxImageFileBytes = 64ull << 20;
// Largest decoded size accepted (either side), so a hostile header cannot exhaust memory.
inline constexpr int kMaxImageSide = 16384;

// Starts the decoders once, on the main thread, before any other thread decodes (the picture
// picker does, as it is created). Decoding works without it (a decoder starts itself on first
// use); started here, no two worker threads ever start one at the same time.
void StartImageDecoders();
// Frees what the decoders keep for the calling thread (SDL keeps each thread's last error and
// frees it only for the threads it started itself). A thread of our own that decoded pictures
// calls it as it ends: a WorkerLanes pool that decodes takes it as its onThreadExit hook.
void ReleaseImageDecoderThreadState();

// Decodes PNG or JPEG bytes (other formats are refused). The size in the image's header is
// checked against kMaxImageSide before anything is decoded. An empty optional (and `error`
// filled) when they cannot be decoded.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
// The size a PNG or JPEG gives in its header, read without decoding anything; empty (and
// `error` filled) for other bytes or a header that cannot be read.
struct ImageSize {
  int width = 0;
  int height = 0;
};
std::optional<ImageSize> ReadImageSize(std::span<const uint8_t> bytes,
                                       std::string* error = nullptr);
// Largest interlaced PNG decoded (its rows come in passes over the whole picture, so it is
// held whole while it is decoded), and the most memory libjpeg may take for one picture (a
// progressive JPEG keeps all its coefficients): anything above is refused.
inline constexpr uint64_t kMaxWholeDecodePixels = 4096ull * 4096ull;
inline constexpr uint64_t kMaxJpegDecoderBytes = 192ull << 20;
// Decodes PNG or JPEG bytes straight to the size that fits within maxSize (FitWithin, the area
// filter of ResampleImage; 0 or less keeps the picture's size), row by row: the memory it takes
// is the result's and a few rows', however large the picture (up to kMaxImageSide a side; a
// JPEG is also scaled by libjpeg while it is decoded, by 1/2, 1/4 or 1/8). The header's size is
// checked before anything is decoded. Safe on any thread. Empty (and `error` filled) when the
// bytes cannot be decoded.
std::optional<Image> DecodeImageWithin(std::span<const uint8_t> bytes, int maxSize,
                                       std::string* error = nullptr);
// Encodes as PNG with its alpha; empty on failure (an empty image, or a pixel buffer that does
// not match the size).
std::vector<uint8_t> EncodePng(const Image& image);

// A copy resampled to width x height with an area filter: each target pixel is the average of
// the source area it covers, weighted by alpha so that transparent pixels lend no colour.
// Sizes below 1 give an empty image.
Image ResampleImage(const Image& source, int width, int height);
// The same area filter over rows that arrive one at a time from the top (a decoder's rows): it
// keeps the target picture and the few target rows still under way, never the source, so a
// picture far larger than the target costs no more than the target. Fed all sourceHeight rows,
// Finish gives exactly what ResampleImage gives for the whole picture.
class AreaReducer {
 public:
  AreaReducer(int sourceWidth, int sourceHeight, int width, int height);
  ~AreaReducer();
  // The next source row: sourceWidth RGBA pixels. Rows past sourceHeight are ignored.
  void AddRow(const uint8_t* row);
  // The target picture; rows never fed leave their target rows transparent black.
  Image Finish();

  struct Span {  // on one axis, the source pixels a target pixel covers
    int first = 0;
    std::vector<float> weights;  // coverage of source pixels first, first + 1, ...
  };

 private:
  struct OpenRow {
    float rowWeight = 0;
    std::vector<float> sums;  // per target column: alpha-weighted colour sums and alpha sum
  };
  void WriteRow(int ty, const OpenRow& row);
  std::vector<Span> xs_, ys_;
  Image out_;
  int sourceHeight_ = 0;
  int nextRow_ = 0;
  int firstOpen_ = 0;  // the first target row not yet written
  std::deque<OpenRow> open_;
};
// Resamples in place to width x height: target pixel (x, y) takes the bilinear sample at
// (x / width, y / height), the corner of the target pixel rather than its centre. Returns the
// same image.
Image& ScaleTo(Image& image, int32_t width, int32_t height);

// Prepares a picture for a bilinear resize to width x height (ScaleTo): when it is
// more than twice as large as that on an axis, it is reduced in place with the area filter
// (ResampleImage) to twice the target size on that axis. Bilinear sampling of the reduced
// picture then averages one target pixel's worth of the original around each sample point, so
// details smaller than a target pixel (one-pixel lines, fine patterns) become their average
// colour instead of aliasing into moire. Sizes below 1 leave it unchanged. Returns the image.
Image& PrefilterForResize(Image& image, int width, int height);
// The size of a width x height picture scaled down, keeping its aspect ratio, so that its
// longer side is at most maxSize (each side at least 1). Unchanged when it already fits or
// when maxSize is 0 or less.
void FitWithin(int& width, int& height, int maxSize);

// Loads an image file straight to the size that fits within maxSize pixels (DecodeImageWithin;
// maxSize 0 or less keeps the size). Refuses a path that is not a regular file (a folder, a
// pipe, a device, each named as such) or a file above kMaxImageFileBytes before reading any of
// it. The awaited result is empty when the file cannot be read or decoded; `error` (if given,
// and alive until the task completes) says why, and a warning is logged. With an engine
// running, the file is read and decoded on the worker thread (platform/worker.h), so no frame
// waits for a large picture; without one it is done at once.
Task<std::optional<Image>> LoadImageAsync(std::string path, int maxSize, std::string* error);
// The same without the task, for tools and tests: the image, or empty with `error` filled.
std::optional<Image> LoadImageFile(const std::string& path, int maxSize,
                                   std::string* error = nullptr);

}  // namespace plimsy::platform
