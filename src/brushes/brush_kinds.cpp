// The kinds of brush the designer data can name, and how each template is configured.
#include <algorithm>

#include "brushes/brush_catalog.h"
#include "brushes/debug_brush_renderer.h"
#include "brushes/dots_based.h"
#include "brushes/mandala.h"
#include "brushes/meshed_corners.h"
#include "brushes/polyline_brushes.h"
#include "brushes/sprite_shape_based.h"
#include "brushes/sprites_based.h"

namespace plimsy {

namespace {

std::shared_ptr<PolylineAsset> ReadPolylineAsset(const JsonValue& entry, BrushCatalog& catalog,
                                                 std::string_view key) {
  JsonValue v = catalog.SectionEntry(entry, key, "polylines");
  auto a = std::make_shared<PolylineAsset>();
  a->name = entry.RequireString(key);
  a->transparent = v.Bool("transparent", true);
  a->feather = v.Float("feather", 0.5f, 0, 1);
  a->minWidth = v.Float("minWidth", 0.1f, 0, 5);
  a->maxWidth = v.Float("maxWidth", 0.2f, 0, 5);
  a->smooth = v.Bool("smooth", false);
  return a;
}

template <class T>
BrushDrawerBase* BuildPolyline(platform::GameObject& obj, const JsonValue& entry,
                               BrushCatalog& catalog) {
  T* d = obj.AddComponent<T>();
  d->polylineAsset = ReadPolylineAsset(entry, catalog, "polyline");
  return d;
}

// Brushes whose colour comes from the palette must name their colour settings.
BrushDrawerBase* RequireColours(BrushDrawerBase* d, const JsonValue& entry, BrushCatalog& catalog) {
  d->brushColorsAsset = catalog.ColorSettingsNamedBy(entry, "colors");
  return d;
}

// ---- Dots ----

// {"texture": name, "columns": c, "rows": r}: a grid of equal cells numbered row by row from
// the top (index = row * columns + column).
std::shared_ptr<platform::DotAtlas> ReadDotAtlas(const JsonValue& v, BrushCatalog& catalog) {
  auto atlas = std::make_shared<platform::DotAtlas>();
  atlas->texture = catalog.TextureNamedBy(v, "texture");
  int columns = v.Int("columns", 1, 1, 64);
  int rows = v.Int("rows", 1, 1, 64);
  float w = static_cast<float>(atlas->texture->width()) / static_cast<float>(columns);
  float h = static_cast<float>(atlas->texture->height()) / static_cast<float>(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      atlas->rectangles.push_back({static_cast<float>(c) * w, static_cast<float>(r) * h, w, h});
  return atlas;
}

std::shared_ptr<BrushColorBase> ReadDotsDrawerAsset(const JsonValue& v, BrushCatalog& catalog) {
  auto a = std::make_shared<DotsDrawerAsset>();
  a->dotsAtlas = ReadDotAtlas(v["atlas"], catalog);
  a->transparent = v.Bool("transparent", true);
  a->defaultDotSize = v.Float("defaultDotSize", 1, 0, 10);
  a->DotRectangleIndex = v.Int("DotRectangleIndex", 0, 0, 4095);
  a->multiSize = v.Bool("multiSize", false);
  a->sizeChangeWithSpeed = v.Bool("sizeChangeWithSpeed", false);
  a->maxDotSize = v.Float("maxDotSize", 2, 0, 10);
  a->useMultiDots = v.Bool("useMultiDots", false);
  a->DotEndRectangleIndex = v.Int("DotEndRectangleIndex", 0, 0, 4095);
  a->RandomizeRectangleIndexes = v.Bool("RandomizeRectangleIndexes", false);
  a->DotsImagesChangeOnEachStroke = v.Bool("DotsImagesChangeOnEachStroke", false);
  a->useColors = v.Bool("useColors", true);
  a->colorsDescriptorsAsset = catalog.PaletteNamedBy(v, "palette");
  a->ChangeColorAtStrokeLevel = v.Bool("ChangeColorAtStrokeLevel", true);
  a->ColorsCanBeChanged = v.Bool("ColorsCanBeChanged", false);
  if (a->useMultiDots && a->DotEndRectangleIndex < a->DotRectangleIndex)
    v.Fail("DotEndRectangleIndex",
           "must not be below DotRectangleIndex (" + std::to_string(a->DotRectangleIndex) + ")");
  if (a->multiSize && a->maxDotSize < a->defaultDotSize)
    v.Fail("maxDotSize", "must not be below defaultDotSize");
  if (a->colorsDescriptorsAsset->colorsDescriptors.empty())
    v.Fail("palette", "names a palette without colours");
  return a;
}

BrushDrawerBase* BuildDots(platform::GameObject& obj, const JsonValue& entry,
                           BrushCatalog& catalog) {
  auto* d = obj.AddComponent<DotsBased>();
  RequireColours(d, entry, catalog);
  if (!std::dynamic_pointer_cast<DotsDrawerAsset>(d->brushColorsAsset))
    entry.Fail("colors", "a dots brush needs colour settings of kind DotsDrawerAsset");
  return d;
}

// ---- Mandala and meshed corners ----

BrushDrawerBase* BuildMandala(platform::GameObject& obj, const JsonValue& entry,
                              BrushCatalog& catalog) {
  auto* d = obj.AddComponent<Mandala>();
  d->mandalaAsset = ReadPolylineAsset(entry, catalog, "polyline");
  if (std::optional<JsonValue> rays = entry.Find("guideRays")) {
    d->guideRayColor = rays->ColorValue("color", d->guideRayColor);
    d->guideRayWidth = rays->Float("width", d->guideRayWidth, 0, 1);
  }
  return RequireColours(d, entry, catalog);
}

BrushDrawerBase* BuildMeshedCorners(platform::GameObject& obj, const JsonValue& entry,
                                    BrushCatalog& catalog) {
  JsonValue v = catalog.SectionEntry(entry, "meshedCorners", "meshedCorners");
  auto a = std::make_shared<MeshedCornersAsset>();
  a->name = entry.RequireString("meshedCorners");
  a->transparent = v.Bool("transparent", true);
  a->feather = v.Float("feather", 0.5f, 0, 1);
  a->outerLineMinWidth = v.Float("outerLineMinWidth", 0.08f, 0, 5);
  a->outerLineMaxWidth = v.Float("outerLineMaxWidth", 0.1f, 0, 5);
  a->innerLinesMinWidth = v.Float("innerLinesMinWidth", 0.05f, 0, 5);
  a->innerLinesLineMaxWidth = v.Float("innerLinesLineMaxWidth", 0.08f, 0, 5);
  a->innerLineTexture = catalog.TextureNamedBy(v, "innerLineTexture", /*optional=*/true);
  a->innerLineTextureOffset = v.Float("innerLineTextureOffset", 0.5f, -1000, 1000);
  a->threshold = v.Float("threshold", 0.7f, 0, 100);
  a->outerLineAlpha = v.Float("outerLineAlpha", 1, 0, 1);
  a->smooth = v.Bool("smooth", false);
  auto* d = obj.AddComponent<MeshedCorners>();
  d->meshedCornersAsset = a;
  return RequireColours(d, entry, catalog);
}

// ---- Scene-object brushes ----

// The inactive holder of the scene-object templates a brush copies from (shape templates,
// markers). It sits beside the drawer's template, not inside it, so that a drawer copied from
// its template does not carry copies of them along.
platform::GameObject* PartsHolder(platform::GameObject& drawerTemplate) {
  platform::GameObject* holder =
      platform::GameObject::Create(drawerTemplate.name() + " Parts", drawerTemplate.parent());
  holder->SetActive(false);
  return holder;
}

// A sprite of a whole picture, `worldSize` world units across its larger side.
std::shared_ptr<platform::Sprite> SpriteOfSize(std::shared_ptr<platform::Texture> texture,
                                               float worldSize) {
  float pixels = static_cast<float>(std::max(texture->width(), texture->height()));
  return platform::Sprite::Create(std::move(texture), worldSize > 0 ? pixels / worldSize : 100);
}

BrushDrawerBase* BuildSprites(platform::GameObject& obj, const JsonValue& entry,
                              BrushCatalog& catalog) {
  JsonValue v = catalog.SectionEntry(entry, "sprites", "sprites");
  auto a = std::make_shared<SpritesBasedAsset>();
  a->name = entry.RequireString("sprites");
  // The stamp's size in world units at scale 1; brushScale scales it.
  a->sprite =
      SpriteOfSize(catalog.TextureNamedBy(v, "sprite"), v.Float("spriteSize", 1, 0.01f, 10));
  std::string material = v.String("eraserMaterial", "Normal");
  if (material == "Eraser")
    a->eraserMaterial = platform::SpriteMaterial::Eraser;
  else if (material != "Normal")
    v.Fail("eraserMaterial", "must be \"Normal\" or \"Eraser\"");
  a->brushScale = v.Float("brushScale", 0.1f, 0, 10);
  a->sizeSpeedIncraseAmount = v.Float("sizeSpeedIncraseAmount", 0.1f, -10, 10);
  auto* d = obj.AddComponent<SpritesBased>();
  d->spritesBasedAsset = a;
  d->showTouchRing = entry.Bool("isEraser", false);
  return d;
}

BrushDrawerBase* BuildSpriteShape(platform::GameObject& obj, const JsonValue& entry,
                                  BrushCatalog& catalog) {
  JsonValue v = catalog.SectionEntry(entry, "spriteShape", "spriteShapes");
  platform::GameObject* shape =
      platform::GameObject::Create(obj.name() + " Shape", PartsHolder(obj));
  shape->AddComponent<platform::SpriteShapeController>();
  auto* renderer = shape->AddComponent<platform::SpriteShapeRenderer>();
  renderer->fillTexture = catalog.TextureNamedBy(v, "fillTexture", /*optional=*/true);
  renderer->fillTextureScale = v.Float("fillTextureScale", 1, 0.01f, 100);
  renderer->drawFill = v.Bool("drawFill", true);
  renderer->drawOutline = v.Bool("drawOutline", true);
  renderer->outlineWidth = v.Float("outlineWidth", 0.05f, 0, 5);
  renderer->outlineTint = v.ColorValue("outlineTint", Color::White());
  renderer->dotRadius = v.Float("dotRadius", 0, 0, 5);

  auto a = std::make_shared<SpriteShapeBasedAsset>();
  a->name = entry.RequireString("spriteShape");
  a->spriteShapeTemplate = shape;
  auto* d = obj.AddComponent<SpriteShapeBased>();
  d->spriteShapeBasedAsset = a;
  RequireColours(d, entry, catalog);
  if (!std::dynamic_pointer_cast<ColorsAsset>(d->brushColorsAsset))
    entry.Fail("colors", "a sprite-shape brush needs colour settings of kind ColorsAsset");
  return d;
}

BrushDrawerBase* BuildDebug(platform::GameObject& obj, const JsonValue& entry,
                            BrushCatalog& catalog) {
  JsonValue v = catalog.SectionEntry(entry, "debugRenderer", "debugRenderers");
  platform::GameObject* parts = PartsHolder(obj);
  platform::GameObject* line = platform::GameObject::Create("Debug Line", parts);
  auto* lineRenderer = line->AddComponent<platform::LineRenderer>();
  lineRenderer->SetWidth(v.Float("lineWidth", 0.02f, 0, 1));
  lineRenderer->SetColor(v.ColorValue("lineColor", Color::White()));
  // Above every stroke: a debugging overlay.
  lineRenderer->sortingOrder = v.Int("sortingOrder", 1 << 20, -(1 << 30), 1 << 30);
  float markerSize = v.Float("markerSize", 0.1f, 0.01f, 5);
  auto marker = [&](std::string_view key, const char* name) {
    platform::GameObject* m = platform::GameObject::Create(name, parts);
    auto* r = m->AddComponent<platform::SpriteRenderer>();
    r->SetSprite(SpriteOfSize(catalog.TextureNamedBy(v, key), markerSize));
    return m;
  };

  auto* d = obj.AddComponent<DebugBrushRenderer>();
  d->DrawerAsset = catalog.FillRateNamedBy(entry, "fillRate");
  d->lineTemplate = lineRenderer;
  d->addedPointTemplate = marker("addedPoint", "Added Point");
  d->debugPointTemplate = marker("debugPoint", "Debug Point");
  d->segmentSize = v.Float("segmentSize", 0.1f, 0.001f, 1);
  return d;
}

}  // namespace

const std::vector<DrawerKind>& DrawerKinds() {
  static const std::vector<DrawerKind> kinds = {
      {"PolylineBased", BuildPolyline<PolylineBased>},
      {"ColoredPolylineAtEachStroke",
       [](platform::GameObject& o, const JsonValue& e, BrushCatalog& c) {
         return RequireColours(BuildPolyline<ColoredPolylineAtEachStroke>(o, e, c), e, c);
       }},
      {"RandomColoreAtEachPointBrush",
       [](platform::GameObject& o, const JsonValue& e, BrushCatalog& c) {
         return RequireColours(BuildPolyline<RandomColoreAtEachPointBrush>(o, e, c), e, c);
       }},
      {"TexturedLineAtEachStroke",
       [](platform::GameObject& o, const JsonValue& e, BrushCatalog& c) {
         return RequireColours(BuildPolyline<TexturedLineAtEachStroke>(o, e, c), e, c);
       }},
      {"DotsBased", BuildDots},
      {"MeshedCorners", BuildMeshedCorners},
      {"Mandala", BuildMandala},
      {"SpritesBased", BuildSprites},
      {"SpriteShapeBased", BuildSpriteShape},
      {"DebugBrushRenderer", BuildDebug},
  };
  return kinds;
}

const std::vector<ColorSettingsKind>& ColorSettingsKinds() {
  static const std::vector<ColorSettingsKind> kinds = {
      {"DotsDrawerAsset", ReadDotsDrawerAsset},
  };
  return kinds;
}

}  // namespace plimsy
