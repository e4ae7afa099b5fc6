/*
 * Loads the palettes file once and turns three named palettes into colour lists. ReadPalette
 * checks each entry as it goes, and the first problem ends the read through Fail, so a caller gets
 * complete lists or an exception.
 */
#include "asset_generator/palettes.h"

#include <simdjson.h>

#include <stdexcept>
#include <string>

namespace plimsy::assetgen {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
  throw std::runtime_error(file.string() + ": " + what);
}

std::vector<Rgba> ReadPalette(const std::filesystem::path& file, simdjson::dom::element palettes,
                              const char* name) {
  simdjson::dom::array entries;
  // simdjson carries an error along the chain, so a missing key and a wrong type both show up in
  // this one test.
  if (palettes[name].get_array().get(entries) != simdjson::SUCCESS) {
    Fail(file, std::string("palettes.") + name + " is missing or not an array");
  }
  std::vector<Rgba> colours;
  size_t index = 0;
  for (simdjson::dom::element entry : entries) {
    const std::string field =
        std::string("palettes.") + name + "[" + std::to_string(index) + "].color";
    simdjson::dom::array components;
    if (entry["color"].get_array().get(components) != simdjson::SUCCESS) {
      Fail(file, field + " is missing or not an array");
    }
    // Alpha starts at 1, which is what a three-number colour keeps.
    float values[4] = {0, 0, 0, 1};
    size_t count = 0;
    for (simdjson::dom::element component : components) {
      double v = 0;
      // The count is tested first, so a fifth number is refused before it could be stored past the
      // end of `values`.
      if (count >= 4 || component.get_double().get(v) != simdjson::SUCCESS || !(v >= 0 && v <= 1)) {
        Fail(file, field + " must be 3 or 4 numbers in 0..1");
      }
      values[count++] = static_cast<float>(v);
    }
    if (count < 3) Fail(file, field + " must be 3 or 4 numbers in 0..1");
    colours.push_back({values[0], values[1], values[2], values[3]});
    ++index;
  }
  if (colours.empty()) Fail(file, std::string("palettes.") + name + " has no colours");
  return colours;
}

}  // namespace

PictureColours ReadPictureColours(const std::filesystem::path& palettesFile) {
  // The parser owns the parsed document, so it must outlive the elements used below. The colours
  // are copied out and do not depend on it.
  simdjson::dom::parser parser;
  simdjson::dom::element document;
  if (const auto error = parser.load(palettesFile.string()).get(document); error) {
    Fail(palettesFile,
         std::string("cannot be read as JSON (") + simdjson::error_message(error) + ")");
  }
  simdjson::dom::element palettes;
  if (document["palettes"].get(palettes) != simdjson::SUCCESS || !palettes.is_object()) {
    Fail(palettesFile, "\"palettes\" is missing or not an object");
  }
  PictureColours colours;
  colours.crayon = ReadPalette(palettesFile, palettes, "Crayon");
  colours.stars = ReadPalette(palettesFile, palettes, "Stars");
  colours.chalk = ReadPalette(palettesFile, palettes, "Chalk");
  return colours;
}

}  // namespace plimsy::assetgen
