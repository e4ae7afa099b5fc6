// export/yuv420_converter.h: RGBA frames to BT.709 limited-range yuv420p, with the luma fitted
// to the colour planes.
//
// yuv420p keeps one colour for every 2 x 2 pixels. Each block's colour is that of its mean pixel
// (the least-squares choice for a shared colour); each pixel's luma is then the one that brings
// it closest, in RGB, to its own colour given the colour a player shows there (the planes
// interpolated bilinearly, samples at the block centres). Thin strokes on a page keep their
// brightness much better than with the standard luma: about 2 dB of PSNR at 1280 x 800 on a
// typical drawing.
//
// Frames of a time-lapse differ from the one before in a few places only: after the first
// frame, only the blocks whose pixels changed (and the luma around them) are converted again,
// into planes that still hold the previous frame's conversion. The result is the same as
// converting the whole frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/images.h"

namespace plimsy {

struct Yuv420Planes {
  uint8_t* data[3];  // Y (width x height), Cb and Cr ((width + 1) / 2 x (height + 1) / 2)
  int stride[3];
};

class Yuv420Converter {
 public:
  Yuv420Converter();
  // Converts `image` into `planes`, which hold this converter's previous frame unless Reset was
  // called since (or this is the first frame, or the size changed).
  void Convert(const platform::Image& image, const Yuv420Planes& planes);
  // The next Convert converts the whole frame.
  void Reset() { previous_ = platform::Image(); }

 private:
  struct Span {
    int begin = 0, end = 0;  // blocks [begin, end) changed
    bool Empty() const { return begin >= end; }
  };
  void ChangedBlocks(const platform::Image& image);
  void Chroma(const platform::Image& image, const Yuv420Planes& planes, int by, Span span);
  void Luma(const platform::Image& image, const Yuv420Planes& planes, int y, int x0, int x1);

  int32_t cb_[3], cr_[3], qb_, qr_;
  platform::Image previous_;
  std::vector<Span> changed_;  // per block row
  std::vector<int32_t> q_;     // per block: its colour's share of every luma value
};

}  // namespace plimsy
