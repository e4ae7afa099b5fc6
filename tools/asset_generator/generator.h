// generator.h: makes every picture and sound of the application into an output folder.
// Build-time code, run by the `plimsy_assetgen` program; one thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plimsy::assetgen {

// The list of everything written, one path per line relative to the output folder, written
// last so that its presence means the run completed.
inline constexpr const char* kManifestName = "manifest.txt";

// Reads the palette colours from <assetsDir>/palettes.json and writes every picture (PNG) and
// sound (WAV) under outDir, replacing older files; pictures and sounds that the previous run's
// manifest lists but this run no longer makes (a shorter palette) are removed. Returns the
// written paths relative to outDir (manifest excluded), in the order written. Throws
// std::runtime_error, naming the file, when the palettes cannot be read or a file cannot be
// written; the manifest is then left as it was.
std::vector<std::string> GenerateAll(const std::filesystem::path& assetsDir,
                                     const std::filesystem::path& outDir);

}  // namespace plimsy::assetgen
