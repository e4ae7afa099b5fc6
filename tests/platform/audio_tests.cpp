// Sound: clips from the generated WAV files, voices that end, loop and overlap on the silent
// stand-in (timed by the headless engine's clock), and the real mixer on SDL's dummy device and
// with no device at all.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl_engine.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using testing::LogCapture;
using testing::TempDir;

std::string Generated(const std::string& name) {
  return std::string(PLIMSY_GENERATED_DIR) + "/sounds/" + name;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_.empty())
      unsetenv(name_.c_str());
    else
      setenv(name_.c_str(), old_.c_str(), 1);
  }

 private:
  std::string name_, old_;
};

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    click = AudioClip::Load(Generated("click.wav"), &error);
    ASSERT_TRUE(click) << error;
    music = AudioClip::Load(Generated("music.wav"), &error);
    ASSERT_TRUE(music) << error;
  }
  AudioSource* NewSource(const std::shared_ptr<AudioClip>& clip, bool loop = false) {
    GameObject* object = GameObject::Create("speaker");
    AudioSource* source = object->AddComponent<AudioSource>();
    source->clip = clip;
    source->loop = loop;
    return source;
  }

  std::string error;
  std::shared_ptr<AudioClip> click, music;
};

TEST_F(AudioTest, TheGeneratedSoundsLoadWithTheirLengths) {
  EXPECT_NEAR(click->length(), 0.07, 0.001);
  EXPECT_EQ(click->sampleRate(), 44100);
  EXPECT_NEAR(music->length(), 24.0, 0.001);
  EXPECT_EQ(music->channels(), 1);
  EXPECT_NE(click->id(), music->id());
}

TEST_F(AudioTest, FilesThatAreNoSoundsAreRefusedWithAReason) {
  TempDir dir;
  testing::WriteRaw(dir.File("text.wav"), "RIFF but not really a sound at all");
  testing::WriteRaw(dir.File("empty.wav"), "");
  std::string wav = testing::ReadRaw(Generated("click.wav"));
  testing::WriteRaw(dir.File("cut.wav"), wav.substr(0, 30));  // the header cut short
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.File("missing.wav"), "no such file"}, {dir.path(), "it is a folder"},
      {dir.File("text.wav"), "not a WAV file"},  {dir.File("empty.wav"), "not a sound file"},
      {dir.File("cut.wav"), "not a WAV file"},
  };
  LogCapture log;  // the files facility notes the folder
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(AudioClip::Load(c.path, &why)) << c.path;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
  }
}

// ---- Silent (headless) ----------------------------------------------------------------------

TEST_F(AudioTest, AHeadlessEngineIsSilentButAVoiceLastsItsClipsLength) {
  HeadlessEngine engine;
  LogCapture log;
  AudioSource* source = NewSource(click);
  EXPECT_FALSE(AudioSystem::Of(engine).HasDevice());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  engine.StepFrames(3, 0.02);  // 60 ms of a 70 ms click
  EXPECT_TRUE(source->isPlaying());
  engine.Step(0.02);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(AudioSystem::Of(engine).PlayingCount(), 0);
  EXPECT_TRUE(log.lines().empty()) << "a headless engine asks for no device";
}

TEST_F(AudioTest, LoopingMusicPlaysUntilStoppedAndStopsAtOnce) {
  HeadlessEngine engine;
  AudioSource* source = NewSource(music, true);
  source->Play();
  engine.StepFrames(60, 1.0);  // a minute: the 24-second tune came round twice
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(AudioSystem::Of(engine).PlayingCount(), 0);
}

TEST_F(AudioTest, PlayRestartsTheSourceWhileOneShotsOverlap) {
  HeadlessEngine engine;
  AudioSystem& audio = AudioSystem::Of(engine);
  AudioSource* source = NewSource(click);
  source->Play();
  engine.Step(0.05);
  source->Play();  // restarted: one voice, 70 ms from now
  EXPECT_EQ(audio.PlayingCount(), 1);
  engine.Step(0.05);
  EXPECT_TRUE(source->isPlaying()) << "the restart counts from the second Play";

  audio.StopAll();
  source->PlayOneShot();
  engine.Step(0.03);
  source->PlayOneShot();
  engine.Step(0.03);
  source->PlayOneShot();
  EXPECT_EQ(audio.PlayingCount(), 3) << "quick clicks sound together";
  engine.Step(0.02);  // the first click is over (80 ms)
  EXPECT_EQ(audio.PlayingCount(), 2);
  source->Stop();
  EXPECT_EQ(audio.PlayingCount(), 0);
}

TEST_F(AudioTest, WithEveryChannelBusyANewClickTakesTheOldestClickNotTheMusic) {
  HeadlessEngine engine;
  AudioSystem& audio = AudioSystem::Of(engine);
  AudioSource* background = NewSource(music, true);
  AudioSource* clicks = NewSource(click);
  background->Play();
  for (int i = 0; i < AudioSystem::kChannels + 5; ++i) clicks->PlayOneShot();
  EXPECT_EQ(audio.PlayingCount(), AudioSystem::kChannels);
  EXPECT_TRUE(background->isPlaying());
}

TEST_F(AudioTest, ASourceStopsWhenDisabledOrDestroyedAndACopyPlaysNothing) {
  HeadlessEngine engine;
  AudioSystem& audio = AudioSystem::Of(engine);
  AudioSource* source = NewSource(music, true);
  source->volume = 0.4f;
  source->Play();
  source->gameObject().SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();  // inactive: ignored
  EXPECT_EQ(audio.PlayingCount(), 0);

  source->gameObject().SetActive(true);
  source->Play();
  GameObject* copy = GameObject::Instantiate(source->gameObject());
  AudioSource* twin = copy->GetComponent<AudioSource>();
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->clip, music);
  EXPECT_TRUE(twin->loop);
  EXPECT_FLOAT_EQ(twin->volume, 0.4f);
  EXPECT_FALSE(twin->isPlaying());

  GameObject::Destroy(&source->gameObject());
  engine.Step(0.02);
  EXPECT_EQ(audio.PlayingCount(), 0);
}

TEST_F(AudioTest, NothingIsPlayedWithoutAClipOrOutsideAnEngine) {
  AudioSource loose;  // on no object, with no engine
  loose.clip = click;
  loose.PlayOneShot();
  EXPECT_FALSE(loose.isPlaying());
  HeadlessEngine engine;
  AudioSource* source = NewSource(nullptr);
  source->Play();
  source->PlayOneShot();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(AudioSystem::Of(engine).Play(nullptr, 1, false), 0u);
}

// ---- The mixer ------------------------------------------------------------------------------

TEST_F(AudioTest, NoDeviceMeansSilenceAndOneInfoLineNeverAFailure) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  HeadlessEngine engine;
  AudioSystem& audio = AudioSystem::Of(engine);
  audio.UseDevice(true);
  LogCapture log;
  AudioSource* background = NewSource(music, true);
  AudioSource* clicks = NewSource(click);
  background->Play();
  clicks->PlayOneShot();
  clicks->PlayOneShot();
  EXPECT_FALSE(audio.HasDevice());
  EXPECT_TRUE(background->isPlaying());
  EXPECT_EQ(audio.PlayingCount(), 3);
  engine.StepFrames(10, 0.01);
  EXPECT_EQ(audio.PlayingCount(), 1) << "the clicks ended on the engine's clock";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Info);
  EXPECT_NE(log.lines()[0].text.find("no audio device"), std::string::npos) << log.lines()[0].text;
}

TEST_F(AudioTest, TheDummyDeviceMixesTheMusicAndOverlappingClicks) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  HeadlessEngine engine;
  AudioSystem& audio = AudioSystem::Of(engine);
  audio.UseDevice(true);
  LogCapture log;
  ASSERT_TRUE(audio.HasDevice());
  EXPECT_EQ(log.CountContaining("sound on dummy"), 1);
  AudioSource* background = NewSource(music, true);
  AudioSource* clicks = NewSource(click);
  background->volume = 0.5f;
  background->Play();
  clicks->PlayOneShot();
  clicks->PlayOneShot();
  EXPECT_TRUE(background->isPlaying());
  EXPECT_EQ(audio.PlayingCount(), 3);
  background->volume = 0.2f;  // follows into the playing voice in step 5
  engine.Step(0.01);
  EXPECT_TRUE(background->isPlaying());
  background->Stop();
  EXPECT_FALSE(background->isPlaying());
  clicks->Stop();
  EXPECT_EQ(audio.PlayingCount(), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

TEST_F(AudioTest, AnSdlWindowOpensTheDeviceByItself) {
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  EngineOptions options;
  options.width = 320;
  options.height = 200;
  options.targetFrameRate = 0;
  std::string why;
  std::unique_ptr<Engine> engine = CreateSdlEngine(options, &why);
  ASSERT_TRUE(engine) << why;
  EXPECT_TRUE(AudioSystem::Of(*engine).HasDevice());
  AudioSource* source = NewSource(music, true);
  source->Play();
  engine->RunFrame(1.0 / 60);
  EXPECT_TRUE(source->isPlaying());
  engine.reset();  // shuts down with the music playing (the sanitizer build watches this)
}

}  // namespace
}  // namespace plimsy::platform
