// output_files.h: writing the generator's results: PNG pictures through SDL2_image and WAV
// sounds written by hand. Each file is written under a temporary name and renamed into place,
// so an interrupted run never leaves a half-written file behind. Build-time code; one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "asset_generator/raster.h"

namespace plimsy::assetgen {

// Writes 8-bit RGBA (straight alpha), creating missing folders. Throws std::runtime_error.
void WritePng(const Canvas& canvas, const std::filesystem::path& file);

// Writes 16-bit PCM mono at `sampleRate`, creating missing folders. Throws std::runtime_error.
void WriteWav(const std::vector<int16_t>& samples, int sampleRate,
              const std::filesystem::path& file);

}  // namespace plimsy::assetgen
