// palettes.h: the palette colours the generator needs ("Crayon", "Chalk" and "Stars" of
// assets/palettes.json), read with simdjson's DOM. Build-time code; any thread.
#pragma once

#include <filesystem>
#include <vector>

#include "asset_generator/raster.h"

namespace plimsy::assetgen {

struct PictureColours {
  std::vector<Rgba> crayon;  // one per "Crayon" entry, in order
  std::vector<Rgba> chalk;   // one per "Chalk" entry, in order
  std::vector<Rgba> stars;   // one per "Stars" entry, in order
};

// Reads the three palettes. Throws std::runtime_error naming the file and the field when the file
// cannot be read, a palette is missing or empty, or a colour is not 3 or 4 numbers in 0..1.
PictureColours ReadPictureColours(const std::filesystem::path& palettesFile);

}  // namespace plimsy::assetgen
