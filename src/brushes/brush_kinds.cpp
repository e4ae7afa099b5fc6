// The kinds of brush the designer data can name, and how each template is configured.
#include "brushes/brush_catalog.h"
#include "brushes/polyline_brushes.h"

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
BrushDrawerBase* RequireColours(BrushDrawerBase* d, const JsonValue& entry,
                                BrushCatalog& catalog) {
  d->brushColorsAsset = catalog.ColorSettingsNamedBy(entry, "colors");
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
  };
  return kinds;
}

const std::vector<ColorSettingsKind>& ColorSettingsKinds() {
  static const std::vector<ColorSettingsKind> kinds = {};
  return kinds;
}

}  // namespace plimsy
