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

// Decodes PNG or JPEG bytes. An empty optional (and `error` filled) when they cannot be decoded.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
// Encodes as PNG; empty on failure.
std::vector<uint8_t> EncodePng(const Image& image);

// Loads an image file and scales it down (keeping its aspect ratio) so that its longer side is
// at most maxSize pixels. Refuses a path that is not a regular file or a file above
// kMaxImageFileBytes. The awaited result is empty when the file cannot be read or decoded, and
// `error` (if given) says why.
Task<std::optional<Image>> LoadImageAsync(std::string path, int maxSize, std::string* error);

}  // namespace plimsy::platform
