// PNG and JPEG decoding and PNG encoding through SDL2_image (platform/images.h).
//
// The picture's size is read from its own header first and checked against kMaxImageSide, so a
// small hostile file that claims a huge picture is refused before the decoder allocates for it.
// Only PNG and JPEG are accepted: SDL2_image would also guess at formats without a signature
// (TGA), which turns arbitrary bytes into pictures.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/images.h"

namespace plimsy::platform {
namespace {

enum class Format { Png, Jpeg };

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t Be16(const uint8_t* p) {
  return (uint32_t{p[0]} << 8) | p[1];
}

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}
std::nullopt_t Refuse(std::string* error, std::string why) {
  Fail(error, std::move(why));
  return std::nullopt;
}

// The size recorded in a PNG's IHDR chunk, which the format requires to come first.
bool PngSize(std::span<const uint8_t> b, uint32_t& w, uint32_t& h, std::string* error) {
  if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
    return Fail(error, "the PNG image has no header");
  w = Be32(b.data() + 16);
  h = Be32(b.data() + 20);
  return true;
}

// The size in a JPEG's frame header (SOFn), found by walking the marker segments before it.
bool JpegSize(std::span<const uint8_t> b, uint32_t& w, uint32_t& h, std::string* error) {
  size_t i = 2;
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return Fail(error, "the JPEG image is damaged");
    uint8_t m = b[i + 1];
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
      i += 2;
      continue;
    }
    if (m == 0xD9 || m == 0xDA) break;  // end of image or start of scan before any frame
    uint32_t len = Be16(b.data() + i + 2);
    if (len < 2) return Fail(error, "the JPEG image is damaged");
    bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame) {
      if (i + 9 > b.size() || len < 7) return Fail(error, "the JPEG image is damaged");
      h = Be16(b.data() + i + 5);
      w = Be16(b.data() + i + 7);
      return true;
    }
    i += 2 + len;
  }
  return Fail(error, "the JPEG image has no frame header");
}

// Copies any SDL surface into our RGBA32, top-row-first layout.
bool CopyToImage(SDL_Surface* surface, Image& out, std::string* error) {
  SDL_Surface* converted = nullptr;
  // Palettes and colour keys need a real surface conversion (ConvertPixels ignores both);
  // those surfaces are small, as a palette image has one byte per pixel.
  if (surface->format->palette || SDL_HasColorKey(surface)) {
    converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!converted) return Fail(error, std::string("cannot convert the image: ") + SDL_GetError());
    surface = converted;
  }
  out.Resize(surface->w, surface->h);
  bool ok = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                              surface->pitch, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                              surface->w * 4) == 0;
  if (converted) SDL_FreeSurface(converted);
  if (!ok) {
    out = Image();
    return Fail(error, std::string("cannot convert the image: ") + SDL_GetError());
  }
  return true;
}

// A write-only SDL_RWops that appends to a byte vector.
SDL_RWops* VectorWriter(std::vector<uint8_t>* out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = out;
  rw->size = [](SDL_RWops* ctx) -> Sint64 {
    return static_cast<Sint64>(
        static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1);
    // Only "where am I" is meaningful for an append-only stream.
    if ((whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0)
      return static_cast<Sint64>(v->size());
    return SDL_SetError("the PNG writer cannot seek");
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1);
    const auto* p = static_cast<const uint8_t*>(data);
    v->insert(v->end(), p, p + size * count);
    return count;
  };
  rw->close = [](SDL_RWops* ctx) -> int {
    SDL_FreeRW(ctx);
    return 0;
  };
  return rw;
}

// The format by its signature: false for anything but PNG and JPEG.
bool FormatOf(std::span<const uint8_t> bytes, Format& format) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) {
    format = Format::Png;
    return true;
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    format = Format::Jpeg;
    return true;
  }
  return false;
}

}  // namespace

std::optional<ImageSize> ReadImageSize(std::span<const uint8_t> bytes, std::string* error) {
  Format format;
  if (!FormatOf(bytes, format)) return Refuse(error, "not a PNG or JPEG image");
  uint32_t w = 0, h = 0;
  bool sized = format == Format::Png ? PngSize(bytes, w, h, error) : JpegSize(bytes, w, h, error);
  if (!sized) return std::nullopt;
  // Both formats keep sizes below 2^31 in practice; a PNG may claim up to 2^32 - 1.
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return Refuse(error, "the image claims an impossible size");
  return ImageSize{static_cast<int>(w), static_cast<int>(h)};
}

void StartImageDecoders() {
  (void)IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

void ReleaseImageDecoderThreadState() {
  SDL_TLSCleanup();
}

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error) {
  Format format;
  if (!FormatOf(bytes, format)) return Refuse(error, "not a PNG or JPEG image");

  uint32_t w = 0, h = 0;
  bool sized = format == Format::Png ? PngSize(bytes, w, h, error) : JpegSize(bytes, w, h, error);
  if (!sized) return std::nullopt;
  if (w == 0 || h == 0) return Refuse(error, "the image has no pixels");
  if (w > static_cast<uint32_t>(kMaxImageSide) || h > static_cast<uint32_t>(kMaxImageSide))
    return Refuse(error, "the image is " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels, more than the " + std::to_string(kMaxImageSide) +
                             "-pixel limit");

  if (bytes.size() > kMaxImageFileBytes)
    return Refuse(error,
                  "the image is larger than " + std::to_string(kMaxImageFileBytes) + " bytes");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return Refuse(error, std::string("cannot read the image: ") + SDL_GetError());
  SDL_Surface* surface = IMG_LoadTyped_RW(rw, 1, format == Format::Png ? "PNG" : "JPG");
  if (!surface) return Refuse(error, std::string("cannot decode the image: ") + IMG_GetError());
  std::optional<Image> result;
  if (surface->w <= 0 || surface->h <= 0 || surface->w > kMaxImageSide ||
      surface->h > kMaxImageSide) {
    Fail(error, "the decoded image has an unexpected size");
  } else {
    Image image;
    if (CopyToImage(surface, image, error)) result = std::move(image);
  }
  SDL_FreeSurface(surface);
  return result;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  std::vector<uint8_t> out;
  if (image.Empty() ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return out;
  // SDL only reads the pixels here, though the call takes them as writable.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return out;
  SDL_RWops* rw = VectorWriter(&out);
  if (!rw || IMG_SavePNG_RW(surface, rw, 1) != 0) out.clear();
  SDL_FreeSurface(surface);
  return out;
}

}  // namespace plimsy::platform
