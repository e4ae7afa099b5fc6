#include "export/yuv420_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plimsy {

namespace {
int32_t Fixed(double v) {
  return static_cast<int32_t>(std::lround(v));
}
}  // namespace

Yuv420Converter::Yuv420Converter() {
  // Fixed-point (16 fractional bits) colour of a block from its sums of R, G and B:
  // Cb = 128 + 224 (B - Y) / 1.8556, Cr = 128 + 224 (R - Y) / 1.5748, Y = .2126 R + .7152 G +
  // .0722 B, on values from 0 to 1 (the sums are over 4 pixels of 0 to 255).
  const double kr = 0.2126, kg = 0.7152, kb = 0.0722, one = 65536.0 / (255 * 4);
  const double cbScale = 224 / 1.8556 * one, crScale = 224 / 1.5748 * one;
  cb_[0] = Fixed(-kr * cbScale), cb_[1] = Fixed(-kg * cbScale), cb_[2] = Fixed((1 - kb) * cbScale);
  cr_[0] = Fixed((1 - kr) * crScale), cr_[1] = Fixed(-kg * crScale), cr_[2] = Fixed(-kb * crScale);
  // What a block's colour takes off each of its pixels' luma (the least-squares luma of a pixel
  // is the mean of R, G and B less this), in 16ths of a luma code:
  // (1.668276 Pb + 1.106676 Pr) / 3 * 219 * 16, Pb = (Cb - 128) / 224 (8 fractional bits).
  qb_ = Fixed(1.668276 / 3 * 219 * 16 / 224 * 256);
  qr_ = Fixed(1.106676 / 3 * 219 * 16 / 224 * 256);
}

void Yuv420Converter::ChangedBlocks(const platform::Image& image) {
  const int w = image.width, h = image.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  changed_.assign(static_cast<size_t>(ch), Span{});
  const bool whole = previous_.width != w || previous_.height != h;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    Span& span = changed_[static_cast<size_t>(y / 2)];
    if (whole) {
      span = {0, cw};
      continue;
    }
    const uint8_t* now = &image.rgba[static_cast<size_t>(y) * rowBytes];
    const uint8_t* before = &previous_.rgba[static_cast<size_t>(y) * rowBytes];
    if (std::memcmp(now, before, rowBytes) == 0) continue;
    int first = 0, last = w - 1;
    while (std::memcmp(now + 4 * first, before + 4 * first, 4) == 0) ++first;
    while (std::memcmp(now + 4 * last, before + 4 * last, 4) == 0) --last;
    int begin = first / 2, end = last / 2 + 1;
    if (span.Empty()) {
      span = {begin, end};
    } else {
      span.begin = std::min(span.begin, begin);
      span.end = std::max(span.end, end);
    }
    std::memcpy(const_cast<uint8_t*>(before) + 4 * first, now + 4 * first,
                static_cast<size_t>(last - first + 1) * 4);
  }
  if (whole) previous_ = image;
}

void Yuv420Converter::Chroma(const platform::Image& image, const Yuv420Planes& planes, int by,
                             Span span) {
  const int w = image.width, h = image.height, cw = (w + 1) / 2;
  uint8_t* u = planes.data[1] + static_cast<ptrdiff_t>(by) * planes.stride[1];
  uint8_t* v = planes.data[2] + static_cast<ptrdiff_t>(by) * planes.stride[2];
  const uint8_t* top = &image.rgba[static_cast<size_t>(2 * by) * w * 4];
  // A last odd row or column repeats the one before it.
  const uint8_t* bottom = 2 * by + 1 < h ? top + static_cast<size_t>(w) * 4 : top;
  int32_t* q = &q_[static_cast<size_t>(by) * cw];
  for (int bx = span.begin; bx < span.end; ++bx) {
    const int a = 8 * bx, b = 2 * bx + 1 < w ? a + 4 : a;
    const int32_t r = top[a] + top[b] + bottom[a] + bottom[b];
    const int32_t g = top[a + 1] + top[b + 1] + bottom[a + 1] + bottom[b + 1];
    const int32_t bl = top[a + 2] + top[b + 2] + bottom[a + 2] + bottom[b + 2];
    const int32_t cb =
        std::clamp((cb_[0] * r + cb_[1] * g + cb_[2] * bl + (128 << 16) + 32768) >> 16, 16, 240);
    const int32_t cr =
        std::clamp((cr_[0] * r + cr_[1] * g + cr_[2] * bl + (128 << 16) + 32768) >> 16, 16, 240);
    u[bx] = static_cast<uint8_t>(cb);
    v[bx] = static_cast<uint8_t>(cr);
    q[bx] = (qb_ * (cb - 128) + qr_ * (cr - 128) + 128) >> 8;
  }
}

void Yuv420Converter::Luma(const platform::Image& image, const Yuv420Planes& planes, int y, int x0,
                           int x1) {
  const int w = image.width, cw = (w + 1) / 2, ch = (image.height + 1) / 2;
  // A pixel sits a quarter of a block from its own block's centre, so its q is (3 own + 1
  // beside) across, then (3 own + 1 above or below) down: 256ths of a code.
  const int by = y / 2, ny = std::clamp(y % 2 ? by + 1 : by - 1, 0, ch - 1);
  const int32_t* own = &q_[static_cast<size_t>(by) * cw];
  const int32_t* next = &q_[static_cast<size_t>(ny) * cw];
  const uint8_t* p = &image.rgba[static_cast<size_t>(y) * w * 4];
  uint8_t* out = planes.data[0] + static_cast<ptrdiff_t>(y) * planes.stride[0];
  for (int x = x0; x < x1; ++x) {
    const int bx = x / 2, nx = std::clamp(x % 2 ? bx + 1 : bx - 1, 0, cw - 1);
    const int32_t q = 3 * (3 * own[bx] + own[nx]) + (3 * next[bx] + next[nx]);
    // 16 + 219 (R + G + B) / 765 - q, in 256ths of a code.
    const int32_t sum = p[4 * x] + p[4 * x + 1] + p[4 * x + 2];
    const int32_t value = 16 * 256 + 128 + ((sum * 18761) >> 8) - q;
    out[x] = static_cast<uint8_t>(std::clamp(value >> 8, 16, 235));
  }
}

void Yuv420Converter::Convert(const platform::Image& image, const Yuv420Planes& planes) {
  const int w = image.width, h = image.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  q_.resize(static_cast<size_t>(cw) * ch);
  ChangedBlocks(image);
  for (int by = 0; by < ch; ++by)
    if (!changed_[static_cast<size_t>(by)].Empty())
      Chroma(image, planes, by, changed_[static_cast<size_t>(by)]);
  // A pixel's luma follows the blocks of its own row and of the row it leans towards, and the
  // blocks beside them.
  for (int y = 0; y < h; ++y) {
    const int by = y / 2, ny = std::clamp(y % 2 ? by + 1 : by - 1, 0, ch - 1);
    Span a = changed_[static_cast<size_t>(by)], b = changed_[static_cast<size_t>(ny)];
    if (a.Empty() && b.Empty()) continue;
    int begin = a.Empty() ? b.begin : b.Empty() ? a.begin : std::min(a.begin, b.begin);
    int end = a.Empty() ? b.end : b.Empty() ? a.end : std::max(a.end, b.end);
    begin = std::max(0, begin - 1), end = std::min(cw, end + 1);
    Luma(image, planes, y, 2 * begin, std::min(w, 2 * end));
  }
}

}  // namespace plimsy
