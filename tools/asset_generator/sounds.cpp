#include "asset_generator/sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "asset_generator/noise.h"

namespace plimsy::assetgen {

namespace {

constexpr double kTau = 2 * std::numbers::pi;

// Scales so that the loudest sample reaches `peak` (of full scale) and converts to 16 bits.
std::vector<int16_t> ToPcm(const std::vector<double>& signal, double peak) {
  double loudest = 0;
  for (double s : signal) loudest = std::max(loudest, std::fabs(s));
  const double gain = loudest > 0 ? peak * 32767.0 / loudest : 0;
  std::vector<int16_t> out(signal.size());
  for (size_t i = 0; i < signal.size(); ++i) {
    out[i] = static_cast<int16_t>(std::lround(std::clamp(signal[i] * gain, -32767.0, 32767.0)));
  }
  return out;
}

double MidiToHz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

double Triangle(double phase) {
  const double t = phase / kTau - std::floor(phase / kTau);
  return 4 * std::fabs(t - 0.5) - 1;
}

enum class Voice { Melody, Arpeggio, Bass };

// Adds one note into a looping buffer: samples past the end land at the start again. The
// oscillator and the envelopes run as recurrences (a rotation and per-sample factors), which
// keeps a whole tune to a few multiplications per sample.
void AddNote(std::vector<double>& loop, int rate, Voice voice, double start, double hold, int midi,
             double level) {
  double attack, decay, release;
  switch (voice) {
    case Voice::Melody:
      attack = 0.012, decay = 0.7, release = 0.25;
      break;
    case Voice::Arpeggio:
      attack = 0.006, decay = 0.3, release = 0.2;
      break;
    default:
      attack = 0.03, decay = 1.6, release = 0.12;
      break;
  }
  const double step = kTau * MidiToHz(midi) / rate;
  const double cosStep = std::cos(step), sinStep = std::sin(step);
  const double decayStep = std::exp(-1.0 / (decay * rate));
  const double releaseStep = std::exp(-1.0 / (release * rate));
  const double brightStep = std::exp(-1.0 / (0.15 * rate));  // fading overtone of the melody
  const size_t length = static_cast<size_t>((hold + release * 6) * rate);
  const size_t holdSamples = static_cast<size_t>(hold * rate);
  const size_t attackSamples = std::max<size_t>(1, static_cast<size_t>(attack * rate));
  const size_t first = static_cast<size_t>(std::lround(start * rate));
  double sinPhase = 0, cosPhase = 1, env = 1, bright = 1;
  for (size_t i = 0; i < length; ++i) {
    double wave;
    switch (voice) {
      case Voice::Melody: {
        const double s2 = 2 * sinPhase * cosPhase;
        const double s3 = sinPhase * (3 - 4 * sinPhase * sinPhase);
        wave = sinPhase + 0.18 * bright * s2 + 0.06 * s3;
        break;
      }
      case Voice::Arpeggio:
        wave = sinPhase + 0.2 * sinPhase * cosPhase;
        break;
      default:
        wave = Triangle(step * static_cast<double>(i));
        break;
    }
    const double rise = std::min(1.0, static_cast<double>(i) / static_cast<double>(attackSamples));
    loop[(first + i) % loop.size()] += level * rise * env * wave;
    env *= i < holdSamples ? decayStep : decayStep * releaseStep;
    bright *= brightStep;
    const double nextSin = sinPhase * cosStep + cosPhase * sinStep;
    cosPhase = cosPhase * cosStep - sinPhase * sinStep;
    sinPhase = nextSin;
  }
}

}  // namespace

std::vector<int16_t> SynthesizeClick() {
  constexpr int kRate = kClickSampleRate;
  const size_t count = static_cast<size_t>(0.07 * kRate);
  std::vector<double> signal(count);
  Rng rng(0xC11C);
  double phase = 0, smoothedNoise = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = 330 + 950 * std::exp(-t / 0.010);
    phase += kTau * hz / kRate;
    const double body = std::sin(phase) * (1 - std::exp(-t / 0.0012)) * std::exp(-t / 0.016);
    // A breath of softened noise at the very start gives the pop its touch.
    smoothedNoise += 0.25 * ((rng.Unit() * 2 - 1) - smoothedNoise);
    const double touch = 0.22 * smoothedNoise * std::exp(-t / 0.0025);
    const double fadeOut = std::min(1.0, (static_cast<double>(count - 1 - i)) / (0.008 * kRate));
    signal[i] = (body + touch) * fadeOut;
  }
  signal.front() = 0;
  return ToPcm(signal, 0.55);
}

std::vector<int16_t> SynthesizeKeep() {
  constexpr int kRate = kClickSampleRate;
  const size_t count = static_cast<size_t>(0.7 * kRate);
  std::vector<double> signal(count);
  Rng rng(0x4EE9);
  // The swish: noise through a resonant low-pass whose pitch rises, swelling and fading.
  double low = 0, band = 0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (t > 0.32) break;
    const double cutoff = 500 + 3500 * (t / 0.32);
    const double f = 2 * std::sin(std::numbers::pi * cutoff / kRate);
    const double noise = rng.Unit() * 2 - 1;
    low += f * band;
    band += f * (noise - low - 0.6 * band);
    const double swell = std::sin(std::numbers::pi * t / 0.32);
    signal[i] += 0.35 * band * swell * swell;
  }
  // The landing: two bell notes (a fundamental with softer, quickly fading partials).
  struct Bell {
    double at, hz;
  };
  for (const Bell& b : {Bell{0.24, 1318.5}, Bell{0.36, 1975.5}}) {
    const size_t first = static_cast<size_t>(b.at * kRate);
    for (size_t i = first; i < count; ++i) {
      const double t = static_cast<double>(i - first) / kRate;
      const double attack = 1 - std::exp(-t / 0.002);
      const double tone = std::sin(kTau * b.hz * t) * std::exp(-t / 0.18) +
                          0.35 * std::sin(kTau * b.hz * 2.01 * t) * std::exp(-t / 0.06) +
                          0.15 * std::sin(kTau * b.hz * 3.02 * t) * std::exp(-t / 0.03);
      signal[i] += 0.5 * attack * tone;
    }
  }
  const double fade = 0.05 * kRate;
  for (size_t i = 0; i < count; ++i) {
    const double left = static_cast<double>(count - 1 - i);
    if (left < fade) signal[i] *= left / fade;
  }
  signal.front() = 0;
  return ToPcm(signal, 0.5);
}

std::vector<int16_t> SynthesizeMusic() {
  constexpr int kRate = kMusicSampleRate;
  constexpr double kBeat = 0.5;  // 120 beats a minute
  constexpr double kEighth = kBeat / 2;
  constexpr int kBars = 12;
  std::vector<double> loop(static_cast<size_t>(kBars * 4 * kBeat * kRate));

  // Chord of each bar, as a root for the bass and three tones for the arpeggio:
  // C Am F G | C Am Dm G | F G C G.
  struct Chord {
    int bass;
    int tones[3];
  };
  constexpr Chord kC{48, {60, 64, 67}}, kAm{45, {57, 60, 64}}, kF{41, {57, 60, 65}},
      kG{43, {55, 59, 62}}, kDm{50, {57, 62, 65}};
  const Chord bars[kBars] = {kC, kAm, kF, kG, kC, kAm, kDm, kG, kF, kG, kC, kG};

  // The tune, as (eighth within the bar, length in eighths, note) per bar.
  struct Note {
    int at, length, midi;
  };
  const std::vector<std::vector<Note>> tune = {
      {{0, 2, 76}, {2, 2, 79}, {4, 2, 76}, {6, 2, 72}},
      {{0, 2, 72}, {2, 2, 76}, {4, 4, 81}},
      {{0, 2, 81}, {2, 1, 79}, {3, 1, 77}, {4, 2, 81}, {6, 2, 84}},
      {{0, 2, 83}, {2, 2, 79}, {4, 4, 74}},
      {{0, 2, 76}, {2, 2, 79}, {4, 2, 84}, {6, 2, 79}},
      {{0, 2, 81}, {2, 1, 79}, {3, 1, 76}, {4, 4, 72}},
      {{0, 2, 74}, {2, 2, 77}, {4, 2, 81}, {6, 2, 77}},
      {{0, 4, 79}, {4, 2, 74}, {6, 2, 71}},
      {{0, 2, 84}, {2, 2, 81}, {4, 2, 77}, {6, 2, 81}},
      {{0, 2, 79}, {2, 2, 83}, {4, 2, 86}, {6, 2, 83}},
      {{0, 4, 84}, {4, 2, 79}, {6, 2, 76}},
      {{0, 2, 74}, {2, 2, 79}, {4, 4, 71}},
  };
  constexpr int kArpeggio[8] = {0, 1, 2, 1, 0, 1, 2, 1};

  for (int bar = 0; bar < kBars; ++bar) {
    const double barStart = bar * 4 * kBeat;
    const Chord& chord = bars[bar];
    AddNote(loop, kRate, Voice::Bass, barStart, 2 * kBeat * 0.9, chord.bass, 0.20);
    AddNote(loop, kRate, Voice::Bass, barStart + 2 * kBeat, 2 * kBeat * 0.9, chord.bass + 7, 0.16);
    for (int step = 0; step < 8; ++step) {
      const int tone = chord.tones[kArpeggio[step]];
      AddNote(loop, kRate, Voice::Arpeggio, barStart + step * kEighth, kEighth, tone,
              step % 2 == 0 ? 0.075 : 0.055);
    }
    for (const Note& n : tune[static_cast<size_t>(bar)]) {
      AddNote(loop, kRate, Voice::Melody, barStart + n.at * kEighth, n.length * kEighth * 0.92,
              n.midi, 0.22);
    }
  }
  // A gentle limiter keeps the sum round where voices pile up. The peak leaves room for a click
  // on top (the mixer adds voices up): the two together stay below full scale.
  for (double& s : loop) s = std::tanh(1.5 * s);
  return ToPcm(loop, 0.42);
}

}  // namespace plimsy::assetgen
