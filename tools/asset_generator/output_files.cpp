/*
 * Turns a canvas into a PNG or samples into a WAV. Both writers prepare the folder and a temporary
 * name, write there, and rename to the final name as the last step; a failed write removes the
 * temporary file and throws.
 */
#include "asset_generator/output_files.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace plimsy::assetgen {

namespace {

std::filesystem::path PrepareTemporary(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    throw std::runtime_error("cannot create folder " + file.parent_path().string() + ": " +
                             error.message());
  }
  // The temporary file sits in the target's own folder, so the rename stays on one file system.
  return std::filesystem::path(file.string() + ".tmp");
}

void MoveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw std::runtime_error("cannot write " + file.string() + ": " + error.message());
  }
}

// Writes the low byte first on any machine: 44100 (0xAC44) in 2 bytes becomes 44 AC.
void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

void WritePng(const Canvas& canvas, const std::filesystem::path& file) {
  std::vector<uint8_t> bytes = ToRgba8(canvas);
  // The surface borrows these bytes without copying them. Being declared after `bytes`, it is
  // freed before them; keep that order.
  const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
      SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), canvas.width(), canvas.height(), 32,
                                         canvas.width() * 4, SDL_PIXELFORMAT_RGBA32),
      SDL_FreeSurface);
  if (!surface) {
    throw std::runtime_error("cannot make a surface for " + file.string() + ": " + SDL_GetError());
  }
  const std::filesystem::path temporary = PrepareTemporary(file);
  if (IMG_SavePNG(surface.get(), temporary.string().c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw std::runtime_error("cannot write " + file.string() + ": " + IMG_GetError());
  }
  MoveIntoPlace(temporary, file);
}

void WriteWav(const std::vector<int16_t>& samples, int sampleRate,
              const std::filesystem::path& file) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // Counts what follows the first 8 bytes: 1000 samples give 2000 data bytes, 2036 here and a file
  // of 2044.
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);  // size of the format block
  PutLe(out, 1, 2);   // PCM
  PutLe(out, 1, 2);   // mono
  PutLe(out, static_cast<uint32_t>(sampleRate), 4);
  PutLe(out, static_cast<uint32_t>(sampleRate) * 2, 4);  // bytes per second
  PutLe(out, 2, 2);                                      // bytes per frame
  PutLe(out, 16, 2);                                     // bits per sample
  out += "data";
  PutLe(out, dataBytes, 4);
  // The unsigned cast keeps the two's complement bits, so -2 is stored as FE FF.
  for (int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);

  const std::filesystem::path temporary = PrepareTemporary(file);
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Closing flushes the buffer, so the test below catches a failed open, write or flush.
    stream.close();
    if (!stream) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw std::runtime_error("cannot write " + file.string());
    }
  }
  MoveIntoPlace(temporary, file);
}

}  // namespace plimsy::assetgen
