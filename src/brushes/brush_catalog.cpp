#include "brushes/brush_catalog.h"

namespace plimsy {

namespace {

std::shared_ptr<ColorsDescriptorsAsset> ReadPalette(const std::string& name, const JsonValue& v,
                                                    const BrushCatalog& catalog) {
  auto palette = std::make_shared<ColorsDescriptorsAsset>();
  palette->name = name;
  for (const JsonValue& e : v.Elements()) {
    auto d = std::make_shared<ColorDescriptor>();
    d->color = e["color"].AsColor();
    d->isTransparant = e.Bool("isTransparant", false);
    d->transparency = e.Float("transparency", 0.5f, 0, 1);
    d->texture = catalog.TextureNamedBy(e, "texture", /*optional=*/true);
    d->hasTextureRepresentation = d->texture != nullptr;
    d->textureOffset = e.Float("textureOffset", 0, -1000, 1000);
    d->hasDotRepresentation = e.Bool("hasDotRepresentation", false);
    d->rectangleIndex = e.Int("rectangleIndex", 0, 0, 4095);
    palette->colorsDescriptors.push_back(std::move(d));
  }
  if (palette->colorsDescriptors.empty()) v.Fail("a palette needs at least one colour");
  return palette;
}

std::shared_ptr<FillRateAsset> ReadFillRate(const std::string& name, const JsonValue& v) {
  auto f = std::make_shared<FillRateAsset>();
  f->name = name;
  f->minDrawDistance = v.Float("minDrawDistance", 0.1f, 0, 10);
  f->fillEmptySpaces = v.Bool("fillEmptySpaces", false);
  f->useCurvesAtHighSpeed = v.Bool("useCurvesAtHighSpeed", false);
  f->curveResolution = v.Float("curveResolution", 1, 1, 10);
  f->slowSpeedThreshold = v.Float("slowSpeedThreshold", 0.5f, 0, 1);
  f->useDynamicFillRate = v.Bool("useDynamicFillRate", false);
  f->minDrawDistanceAtHighSpeed = v.Float("minDrawDistanceAtHighSpeed", 1, 0, 10);
  return f;
}

std::shared_ptr<BrushColorBase> ReadColorSettings(const std::string& name, const JsonValue& v,
                                                  BrushCatalog& catalog) {
  std::string kind = v.RequireString("kind");
  std::shared_ptr<BrushColorBase> out;
  if (kind == "ColorsAsset" || kind == "DistantsColors") {
    std::shared_ptr<ColorsAsset> c;
    if (kind == "DistantsColors") {
      auto dc = std::make_shared<DistantsColors>();
      dc->minDistanceToChangeColor = v.Float("minDistanceToChangeColor", 1, 0, 100);
      c = dc;
    } else {
      c = std::make_shared<ColorsAsset>();
    }
    c->ColorsCanBeChanged = v.Bool("ColorsCanBeChanged", false);
    c->colorsDescriptorsAsset = catalog.PaletteNamedBy(v, "palette");
    out = c;
  } else {
    for (const ColorSettingsKind& k : ColorSettingsKinds())
      if (k.kind == kind) out = k.build(v, catalog);
    if (!out) v.Fail("kind", "unknown colour settings kind \"" + kind + "\"");
  }
  out->name = name;
  return out;
}

}  // namespace

std::shared_ptr<FillRateAsset> BrushCatalog::FillRateNamedBy(const JsonValue& entry,
                                                             std::string_view key) const {
  std::string name = entry.RequireString(key);
  auto it = fillRates.find(name);
  if (it == fillRates.end()) entry.Fail(key, "no fill rate named \"" + name + "\"");
  return it->second;
}

std::shared_ptr<ColorsDescriptorsAsset> BrushCatalog::PaletteNamedBy(const JsonValue& entry,
                                                                     std::string_view key) const {
  std::string name = entry.RequireString(key);
  auto it = palettes.find(name);
  if (it == palettes.end()) entry.Fail(key, "no palette named \"" + name + "\"");
  return it->second;
}

std::shared_ptr<BrushColorBase> BrushCatalog::ColorSettingsNamedBy(const JsonValue& entry,
                                                                   std::string_view key) const {
  std::string name = entry.RequireString(key);
  auto it = colorSettings.find(name);
  if (it == colorSettings.end()) entry.Fail(key, "no colour settings named \"" + name + "\"");
  return it->second;
}

std::shared_ptr<platform::Texture> BrushCatalog::TextureNamedBy(const JsonValue& entry,
                                                                std::string_view key,
                                                                bool optional) const {
  if (optional && !entry.Has(key)) return nullptr;
  std::string name = entry.RequireString(key);
  std::shared_ptr<platform::Texture> t = textures ? textures(name) : nullptr;
  if (!t) entry.Fail(key, "no picture named \"" + name + "\"");
  return t;
}

JsonValue BrushCatalog::SectionEntry(const JsonValue& entry, std::string_view key,
                                     std::string_view section) const {
  std::string name = entry.RequireString(key);
  JsonValue root = brushesDoc_->Root();
  auto table = root.Find(section);
  if (!table) entry.Fail(key, "brushes.json has no \"" + std::string(section) + "\" section");
  auto record = table->Find(name);
  if (!record)
    entry.Fail(key, "no \"" + std::string(section) + "\" settings named \"" + name + "\"");
  return *record;
}

std::unique_ptr<BrushCatalog> BrushCatalog::Load(const std::string& assetsDir,
                                                 const TextureSource& textures,
                                                 platform::GameObject* templatesParent) {
  auto catalog = std::make_unique<BrushCatalog>();
  catalog->textures = textures;
  catalog->palettesDoc_ = std::make_unique<JsonDocument>(
      JsonDocument::Load(assetsDir + "/palettes.json", "assets/palettes.json"));
  catalog->brushesDoc_ = std::make_unique<JsonDocument>(
      JsonDocument::Load(assetsDir + "/brushes.json", "assets/brushes.json"));
  BrushCatalog& c = *catalog;

  for (auto& [name, v] : c.palettesDoc_->Root().Members("palettes"))
    c.palettes[name] = ReadPalette(name, v, c);

  JsonValue root = c.brushesDoc_->Root();
  for (auto& [name, v] : root.Members("fillRates")) c.fillRates[name] = ReadFillRate(name, v);
  for (auto& [name, v] : root.Members("colorSettings"))
    c.colorSettings[name] = ReadColorSettings(name, v, c);

  c.drawers = std::make_shared<BrushDrawersData>();
  bool anyDefault = false, anyRandom = false;
  for (const JsonValue& entry : root.Array("brushes")) {
    std::string name = entry.RequireString("name");
    for (const DrawerData& d : c.drawers->drawersData)
      if (d.TemplateName() == name) entry.Fail("name", "two brushes are named \"" + name + "\"");
    std::string kind = entry.RequireString("kind");
    const DrawerKind* k = nullptr;
    for (const DrawerKind& dk : DrawerKinds())
      if (dk.kind == kind) k = &dk;
    if (!k) entry.Fail("kind", "unknown brush kind \"" + kind + "\"");

    platform::GameObject* obj = platform::GameObject::Create(name, templatesParent);
    BrushDrawerBase* drawer = k->build(*obj, entry, c);
    drawer->fillRateAsset = c.FillRateNamedBy(entry, "fillRate");
    if (entry.Has("colors") && !drawer->brushColorsAsset)
      drawer->brushColorsAsset = c.ColorSettingsNamedBy(entry, "colors");

    DrawerData data;
    data.brushDrawerTemplate = obj;
    if (auto icon = c.TextureNamedBy(entry, "icon", /*optional=*/true))
      data.drawerIcon = platform::Sprite::Create(icon);
    data.isDefault = entry.Bool("isDefault", false);
    data.isHidden = entry.Bool("isHidden", false);
    data.isEraser = entry.Bool("isEraser", false);
    anyDefault |= data.isDefault && !data.isHidden;
    anyRandom |= !data.isEraser && !data.isHidden;
    c.drawers->drawersData.push_back(std::move(data));
  }
  if (!anyDefault) root.Fail("brushes", "at least one visible brush must be the default");
  if (!anyRandom) root.Fail("brushes", "at least one brush must be neither hidden nor an eraser");
  return catalog;
}

}  // namespace plimsy
