// Reading back what the export wrote, with FFmpeg's libraries, and comparing pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/images.h"

namespace plimsy::testing {

struct DecodedMovie {
  std::string error;  // empty when the file was read
  std::string codec;  // FFmpeg's codec name: h264, vp9, gif
  std::string pixelFormat;
  int width = 0, height = 0;
  double streamFrameRate = 0;           // what the stream says (0 when it says nothing)
  double durationSeconds = 0;           // what the container says
  std::vector<platform::Image> frames;  // every frame, RGBA, in order
};

// Decodes the whole movie (keep test movies tiny).
DecodedMovie DecodeMovie(const std::string& path);

// Peak signal-to-noise ratio over the red, green and blue channels, in dB (1000 when equal).
double Psnr(const platform::Image& a, const platform::Image& b);

// Which pixels differ from `page` by more than `tolerance` in some colour channel.
std::vector<bool> PaintedPixels(const platform::Image& frame, const platform::Image& page,
                                int tolerance);

// MP4: whether the index ("moov") comes before the media data ("mdat").
bool IndexBeforeMediaData(const std::string& path);
// GIF: whether the file asks to loop forever (the NETSCAPE2.0 extension with a count of 0).
bool LoopsForever(const std::string& path);

}  // namespace plimsy::testing
