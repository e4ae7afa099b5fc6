#include "movie_checks.h"

#include <cmath>
#include <cstring>

#include "support/test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace plimsy::testing {

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Converts decoded frames to RGBA as a player would: the stream's matrix and range, chroma
// interpolated (not repeated).
class ToRgba {
 public:
  ~ToRgba() { sws_freeContext(sws_); }
  bool Convert(const AVFrame* f, platform::Image& out) {
    sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                f->width, f->height, AV_PIX_FMT_RGBA,
                                SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr,
                                nullptr, nullptr);
    if (!sws_) return false;
    int space = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    int fullRange = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(sws_, sws_getCoefficients(space), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    out = platform::Image(f->width, f->height);
    uint8_t* dst[1] = {out.rgba.data()};
    int dstStride[1] = {f->width * 4};
    sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, dstStride);
    return true;
  }

 private:
  SwsContext* sws_ = nullptr;
};

}  // namespace

DecodedMovie DecodeMovie(const std::string& path) {
  DecodedMovie m;
  AVFormatContext* format = nullptr;
  std::string url = "file:" + path;
  int r = avformat_open_input(&format, url.c_str(), nullptr, nullptr);
  if (r < 0) {
    m.error = "cannot open: " + AvError(r);
    return m;
  }
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  ToRgba convert;
  auto fail = [&](const std::string& what, int code) { m.error = what + ": " + AvError(code); };
  do {
    if ((r = avformat_find_stream_info(format, nullptr)) < 0) {
      fail("no stream information", r);
      break;
    }
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) {
      fail("no video stream", index);
      break;
    }
    AVStream* stream = format->streams[index];
    decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->thread_count = 1;
    if ((r = avcodec_open2(decoder, codec, nullptr)) < 0) {
      fail("cannot decode", r);
      break;
    }
    m.codec = codec->name;
    m.width = stream->codecpar->width;
    m.height = stream->codecpar->height;
    const char* pixels = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
    m.pixelFormat = pixels ? pixels : "";
    if (stream->avg_frame_rate.den) m.streamFrameRate = av_q2d(stream->avg_frame_rate);
    if (format->duration > 0) m.durationSeconds = format->duration / double(AV_TIME_BASE);
    auto drain = [&]() {
      while (avcodec_receive_frame(decoder, frame) == 0) {
        platform::Image image;
        if (!convert.Convert(frame, image)) {
          m.error = "cannot convert a frame";
          return;
        }
        m.frames.push_back(std::move(image));
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == index) {
        avcodec_send_packet(decoder, packet);
        drain();
      }
      av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
  } while (false);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return m;
}

double Psnr(const platform::Image& a, const platform::Image& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  double sum = 0;
  size_t n = static_cast<size_t>(a.width) * a.height;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      double d = double(a.rgba[i * 4 + c]) - double(b.rgba[i * 4 + c]);
      sum += d * d;
    }
  double mse = sum / (3.0 * static_cast<double>(n));
  if (mse == 0) return 1000;
  return 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<bool> PaintedPixels(const platform::Image& frame, const platform::Image& page,
                                int tolerance) {
  size_t n = static_cast<size_t>(frame.width) * frame.height;
  std::vector<bool> painted(n, false);
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(frame.rgba[i * 4 + c]) - int(page.rgba[i * 4 + c])) > tolerance)
        painted[i] = true;
  return painted;
}

bool IndexBeforeMediaData(const std::string& path) {
  std::string bytes = ReadRaw(path);
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    uint64_t size = (uint64_t(uint8_t(bytes[at])) << 24) |
                    (uint64_t(uint8_t(bytes[at + 1])) << 16) |
                    (uint64_t(uint8_t(bytes[at + 2])) << 8) | uint64_t(uint8_t(bytes[at + 3]));
    std::string type = bytes.substr(at + 4, 4);
    if (type == "moov") return true;
    if (type == "mdat") return false;
    if (size < 8) return false;
    at += size;
  }
  return false;
}

bool LoopsForever(const std::string& path) {
  std::string bytes = ReadRaw(path);
  static const char kLoop[] = "NETSCAPE2.0\x03\x01\x00\x00";
  return bytes.find(std::string(kLoop, sizeof kLoop - 1)) != std::string::npos;
}

}  // namespace plimsy::testing
