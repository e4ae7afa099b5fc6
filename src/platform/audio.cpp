// Clips, voices and sources (platform/audio.h). The voice table is the same with and without a
// device: channels are handed out here, and without a device a voice sounds for its clip's
// length on the engine's clock.
#include "platform/audio.h"

#include <algorithm>
#include <unordered_map>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/sdl/mixer_device.h"
#include "platform/sdl/sdl_services.h"
#include "platform/sdl_engine.h"

namespace plimsy::platform {

// ---- Clips ----------------------------------------------------------------------------------

namespace {
uint64_t NextClipId() {
  static uint64_t next = 1;
  return next++;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, std::string* error) {
  BytesReadResult read = ReadBytes(path, kMaxAudioFileBytes);
  if (!read) {
    if (error) {
      switch (read.status) {
        case ReadStatus::NotFound:
          *error = path + ": no such file";
          break;
        case ReadStatus::NotRegularFile:
          *error = path + ": " + WhyNotARegularFile(path);
          break;
        case ReadStatus::TooLarge:
          *error = path + ": larger than " + std::to_string(kMaxAudioFileBytes) + " bytes";
          break;
        default:
          *error = path + ": cannot be read";
          break;
      }
    }
    return nullptr;
  }
  return FromBytes(std::move(read.data), path, error);
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::vector<uint8_t> bytes, std::string name,
                                                std::string* error) {
  if (bytes.empty() || bytes.size() > kMaxAudioFileBytes) {
    if (error) *error = name + ": not a sound file";
    return nullptr;
  }
  // SDL's WAV reader needs no device; it checks the file and tells its length.
  std::string why;
  std::optional<WavShape> wav = ReadWavShape(bytes, &why);
  if (!wav) {
    if (error) *error = name + ": not a WAV file SDL can read (" + why + ")";
    return nullptr;
  }
  if (wav->frameBytes <= 0 || wav->rate <= 0) {
    if (error) *error = name + ": a WAV file without a usable format";
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->bytes_ = std::move(bytes);
  clip->rate_ = wav->rate;
  clip->channels_ = wav->channels;
  clip->length_ =
      static_cast<double>(wav->length / static_cast<uint32_t>(wav->frameBytes)) / wav->rate;
  clip->id_ = NextClipId();
  return clip;
}

// ---- The voice table ------------------------------------------------------------------------

struct AudioSystem::State {
  Engine* engine = nullptr;
  bool wantDevice = false;
  bool tried = false;
  std::unique_ptr<MixerDevice> device;

  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<AudioClip> clip;
    int channel = 0;
    double start = 0;  // engine time when it started
    bool loop = false;
  };
  std::vector<Voice> voices;  // oldest first; ended ones are pruned once a frame
  VoiceId next = 1;
  // Clips the device holds a decoded copy of, freed once the clip is gone.
  std::unordered_map<uint64_t, std::weak_ptr<AudioClip>> decoded;

  double Now() const { return engine ? engine->Time() : 0; }

  bool EnsureDevice() {
    if (!tried && wantDevice) {
      tried = true;
      std::string why;
      device = MixerDevice::Open(kChannels, &why);
      if (device) {
        LogInfo("sound on " + device->description());
      } else {
        LogInfo("no audio device (" + why + "); the sound is off");
      }
    }
    tried = true;
    return device != nullptr;
  }

  bool Sounding(const Voice& v) const {
    if (device) return device->Playing(v.channel);
    return v.loop ? v.clip->length() > 0 : Now() < v.start + v.clip->length();
  }

  Voice* Find(VoiceId id) {
    for (Voice& v : voices)
      if (v.id == id) return &v;
    return nullptr;
  }

  void Remove(VoiceId id) {
    voices.erase(
        std::remove_if(voices.begin(), voices.end(), [id](const Voice& v) { return v.id == id; }),
        voices.end());
  }

  // A free channel: one no sounding voice holds; else the oldest voice that does not loop
  // gives its channel up (else the oldest voice).
  int TakeChannel() {
    Prune();
    bool used[kChannels] = {};
    for (const Voice& v : voices) used[v.channel] = true;
    for (int c = 0; c < kChannels; ++c)
      if (!used[c]) return c;
    auto victim =
        std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return !v.loop; });
    if (victim == voices.end()) victim = voices.begin();
    int channel = victim->channel;
    if (device) device->Halt(channel);
    voices.erase(victim);
    return channel;
  }

  VoiceId Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!clip) return 0;
    EnsureDevice();
    Voice v;
    v.id = next++;
    v.clip = clip;
    v.channel = TakeChannel();
    v.start = Now();
    v.loop = loop;
    if (device) {
      std::string why;
      if (!device->Play(v.channel, *clip, std::clamp(volume, 0.0f, 1.0f), loop, &why)) {
        LogOnce(LogLevel::Warning, "audio:" + clip->name(),
                "cannot play " + clip->name() + ": " + why);
        return 0;
      }
      decoded[clip->id()] = clip;
    }
    voices.push_back(std::move(v));
    return voices.back().id;
  }

  void Stop(VoiceId id) {
    Voice* v = Find(id);
    if (!v) return;
    if (device) device->Halt(v->channel);
    Remove(id);
  }

  bool IsPlaying(VoiceId id) {
    Voice* v = Find(id);
    return v && Sounding(*v);
  }

  void Prune() {
    voices.erase(std::remove_if(voices.begin(), voices.end(),
                                [this](const Voice& v) { return !Sounding(v); }),
                 voices.end());
    if (!device) return;
    for (auto it = decoded.begin(); it != decoded.end();) {
      if (it->second.expired()) {
        device->Release(it->first);
        it = decoded.erase(it);
      } else {
        ++it;
      }
    }
  }
};

AudioSystem::AudioSystem(Engine& engine) : state_(std::make_shared<State>()) {
  state_->engine = &engine;
  state_->wantDevice = IsSdlEngine(engine);
  State* state = state_.get();
  lateHook_ = engine.AddLateUpdateHook([state] { state->Prune(); });
}

AudioSystem::~AudioSystem() {
  if (state_->engine) state_->engine->RemoveLateUpdateHook(lateHook_);
  state_->voices.clear();
  state_->decoded.clear();
  state_->device.reset();
  state_->engine = nullptr;
}

void AudioSystem::UseDevice(bool on) {
  if (!state_->tried) state_->wantDevice = on;
}

bool AudioSystem::HasDevice() {
  return state_->EnsureDevice();
}

AudioSystem::VoiceId AudioSystem::Play(const std::shared_ptr<AudioClip>& clip, float volume,
                                       bool loop) {
  return state_->Play(clip, volume, loop);
}

void AudioSystem::Stop(VoiceId voice) {
  state_->Stop(voice);
}

void AudioSystem::StopAll() {
  if (state_->device)
    for (const State::Voice& v : state_->voices) state_->device->Halt(v.channel);
  state_->voices.clear();
}

bool AudioSystem::IsPlaying(VoiceId voice) const {
  return state_->IsPlaying(voice);
}

void AudioSystem::SetVolume(VoiceId voice, float volume) {
  State::Voice* v = state_->Find(voice);
  if (v && state_->device) state_->device->SetVolume(v->channel, std::clamp(volume, 0.0f, 1.0f));
}

int AudioSystem::PlayingCount() const {
  int count = 0;
  for (const State::Voice& v : state_->voices) count += state_->Sounding(v) ? 1 : 0;
  return count;
}

// ---- Sources --------------------------------------------------------------------------------

AudioSource::AudioSource(const AudioSource& other)
    : Component(other), clip(other.clip), loop(other.loop), volume(other.volume) {}

AudioSystem::VoiceId AudioSource::StartVoice(const std::shared_ptr<AudioClip>& c, float v,
                                             bool looping) {
  if (!c || !isActiveAndEnabled()) return 0;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return 0;
  AudioSystem& audio = AudioSystem::Of(*engine);
  system_ = audio.state_;
  return audio.Play(c, v, looping);
}

void AudioSource::Play() {
  if (auto state = system_.lock()) state->Stop(main_);
  main_ = 0;
  appliedVolume_ = volume;
  main_ = StartVoice(clip, volume, loop);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& other, float volumeScale) {
  Forget();
  AudioSystem::VoiceId id = StartVoice(other, volume * volumeScale, false);
  if (id) shots_.push_back({id, volumeScale});
}

void AudioSource::Stop() {
  if (auto state = system_.lock()) {
    state->Stop(main_);
    for (const Shot& s : shots_) state->Stop(s.id);
  }
  main_ = 0;
  shots_.clear();
}

bool AudioSource::isPlaying() const {
  auto state = system_.lock();
  if (!state) return false;
  if (main_ && state->IsPlaying(main_)) return true;
  for (const Shot& s : shots_)
    if (state->IsPlaying(s.id)) return true;
  return false;
}

void AudioSource::Forget() {
  auto state = system_.lock();
  if (!state) {
    main_ = 0;
    shots_.clear();
    return;
  }
  if (main_ && !state->IsPlaying(main_)) main_ = 0;
  shots_.erase(std::remove_if(shots_.begin(), shots_.end(),
                              [&](const Shot& s) { return !state->IsPlaying(s.id); }),
               shots_.end());
}

void AudioSource::LateUpdate() {
  if (volume == appliedVolume_) return;
  appliedVolume_ = volume;
  auto state = system_.lock();
  if (!state || !state->device) return;
  const float v = std::clamp(volume, 0.0f, 1.0f);
  if (AudioSystem::State::Voice* voice = state->Find(main_))
    state->device->SetVolume(voice->channel, v);
  for (const Shot& s : shots_)
    if (AudioSystem::State::Voice* voice = state->Find(s.id))
      state->device->SetVolume(voice->channel, std::clamp(volume * s.scale, 0.0f, 1.0f));
}

void AudioSource::OnDisable() {
  Stop();
}

}  // namespace plimsy::platform
