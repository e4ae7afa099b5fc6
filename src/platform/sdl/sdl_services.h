// The SDL calls the portable parts of platform/ make (platform/url.cpp, platform/audio.cpp),
// behind functions that show no SDL type, so that only this folder includes SDL.
// Main thread for OpenUrlWithDesktop; ReadWavShape may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace plimsy::platform {

// Hands the address to the desktop's handler (SDL_OpenURL). False, with SDL's reason in `why`,
// when none could be started.
bool OpenUrlWithDesktop(const std::string& address, std::string* why);

// What SDL's WAV reader finds in a WAV file's bytes (it needs no audio device): the sample
// rate, the channels and the sizes of a sample frame and of all the samples. Empty, with SDL's
// reason in `why`, when SDL cannot read it. A format SDL reads but that cannot be played shows a
// frameBytes or rate of 0.
struct WavShape {
  int rate = 0;
  int channels = 0;
  int frameBytes = 0;   // bytes of one sample frame (all channels)
  uint32_t length = 0;  // bytes of sample data
};
std::optional<WavShape> ReadWavShape(std::span<const uint8_t> bytes, std::string* why);

}  // namespace plimsy::platform
