// The SDL2_mixer side of platform/audio.h: the opened audio device, its mixing channels and
// the clips decoded for it. Used by AudioSystem only. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct Mix_Chunk;

namespace plimsy::platform {

class AudioClip;

class MixerDevice {
 public:
  // Starts SDL's audio subsystem and opens the default device with `channels` mixing channels;
  // null, with `why` filled, when there is no device.
  static std::unique_ptr<MixerDevice> Open(int channels, std::string* why);
  ~MixerDevice();
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  // What was opened ("dummy, 44100 Hz, 2 channels").
  const std::string& description() const { return description_; }

  // Plays `clip` on `channel` (replacing what it played) at volume 0..1, forever when `loop`.
  // False, with `why`, when the clip cannot be decoded for the device.
  bool Play(int channel, const AudioClip& clip, float volume, bool loop, std::string* why);
  void Halt(int channel);
  bool Playing(int channel) const;
  void SetVolume(int channel, float volume);
  // Frees the decoded copy of a clip nothing plays any more.
  void Release(uint64_t clipId);

 private:
  MixerDevice() = default;
  std::unordered_map<uint64_t, Mix_Chunk*> chunks_;
  std::string description_;
};

}  // namespace plimsy::platform
