/*
 * Holds the pixel work behind the drawings: HSV conversion, canvas layering, blur, shadows and the
 * final conversion to bytes. Canvases keep straight alpha; Blur multiplies colour by alpha for its
 * own work and divides it out again. WithSoftShadow ties the steps together: it shifts and blurs
 * the layer's alpha, draws the layer on top, then spreads colour into the empty pixels.
 */
#include "asset_generator/raster.h"

#include <array>

namespace plimsy::assetgen {

Hsv ToHsv(Rgba c) {
  const float maxC = std::max({c.r, c.g, c.b});
  const float minC = std::min({c.r, c.g, c.b});
  const float delta = maxC - minC;
  Hsv out;
  out.v = maxC;
  out.s = maxC > 0 ? delta / maxC : 0;
  // Greys have no hue, so they keep the default one; this also avoids dividing by zero below.
  if (delta <= 0) return out;
  float h;
  if (maxC == c.r) {
    h = (c.g - c.b) / delta;
  } else if (maxC == c.g) {
    h = 2 + (c.b - c.r) / delta;
  } else {
    h = 4 + (c.r - c.g) / delta;
  }
  h *= 60;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, stored as 330.
  if (h < 0) h += 360;
  out.h = h;
  return out;
}

Rgba FromHsv(Hsv hsv, float alpha) {
  // The double fmod brings negative hues into range too: -30 becomes 330, then sector position
  // 5.5. With v = s = 1 that gives c = 1 and x = 0.5, so the last case returns (1, 0, 0.5).
  const float h = std::fmod(std::fmod(hsv.h, 360.0f) + 360.0f, 360.0f) / 60.0f;
  const float c = hsv.v * hsv.s;
  const float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
  const float m = hsv.v - c;
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return {r + m, g + m, b + m, alpha};
}

Rgba DeepShade(Rgba c, float amount) {
  Hsv hsv = ToHsv(c);
  hsv.v *= 1 - amount;
  // Saturation rises along with the darkening, so an amount of 0.4 multiplies the value by 0.6 and
  // adds 0.1. Near-greys are left out, as their hue means little and would start to show.
  hsv.s = std::min(1.0f, hsv.s + amount * 0.25f * (hsv.s > 0.05f ? 1.0f : 0.0f));
  return FromHsv(hsv, c.a);
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

// `x` and `y` may be negative or run past the edge; the parts of `src` that fall outside are
// skipped.
void Canvas::Draw(const Canvas& src, int x, int y, float opacity) {
  for (int sy = 0; sy < src.height(); ++sy) {
    const int dy = y + sy;
    if (dy < 0 || dy >= height_) continue;
    for (int sx = 0; sx < src.width(); ++sx) {
      const int dx = x + sx;
      if (dx < 0 || dx >= width_) continue;
      Blend(dx, dy, src.At(sx, sy), opacity);
    }
  }
}

namespace {

// One box pass along rows (step 1) or columns (step = width), over premultiplied values;
// pixels beyond the edge count as transparent.
void BoxPass(std::vector<std::array<float, 4>>& data, int count, int lines, int stride,
             int lineStride, int radius) {
  // Results are gathered here first, because later windows on the same line still need the
  // unblurred values.
  std::vector<std::array<float, 4>> line(static_cast<size_t>(count));
  const float norm = 1.0f / static_cast<float>(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    const size_t base = static_cast<size_t>(l) * lineStride;
    std::array<float, 4> sum{};
    auto sample = [&](int i) -> std::array<float, 4> {
      if (i < 0 || i >= count) return {};
      return data[base + static_cast<size_t>(i) * stride];
    };
    // Fills the window for pixel 0; the loop below then slides it.
    for (int i = -radius; i <= radius; ++i) {
      const auto v = sample(i);
      for (int k = 0; k < 4; ++k) sum[k] += v[k];
    }
    for (int i = 0; i < count; ++i) {
      for (int k = 0; k < 4; ++k) line[i][k] = sum[k] * norm;
      // With radius 2, going from pixel 5 to 6 adds sample 8 and drops sample 3, so the cost per
      // pixel does not grow with the radius.
      const auto add = sample(i + radius + 1);
      const auto sub = sample(i - radius);
      for (int k = 0; k < 4; ++k) sum[k] += add[k] - sub[k];
    }
    for (int i = 0; i < count; ++i) data[base + static_cast<size_t>(i) * stride] = line[i];
  }
}

}  // namespace

void Blur(Canvas& canvas, int radius) {
  if (radius <= 0) return;
  const int w = canvas.width(), h = canvas.height();
  std::vector<std::array<float, 4>> data(canvas.pixels().size());
  for (size_t i = 0; i < data.size(); ++i) {
    const Rgba& p = canvas.pixels()[i];
    // Weighting colour by alpha stops the hidden colour of transparent pixels from leaking into
    // visible ones.
    data[i] = {p.r * p.a, p.g * p.a, p.b * p.a, p.a};
  }
  // Repeated box passes come close to a Gaussian. Each round spreads by `radius`, so paint reaches
  // up to three times that far.
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(data, w, h, 1, w, radius);
    BoxPass(data, h, w, w, 1, radius);
  }
  for (size_t i = 0; i < data.size(); ++i) {
    Rgba& p = canvas.pixels()[i];
    const float a = data[i][3];
    if (a > 1e-6f) {
      p = {data[i][0] / a, data[i][1] / a, data[i][2] / a, a};
    } else {
      // The colour stays as it was, since dividing by almost nothing would give noise.
      p.a = 0;
    }
  }
}

// The shadow has the size of `src`, so whatever falls outside is cut off. Leave a margin of the
// offset plus three blur radii around the shape.
Canvas DropShadow(const Canvas& src, int blurRadius, Vec2 offset, Rgba colour) {
  // Starting from the shadow's colour at alpha 0 means just the alpha has to be filled in.
  Canvas shadow(src.width(), src.height(), WithAlpha(colour, 0));
  const int ox = static_cast<int>(std::lround(offset.x));
  const int oy = static_cast<int>(std::lround(offset.y));
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      const int sx = x - ox, sy = y - oy;
      if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height()) continue;
      shadow.At(x, y).a = src.At(sx, sy).a * colour.a;
    }
  }
  Blur(shadow, blurRadius);
  return shadow;
}

Canvas WithSoftShadow(const Canvas& layer, int blur, float drop, float strength) {
  Canvas out = DropShadow(layer, blur, {0, drop}, WithAlpha(kShadowInk, strength));
  out.Draw(layer, 0, 0);
  // Has to come last, as it looks at the finished alpha to decide which pixels are empty.
  BleedColour(out);
  return out;
}

// Gives transparent pixels a fitting colour, because texture filtering with straight alpha also
// mixes in the colour of invisible neighbours and would otherwise show a fringe.
void BleedColour(Canvas& canvas) {
  const int w = canvas.width(), h = canvas.height();
  constexpr float kEmpty = 0.5f / 255.0f;  // rounds to alpha 0 in the file
  std::vector<uint8_t> known(canvas.pixels().size());
  double sumR = 0, sumG = 0, sumB = 0, sumA = 0;
  for (size_t i = 0; i < known.size(); ++i) {
    const Rgba& p = canvas.pixels()[i];
    known[i] = p.a >= kEmpty ? 1 : 0;
    sumR += p.r * p.a, sumG += p.g * p.a, sumB += p.b * p.a, sumA += p.a;
  }
  // Grow the painted area a few pixels at a time; each new pixel averages its known neighbours
  // (weighted by their alpha, so the faint fringe counts less than the solid body).
  std::vector<size_t> fresh;
  // Each pass grows the area by one pixel, so colour travels at most 16 pixels from the paint.
  for (int pass = 0; pass < 16; ++pass) {
    fresh.clear();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (known[i]) continue;
        float r = 0, g = 0, b = 0, weight = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const size_t n = static_cast<size_t>(ny) * w + nx;
            if (known[n] != 1) continue;
            const Rgba& q = canvas.pixels()[n];
            // Pixels filled in earlier passes have almost no alpha; the floor of 0.05 lets them
            // still pass their colour on.
            const float k = std::max(q.a, 0.05f);
            r += q.r * k, g += q.g * k, b += q.b * k, weight += k;
          }
        }
        if (weight <= 0) continue;
        Rgba& p = canvas.pixels()[i];
        p.r = r / weight, p.g = g / weight, p.b = b / weight;
        fresh.push_back(i);
      }
    }
    if (fresh.empty()) break;
    // Marked after the sweep, so new pixels do not feed others in the same pass and the scan order
    // has no influence.
    for (size_t i : fresh) known[i] = 1;
  }
  // Fallback for pixels the passes did not reach: the picture's mean colour weighted by alpha, or
  // clear white when nothing is painted.
  const Rgba average = sumA > 0
                           ? Rgba{static_cast<float>(sumR / sumA), static_cast<float>(sumG / sumA),
                                  static_cast<float>(sumB / sumA), 0}
                           : kClearWhite;
  for (size_t i = 0; i < known.size(); ++i) {
    if (!known[i]) canvas.pixels()[i] = WithAlpha(average, 0);
  }
}

std::vector<uint8_t> ToRgba8(const Canvas& canvas) {
  std::vector<uint8_t> out(canvas.pixels().size() * 4);
  // Clamps before rounding, so values outside 0..1 cannot wrap around: 0.5 gives 128, 1.2 gives
  // 255.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  for (size_t i = 0; i < canvas.pixels().size(); ++i) {
    const Rgba& p = canvas.pixels()[i];
    out[i * 4 + 0] = byte(p.r);
    out[i * 4 + 1] = byte(p.g);
    out[i * 4 + 2] = byte(p.b);
    out[i * 4 + 3] = byte(p.a);
  }
  return out;
}

}  // namespace plimsy::assetgen
