/*
 * Writes vectors and colours as text, sets a point's depth from its layer and compares colours.
 * The functions keep no state.
 */
#include "util/math.h"

#include <charconv>

namespace plimsy {
namespace {
std::string FloatText(float f) {
  char buf[32];
  // Shortest digits that read back as the same float, in any locale: 0.1f gives 0.1.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}
}  // namespace

std::string ToText(Vector2 v) {
  return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ")";
}
std::string ToText(Vector3 v) {
  return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ", " + FloatText(v.z) + ")";
}
std::string ToText(Color c) {
  return "RGBA(" + FloatText(c.r) + ", " + FloatText(c.g) + ", " + FloatText(c.b) + ", " +
         FloatText(c.a) + ")";
}
}  // namespace plimsy

namespace plimsy::Utilities {

Vector3 MakeOnLayer(Vector3 vector, int32_t layer) {
  // The incoming z is dropped; layer 25 gives z = -2.5.
  return {vector.x, vector.y, static_cast<float>(layer) / -10.0f};
}

bool Equals(Color c1, Color c2, bool compareTransparancy) {
  if (compareTransparancy) {
    float dr = c1.r - c2.r, dg = c1.g - c2.g, db = c1.b - c2.b, da = c1.a - c2.a;
    // Comparing squares, about 1e-5 squared, avoids a square root.
    return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
  }
  return c1.r == c2.r && c1.g == c2.g && c1.b == c2.b;
}

}  // namespace plimsy::Utilities
