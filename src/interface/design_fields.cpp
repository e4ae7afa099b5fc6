#include "interface/design_fields.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace plimsy {

void RefuseUnknown(const JsonValue& v, std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : v.Members()) {
    if (key == "_comment") continue;
    if (std::find(known.begin(), known.end(), key) == known.end())
      value.Fail("is not a setting of this record");
  }
}

float TouchTarget(const JsonValue& v, std::string_view key, float fallback) {
  const float size = v.Float(key, fallback, 0, 2000);
  if (size < kMinTouchTarget)
    v.Fail(key, "a touch target must be at least " +
                    std::to_string(static_cast<int>(kMinTouchTarget)) + " units, is " +
                    std::to_string(size));
  return size;
}

Vector2 ReadSize(const JsonValue& v, std::string_view key, Vector2 fallback, float max) {
  std::optional<JsonValue> member = v.Find(key);
  if (!member) return fallback;
  std::vector<JsonValue> parts = member->Elements();
  if (parts.size() != 2) member->Fail("must be [width, height]");
  Vector2 out{static_cast<float>(parts[0].AsNumber()), static_cast<float>(parts[1].AsNumber())};
  if (!(out.x > 0 && out.x <= max && out.y > 0 && out.y <= max))
    member->Fail("width and height must be positive");
  return out;
}

Vector2 ReadOffset(const JsonValue& v, std::string_view key, Vector2 fallback) {
  std::optional<JsonValue> member = v.Find(key);
  if (!member) return fallback;
  std::vector<JsonValue> parts = member->Elements();
  if (parts.size() != 2) member->Fail("must be [x, y]");
  return {static_cast<float>(parts[0].AsNumber()), static_cast<float>(parts[1].AsNumber())};
}

PanelDesign ReadPanel(const JsonValue& v, std::string_view key, PanelDesign p) {
  std::optional<JsonValue> m = v.Find(key);
  if (!m) return p;
  RefuseUnknown(*m, {"color", "cornerRadius", "shadowColor", "shadowBlur", "shadowOffset"});
  p.color = m->ColorValue("color", p.color);
  p.cornerRadius = m->Float("cornerRadius", p.cornerRadius, 0, 1000);
  p.shadowColor = m->ColorValue("shadowColor", p.shadowColor);
  p.shadowBlur = m->Float("shadowBlur", p.shadowBlur, 0, 200);
  p.shadowOffset = ReadOffset(*m, "shadowOffset", p.shadowOffset);
  return p;
}

PictureRef ReadPicture(const JsonValue& v, std::string_view key, const TextureSource& pictures,
                       bool optional) {
  if (optional && !v.Has(key)) return {};
  PictureRef ref;
  ref.name = v.RequireString(key);
  ref.texture = pictures ? pictures(ref.name) : nullptr;
  if (!ref.texture) v.Fail(key, "no picture named \"" + ref.name + "\"");
  return ref;
}

}  // namespace plimsy
