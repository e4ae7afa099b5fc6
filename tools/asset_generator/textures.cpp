// The line and fill textures and the page sprite. Textures that repeat take every noise octave
// with a period that divides their size, so their ends meet without a seam.
#include <algorithm>
#include <array>

#include "asset_generator/noise.h"
#include "asset_generator/pictures.h"

namespace plimsy::assetgen {

Canvas DrawPageTexture() {
  constexpr int kSize = 256;
  constexpr uint32_t kSeed = 0x9A6E;
  Canvas canvas(kSize, kSize, kWhite);
  // The page is stretched over the whole screen, several screen pixels per texel, so only fine,
  // faint grain is used: anything coarser would show as blotches once stretched.
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float grain = Fbm(fx, fy, 4, 4, 2, 0.6f, kSeed, kSize, kSize) - 0.5f;
      const float fibre = Fbm(fx, fy, 16, 2, 2, 0.5f, kSeed + 1, kSize, kSize) - 0.5f;
      const float v = 0.982f + 0.035f * grain + 0.014f * fibre;
      canvas.At(x, y) = Rgb(v, v, v * 0.994f);
    }
  }
  return canvas;
}

Canvas DrawCrayonTexture(Rgba colour, int index) {
  constexpr int kWidth = 256, kHeight = 64;
  const uint32_t seed = 0xC4A0u + 131u * static_cast<uint32_t>(index);
  Canvas canvas(kWidth, kHeight, WithAlpha(colour, 0));

  // How deep the ragged edge bites in at each column, top and bottom.
  std::array<float, kWidth> edgeTop{}, edgeBottom{};
  for (int x = 0; x < kWidth; ++x) {
    const float fx = x + 0.5f;
    edgeTop[x] = 1.0f + 6.5f * Fbm(fx, 0.5f, 32, 1, 4, 0.6f, seed + 1, kWidth, 0);
    edgeBottom[x] = 1.0f + 6.5f * Fbm(fx, 0.5f, 32, 1, 4, 0.6f, seed + 2, kWidth, 0);
  }

  const Rgba dark = Darker(colour, 0.12f);
  const Rgba light = Lighter(colour, 0.12f);
  const Rgba speck = Lighter(colour, 0.5f);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      // A little warp keeps the noise from lining up with the pixel grid.
      const float wx = fx + 3.0f * (Fbm(fx, fy, 16, 16, 2, 0.5f, seed + 6, kWidth, 0) - 0.5f);
      const float wy = fy + 3.0f * (Fbm(fx, fy, 16, 16, 2, 0.5f, seed + 7, kWidth, 0) - 0.5f);
      // The paper's tooth, dragged a little along the stroke: wax sticks to its bumps and
      // skips its pits.
      const float tooth = Fbm(wx, wy, 8, 4, 4, 0.55f, seed + 3, kWidth, 0);
      // Streaks along the stroke, from the crayon's own uneven tip.
      const float streak = Fbm(fx, wy, 64, 3, 3, 0.5f, seed + 4, kWidth, 0);
      const float glint = Fbm(wx, wy, 4, 2, 2, 0.5f, seed + 5, kWidth, 0);

      const float inside = std::min(fy - edgeTop[x], kHeight - fy - edgeBottom[x]);
      const float pressure = SmoothStep(-2.0f, 7.0f, inside) * (0.62f + 0.55f * streak);
      // tooth sits around 0.5 with a spread of about 0.1; firm pressure fills all but the
      // deepest pits, which stay open as pores.
      const float threshold = 0.82f - pressure * 0.6f;
      const float alpha = SmoothStep(threshold - 0.045f, threshold + 0.045f, tooth);

      Rgba c = Mix(dark, light, SmoothStep(0.32f, 0.68f, streak));
      c = Mix(c, speck, 0.8f * SmoothStep(0.64f, 0.74f, glint) * SmoothStep(0.45f, 0.6f, tooth));
      canvas.At(x, y) = WithAlpha(c, alpha);
    }
  }
  return canvas;
}

Canvas DrawChalkTexture(Rgba colour, int index) {
  constexpr int kWidth = 256, kHeight = 64;
  const uint32_t seed = 0xC7A1u + 173u * static_cast<uint32_t>(index);
  Canvas canvas(kWidth, kHeight, WithAlpha(colour, 0));

  // A stick of chalk leaves a band with soft, crumbly edges that wander a little.
  std::array<float, kWidth> edgeTop{}, edgeBottom{};
  for (int x = 0; x < kWidth; ++x) {
    const float fx = x + 0.5f;
    edgeTop[x] = 2.0f + 9.0f * Fbm(fx, 0.5f, 64, 1, 4, 0.65f, seed + 1, kWidth, 0);
    edgeBottom[x] = 2.0f + 9.0f * Fbm(fx, 0.5f, 64, 1, 4, 0.65f, seed + 2, kWidth, 0);
  }

  const Rgba dust = Lighter(colour, 0.35f);
  const Rgba deep = Darker(colour, 0.06f);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      // The paper's grain, fine and round: chalk powder lies on its tops and misses its pits.
      const float grain = Fbm(fx, fy, 4, 4, 3, 0.6f, seed + 3, kWidth, 0);
      // Coarser patches where the stick pressed harder or lighter.
      const float press = Fbm(fx, fy, 32, 16, 3, 0.5f, seed + 4, kWidth, 0);
      // Faint drag lines along the stroke.
      const float drag = Fbm(fx, fy, 128, 2, 2, 0.5f, seed + 5, kWidth, 0);

      const float inside = std::min(fy - edgeTop[x], kHeight - fy - edgeBottom[x]);
      // 1 well inside the band, falling through a dusty margin to 0 beyond the edge.
      const float body = SmoothStep(-4.0f, 9.0f, inside);
      const float cover = body * (0.55f + 0.45f * press) * (0.85f + 0.3f * drag);
      // Grain above the threshold takes powder: firm cover leaves only the deepest pits open.
      const float threshold = 0.78f - 0.5f * cover;
      float alpha = SmoothStep(threshold - 0.06f, threshold + 0.06f, grain);
      // A haze of dust even where the grain is bare, thinner towards the edges.
      alpha = std::max(alpha * (0.8f + 0.2f * body), 0.3f * cover);

      Rgba c = Mix(deep, dust, 0.35f * SmoothStep(0.45f, 0.8f, grain) + 0.25f * (1.0f - body));
      canvas.At(x, y) = WithAlpha(c, std::clamp(alpha, 0.0f, 1.0f));
    }
  }
  return canvas;
}

Canvas DrawWebChordTexture() {
  constexpr int kWidth = 128, kHeight = 32;
  constexpr int kFibres = 11;
  Rng rng(0x3EB);
  struct Fibre {
    float centre, amplitude, phase, halfWidth, strength;
    int waves;
  };
  std::array<Fibre, kFibres> fibres{};
  for (Fibre& f : fibres) {
    f.centre = rng.Range(8.0f, 24.0f);
    f.amplitude = rng.Range(0.6f, 3.0f);
    f.phase = rng.Range(0.0f, 2 * kPi);
    f.halfWidth = rng.Range(0.6f, 1.5f);
    f.strength = rng.Range(0.45f, 0.95f);
    f.waves = rng.Int(1, 3);  // whole waves per repeat, so the fibre tiles
  }
  Canvas canvas(kWidth, kHeight, kClearWhite);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      // A silky sheen under the fibres, strongest along the middle.
      const float across = (fy - kHeight * 0.5f) / (kHeight * 0.5f);
      float clear = 1.0f - 0.42f * std::exp(-across * across * 3.0f);
      for (const Fibre& f : fibres) {
        const float centre =
            f.centre + f.amplitude * std::sin(2 * kPi * f.waves * fx / kWidth + f.phase);
        const float d = std::fabs(fy - centre) / f.halfWidth;
        const float shimmer = 0.75f + 0.25f * ValueNoise(fx / 16, 0.5f + f.phase, 0x51u, 8, 0);
        clear *= 1.0f - f.strength * shimmer * std::exp(-d * d);
      }
      // Fade to nothing at both edges whatever the fibres do.
      const float edge = SmoothStep(0.0f, 7.0f, std::min(fy, kHeight - fy));
      canvas.At(x, y) = WithAlpha(kWhite, (1.0f - clear) * edge);
    }
  }
  return canvas;
}

Canvas DrawBlobFillTexture() {
  constexpr int kSize = 128;
  constexpr float kSpacing = 32;
  Canvas canvas(kSize, kSize, kWhite);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      // Soft dots on a grid whose odd rows shift half a step: four rows and columns per repeat.
      float dots = 0;
      for (int row = -1; row <= 4; ++row) {
        const float cy = row * kSpacing + kSpacing * 0.5f;
        const float shift = (row % 2 != 0) ? kSpacing * 0.5f : 0.0f;
        for (int col = -1; col <= 4; ++col) {
          const float cx = col * kSpacing + kSpacing * 0.25f + shift;
          const float r = Length(Vec2{fx - cx, fy - cy});
          dots = std::max(dots, 1.0f - SmoothStep(5.0f, 10.5f, r));
        }
      }
      const float mottle = Fbm(fx, fy, 32, 32, 3, 0.5f, 0xB10B, kSize, kSize) - 0.5f;
      const float v = 1.0f - 0.075f * dots - 0.05f * (mottle + 0.5f);
      canvas.At(x, y) = Rgb(v, v, v);
    }
  }
  return canvas;
}

}  // namespace plimsy::assetgen
