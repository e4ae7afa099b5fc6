// The SDL calls of platform/url.cpp and platform/audio.cpp (platform/sdl/sdl_services.h).
#include "platform/sdl/sdl_services.h"

#include <SDL.h>

namespace plimsy::platform {

bool OpenUrlWithDesktop(const std::string& address, std::string* why) {
  if (SDL_OpenURL(address.c_str()) == 0) return true;
  if (why) *why = SDL_GetError();
  return false;
}

std::optional<WavShape> ReadWavShape(std::span<const uint8_t> bytes, std::string* why) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_AudioSpec format{};
  Uint8* pcm = nullptr;
  Uint32 length = 0;
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &format, &pcm, &length)) {
    if (why) *why = SDL_GetError();
    return std::nullopt;
  }
  SDL_FreeWAV(pcm);
  WavShape shape;
  shape.rate = format.freq;
  shape.channels = format.channels;
  shape.frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
  shape.length = length;
  return shape;
}

}  // namespace plimsy::platform
