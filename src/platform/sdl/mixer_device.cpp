// The audio device through SDL2_mixer (platform/sdl/mixer_device.h).
#include "platform/sdl/mixer_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"

namespace plimsy::platform {
namespace {

// 44.1 kHz stereo, 1024 frames a buffer: about 23 ms from a press to its click, and enough
// slack that a busy frame does not starve the device.
constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;

int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<MixerDevice> MixerDevice::Open(int channels, std::string* why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why) *why = SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
    if (why) *why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(channels);
  Mix_Volume(-1, MIX_MAX_VOLUME);
  std::unique_ptr<MixerDevice> device(new MixerDevice());
  int rate = 0, outChannels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &outChannels);
  const char* driver = SDL_GetCurrentAudioDriver();
  device->description_ = std::string(driver ? driver : "unknown driver") + ", " +
                         std::to_string(rate) + " Hz, " + std::to_string(outChannels) + " channels";
  return device;
}

MixerDevice::~MixerDevice() {
  Mix_HaltChannel(-1);
  for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerDevice::Play(int channel, const AudioClip& clip, float volume, bool loop,
                       std::string* why) {
  Mix_Chunk*& chunk = chunks_[clip.id()];
  if (!chunk) {
    const std::vector<uint8_t>& bytes = clip.bytes();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
      chunks_.erase(clip.id());
      if (why) *why = Mix_GetError();
      return false;
    }
  }
  Mix_HaltChannel(channel);
  Mix_Volume(channel, MixVolume(volume));
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
    if (why) *why = Mix_GetError();
    return false;
  }
  return true;
}

void MixerDevice::Halt(int channel) {
  Mix_HaltChannel(channel);
}

bool MixerDevice::Playing(int channel) const {
  return Mix_Playing(channel) != 0;
}

void MixerDevice::SetVolume(int channel, float volume) {
  Mix_Volume(channel, MixVolume(volume));
}

void MixerDevice::Release(uint64_t clipId) {
  auto it = chunks_.find(clipId);
  if (it == chunks_.end()) return;
  Mix_FreeChunk(it->second);  // halts any channel still playing it
  chunks_.erase(it);
}

}  // namespace plimsy::platform
