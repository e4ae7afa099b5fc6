// sounds.h: the synthesised sounds: a soft click for buttons, the sparkle of a drawing kept,
// and a gentle background tune that loops without a seam. Deterministic; build-time code; any
// thread.
#pragma once

#include <cstdint>
#include <vector>

namespace plimsy::assetgen {

inline constexpr int kClickSampleRate = 44100;
inline constexpr int kMusicSampleRate = 22050;

// About 70 ms: a rounded pop whose pitch drops quickly, starting and ending at silence.
std::vector<int16_t> SynthesizeClick();

// About 0.7 s: a soft upward swish, then two bright bell notes a fifth apart, rising (the
// drawing flies into its place and lands), starting and ending at silence. Its peak plus the
// music's stays below full scale.
std::vector<int16_t> SynthesizeKeep();

// 24 seconds (12 bars at 120 beats a minute) of a music-box melody over a plucked arpeggio and
// a soft triangle bass. Notes that ring past the end wrap round to the start, so the file
// loops seamlessly. Its peak plus the click's stays below full scale, so a click over the music
// never clips in the mix.
std::vector<int16_t> SynthesizeMusic();

}  // namespace plimsy::assetgen
