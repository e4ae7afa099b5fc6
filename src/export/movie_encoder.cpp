#include "export/movie_encoder.h"

#include "export/yuv420_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace plimsy {

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's own log lines (x264's banner among them) stay off standard error: failures come
// back as return values and reach the user as one line of ours.
void QuietenFfmpeg() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Fills a BGRA frame (FFmpeg's RGB32 on little-endian machines, the palette filters' format)
// from an RGBA image.
void FillBgra(AVFrame* frame, const platform::Image& image) {
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
    uint8_t* dst = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    for (int x = 0; x < image.width; ++x, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 255;
    }
  }
}

// What every format shares: the encoder, the muxer and the file.
class FfmpegMovie : public MovieEncoder {
 public:
  ~FfmpegMovie() override {
    if (format_) {
      if (format_->pb) avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
    avcodec_free_context(&encoder_);
    av_packet_free(&packet_);
  }

 protected:
  FfmpegMovie(const MovieEncoderSettings& s, const ExportFormatRow& row)
      : settings_(s), row_(row) {}

  // Makes the encoder context for the row's encoder with the settings shared by every format.
  bool MakeEncoder(AVPixelFormat pixels, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(row_.encoder);
    if (!codec) {
      error = std::string("this FFmpeg has no ") + row_.encoderTitle + " encoder";
      return false;
    }
    muxer_ = av_guess_format(row_.muxer, nullptr, nullptr);
    if (!muxer_) {
      error = std::string("this FFmpeg cannot write ") + row_.muxer + " files";
      return false;
    }
    encoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    if (!encoder_ || !packet_) {
      error = "out of memory";
      return false;
    }
    encoder_->width = settings_.width;
    encoder_->height = settings_.height;
    encoder_->pix_fmt = pixels;
    encoder_->time_base = AVRational{1, settings_.framesPerSecond};
    encoder_->framerate = AVRational{settings_.framesPerSecond, 1};
    encoder_->sample_aspect_ratio = AVRational{1, 1};
    encoder_->thread_count = settings_.threads;
    if (row_.keyframeSeconds > 0)
      encoder_->gop_size = row_.keyframeSeconds * settings_.framesPerSecond;
    if (muxer_->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
  }

  // Opens the encoder with the row's options.
  bool OpenEncoder(std::string& error) {
    AVDictionary* options = Dictionary(row_.encoderOptions);
    int r = avcodec_open2(encoder_, encoder_->codec, &options);
    av_dict_free(&options);
    if (r < 0) {
      error =
          std::string("the ") + row_.encoderTitle + " encoder refused the settings: " + AvError(r);
      return false;
    }
    return true;
  }

  // Starts the file at `path` with the row's container options.
  bool OpenFile(const std::string& path, std::string& error) {
    AVDictionary* options = Dictionary(row_.muxerOptions);
    AVDictionary** muxerOptions = &options;
    // "file:" keeps a path that looks like an address (a name with a colon) a plain file.
    std::string url = "file:" + path;
    int r = avformat_alloc_output_context2(&format_, muxer_, nullptr, url.c_str());
    if (r < 0 || !format_) return Failed("cannot start the file", r, error, muxerOptions);
    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_)
      return Failed("cannot add the video stream", AVERROR(ENOMEM), error, muxerOptions);
    stream_->time_base = encoder_->time_base;
    stream_->avg_frame_rate = encoder_->framerate;
    r = avcodec_parameters_from_context(stream_->codecpar, encoder_);
    if (r < 0) return Failed("cannot describe the video stream", r, error, muxerOptions);
    r = avio_open2(&format_->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (r < 0) return Failed("cannot create the file", r, error, muxerOptions);
    r = avformat_write_header(format_, muxerOptions);
    av_dict_free(muxerOptions);
    if (r < 0) return Failed("cannot write the file", r, error, nullptr);
    return true;
  }

  // Encodes one frame (null: flushes the encoder) and writes every packet that comes out.
  bool Encode(AVFrame* frame, std::string& error) {
    int r = avcodec_send_frame(encoder_, frame);
    if (r < 0) return Failed("cannot encode a frame", r, error, nullptr);
    for (;;) {
      r = avcodec_receive_packet(encoder_, packet_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Failed("cannot encode a frame", r, error, nullptr);
      av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      r = av_interleaved_write_frame(format_, packet_);  // takes the packet's data
      if (r >= 0 && format_->pb->error < 0) r = format_->pb->error;
      if (r < 0) return Failed("cannot write the file", r, error, nullptr);
    }
  }

  bool FinishFile(std::string& error) {
    if (!Encode(nullptr, error)) return false;
    int r = av_write_trailer(format_);
    if (r < 0) return Failed("cannot complete the file", r, error, nullptr);
    avio_flush(format_->pb);
    if (format_->pb->error < 0)
      return Failed("cannot write the file", format_->pb->error, error, nullptr);
    r = avio_closep(&format_->pb);
    if (r < 0) return Failed("cannot close the file", r, error, nullptr);
    return true;
  }

  static AVDictionary* Dictionary(std::span<const ExportOption> options) {
    AVDictionary* d = nullptr;
    for (const ExportOption& o : options) av_dict_set(&d, o.name, o.value, 0);
    return d;
  }

  static bool Failed(const char* what, int code, std::string& error, AVDictionary** options) {
    if (options) av_dict_free(options);
    error = std::string(what) + ": " + AvError(code);
    return false;
  }

  MovieEncoderSettings settings_;
  const ExportFormatRow& row_;
  const AVOutputFormat* muxer_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
};

// Yuv420 rows (MP4's H.264, WebM's VP9): RGBA converted to yuv420p
// (export/yuv420_converter.h).
class YuvMovie final : public FfmpegMovie {
 public:
  YuvMovie(const MovieEncoderSettings& s, const ExportFormatRow& row) : FfmpegMovie(s, row) {}
  ~YuvMovie() override { av_frame_free(&frame_); }

  bool Make(std::string& error) {
    if (!MakeEncoder(AV_PIX_FMT_YUV420P, error)) return false;
    encoder_->color_range = AVCOL_RANGE_MPEG;
    encoder_->colorspace = AVCOL_SPC_BT709;
    encoder_->color_primaries = AVCOL_PRI_BT709;
    encoder_->color_trc = AVCOL_TRC_BT709;
    encoder_->chroma_sample_location = AVCHROMA_LOC_CENTER;
    if (!OpenEncoder(error)) return false;

    frame_ = av_frame_alloc();
    if (!frame_) return Failed("cannot make a frame", AVERROR(ENOMEM), error, nullptr);
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = settings_.width;
    frame_->height = settings_.height;
    frame_->color_range = AVCOL_RANGE_MPEG;
    frame_->colorspace = AVCOL_SPC_BT709;
    frame_->chroma_location = AVCHROMA_LOC_CENTER;
    int r = av_frame_get_buffer(frame_, 0);
    if (r < 0) return Failed("cannot make a frame", r, error, nullptr);
    return true;
  }

  bool Open(const std::string& path, std::string& error) override { return OpenFile(path, error); }

  bool AddFrame(const platform::Image& image, std::string& error) override {
    int r = av_frame_make_writable(frame_);  // the encoder may still hold the previous one
    if (r < 0) return Failed("cannot make a frame", r, error, nullptr);
    converter_.Convert(
        image, Yuv420Planes{{frame_->data[0], frame_->data[1], frame_->data[2]},
                            {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2]}});
    return RepeatFrame(error);
  }

  bool RepeatFrame(std::string& error) override {
    frame_->pts = framesWritten_;
    if (!Encode(frame_, error)) return false;
    ++framesWritten_;
    return true;
  }

  bool Finish(std::string& error) override { return FinishFile(error); }

 private:
  AVFrame* frame_ = nullptr;
  Yuv420Converter converter_;
};

// Palette rows (GIF): palettegen over sample frames, then paletteuse on every frame.
class PaletteMovie final : public FfmpegMovie {
 public:
  PaletteMovie(const MovieEncoderSettings& s, const ExportFormatRow& row) : FfmpegMovie(s, row) {}
  ~PaletteMovie() override {
    avfilter_graph_free(&paletteGraph_);
    avfilter_graph_free(&mapGraph_);
    av_frame_free(&bgra_);
    av_frame_free(&palette_);
    av_frame_free(&mapped_);
  }

  bool Make(std::string& error) {
    if (!MakeEncoder(AV_PIX_FMT_PAL8, error) || !OpenEncoder(error)) return false;
    bgra_ = av_frame_alloc();
    palette_ = av_frame_alloc();
    mapped_ = av_frame_alloc();
    if (!bgra_ || !palette_ || !mapped_)
      return Failed("cannot make a frame", AVERROR(ENOMEM), error, nullptr);
    bgra_->format = AV_PIX_FMT_BGRA;
    bgra_->width = settings_.width;
    bgra_->height = settings_.height;
    int r = av_frame_get_buffer(bgra_, 0);
    if (r < 0) return Failed("cannot make a frame", r, error, nullptr);

    paletteGraph_ = avfilter_graph_alloc();
    if (!paletteGraph_) return Failed("cannot make the palette", AVERROR(ENOMEM), error, nullptr);
    AVFilterContext* learn = nullptr;
    if (!Source(paletteGraph_, "frames", settings_.width, settings_.height, &paletteSource_,
                error) ||
        !Filter(paletteGraph_, "palettegen", "learn", row_.paletteLearn, &learn, error) ||
        !Sink(paletteGraph_, AV_PIX_FMT_NONE, &paletteSink_, error) ||
        !Link(paletteSource_, 0, learn, 0, error) || !Link(learn, 0, paletteSink_, 0, error))
      return false;
    r = avfilter_graph_config(paletteGraph_, nullptr);
    if (r < 0) return Failed("cannot make the palette", r, error, nullptr);
    return true;
  }

  bool NeedsPalette() const override { return true; }

  bool AddPaletteSample(const platform::Image& image, std::string& error) override {
    if (!Fill(image, samples_++, error)) return false;
    int r = av_buffersrc_add_frame_flags(paletteSource_, bgra_, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (r < 0) return Failed("cannot learn the palette", r, error, nullptr);
    return true;
  }

  bool FinishPalette(std::string& error) override {
    int r = av_buffersrc_add_frame(paletteSource_, nullptr);
    if (r >= 0) r = av_buffersink_get_frame(paletteSink_, palette_);
    if (r < 0) return Failed("cannot learn the palette", r, error, nullptr);
    avfilter_graph_free(&paletteGraph_);

    // frames + palette -> paletteuse -> pal8 frames for the encoder.
    mapGraph_ = avfilter_graph_alloc();
    if (!mapGraph_) return Failed("cannot map the colours", AVERROR(ENOMEM), error, nullptr);
    AVFilterContext* paletteIn = nullptr;
    AVFilterContext* use = nullptr;
    if (!Source(mapGraph_, "frames", settings_.width, settings_.height, &mapSource_, error) ||
        !Source(mapGraph_, "palette", palette_->width, palette_->height, &paletteIn, error) ||
        !Filter(mapGraph_, "paletteuse", "use", row_.paletteUse, &use, error) ||
        !Sink(mapGraph_, AV_PIX_FMT_PAL8, &mapSink_, error) ||
        !Link(mapSource_, 0, use, 0, error) || !Link(paletteIn, 0, use, 1, error) ||
        !Link(use, 0, mapSink_, 0, error))
      return false;
    r = avfilter_graph_config(mapGraph_, nullptr);
    if (r >= 0) r = av_buffersrc_add_frame(paletteIn, palette_);
    if (r >= 0) r = av_buffersrc_add_frame(paletteIn, nullptr);  // one palette for all frames
    if (r < 0) return Failed("cannot map the colours", r, error, nullptr);
    return true;
  }

  bool Open(const std::string& path, std::string& error) override {
    if (!mapGraph_) {
      error = "the palette was not learnt";
      return false;
    }
    return OpenFile(path, error);
  }

  bool AddFrame(const platform::Image& image, std::string& error) override {
    if (!Fill(image, framesWritten_, error)) return false;
    return Push(bgra_, error);
  }

  bool RepeatFrame(std::string& error) override {
    bgra_->pts = framesWritten_;
    return Push(bgra_, error);
  }

  bool Finish(std::string& error) override { return Push(nullptr, error) && FinishFile(error); }

 private:
  bool Fill(const platform::Image& image, int64_t pts, std::string& error) {
    int r = av_frame_make_writable(bgra_);  // a filter may still hold the previous one
    if (r < 0) return Failed("cannot make a frame", r, error, nullptr);
    FillBgra(bgra_, image);
    bgra_->pts = pts;
    return true;
  }

  // Hands a frame (null: the end) to paletteuse and encodes every mapped frame it gives back.
  bool Push(AVFrame* frame, std::string& error) {
    int r = av_buffersrc_add_frame_flags(mapSource_, frame, frame ? AV_BUFFERSRC_FLAG_KEEP_REF : 0);
    if (r < 0) return Failed("cannot map the colours", r, error, nullptr);
    if (frame) ++framesWritten_;
    for (;;) {
      r = av_buffersink_get_frame(mapSink_, mapped_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Failed("cannot map the colours", r, error, nullptr);
      bool ok = Encode(mapped_, error);
      av_frame_unref(mapped_);
      if (!ok) return false;
    }
  }

  bool Source(AVFilterGraph* graph, const char* name, int w, int h, AVFilterContext** out,
              std::string& error) {
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1",
                  w, h, static_cast<int>(AV_PIX_FMT_BGRA), settings_.framesPerSecond);
    int r = avfilter_graph_create_filter(out, avfilter_get_by_name("buffer"), name, args, nullptr,
                                         graph);
    if (r < 0) return Failed("cannot make the colour filters", r, error, nullptr);
    return true;
  }
  bool Filter(AVFilterGraph* graph, const char* filter, const char* name, const char* args,
              AVFilterContext** out, std::string& error) {
    const AVFilter* f = avfilter_get_by_name(filter);
    if (!f) {
      error = std::string("this FFmpeg has no ") + filter + " filter";
      return false;
    }
    int r = avfilter_graph_create_filter(out, f, name, args, nullptr, graph);
    if (r < 0) return Failed("cannot make the colour filters", r, error, nullptr);
    return true;
  }
  bool Sink(AVFilterGraph* graph, AVPixelFormat format, AVFilterContext** out, std::string& error) {
    int r = avfilter_graph_create_filter(out, avfilter_get_by_name("buffersink"), "out", nullptr,
                                         nullptr, graph);
    if (r >= 0 && format != AV_PIX_FMT_NONE) {
      const AVPixelFormat formats[] = {format, AV_PIX_FMT_NONE};
      r = av_opt_set_int_list(*out, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    }
    if (r < 0) return Failed("cannot make the colour filters", r, error, nullptr);
    return true;
  }
  static bool Link(AVFilterContext* a, unsigned pa, AVFilterContext* b, unsigned pb,
                   std::string& error) {
    int r = avfilter_link(a, pa, b, pb);
    if (r < 0) return Failed("cannot make the colour filters", r, error, nullptr);
    return true;
  }

  AVFrame* bgra_ = nullptr;
  AVFrame* palette_ = nullptr;
  AVFrame* mapped_ = nullptr;
  AVFilterGraph* paletteGraph_ = nullptr;
  AVFilterContext* paletteSource_ = nullptr;
  AVFilterContext* paletteSink_ = nullptr;
  AVFilterGraph* mapGraph_ = nullptr;
  AVFilterContext* mapSource_ = nullptr;
  AVFilterContext* mapSink_ = nullptr;
  int64_t samples_ = 0;
};

}  // namespace

bool MovieEncoder::AddPaletteSample(const platform::Image&, std::string&) {
  return true;
}
bool MovieEncoder::FinishPalette(std::string&) {
  return true;
}

std::unique_ptr<MovieEncoder> MovieEncoder::Create(const MovieEncoderSettings& settings,
                                                   std::string& error) {
  QuietenFfmpeg();
  const ExportFormatRow& row = ExportFormatRowOf(settings.format);
  switch (row.pixels) {
    case ExportPixels::Palette: {
      auto movie = std::make_unique<PaletteMovie>(settings, row);
      if (!movie->Make(error)) return nullptr;
      return movie;
    }
    case ExportPixels::Yuv420: {
      auto movie = std::make_unique<YuvMovie>(settings, row);
      if (!movie->Make(error)) return nullptr;
      return movie;
    }
    case ExportPixels::Picture:
      break;
  }
  error = std::string(row.extension) + " is a picture, not a movie";
  return nullptr;
}

}  // namespace plimsy
