// The in-memory image: pixels, bilinear sampling and resize (platform/images.h).
#include <algorithm>
#include <cmath>

#include "platform/images.h"

namespace plimsy::platform {
namespace {
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}
}  // namespace

Image::Image(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  for (size_t i = 0; i < rgba.size(); i += 4) std::copy(px, px + 4, rgba.begin() + i);
}

Color Image::GetPixel(int x, int y) const {
  if (Empty()) return {};
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Image::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Color Image::GetPixelBilinear(float u, float v) const {
  if (Empty()) return {};
  float fx = u * static_cast<float>(width) - 0.5f;
  float fy = v * static_cast<float>(height) - 0.5f;
  float x0f = std::floor(fx), y0f = std::floor(fy);
  float tx = fx - x0f, ty = fy - y0f;
  int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  Color c00 = GetPixel(x0, y0), c10 = GetPixel(x0 + 1, y0);
  Color c01 = GetPixel(x0, y0 + 1), c11 = GetPixel(x0 + 1, y0 + 1);
  auto mix = [&](float a, float b, float c, float d) {
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
  };
  return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
          mix(c00.b, c10.b, c01.b, c11.b), mix(c00.a, c10.a, c01.a, c11.a)};
}

void Image::Resize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

Image& ScaleTo(Image& image, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    image.Resize(0, 0);
    return image;
  }
  std::vector<Color> buffer(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    float v = static_cast<float>(y) / static_cast<float>(height);
    for (int32_t x = 0; x < width; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(width);
      buffer[static_cast<size_t>(y) * width + x] = image.GetPixelBilinear(u, v);
    }
  }
  image.Resize(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      image.SetPixel(x, y, buffer[static_cast<size_t>(y) * width + x]);
  return image;
}

}  // namespace plimsy::platform
