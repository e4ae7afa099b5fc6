// brushes/brush_catalog.h: the brushes the application offers, built at start from the designer
// data in assets/palettes.json and assets/brushes.json: palettes, colour settings, fill rates,
// per-kind settings records, and one inactive template object per brush (its drawer component
// configured), in panel order. Every value is checked on loading: an out-of-range or missing
// value fails with an AssetError that names the file and the field.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brushes/brush_colors.h"
#include "brushes/brush_drawer_base.h"
#include "brushes/brush_drawer_factory.h"
#include "platform/engine.h"
#include "platform/texture.h"
#include "util/json_reader.h"

namespace plimsy {

// Finds a generated picture by name ("textures/crayon_0"); null when there is none.
using TextureSource = std::function<std::shared_ptr<platform::Texture>(const std::string& name)>;

class BrushCatalog {
 public:
  // Reads the two files from assetsDir and builds the templates under `templatesParent` (which
  // should be inactive, so that templates never draw). Throws AssetError.
  static std::unique_ptr<BrushCatalog> Load(const std::string& assetsDir,
                                            const TextureSource& textures,
                                            platform::GameObject* templatesParent);

  std::shared_ptr<BrushDrawersData> drawers;
  std::map<std::string, std::shared_ptr<ColorsDescriptorsAsset>> palettes;
  std::map<std::string, std::shared_ptr<BrushColorBase>> colorSettings;
  std::map<std::string, std::shared_ptr<FillRateAsset>> fillRates;

  // Lookups used while building: the record named by `entry[key]`, or an AssetError.
  std::shared_ptr<FillRateAsset> FillRateNamedBy(const JsonValue& entry,
                                                 std::string_view key) const;
  std::shared_ptr<ColorsDescriptorsAsset> PaletteNamedBy(const JsonValue& entry,
                                                         std::string_view key) const;
  std::shared_ptr<BrushColorBase> ColorSettingsNamedBy(const JsonValue& entry,
                                                       std::string_view key) const;
  // A picture named by `entry[key]` (required unless optional is set).
  std::shared_ptr<platform::Texture> TextureNamedBy(const JsonValue& entry, std::string_view key,
                                                    bool optional = false) const;
  // The settings record of a kind-specific section (brushes.json "polylines", "dots", ...),
  // parsed once per name and shared by every brush that names it.
  JsonValue SectionEntry(const JsonValue& entry, std::string_view key,
                         std::string_view section) const;

  TextureSource textures;

 private:
  std::unique_ptr<JsonDocument> palettesDoc_, brushesDoc_;
};

// How one kind of brush ("ColoredPolylineAtEachStroke", "DotsBased", ...) is set up: add the
// drawer component to the template object and fill its settings from the brush entry.
struct DrawerKind {
  std::string kind;
  std::function<BrushDrawerBase*(platform::GameObject& object, const JsonValue& entry,
                                 BrushCatalog& catalog)>
      build;
};
// Every kind the catalog knows (brushes/brush_kinds.cpp).
const std::vector<DrawerKind>& DrawerKinds();

// Colour settings of kinds other than the plain ones ("DotsDrawerAsset"): build from the entry.
struct ColorSettingsKind {
  std::string kind;
  std::function<std::shared_ptr<BrushColorBase>(const JsonValue& entry, BrushCatalog& catalog)>
      build;
};
const std::vector<ColorSettingsKind>& ColorSettingsKinds();

}  // namespace plimsy
