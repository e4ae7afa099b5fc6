#include "asset_generator/generator.h"

#include <SDL_image.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "asset_generator/output_files.h"
#include "asset_generator/palettes.h"
#include "asset_generator/pictures.h"
#include "asset_generator/sounds.h"

namespace plimsy::assetgen {

namespace {

// The files an earlier run listed in its manifest, keeping only names this generator could
// have written (a relative path inside the folder, ending in .png or .wav), so a damaged or
// altered manifest can never make the clean-up below touch anything else.
std::vector<std::string> EarlierFiles(const std::filesystem::path& manifest) {
  std::vector<std::string> files;
  std::ifstream in(manifest);
  for (std::string line; std::getline(in, line);) {
    const std::filesystem::path path(line);
    const std::string extension = path.extension().string();
    const bool inside =
        !path.empty() && path.is_relative() && !path.has_root_name() &&
        std::none_of(path.begin(), path.end(),
                     [](const std::filesystem::path& part) { return part == ".." || part == "."; });
    if (inside && (extension == ".png" || extension == ".wav")) files.push_back(line);
  }
  return files;
}

}  // namespace

std::vector<std::string> GenerateAll(const std::filesystem::path& assetsDir,
                                     const std::filesystem::path& outDir) {
  const PictureColours colours = ReadPictureColours(assetsDir / "palettes.json");
  const std::filesystem::path manifest = outDir / kManifestName;
  const std::vector<std::string> earlier = EarlierFiles(manifest);
  // Saving works without this on most builds; where SDL2_image loads libpng on demand it is
  // what loads it. The result does not matter: a failed save reports itself below.
  (void)IMG_Init(IMG_INIT_PNG);

  std::vector<std::string> written;
  auto picture = [&](const std::string& name, const Canvas& canvas) {
    const std::string relative = name + ".png";
    WritePng(canvas, outDir / relative);
    written.push_back(relative);
  };
  auto sound = [&](const std::string& name, const std::vector<int16_t>& samples, int rate) {
    const std::string relative = name + ".wav";
    WriteWav(samples, rate, outDir / relative);
    written.push_back(relative);
  };

  picture("textures/page", DrawPageTexture());
  for (size_t i = 0; i < colours.crayon.size(); ++i) {
    picture("textures/crayon_" + std::to_string(i),
            DrawCrayonTexture(colours.crayon[i], static_cast<int>(i)));
  }
  for (size_t i = 0; i < colours.chalk.size(); ++i) {
    picture("textures/chalk_" + std::to_string(i),
            DrawChalkTexture(colours.chalk[i], static_cast<int>(i)));
  }
  picture("textures/web_chord", DrawWebChordTexture());
  picture("textures/blob_fill", DrawBlobFillTexture());
  picture("atlases/confetti", DrawConfettiAtlas());
  picture("atlases/bubble", DrawBubbleAtlas());
  picture("atlases/stars", DrawStarsAtlas(colours.stars));
  picture("atlases/flowers", DrawFlowersAtlas());
  picture("stamps/paw", DrawPawStamp());
  picture("stamps/eraser", DrawEraserStamp());
  picture("markers/input_point", DrawMarker(Marker::InputPoint));
  picture("markers/added_point", DrawMarker(Marker::AddedPoint));
  picture("markers/debug_point", DrawMarker(Marker::DebugPoint));
  for (std::string_view brush : BrushIconNames()) {
    picture("icons/" + std::string(brush), DrawBrushIcon(brush));
  }
  for (const std::string& name : UiPictureNames()) picture(name, DrawUiPicture(name));
  for (const std::string& name : ShellPictureNames()) picture(name, DrawShellPicture(name));
  picture("ui/services_panel", DrawServicesPanel());
  picture("ui/services_button", DrawServicesButton());
  picture("ui/services_key", DrawServicesKey());
  picture("ui/services_star", DrawServicesStar());
  picture("ui/services_close", DrawServicesClose());
  picture("ui/services_erase", DrawServicesErase());
  picture("ui/gallery_background", DrawGalleryBackground());
  picture("ui/gallery_placeholder", DrawGalleryPlaceholder());
  picture("ui/gallery_empty", DrawGalleryEmpty());
  picture("ui/buttons/debug", DrawDebugButton());
  sound("sounds/click", SynthesizeClick(), kClickSampleRate);
  sound("sounds/keep", SynthesizeKeep(), kClickSampleRate);
  sound("sounds/music", SynthesizeMusic(), kMusicSampleRate);

  const std::filesystem::path temporary = outDir / (std::string(kManifestName) + ".tmp");
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const std::string& file : written) out << file << '\n';
    out.close();
    if (!out) throw std::runtime_error("cannot write " + manifest.string());
  }
  std::error_code error;
  std::filesystem::rename(temporary, manifest, error);
  if (error) throw std::runtime_error("cannot write " + manifest.string() + ": " + error.message());

  // Pictures an earlier run made that this one did not (a palette grew shorter) would linger
  // and hide a missing picture: remove them.
  for (const std::string& file : earlier) {
    if (std::find(written.begin(), written.end(), file) == written.end()) {
      std::filesystem::remove(outDir / file, error);
    }
  }
  return written;
}

}  // namespace plimsy::assetgen
