// platform/images.h: RGBA images in memory, sampling and resizing, PNG/JPEG decoding and PNG
// encoding. Main thread for the awaitable loader; the plain functions are safe on any thread.
// Backends: [x] SDL2_image (decode, encode)  [x] plain code (sampling, resize)
//
// Pixels are 8-bit RGBA, rows stored from the top row down. Normalised coordinates (u, v) run
// from 0 to 1 across the image with v = 0 at the top row; texel centres sit at
// ((x + 0.5) / width, (y + 0.5) / height) and sampling clamps at the edges.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/math.h"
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
// Encodes as PNG with its alpha; empty on failure (an empty image, or a pixel buffer that does
// not match the size).
std::vector<uint8_t> EncodePng(const Image& image);

// A copy resampled to width x height with an area filter: each target pixel is the average of
// the source area it covers, weighted by alpha so that transparent pixels lend no colour.
// Sizes below 1 give an empty image.
Image ResampleImage(const Image& source, int width, int height);
// Prepares a picture for a bilinear resize to width x height (Utilities::ScaleTo): when it is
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

// Loads an image file and scales it down (keeping its aspect ratio, with ResampleImage) so
// that its longer side is at most maxSize pixels; maxSize 0 or less keeps the size. Refuses a
// path that is not a regular file (a folder, a pipe, a device) or a file above
// kMaxImageFileBytes before reading any of it. The awaited result is empty when the file cannot
// be read or decoded; `error` (if given, and alive until the task completes) says why, and a
// warning is logged. It reads and decodes on the main thread, so it completes within the frame
// in which it is awaited.
Task<std::optional<Image>> LoadImageAsync(std::string path, int maxSize, std::string* error);
// The same without the task, for tools and tests: the image, or empty with `error` filled.
std::optional<Image> LoadImageFile(const std::string& path, int maxSize,
                                   std::string* error = nullptr);

}  // namespace plimsy::platform
