// platform/audio.h: sound clips and the sources that play them: the background music, looping,
// and short effects such as the button click, which may overlap each other.
// Main thread only. Backends: [x] sdl (SDL2_mixer on the default audio device; platform/sdl/)
//                              [x] headless (silent: a voice lasts its clip's length on the
//                                  engine's clock, so waits and isPlaying behave as with sound)
//
// Which one plays: an engine in an SDL window (platform/sdl_engine.h) opens the audio device the
// first time anything is played; a headless engine stays silent unless
// AudioSystem::UseDevice(true) asks for the device. When the device cannot be opened (no sound
// card, a server, SDL_AUDIODRIVER naming nothing usable) the engine goes on silent: exactly one
// info line says so, nothing fails, and every operation behaves as it does with sound.
// SDL_AUDIODRIVER=dummy gives a device that plays into nothing (tests).
//
// Voices. Every Play or PlayOneShot starts one voice on a mixing channel (16 of them). A looping
// voice plays its clip again and again without a gap (the sample after the last one is the
// first one) until it is stopped; any other voice ends by itself after its clip. With all
// channels busy a new voice takes the channel of the oldest voice that does not loop. Voices of
// a source stop when the source is disabled or destroyed. Volumes are 0 to 1 (a voice's volume
// scales its clip linearly); the device adds voices up and clamps the sum, so voices meant to
// sound together should keep their peaks below full scale between them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace plimsy::platform {

// A decoded sound: a WAV file (PCM, 8 to 32 bits, mono or stereo, any rate), as written by
// tools/asset_generator. Shared, immutable.
class AudioClip {
 public:
  // Reads and checks a WAV file. Null, with `error` filled, when the file is missing, larger
  // than kMaxAudioFileBytes, or not a WAV file SDL can read (the caller decides what to log;
  // the files facility notes only reads that fail oddly).
  static std::shared_ptr<AudioClip> Load(const std::string& path, std::string* error = nullptr);
  // The same from bytes in memory; `name` says where they came from in messages.
  static std::shared_ptr<AudioClip> FromBytes(std::vector<uint8_t> bytes, std::string name,
                                              std::string* error = nullptr);

  const std::string& name() const { return name_; }
  double length() const { return length_; }  // seconds
  int sampleRate() const { return rate_; }
  int channels() const { return channels_; }
  // The WAV file's bytes (the SDL backend decodes them for the device on first play).
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint64_t id() const { return id_; }

 private:
  AudioClip() = default;
  std::string name_;
  std::vector<uint8_t> bytes_;
  double length_ = 0;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t id_ = 0;
};

// Largest sound file AudioClip reads (a few minutes of CD-quality sound).
inline constexpr uint64_t kMaxAudioFileBytes = 64ull << 20;

// The sound of one engine: the device (or its silent stand-in) and the voices.
class AudioSystem {
 public:
  explicit AudioSystem(Engine& engine);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  static AudioSystem& Of(Engine& engine) { return engine.Service<AudioSystem>(); }

  // Whether sound should reach the device (SDL engines: yes; headless ones: no). Only before
  // the first voice or HasDevice(): the device is opened once, then the choice is fixed.
  void UseDevice(bool on);
  // Opens the device now if it is wanted and not yet tried; true when sound reaches one.
  bool HasDevice();

  using VoiceId = uint64_t;
  // Starts a voice of `clip` (null gives no voice: 0). Volume is clamped to 0..1.
  VoiceId Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop);
  void Stop(VoiceId voice);
  void StopAll();
  bool IsPlaying(VoiceId voice) const;
  void SetVolume(VoiceId voice, float volume);
  // Voices sounding now.
  int PlayingCount() const;

  static constexpr int kChannels = 16;

  struct State;  // shared with the sources, which outlive the system at engine shutdown

 private:
  friend class AudioSource;
  std::shared_ptr<State> state_;
  uint64_t lateHook_ = 0;
};

// Plays clips on the scene object it is attached to. Settings are read when a voice starts,
// except volume, which also follows into the voices already playing (in step 5).
class AudioSource : public Component {
 public:
  PLIMSY_COMPONENT(AudioSource)
  AudioSource() = default;
  // A copy has the same settings and plays nothing.
  AudioSource(const AudioSource& other);

  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume = 1;  // 0 to 1

  // Plays the clip from its beginning; a voice this source started with Play is stopped first
  // (one-shots go on). Does nothing without a clip or while the source is not active and
  // enabled.
  void Play();
  // Starts another voice of `other` (or of the source's own clip) at volume x volumeScale that
  // never loops; earlier voices keep sounding, so quick clicks overlap instead of cutting each
  // other off.
  void PlayOneShot(const std::shared_ptr<AudioClip>& other, float volumeScale = 1);
  void PlayOneShot(float volumeScale = 1) { PlayOneShot(clip, volumeScale); }
  // Stops every voice of this source.
  void Stop();
  // Whether any voice of this source is sounding.
  bool isPlaying() const;

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  AudioSystem::VoiceId StartVoice(const std::shared_ptr<AudioClip>& c, float v, bool looping);
  void Forget();  // drops voices that have ended

  std::weak_ptr<AudioSystem::State> system_;
  AudioSystem::VoiceId main_ = 0;
  struct Shot {
    AudioSystem::VoiceId id;
    float scale;
  };
  std::vector<Shot> shots_;
  float appliedVolume_ = 1;
};

}  // namespace plimsy::platform
