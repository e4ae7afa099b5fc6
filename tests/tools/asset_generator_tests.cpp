// Runs the picture and sound generator into a folder of its own and checks what it wrote:
// every picture the designer data and the renderer rely on, with its size and look, and both
// sounds; then the ways a run can fail.
#include <SDL.h>
#include <SDL_image.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "asset_generator/generator.h"
#include "asset_generator/palettes.h"
#include "asset_generator/pictures.h"
#include "support/test_support.h"

namespace plimsy::assetgen {
namespace {

using plimsy::testing::TempDir;

// Decodes the generated PNG and WAV files into plain memory and measures them, so the tests judge
// what landed on disk rather than what the generator reports. Small readers turn a file into a
// Picture or a Sound, and the tests then take averages, hues, blob counts or peaks from those.
// What to expect comes partly from fixed tables and partly from the designer's JSON, so a longer
// palette widens the checks by itself. The GeneratedAssets tests look at the build's output folder
// and need it filled beforehand; the AssetGenerator tests run the code themselves, mostly in
// temporary folders. Channels are held as int so that differences and products with alpha cannot
// wrap.
struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
};

// A decoded picture as tightly packed rows of four bytes, red first and alpha last. A failed load
// leaves both sizes at 0 and the reason in error, so callers assert Loaded() before they touch a
// pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::string error;

  bool Loaded() const { return width > 0 && height > 0; }
  // Does no bounds check, so x and y must lie inside the picture. The index is row by row: in a
  // picture 128 wide, (2, 1) starts at byte (128 + 2) * 4 = 520. The row is widened to size_t
  // before the multiplication.
  Pixel At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  // Highest alpha in a rectangle whose right and bottom edges are excluded, so (0, 0, width,
  // height) covers the whole picture and (x0, y0, x0 + 128, y0 + 1) is a single row. An empty
  // rectangle gives 0.
  int MaxAlpha(int x0, int y0, int x1, int y1) const {
    int best = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) best = std::max(best, At(x, y).a);
    }
    return best;
  }
};

// Reports failure through the returned Picture instead of throwing, so that a test can print the
// library's own message beside the name of the picture.
Picture LoadPicture(const std::string& path) {
  Picture picture;
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    picture.error = IMG_GetError();
    return picture;
  }
  // RGBA32 names a byte order, red first in memory on either endianness, which is what At() relies
  // on. The conversion makes a new surface, so the loaded one is freed at once, before the result
  // is checked, and neither path leaks it.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    picture.error = SDL_GetError();
    return picture;
  }
  picture.width = rgba->w;
  picture.height = rgba->h;
  picture.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
  for (int y = 0; y < rgba->h; ++y) {
    // SDL may pad its rows, so the source advances by pitch while the destination advances by
    // exactly width * 4. Copying the whole block in one go would shear the picture whenever the
    // two differ.
    const auto* row =
        static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    std::copy(row, row + rgba->w * 4,
              picture.rgba.begin() + static_cast<ptrdiff_t>(y) * rgba->w * 4);
  }
  SDL_FreeSurface(rgba);
  return picture;
}

// A file that cannot be opened gives an empty string, not an error. Callers have to allow for
// that: LoadSound refuses anything under 44 bytes, and the byte-for-byte test asserts that the
// content is not empty before comparing.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the number from its last byte down, so the result does not depend on the machine's byte
// order. The bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100. The cast to uint8_t matters
// because char may be signed, and a negative byte would set all the higher bits. The caller makes
// sure that at + count stays inside the string, and count is at most 4 for a 32-bit result.
uint32_t LittleEndian(const std::string& bytes, size_t at, int count) {
  uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// The header fields and samples of one sound. When error is set the fields keep their zeros, so
// tests compare error with the empty string first.
struct Sound {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
  std::string error;
};

// Reads the plain 44-byte-header PCM files the generator writes, checking their sizes agree.
Sound LoadSound(const std::string& path) {
  Sound sound;
  const std::string bytes = ReadBytes(path);
  // The length test comes first because the reads that follow use fixed offsets up to byte 43.
  // Expecting "data" at 36 rules out files with extra chunks between the format and the samples,
  // which would move every later offset.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 8, "WAVEfmt ") != 0 || bytes.compare(36, 4, "data") != 0) {
    sound.error = "not a plain PCM WAV file";
    return sound;
  }
  // Both sizes leave out what comes before them: the outer one counts from byte 8 and the data one
  // from byte 44. A file with 1000 bytes of samples is 1044 long and must say 1036 and 1000.
  if (LittleEndian(bytes, 4, 4) != bytes.size() - 8 ||
      LittleEndian(bytes, 40, 4) != bytes.size() - 44) {
    sound.error = "chunk sizes do not match the file size";
    return sound;
  }
  sound.format = static_cast<int>(LittleEndian(bytes, 20, 2));
  sound.channels = static_cast<int>(LittleEndian(bytes, 22, 2));
  sound.rate = static_cast<int>(LittleEndian(bytes, 24, 4));
  sound.bits = static_cast<int>(LittleEndian(bytes, 34, 2));
  // Samples are taken as 16-bit whatever the header says, so the tests check bits and channels as
  // well. The narrowing cast restores the sign: bytes FF FF read as 65535 and become -1.
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    sound.samples.push_back(static_cast<int16_t>(LittleEndian(bytes, i, 2)));
  }
  return sound;
}

// Hue in degrees of an 8-bit colour; negative for greys, which have none.
float HueOf(int r, int g, int b) {
  const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
  // Nearly grey colours have a hue that swings with rounding, so a spread under 20 counts as no
  // hue at all. This also keeps the division below away from zero.
  if (hi - lo < 20) return -1;
  const float d = static_cast<float>(hi - lo);
  float h;
  // The usual six-sector formula: the strongest channel chooses the base (0, 2 or 4) and the other
  // two move it by up to one sector of 60 degrees. For (255, 128, 0) that is 128 / 255 * 60, about
  // 30. For (255, 0, 128) it is about -30, which the last line turns into 330.
  if (hi == r) {
    h = static_cast<float>(g - b) / d;
  } else if (hi == g) {
    h = 2 + static_cast<float>(b - r) / d;
  } else {
    h = 4 + static_cast<float>(r - g) / d;
  }
  h *= 60;
  return h < 0 ? h + 360 : h;
}

// Takes the shorter way round the wheel, so 350 and 10 are 20 apart and not 340. Both arguments
// must be real hues from 0 to 360; HueOf's -1 for grey has to be filtered out before.
float HueDistance(float a, float b) {
  const float d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

// Channels as fractions from 0 to 1; the tests multiply by 255 before comparing them with pixels.
struct PaletteColour {
  float r, g, b;
};

// The palette colours as the designer wrote them, read independently of the generator.
std::vector<PaletteColour> ReadPalette(const char* name) {
  simdjson::dom::parser parser;
  // The parsed document lives in the parser's memory, so the numbers are copied into colours
  // before the parser goes out of scope. A missing file, key or wrong type throws out of the
  // helper and fails the calling test. Only the first three numbers are read, so an alpha in the
  // data plays no part here.
  simdjson::dom::element document = parser.load(std::string(PLIMSY_ASSETS_DIR) + "/palettes.json");
  std::vector<PaletteColour> colours;
  for (simdjson::dom::element entry : document["palettes"][name].get_array()) {
    simdjson::dom::array c = entry["color"].get_array();
    colours.push_back({static_cast<float>(c.at(0).get_double()),
                       static_cast<float>(c.at(1).get_double()),
                       static_cast<float>(c.at(2).get_double())});
  }
  return colours;
}

// The icon every brush of the designer data names.
std::vector<std::string> BrushIcons() {
  simdjson::dom::parser parser;
  simdjson::dom::element document = parser.load(std::string(PLIMSY_ASSETS_DIR) + "/brushes.json");
  // Holds owned strings on purpose: the views that simdjson returns point into the parser, which
  // is gone once the function returns.
  std::vector<std::string> icons;
  for (simdjson::dom::element brush : document["brushes"].get_array())
    icons.emplace_back(std::string_view(brush["icon"].get_string()));
  return icons;
}

// One round button per action of the shell.
const char* const kUiButtons[] = {"back",  "new_page", "brushes",  "replay",    "play",
                                  "pause", "stop",     "slower",   "faster",    "random",
                                  "save",  "gallery",  "music_on", "music_off", "delete",
                                  "photo", "close",    "check",    "stars",     "palette"};

// A name relative to the generated folder and without ".png", the form in which the designer data
// refers to pictures; the callers add the ending.
struct ExpectedPicture {
  std::string name;
  int width, height;
};

// The one list behind both the size check and the manifest check, so a new picture has to be added
// here or the manifest test fails. Counts that hang on the data are read from it: with five
// entries in "Stars" the atlas must be 640 wide, and each crayon or chalk colour adds a numbered
// texture of its own.
std::vector<ExpectedPicture> EveryExpectedPicture() {
  const size_t crayons = ReadPalette("Crayon").size();
  const size_t stars = ReadPalette("Stars").size();
  std::vector<ExpectedPicture> list = {
      {"textures/page", 256, 256},      {"textures/web_chord", 128, 32},
      {"textures/blob_fill", 128, 128}, {"atlases/confetti", 512, 256},
      {"atlases/bubble", 128, 128},     {"atlases/stars", static_cast<int>(stars) * 128, 128},
      {"atlases/flowers", 512, 128},    {"stamps/paw", 128, 128},
      {"stamps/eraser", 128, 128},      {"markers/input_point", 32, 32},
      {"markers/added_point", 32, 32},  {"markers/debug_point", 32, 32},
  };
  for (size_t i = 0; i < crayons; ++i) {
    list.push_back({"textures/crayon_" + std::to_string(i), 256, 64});
  }
  for (size_t i = 0; i < ReadPalette("Chalk").size(); ++i) {
    list.push_back({"textures/chalk_" + std::to_string(i), 256, 64});
  }
  // A brush's icon is already a path in the generated folder, so it is used as it stands.
  for (const std::string& icon : BrushIcons()) list.push_back({icon, 128, 128});
  const std::vector<ExpectedPicture> interface = {
      {"ui/tile", 160, 160},
      {"ui/swatch", 128, 128},
      {"ui/swatch_shine", 128, 128},
      {"ui/swatch_ring", 128, 128},
      {"ui/spinner", 160, 160},

      {"ui/loader_background", 640, 400},
      {"ui/star_on", 128, 128},
      {"ui/star_off", 128, 128},
  };
  list.insert(list.end(), interface.begin(), interface.end());
  for (const char* button : kUiButtons)
    list.push_back({std::string("ui/buttons/") + button, 192, 192});
  // The application's own buttons and the main menu's picture.
  for (const char* button :
       {"undo", "redo", "info", "oops", "page_full", "no_save", "movie", "save_picture"})
    list.push_back({std::string("ui/buttons/") + button, 192, 192});
  list.push_back({"ui/menu_background", 960, 600});
  // The gallery and the debug window.
  for (ExpectedPicture p : {ExpectedPicture{"ui/gallery_background", 640, 400},
                            ExpectedPicture{"ui/gallery_placeholder", 160, 160},
                            ExpectedPicture{"ui/gallery_empty", 520, 440},
                            ExpectedPicture{"ui/buttons/debug", 192, 192}})
    list.push_back(p);
  // The services' screens.
  for (ExpectedPicture p :
       {ExpectedPicture{"ui/services_panel", 736, 536},
        ExpectedPicture{"ui/services_button", 328, 124},
        ExpectedPicture{"ui/services_key", 128, 128}, ExpectedPicture{"ui/services_star", 128, 128},
        ExpectedPicture{"ui/services_close", 96, 96}, ExpectedPicture{"ui/services_erase", 64, 64}})
    list.push_back(p);
  // The gallery's and the debug window's.
  for (ExpectedPicture p : {ExpectedPicture{"ui/gallery_background", 640, 400},
                            ExpectedPicture{"ui/gallery_placeholder", 160, 160},
                            ExpectedPicture{"ui/gallery_empty", 520, 440},
                            ExpectedPicture{"ui/buttons/debug", 192, 192}})
    list.push_back(p);
  return list;
}

// The pictures and sounds the build generated (the test programs are built after them), which
// are the very files the application loads.
class GeneratedAssets : public ::testing::Test {
 protected:
  // Joins a path relative to the generated folder, ending included; Load() adds ".png" itself,
  // while sounds and the manifest are asked for by their full name.
  static std::string PathOf(const std::string& relative) {
    return std::string(PLIMSY_GENERATED_DIR) + "/" + relative;
  }
  static Picture Load(const std::string& name) { return LoadPicture(PathOf(name + ".png")); }
  // The manifest's lines: every file of the run, in the order written.
  static std::vector<std::string> Manifest() {
    // getline treats the newline as an end mark, so a final newline adds no empty entry to the
    // list.
    std::istringstream manifest(ReadBytes(PathOf(kManifestName)));
    std::vector<std::string> listed;
    for (std::string line; std::getline(manifest, line);) listed.push_back(line);
    return listed;
  }
};

TEST_F(GeneratedAssets, EveryPictureExistsWithItsSizeAndSomethingVisibleOnIt) {
  for (const ExpectedPicture& expected : EveryExpectedPicture()) {
    SCOPED_TRACE(expected.name);
    const Picture picture = Load(expected.name);
    // An assertion rather than an expectation, since nothing can be measured without pixels. It
    // ends the whole test at the first picture that fails to load, while a wrong size is only
    // noted and the loop goes on.
    ASSERT_TRUE(picture.Loaded()) << picture.error;
    EXPECT_EQ(picture.width, expected.width);
    EXPECT_EQ(picture.height, expected.height);
    EXPECT_GE(picture.MaxAlpha(0, 0, picture.width, picture.height), 250) << "fully transparent";
  }
}

TEST_F(GeneratedAssets, ManifestListsEveryPictureAndSound) {
  const std::vector<std::string> listed = Manifest();
  // A set, because the order and any repeated name in the expected list do not matter here. The
  // raw count of manifest lines is compared with the set's size first: a file listed twice would
  // vanish in the set comparison, but it makes the count too large.
  std::set<std::string> expected = {"sounds/click.wav", "sounds/keep.wav", "sounds/music.wav"};
  for (const ExpectedPicture& picture : EveryExpectedPicture())
    expected.insert(picture.name + ".png");
  EXPECT_EQ(listed.size(), expected.size()) << "a file listed twice";
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
}

TEST_F(GeneratedAssets, EveryPictureNamedByTheDesignerDataExists) {
  // Any "icon" or "texture" string anywhere in the designer data names a generated picture.
  std::vector<std::string> missing;
  int references = 0;
  // A lambda cannot call itself by name, so it receives itself as the first argument. Objects and
  // arrays are descended into to any depth, and other values end the walk. Texts are judged where
  // their key is known, as members of an object.
  auto walk = [&](auto&& self, simdjson::dom::element element) -> void {
    if (element.is_object()) {
      for (auto [key, value] : element.get_object()) {
        // In the interface's data every text that begins with "ui/" names a picture too.
        const bool interfacePicture =
            value.is_string() && std::string_view(value.get_string().value()).rfind("ui/", 0) == 0;
        // rfind with position 0 can only match at the very start, so it acts as "begins with". The
        // is_string() test stands before the read because value() throws on another type.
        if (((key == "icon" || key == "texture") && value.is_string()) || interfacePicture) {
          ++references;
          const std::string name(value.get_string().value());
          if (!LoadPicture(PathOf(name + ".png")).Loaded()) missing.push_back(name);
        } else {
          self(self, value);
        }
      }
    } else if (element.is_array()) {
      for (simdjson::dom::element item : element.get_array()) self(self, item);
    }
  };
  for (const char* file : {"brushes.json", "palettes.json", "interface.json", "shell.json",
                           "gallery.json", "debug_window.json"}) {
    // A fresh parser for each file, alive until the walk is over, because the elements being
    // walked belong to it.
    simdjson::dom::parser parser;
    walk(walk, parser.load(std::string(PLIMSY_ASSETS_DIR) + "/" + file).value());
  }
  // Without this the test would pass on data in which the walk recognised no reference at all.
  EXPECT_GT(references, 0);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(GeneratedAssets, EachStarCellCarriesTheHueOfItsPaletteEntry) {
  const std::vector<PaletteColour> palette = ReadPalette("Stars");
  const Picture atlas = Load("atlases/stars");
  ASSERT_TRUE(atlas.Loaded());
  std::vector<float> hues;
  for (const PaletteColour& c : palette) {
    // HueOf works on 8-bit channels, so the fractions are scaled first; this is the hue each cell
    // is later measured against.
    hues.push_back(HueOf(static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                         static_cast<int>(c.b * 255)));
  }
  for (size_t i = 0; i < palette.size(); ++i) {
    SCOPED_TRACE("stars cell " + std::to_string(i));
    // Average the hue of the cell's solid, coloured pixels as a direction on the colour wheel.
    double sx = 0, sy = 0;
    int counted = 0;
    for (int y = 0; y < 128; ++y) {
      for (int x = static_cast<int>(i) * 128; x < static_cast<int>(i + 1) * 128; ++x) {
        const Pixel p = atlas.At(x, y);
        const float hue = HueOf(p.r, p.g, p.b);
        // Leaves out soft edges and anything close to grey, such as white or black, which would
        // say nothing about the cell's colour.
        if (p.a < 200 || hue < 0) continue;
        // Hues wrap round, so plain averaging fails near red: 350 and 10 would average to 180,
        // which is cyan. Adding unit vectors gives 0 instead, and atan2 turns the sum back into an
        // angle.
        sx += std::cos(hue * std::numbers::pi / 180), sy += std::sin(hue * std::numbers::pi / 180);
        ++counted;
      }
    }
    // At least a fifth of the cell, more than 3276 of its 16384 pixels, must have counted;
    // otherwise a few stray pixels could decide the mean.
    ASSERT_GT(counted, 128 * 128 / 5) << "too little solid colour";
    float mean = static_cast<float>(std::atan2(sy, sx) * 180 / std::numbers::pi);
    // atan2 answers from -180 to 180, while HueDistance needs 0 to 360.
    if (mean < 0) mean += 360;
    EXPECT_LT(HueDistance(mean, hues[i]), 10.0f) << "mean hue " << mean;
    for (size_t j = 0; j < hues.size(); ++j) {
      if (j != i) {
        // Being close to its own entry is not enough: the cell must be strictly closer to it than
        // to the others, which catches cells drawn in the wrong order. Two palette entries of
        // equal hue would therefore fail here.
        EXPECT_LT(HueDistance(mean, hues[i]), HueDistance(mean, hues[j])) << "entry " << j;
      }
    }
  }
}

TEST_F(GeneratedAssets, EachCrayonAndChalkTextureIsItsOwnPaletteColour) {
  for (const std::string kind : {"crayon", "chalk"}) {
    const std::vector<PaletteColour> palette = ReadPalette(kind == "crayon" ? "Crayon" : "Chalk");
    // Sum of the three channel differences on the 0 to 255 scale, enough to rank which palette
    // entry is nearest.
    auto distance = [](const PaletteColour& c, double r, double g, double b) {
      return std::fabs(c.r * 255 - r) + std::fabs(c.g * 255 - g) + std::fabs(c.b * 255 - b);
    };
    for (size_t i = 0; i < palette.size(); ++i) {
      SCOPED_TRACE(kind + " " + std::to_string(i));
      const Picture texture = Load("textures/" + kind + "_" + std::to_string(i));
      ASSERT_TRUE(texture.Loaded());
      double r = 0, g = 0, b = 0, weight = 0;
      for (int y = 0; y < texture.height; ++y) {
        for (int x = 0; x < texture.width; ++x) {
          const Pixel p = texture.At(x, y);
          // Weighting by alpha makes pixels count as much as they show. A solid pixel with red 200
          // beside a clear one with red 0 averages to 200, not 100, so the colour kept in holes
          // and faded edges cannot shift the result. The total weight must be above zero before
          // the division.
          r += p.r * p.a, g += p.g * p.a, b += p.b * p.a, weight += p.a;
        }
      }
      ASSERT_GT(weight, 0);
      r /= weight, g /= weight, b /= weight;
      // The lighter specks of wax or dust lift the average a little; nothing more.
      EXPECT_NEAR(r, palette[i].r * 255, 28);
      EXPECT_NEAR(g, palette[i].g * 255, 28);
      EXPECT_NEAR(b, palette[i].b * 255, 28);
      for (size_t j = 0; j < palette.size(); ++j) {
        if (j != i) {
          // The average may drift by up to 28 per channel, which could blur similar colours, so
          // the ranking also has to put the texture's own entry strictly first.
          EXPECT_LT(distance(palette[i], r, g, b), distance(palette[j], r, g, b)) << "entry " << j;
        }
      }
    }
  }
}

// Premultiplied channel k (r, g, b, a) at position `along` of line `line` (a column or a row).
double Channel(const Picture& p, bool columns, int line, int along, int k) {
  // With columns set, `line` is an x and `along` a y; otherwise they swap. This lets the seam
  // measures treat both directions with the same code.
  const Pixel px = columns ? p.At(line, along) : p.At(along, line);
  const int values[] = {px.r, px.g, px.b};
  // Multiplying by alpha keeps colour changes in clear areas from counting as a step: 200 at alpha
  // 128 gives about 100, and at alpha 0 any colour gives 0. Alpha itself is channel 3 and is
  // returned as it is.
  return k == 3 ? px.a : values[k] * px.a / 255.0;
}

// Mean over a line and its channels of |sum of weight_i * line_i|: the step between two
// lines with weights (1, -1), the bend through three with (1, -2, 1).
double Across(const Picture& p, bool columns, std::initializer_list<std::pair<int, double>> lines) {
  const int count = columns ? p.height : p.width;
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) {
      double v = 0;
      // The weights are applied before the absolute value, so opposite changes within one position
      // cancel as they should. With (1, -2, 1) an even ramp of 10, 20, 30 gives 0, while 10, 20,
      // 20 gives 10.
      for (const auto& [line, weight] : lines) v += weight * Channel(p, columns, line, i, k);
      sum += std::fabs(v);
    }
  }
  // Divides by the length of the line alone, so the four channels add up. That constant factor
  // drops out when JoinRatio divides one such value by another.
  return sum / count;
}

// How much joining line `last` to line `first` stands out against the lines beside the join
// (about 1 where the texture simply carries on). A seam shows both as a larger step than its
// neighbours and as a sharper bend; noisy textures hide bends and smooth patterns have steep
// places, so a join counts as much as the smaller of the two measures says.
double JoinRatio(const Picture& p, bool columns, int last, int first) {
  // Eight lines on either side of the join set the normal level. The bends reach one line further,
  // so `last` must be at least 9 and `first` + 9 must still be inside the picture.
  constexpr int kBeside = 8;
  double steps = 0, bends = 0;
  for (int i = 0; i < kBeside; ++i) {
    steps += Across(p, columns, {{last - 1 - i, 1}, {last - i, -1}}) +
             Across(p, columns, {{first + i, 1}, {first + i + 1, -1}});
    bends += Across(p, columns, {{last - 2 - i, 1}, {last - 1 - i, -2}, {last - i, 1}}) +
             Across(p, columns, {{first + i, 1}, {first + i + 1, -2}, {first + i + 2, 1}});
  }
  // Each pass added one value from either side of the join, hence 16 values in each sum.
  steps /= 2 * kBeside;
  bends /= 2 * kBeside;
  const double step = Across(p, columns, {{last, 1}, {first, -1}});
  const double bend = (Across(p, columns, {{last - 1, 1}, {last, -2}, {first, 1}}) +
                       Across(p, columns, {{last, 1}, {first, -2}, {first + 1, 1}})) /
                      2;
  // If the join steps by 6 where 2 is normal but bends by 5 where 4 is normal, the ratios are 3
  // and 1.25 and the answer is 1.25. The small floor keeps a perfectly flat neighbourhood from
  // dividing by zero.
  return std::min(step / std::max(steps, 1e-3), bend / std::max(bends, 1e-3));
}

TEST_F(GeneratedAssets, RepeatingTexturesMeetThemselvesWithoutASeam) {
  // Says in which directions a texture has to repeat: the line textures only along their length,
  // the fill both ways.
  struct Case {
    std::string name;
    bool acrossColumns, acrossRows;
    // How much more a join with a line elsewhere must stand out than the measure's floor, so
    // that the measure can see a seam in this texture at all (fine grain stands out less).
    double elsewhereAtLeast = 2.0;
  };
  std::vector<Case> cases = {{"textures/web_chord", true, false},
                             {"textures/blob_fill", true, true}};
  for (size_t i = 0; i < ReadPalette("Crayon").size(); ++i) {
    cases.push_back({"textures/crayon_" + std::to_string(i), true, false});
  }
  for (size_t i = 0; i < ReadPalette("Chalk").size(); ++i) {
    cases.push_back({"textures/chalk_" + std::to_string(i), true, false, 1.4});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture texture = Load(c.name);
    ASSERT_TRUE(texture.Loaded());
    for (const bool columns : {true, false}) {
      if (!(columns ? c.acrossColumns : c.acrossRows)) continue;
      const int lines = columns ? texture.width : texture.height;
      // Joining the last line to lines elsewhere stands out (so the measure can see a seam in
      // this texture); wrapping round to the first line does not.
      double elsewhere = 0;
      // Four places well away from the ends, so these joins are real cuts and stay clear of the
      // wrap being tested. For a texture 256 wide they are columns 43, 89, 140 and 199; averaging
      // four evens out one lucky match.
      const double fractions[] = {0.17, 0.35, 0.55, 0.78};
      for (const double f : fractions) {
        elsewhere += JoinRatio(texture, columns, lines - 1, static_cast<int>(lines * f));
      }
      elsewhere /= std::size(fractions);
      const double seam = JoinRatio(texture, columns, lines - 1, 0);
      EXPECT_GT(elsewhere, c.elsewhereAtLeast) << (columns ? "columns" : "rows");
      // The limit follows the texture's own contrast: with `elsewhere` at 1.5 the wrap must stay
      // under 1.2, and from 2.0 upward the cap of 1.6 applies.
      EXPECT_LT(seam, std::min(1.6, 0.8 * elsewhere))
          << (columns ? "columns" : "rows") << ", elsewhere " << elsewhere;
    }
  }
}

TEST_F(GeneratedAssets, LineTexturesFadeOutAlongBothLongEdges) {
  // Mean alpha of one row as a fraction from 0 to 1, the same scale as the limits below.
  auto rowAlpha = [](const Picture& p, int y) {
    double sum = 0;
    for (int x = 0; x < p.width; ++x) sum += p.At(x, y).a;
    return sum / p.width / 255.0;
  };
  // The middle row must reach a different strength for each kind: the web is thin and mostly
  // clear, chalk is full of holes and crayon is nearly solid. The two outer rows share one limit
  // for all of them.
  std::vector<std::pair<std::string, double>> cases = {{"textures/web_chord", 0.3}};
  for (size_t i = 0; i < ReadPalette("Crayon").size(); ++i) {
    cases.push_back({"textures/crayon_" + std::to_string(i), 0.85});
  }
  for (size_t i = 0; i < ReadPalette("Chalk").size(); ++i) {
    cases.push_back({"textures/chalk_" + std::to_string(i), 0.6});
  }
  for (const auto& [name, middleAtLeast] : cases) {
    SCOPED_TRACE(name);
    const Picture texture = Load(name);
    ASSERT_TRUE(texture.Loaded());
    EXPECT_LT(rowAlpha(texture, 0), 0.15);
    EXPECT_LT(rowAlpha(texture, texture.height - 1), 0.15);
    EXPECT_GT(rowAlpha(texture, texture.height / 2), middleAtLeast);
  }
}

TEST_F(GeneratedAssets, CrayonTexturesHaveAFewPoresButAreMostlySolid) {
  for (size_t i = 0; i < ReadPalette("Crayon").size(); ++i) {
    SCOPED_TRACE("crayon " + std::to_string(i));
    const Picture texture = Load("textures/crayon_" + std::to_string(i));
    ASSERT_TRUE(texture.Loaded());
    int pores = 0, solid = 0, total = 0;
    // Only the middle half of the 64 rows, so the faded edges are not mistaken for pores. That is
    // 32 * 256 = 8192 pixels, of which more than 40 and fewer than 1024 must be pores and over
    // 6144 solid. Values from 64 to 200 count as neither.
    for (int y = 16; y < 48; ++y) {
      for (int x = 0; x < texture.width; ++x, ++total) {
        const int a = texture.At(x, y).a;
        pores += a < 64;
        solid += a > 200;
      }
    }
    EXPECT_GT(pores, total / 200) << "no grain: the wax looks like paint";
    EXPECT_LT(pores, total / 8) << "too many holes";
    EXPECT_GT(solid, total * 3 / 4);
  }
}

// Chalk powder sits on the paper's grain: a real texture of specks and holes all over the
// line, not a smooth band (that would look like paint) nor dust that hardly shows.
TEST_F(GeneratedAssets, ChalkTexturesAreGrainyAllOverButMostlyCovered) {
  for (size_t i = 0; i < ReadPalette("Chalk").size(); ++i) {
    SCOPED_TRACE("chalk " + std::to_string(i));
    const Picture texture = Load("textures/chalk_" + std::to_string(i));
    ASSERT_TRUE(texture.Loaded());
    int holes = 0, covered = 0, total = 0, changes = 0;
    // A narrower band than for crayon, 24 rows or 6144 pixels. Holes must number from 308 to 2456,
    // and more than 3072 pixels must be well covered.
    for (int y = 20; y < 44; ++y) {
      bool was = false;
      for (int x = 0; x < texture.width; ++x, ++total) {
        const int a = texture.At(x, y).a;
        holes += a < 128;
        covered += a > 200;
        const bool on = a >= 128;
        // Counts switches between powder and hole along a row. The x > 0 test skips the first
        // pixel, which has no left neighbour; without it a row starting in powder would gain a
        // switch. More than 245 are needed, about ten a row, which a few large holes could not
        // supply.
        changes += x > 0 && on != was;
        was = on;
      }
    }
    EXPECT_GT(holes, total / 20) << "no grain: it looks like paint";
    EXPECT_LT(holes, total * 2 / 5) << "too thin to show";
    EXPECT_GT(covered, total / 2);
    // Fine grain: the middle rows switch between powder and paper every few pixels.
    EXPECT_GT(changes, total / 25);
  }
}

TEST_F(GeneratedAssets, PageIsOpaqueNearWhitePaperWithFaintGrain) {
  const Picture page = Load("textures/page");
  ASSERT_TRUE(page.Loaded());
  int lowest = 255;
  double sum = 0, sumSquares = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const Pixel p = page.At(x, y);
      ASSERT_EQ(p.a, 255) << "at " << x << "," << y;
      lowest = std::min({lowest, p.r, p.g, p.b});
      // Only green is used for the grain, while `lowest` watches all three channels, so a tint
      // that darkens one channel is still caught.
      sum += p.g, sumSquares += p.g * p.g;
    }
  }
  const double n = page.width * page.height;
  // Standard deviation from running sums: the mean of the squares less the square of the mean.
  // Half the pixels at 250 and half at 252 would give exactly 1.
  const double spread = std::sqrt(sumSquares / n - (sum / n) * (sum / n));
  EXPECT_GE(lowest, 235);
  EXPECT_GT(spread, 0.4) << "no grain at all";
  EXPECT_LT(spread, 4.0) << "grain too strong to stretch over a screen";
}

TEST_F(GeneratedAssets, AtlasCellsEachHoldOnePictureInsideAClearBorder) {
  // Cells are 128 pixels square and are numbered row by row, so row 1, column 2 of the four-column
  // confetti atlas is reported as cell 6.
  struct Case {
    std::string name;
    int columns, rows;
  };
  const Case cases[] = {{"atlases/confetti", 4, 2},
                        {"atlases/bubble", 1, 1},
                        {"atlases/stars", static_cast<int>(ReadPalette("Stars").size()), 1},
                        {"atlases/flowers", 4, 1}};
  for (const Case& c : cases) {
    const Picture atlas = Load(c.name);
    ASSERT_TRUE(atlas.Loaded()) << c.name;
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        SCOPED_TRACE(c.name + " cell " + std::to_string(row * c.columns + column));
        const int x0 = column * 128, y0 = row * 128;
        // Something nearly opaque must lie at least 8 pixels inside the cell, so a picture that
        // slipped into the wrong place cannot pass on its edge alone. The four checks that follow
        // look at the outermost ring, one pixel wide, where an alpha of 8 is tolerated for faint
        // antialiasing.
        EXPECT_GE(atlas.MaxAlpha(x0 + 8, y0 + 8, x0 + 120, y0 + 120), 250);
        // A sampled cell must not pick up its neighbour's edge.
        EXPECT_LE(atlas.MaxAlpha(x0, y0, x0 + 128, y0 + 1), 8);
        EXPECT_LE(atlas.MaxAlpha(x0, y0 + 127, x0 + 128, y0 + 128), 8);
        EXPECT_LE(atlas.MaxAlpha(x0, y0, x0 + 1, y0 + 128), 8);
        EXPECT_LE(atlas.MaxAlpha(x0 + 127, y0, x0 + 128, y0 + 128), 8);
      }
    }
  }
}

TEST_F(GeneratedAssets, ClearPixelsCarryTheColourOfTheShapeSoFilteringAddsNoDarkFringe) {
  // The colour that invisible pixels must still hold. Smooth scaling blends the colour of
  // neighbouring pixels even where alpha is 0, so black there would show as a dark rim.
  struct Case {
    std::string name;
    Pixel colour;  // alpha unused
    int tolerance;
  };
  // The eraser must be exactly white in its clear pixels, while the others may deviate a little.
  // The paw's values are its brown on the 8-bit scale: 0.45, 0.28 and 0.18 of 255, the same colour
  // its own test expects.
  const Case cases[] = {{"atlases/confetti", {255, 255, 255}, 40},
                        {"atlases/bubble", {255, 255, 255}, 40},
                        {"stamps/eraser", {255, 255, 255}, 0},
                        {"stamps/paw", {115, 71, 46}, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture = Load(c.name);
    ASSERT_TRUE(picture.Loaded());
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const Pixel p = picture.At(x, y);
        if (p.a == 0 &&
            (std::abs(p.r - c.colour.r) > c.tolerance || std::abs(p.g - c.colour.g) > c.tolerance ||
             std::abs(p.b - c.colour.b) > c.tolerance)) {
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Number of separate blobs of pixels at least half opaque (4-connected).
int CountBlobs(const Picture& p) {
  // 0 means not visited; otherwise it holds the number of the blob the pixel belongs to. The scan
  // starts a new blob at each opaque pixel without a label and floods it completely before moving
  // on, so no blob is counted twice.
  std::vector<int> label(static_cast<size_t>(p.width) * p.height, 0);
  int blobs = 0;
  // An explicit stack, because recursion could go as deep as the blob has pixels.
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.At(x, y).a < 128 || label[static_cast<size_t>(y) * p.width + x]) continue;
      ++blobs;
      stack.push_back({x, y});
      label[static_cast<size_t>(y) * p.width + x] = blobs;
      while (!stack.empty()) {
        // Takes a copy, not a reference: pop_back destroys the element on the next line.
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        const std::pair<int, int> next[] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
        for (const auto& [nx, ny] : next) {
          // The bounds are tested before the label is looked up, since neighbours of edge pixels
          // lie outside and x = -1 would land in the row above.
          if (nx < 0 || ny < 0 || nx >= p.width || ny >= p.height) continue;
          int& l = label[static_cast<size_t>(ny) * p.width + nx];
          if (l || p.At(nx, ny).a < 128) continue;
          // Labelled when pushed rather than when popped, so a pixel with several neighbours in
          // the blob enters the stack once.
          l = blobs;
          stack.push_back({nx, ny});
        }
      }
    }
  }
  return blobs;
}

TEST_F(GeneratedAssets, PawPrintIsOnePadAndFourToesInWarmBrown) {
  const Picture paw = Load("stamps/paw");
  ASSERT_TRUE(paw.Loaded());
  // Pad and toes have to be clearly apart: a bridge of half-opaque pixels would join two of them
  // and give 4. Blobs that touch only at a corner still count as separate.
  EXPECT_EQ(CountBlobs(paw), 5);
  const Pixel pad = paw.At(64, 90);
  EXPECT_EQ(pad.a, 255);
  EXPECT_NEAR(pad.r, 0.45 * 255, 12);
  EXPECT_NEAR(pad.g, 0.28 * 255, 12);
  EXPECT_NEAR(pad.b, 0.18 * 255, 12);
}

TEST_F(GeneratedAssets, EraserStampIsOpaqueInTheMiddleAndFadesToNothingAtTheRim) {
  const Picture eraser = Load("stamps/eraser");
  ASSERT_TRUE(eraser.Loaded());
  EXPECT_EQ(eraser.At(64, 64).a, 255);
  EXPECT_EQ(eraser.At(64, 1).a, 0);
  EXPECT_EQ(eraser.At(0, 0).a, 0);
  // One above the largest alpha, so the centre pixel passes. From there to the right edge alpha
  // may stay level or fall but never rise, which rules out a ring or a hard ridge in the fade.
  int previous = 256;
  for (int x = 64; x < 128; ++x) {
    const int a = eraser.At(x, 64).a;
    EXPECT_LE(a, previous) << "alpha rises again at x = " << x;
    previous = a;
  }
}

TEST_F(GeneratedAssets, DebugMarkersAreOpaqueInTheirColours) {
  struct Case {
    std::string name;
    int x, y;
    Pixel expected;
  };
  // The added_point marker is tested twice because it is a ring: opaque at x = 25 and clear in the
  // middle, which sets it apart from the two solid dots.
  const Case cases[] = {{"markers/input_point", 16, 16, {255, 0, 255, 255}},
                        {"markers/debug_point", 16, 16, {255, 255, 0, 255}},
                        {"markers/added_point", 25, 16, {0, 255, 255, 255}},
                        {"markers/added_point", 16, 16, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    const Picture marker = Load(c.name);
    ASSERT_TRUE(marker.Loaded());
    const Pixel p = marker.At(c.x, c.y);
    EXPECT_EQ(p.a, c.expected.a);
    // Where a clear pixel is expected its colour is left unchecked, since the zeros in the table
    // only fill the fields.
    if (c.expected.a > 0) {
      EXPECT_EQ(p.r, c.expected.r);
      EXPECT_EQ(p.g, c.expected.g);
      EXPECT_EQ(p.b, c.expected.b);
    }
    EXPECT_EQ(marker.At(0, 0).a, 0);
  }
}

TEST_F(GeneratedAssets, IconsAreDistinctPicturesOnAClearBackground) {
  std::vector<std::vector<uint8_t>> seen;
  for (const std::string& name : BrushIcons()) {
    SCOPED_TRACE(name);
    const Picture icon = Load(name);
    ASSERT_TRUE(icon.Loaded());
    for (const auto& [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) {
      EXPECT_LE(icon.At(x, y).a, 16) << "corner " << x << "," << y;
    }
    // Each icon is compared with those before it, so every pair is compared once. Whole pixel
    // buffers are compared, and a single differing byte is enough to count as distinct.
    for (const auto& other : seen) EXPECT_NE(icon.rgba, other);
    seen.push_back(icon.rgba);
  }
}

TEST_F(GeneratedAssets, InterfaceButtonsAreDistinctOpaqueDiscsOnAClearBackground) {
  std::vector<std::vector<uint8_t>> seen;
  // Covers the buttons named in kUiButtons; the further ones in EveryExpectedPicture are checked
  // for size and visibility only.
  for (const char* button : kUiButtons) {
    SCOPED_TRACE(button);
    const Picture picture = Load(std::string("ui/buttons/") + button);
    ASSERT_TRUE(picture.Loaded());
    for (const auto& [x, y] : {std::pair{0, 0}, {191, 0}, {0, 191}, {191, 191}})
      EXPECT_LE(picture.At(x, y).a, 16) << "corner " << x << "," << y;
    EXPECT_EQ(picture.At(96, 90).a, 255) << "the disc is opaque";
    EXPECT_EQ(picture.At(96, 20).a, 255);
    for (const auto& other : seen) EXPECT_NE(picture.rgba, other);
    seen.push_back(picture.rgba);
  }
}

TEST_F(GeneratedAssets, TheEffectsAreShortSoftSoundsStartingAndEndingInSilence) {
  // Lengths in seconds; the click has to be far shorter than the keep sound.
  struct Effect {
    const char* file;
    double shortest, longest;
  };
  for (const Effect& e :
       {Effect{"sounds/click.wav", 0.02, 0.3}, Effect{"sounds/keep.wav", 0.3, 1.2}}) {
    SCOPED_TRACE(e.file);
    const Sound sound = LoadSound(PathOf(e.file));
    ASSERT_EQ(sound.error, "");
    EXPECT_EQ(sound.format, 1);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 44100);
    EXPECT_EQ(sound.bits, 16);
    // Samples divided by rate is the length only for one channel, which is why the channel count
    // is checked too.
    const double seconds = static_cast<double>(sound.samples.size()) / sound.rate;
    EXPECT_GT(seconds, e.shortest);
    EXPECT_LT(seconds, e.longest);
    int peak = 0;
    // Widened to int because the most negative sample, -32768, has no positive counterpart in 16
    // bits.
    for (int16_t s : sound.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 4000);
    EXPECT_LT(peak, 32767) << "clipped";
    // A sound that starts or stops away from zero makes an audible tick. 64 is about 0.2 percent
    // of full scale.
    EXPECT_LE(std::abs(sound.samples.front()), 64);
    EXPECT_LE(std::abs(sound.samples.back()), 64);
  }
}

TEST_F(GeneratedAssets, MusicIsASmallGentleTuneThatLoopsWithoutAJump) {
  const Sound music = LoadSound(PathOf("sounds/music.wav"));
  ASSERT_EQ(music.error, "");
  EXPECT_EQ(music.format, 1);
  EXPECT_EQ(music.channels, 1);
  EXPECT_EQ(music.rate, 22050);
  EXPECT_EQ(music.bits, 16);
  const double seconds = static_cast<double>(music.samples.size()) / music.rate;
  EXPECT_GE(seconds, 20);
  EXPECT_LE(seconds, 30);
  int peak = 0;
  double steps = 0;
  for (size_t i = 0; i < music.samples.size(); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(music.samples[i])));
    // Sums the size of the change between neighbouring samples; divided by the number of pairs,
    // one less than the samples, it gives the ordinary step that the jump at the loop is measured
    // against.
    if (i > 0) steps += std::abs(music.samples[i] - music.samples[i - 1]);
  }
  steps /= static_cast<double>(music.samples.size() - 1);
  EXPECT_GT(peak, 8000);
  EXPECT_LT(peak, 32767) << "clipped";
  // The jump from the last sample back to the first is no bigger than an ordinary step.
  EXPECT_LT(std::abs(music.samples.back() - music.samples.front()), 3 * steps);
  // Silence is what no music sounds like: a quarter of a second anywhere would be a gap.
  const size_t window = static_cast<size_t>(music.rate / 4);
  // Steps through the tune in separate blocks of 22050 / 4 = 5512 samples. The condition keeps the
  // inner loop inside the data, and a shorter remainder at the end is not examined.
  for (size_t start = 0; start + window <= music.samples.size(); start += window) {
    int loudest = 0;
    for (size_t i = start; i < start + window; ++i) {
      loudest = std::max(loudest, std::abs(static_cast<int>(music.samples[i])));
    }
    EXPECT_GT(loudest, 500) << "silent at " << static_cast<double>(start) / music.rate << " s";
  }
}

TEST_F(GeneratedAssets, AClickOverTheMusicNeverClipsInTheMix) {
  // The mixer adds voices and clamps the sum: at full volume both, the loudest moment of the
  // tune plus the loudest of the click must still fit.
  const Sound music = LoadSound(PathOf("sounds/music.wav"));
  ASSERT_EQ(music.error, "");
  auto peak = [](const Sound& sound) {
    int p = 0;
    for (int16_t s : sound.samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
  };
  for (const char* effect : {"sounds/click.wav", "sounds/keep.wav"}) {
    const Sound sound = LoadSound(PathOf(effect));
    ASSERT_EQ(sound.error, "") << effect;
    // The sum of the two peaks bounds the mix wherever in the tune the effect falls, so no
    // alignment has to be tried. Peaks of 20000 and 12000 fit with 32000; 21000 and 12000 would
    // not. Each effect is tested on its own over the music.
    EXPECT_LT(peak(music) + peak(sound), 32767) << effect;
  }
}

TEST_F(GeneratedAssets, AnotherRunWritesTheSameFilesByteForByte) {
  // A fixed seed per picture: running the generator again, into a folder of its own, writes
  // exactly what the build wrote, and lists it the same way.
  TempDir folder;
  const std::vector<std::string> written = GenerateAll(PLIMSY_ASSETS_DIR, folder.path());
  // Compares the returned list with the build's manifest, order included, so the files looped over
  // below are known to be the same set.
  EXPECT_EQ(written, Manifest());
  EXPECT_EQ(ReadBytes(folder.File(kManifestName)), ReadBytes(PathOf(kManifestName)));
  for (const std::string& file : written) {
    SCOPED_TRACE(file);
    const std::string again = ReadBytes(folder.File(file));
    // Two missing files would both read as empty and compare equal, so this comes first.
    ASSERT_FALSE(again.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print the two files' binary contents.
    EXPECT_TRUE(again == ReadBytes(PathOf(file)));
  }
}

TEST(AssetGenerator, FilesOnlyAnEarlierRunMadeAreRemovedAndNothingElse) {
  TempDir root;
  // A subfolder of the temporary root, so that "../outside.png" in the manifest leads to a file
  // that really exists and belongs to the test.
  const std::string out = root.File("generated");
  std::filesystem::create_directories(out + "/textures");
  auto touch = [](const std::string& path) { std::ofstream(path) << "x"; };
  touch(out + "/textures/crayon_99.png");  // a crayon of a longer palette, made before
  touch(out + "/notes.txt");
  touch(root.File("outside.png"));
  // Stands in for the manifest of an earlier run. Of its entries only the first may be deleted;
  // the others are a file of a kind the generator does not write, a relative path that climbs out
  // of the folder, and an absolute path. The temporary stream closes at the end of the statement,
  // so the text is on disk before GenerateAll reads it.
  std::ofstream(out + "/" + kManifestName) << "textures/crayon_99.png\nnotes.txt\n../outside.png\n"
                                           << root.File("outside.png") << "\n";
  GenerateAll(PLIMSY_ASSETS_DIR, out);
  EXPECT_FALSE(std::filesystem::exists(out + "/textures/crayon_99.png"));
  // Shows that the run really produced its pictures, and did not just clear the folder.
  EXPECT_TRUE(std::filesystem::exists(out + "/textures/crayon_0.png"));
  EXPECT_TRUE(std::filesystem::exists(out + "/notes.txt")) << "not a file the generator makes";
  EXPECT_TRUE(std::filesystem::exists(root.File("outside.png"))) << "outside the output folder";
}

TEST(AssetGenerator, MissingPalettesAreReportedWithTheFileName) {
  TempDir assets, out;
  try {
    GenerateAll(assets.path(), out.path());
    // FAIL leaves the test at once, so a run that wrongly succeeds is reported here. An exception
    // of another type is not caught below and fails the test as well.
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("palettes.json"), std::string::npos) << error.what();
  }
  // A failed run must leave no manifest, since one would claim a set of files that was not
  // written.
  EXPECT_FALSE(std::filesystem::exists(out.File(kManifestName)));
}

TEST(AssetGenerator, AnOutputFolderThatCannotBeMadeIsAnErrorNotASilentSuccess) {
  TempDir out;
  std::ofstream(out.File("blocked")) << "a file where a folder should go";
  try {
    // A plain file already has the name of the output folder, so creating the folder cannot
    // succeed. The message has to name the path so that the user can find the obstacle.
    GenerateAll(PLIMSY_ASSETS_DIR, out.File("blocked"));
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("blocked"), std::string::npos) << error.what();
  }
}

TEST(AssetGenerator, BadPaletteColoursAreRefusedNamingTheField) {
  // A palettes file with one thing wrong, and the text the error has to contain. The path includes
  // the index, so the second crayon is reported as Crayon[1].
  struct Case {
    const char* json;
    const char* field;
  };
  // Several entries also lack "Chalk" yet expect a complaint about Crayon or Stars, so the table
  // relies on those two being checked first. Between them the cases cover a missing or empty
  // palette, too few or too many numbers, values above 1 or below 0, a text in place of a number,
  // a misspelt key and broken JSON. Four numbers are allowed, as in the first case.
  const Case cases[] = {
      {R"({"palettes": {"Stars": [{"color": [1, 0, 0, 1]}]}})", "palettes.Crayon"},
      {R"({"palettes": {"Crayon": [{"color": [1, 0, 0]}], "Stars": []}})", "palettes.Stars"},
      {R"({"palettes": {"Crayon": [{"color": [1, 0]}], "Stars": [{"color": [1, 0, 0]}]}})",
       "palettes.Crayon[0].color"},
      {R"({"palettes": {"Crayon": [{"color": [1, 0, 0]}, {"color": [1.5, 0, 0]}],
           "Stars": [{"color": [1, 0, 0]}]}})",
       "palettes.Crayon[1].color"},
      {R"({"palettes": {"Crayon": [{"color": [1, 0, 0]}], "Stars": [{"color": ["red", 0, 0]}]}})",
       "palettes.Stars[0].color"},
      {R"({"palettes": {"Crayon": [{"colour": [1, 0, 0]}], "Stars": [{"color": [1, 0, 0]}]}})",
       "palettes.Crayon[0].color"},
      {R"({"palettes": {"Crayon": [{"color": [1, 0, 0, 1, 1]}], "Stars": [{"color": [1, 0, 0]}]}})",
       "palettes.Crayon[0].color"},
      {R"({"palettes": {"Crayon": [{"color": [1, 0, 0]}], "Stars": [{"color": [1, 0, 0]}]}})",
       "palettes.Chalk"},
      {R"({"palettes": {"Crayon": [{"color": [1, 0, 0]}], "Stars": [{"color": [1, 0, 0]}],
           "Chalk": [{"color": [0, -1, 0]}]}})",
       "palettes.Chalk[0].color"},
      {R"({"palettes": [)", "cannot be read as JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A new folder for each case, so no case can read the file of the one before.
    TempDir dir;
    std::ofstream(dir.File("palettes.json")) << c.json;
    try {
      ReadPictureColours(dir.File("palettes.json"));
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.field), std::string::npos) << error.what();
    }
  }
}

TEST(AssetGenerator, PaletteColoursAreReadInOrderWithAlphaDefaultingToOpaque) {
  TempDir dir;
  // Mixes colours with and without a fourth number and adds a key that the reader has no use for,
  // which must not be taken for an error.
  std::ofstream(dir.File("palettes.json"))
      << R"({"palettes": {"Crayon": [{"color": [1, 0.5, 0]}, {"color": [0, 0, 1, 0.25]}],
                          "Stars": [{"color": [0, 1, 0, 1], "rectangleIndex": 0}],
                          "Chalk": [{"color": [0.2, 0.4, 0.6]}]}})";
  const PictureColours colours = ReadPictureColours(dir.File("palettes.json"));
  // Sizes are asserted before indexing, so a short list ends the test instead of reading past its
  // end.
  ASSERT_EQ(colours.crayon.size(), 2u);
  ASSERT_EQ(colours.stars.size(), 1u);
  EXPECT_FLOAT_EQ(colours.crayon[0].g, 0.5f);
  EXPECT_FLOAT_EQ(colours.crayon[0].a, 1.0f);
  EXPECT_FLOAT_EQ(colours.crayon[1].b, 1.0f);
  EXPECT_FLOAT_EQ(colours.crayon[1].a, 0.25f);
  EXPECT_FLOAT_EQ(colours.stars[0].g, 1.0f);
  ASSERT_EQ(colours.chalk.size(), 1u);
  EXPECT_FLOAT_EQ(colours.chalk[0].b, 0.6f);
}

TEST(AssetGenerator, ABrushWithoutAnIconIsRefused) {
  // A name that no icon is drawn for must be refused with an exception, not answered with an empty
  // picture that would only be noticed on screen.
  EXPECT_THROW(DrawBrushIcon("Sparkler"), std::invalid_argument);
}

}  // namespace
}  // namespace plimsy::assetgen
