// Decoding PNG and JPEG row by row straight to the size a picture is shown at
// (DecodeImageWithin in platform/images.h), with libpng and libjpeg.
//
// Both libraries report errors by calling back into us; the callbacks long-jump back to the
// decoding function, so everything that function changes after setjmp lives behind a pointer
// (the decode state), never in a plain local variable whose value a long jump may lose.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "platform/images.h"

namespace plimsy::platform {
namespace {

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// Where decoded rows go: straight into the result when the size is kept, else into the area
// filter.
struct RowSink {
  RowSink(int sourceWidth, int sourceHeight, int width, int height) {
    if (width == sourceWidth && height == sourceHeight)
      whole = Image(width, height);
    else
      reducer = std::make_unique<AreaReducer>(sourceWidth, sourceHeight, width, height);
  }
  void Add(int y, const uint8_t* row) {
    if (reducer)
      reducer->AddRow(row);
    else
      std::memcpy(&whole.rgba[static_cast<size_t>(y) * whole.width * 4], row,
                  static_cast<size_t>(whole.width) * 4);
  }
  Image Finish() { return reducer ? reducer->Finish() : std::move(whole); }

  Image whole;
  std::unique_ptr<AreaReducer> reducer;
};

// ---- PNG -------------------------------------------------------------------------------------

struct PngState {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
  std::jmp_buf jump;
  std::string message;
  std::string refusal;  // our own reason, handed to png_error
  std::vector<uint8_t> row;
  std::vector<uint8_t> whole;  // an interlaced picture, decoded whole
  std::unique_ptr<RowSink> sink;
};

extern "C" void PngRead(png_structp png, png_bytep out, size_t length) {
  auto* s = static_cast<PngState*>(png_get_io_ptr(png));
  if (length > s->bytes.size() - s->offset) png_error(png, "the data ends early");
  std::memcpy(out, s->bytes.data() + s->offset, length);
  s->offset += length;
}

extern "C" [[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngState*>(png_get_error_ptr(png));
  s->message = message ? message : "unknown error";
  std::longjmp(s->jump, 1);
}

extern "C" void PngWarning(png_structp, png_const_charp) {}

std::optional<Image> DecodePng(std::span<const uint8_t> bytes, int maxSize, std::string* error) {
  auto state = std::make_unique<PngState>();
  PngState* s = state.get();
  s->bytes = bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    Fail(error, "cannot decode the image: out of memory");
    return std::nullopt;
  }
  struct Destroy {
    png_structp* png;
    png_infop* info;
    ~Destroy() { png_destroy_read_struct(png, info, nullptr); }
  } destroy{&png, &info};

  if (setjmp(s->jump)) {
    Fail(error, "cannot decode the image: " + s->message);
    return std::nullopt;
  }
  png_set_read_fn(png, s, PngRead);
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxImageSide),
                      static_cast<png_uint_32>(kMaxImageSide));
  png_read_info(png, info);
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  const int type = png_get_color_type(png, info);
  // Every layout becomes 8-bit RGBA, as SDL_image's decoder makes it.
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
    png_error(png, "unexpected row layout");

  int w = width, h = height;
  FitWithin(w, h, maxSize);
  s->sink = std::make_unique<RowSink>(width, height, w, h);
  if (passes == 1) {
    s->row.resize(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
      png_read_row(png, s->row.data(), nullptr);
      s->sink->Add(y, s->row.data());
    }
  } else {
    // Interlaced rows arrive in seven passes over the whole picture, so it is decoded whole;
    // that is refused above a bound instead of taking whatever the header asks for.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxWholeDecodePixels) {
      s->refusal = "an interlaced picture of " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels is more than the " +
                   std::to_string(kMaxWholeDecodePixels) + " pixels allowed for interlacing";
      png_error(png, s->refusal.c_str());
    }
    s->whole.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < height; ++y)
        png_read_row(png, &s->whole[static_cast<size_t>(y) * width * 4], nullptr);
    for (int y = 0; y < height; ++y) s->sink->Add(y, &s->whole[static_cast<size_t>(y) * width * 4]);
    s->whole = {};
  }
  png_read_end(png, nullptr);
  return s->sink->Finish();
}

// ---- JPEG ------------------------------------------------------------------------------------

struct JpegState {
  jpeg_error_mgr manager{};
  std::jmp_buf jump;
  std::string message;
  std::vector<uint8_t> row;
  std::unique_ptr<RowSink> sink;
  bool cmyk = false;          // a print picture: decoded as CMYK, made RGBA row by row
  bool invertedCmyk = false;  // as Adobe's programs write it (each ink stored inverted)
};

// One CMYK row made RGBA in place (4 bytes a pixel either way).
void CmykRowToRgba(uint8_t* row, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
    uint8_t* p = row + static_cast<size_t>(x) * 4;
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    p[0] = static_cast<uint8_t>(c * k / 255);
    p[1] = static_cast<uint8_t>(m * k / 255);
    p[2] = static_cast<uint8_t>(y * k / 255);
    p[3] = 255;
  }
}

extern "C" [[noreturn]] void JpegError(j_common_ptr info) {
  auto* s = static_cast<JpegState*>(info->client_data);
  char text[JMSG_LENGTH_MAX] = {};
  (*info->err->format_message)(info, text);
  s->message = info->err->msg_code == JERR_NO_BACKING_STORE
                   ? "it needs more than " + std::to_string(kMaxJpegDecoderBytes >> 20) +
                         " MB to decode (a progressive picture this large)"
                   : text;
  std::longjmp(s->jump, 1);
}

extern "C" void JpegMessage(j_common_ptr) {}

std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, int maxSize, std::string* error) {
  auto state = std::make_unique<JpegState>();
  JpegState* s = state.get();
  auto info = std::make_unique<jpeg_decompress_struct>();
  info->err = jpeg_std_error(&s->manager);
  info->client_data = s;
  s->manager.error_exit = JpegError;
  s->manager.output_message = JpegMessage;
  jpeg_create_decompress(info.get());
  struct Destroy {
    jpeg_decompress_struct* info;
    ~Destroy() { jpeg_destroy_decompress(info); }
  } destroy{info.get()};

  if (setjmp(s->jump)) {
    Fail(error, "cannot decode the image: " + s->message);
    return std::nullopt;
  }
  // A progressive picture keeps all its coefficients while it is read; beyond this the
  // library stops with an error instead of taking the memory.
  info->mem->max_memory_to_use = static_cast<long>(kMaxJpegDecoderBytes);
  jpeg_mem_src(info.get(), bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(info.get(), TRUE);
  int w = static_cast<int>(info->image_width), h = static_cast<int>(info->image_height);
  FitWithin(w, h, maxSize);
  // The library scales by 1/8, 1/4 or 1/2 while it decodes: the largest reduction that still
  // leaves at least the target size, then the area filter does the rest.
  s->cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  s->invertedCmyk = info->saw_Adobe_marker;
  info->out_color_space = s->cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  info->scale_num = 1;
  for (unsigned denom : {8u, 4u, 2u, 1u}) {
    info->scale_denom = denom;
    jpeg_calc_output_dimensions(info.get());
    if (static_cast<int>(info->output_width) >= w && static_cast<int>(info->output_height) >= h)
      break;
  }
  jpeg_start_decompress(info.get());
  const int width = static_cast<int>(info->output_width);
  const int height = static_cast<int>(info->output_height);
  if (info->output_components != 4) ERREXIT(info.get(), JERR_BAD_IN_COLORSPACE);
  s->sink = std::make_unique<RowSink>(width, height, std::min(w, width), std::min(h, height));
  s->row.resize(static_cast<size_t>(width) * 4);
  while (info->output_scanline < info->output_height) {
    int y = static_cast<int>(info->output_scanline);
    JSAMPROW rows[1] = {s->row.data()};
    if (jpeg_read_scanlines(info.get(), rows, 1) != 1) ERREXIT(info.get(), JERR_INPUT_EOF);
    if (s->cmyk) CmykRowToRgba(s->row.data(), width, s->invertedCmyk);
    s->sink->Add(y, s->row.data());
  }
  jpeg_finish_decompress(info.get());
  return s->sink->Finish();
}

}  // namespace

std::optional<Image> DecodeImageWithin(std::span<const uint8_t> bytes, int maxSize,
                                       std::string* error) {
  std::optional<ImageSize> size = ReadImageSize(bytes, error);
  if (!size) return std::nullopt;
  if (size->width == 0 || size->height == 0) {
    Fail(error, "the image has no pixels");
    return std::nullopt;
  }
  if (size->width > kMaxImageSide || size->height > kMaxImageSide) {
    Fail(error, "the image is " + std::to_string(size->width) + " x " +
                    std::to_string(size->height) + " pixels, more than the " +
                    std::to_string(kMaxImageSide) + "-pixel limit");
    return std::nullopt;
  }
  if (bytes.size() > kMaxImageFileBytes) {
    Fail(error, "the image is larger than " + std::to_string(kMaxImageFileBytes) + " bytes");
    return std::nullopt;
  }
  const bool png = bytes[0] == 0x89;  // ReadImageSize accepted only PNG and JPEG signatures
  return png ? DecodePng(bytes, maxSize, error) : DecodeJpeg(bytes, maxSize, error);
}

}  // namespace plimsy::platform
