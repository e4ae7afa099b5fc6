// examples/lines.cpp: draws every kind of world item into a PNG with the headless engine and
// its software renderer: polylines of several widths and feathers, sharp turns, per-vertex
// colours and widths, textured lines, translucent strokes crossing themselves, a line set, atlas
// dots, sprites, an eraser trail across a picture, filled self-crossing sprite shapes and a
// line renderer. Every texture is made here, procedurally.
//
//   example_lines [out.png]        (default: lines.png)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/images.h"
#include "render/lines.h"
#include "render/sprites.h"

using namespace plimsy;
using namespace plimsy::platform;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The screen is opaque; blending leaves its alpha a little below 255, so write it opaque.
bool WritePng(Image img, const std::string& path) {
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  std::vector<uint8_t> png = EncodePng(img);
  return !png.empty() && WriteFileAtomic(path, png);
}

// ---- Procedural pictures ----

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A sunny landscape: sky, sun, hills and a meadow with flowers (what the eraser uncovers).
std::shared_ptr<Texture> Landscape(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
      Color c = Mix({0.45f, 0.7f, 0.98f, 1}, {0.85f, 0.93f, 1, 1}, v * 1.4f);
      float sun = std::hypot((u - 0.8f) * w / h, v - 0.2f);
      c = Mix(c, {1, 0.93f, 0.55f, 1}, 1 - Smooth(0.1f, 0.11f, sun));
      float px = 1.0f / h;  // one texel, for soft edges
      float hill1 = 0.58f + 0.06f * std::sin(u * 7.0f + 0.5f);
      float hill2 = 0.7f + 0.05f * std::sin(u * 11.0f + 2.0f);
      c = Mix(c, Mix({0.45f, 0.72f, 0.4f, 1}, {0.3f, 0.55f, 0.3f, 1}, (v - hill1) * 3),
              Smooth(hill1 - px, hill1 + px, v));
      c = Mix(c, Mix({0.55f, 0.82f, 0.35f, 1}, {0.4f, 0.68f, 0.25f, 1}, (v - hill2) * 3),
              Smooth(hill2 - px, hill2 + px, v));
      // Flowers in rows across the meadow.
      float row = std::floor(v * 17.0f);
      float fx = (std::fmod(u * 23.0f + row * 0.37f, 1.0f) - 0.5f) * w / 23.0f;
      float fy = (std::fmod(v * 17.0f, 1.0f) - 0.5f) * h / 17.0f;
      float petal = std::hypot(fx, fy), size = 0.1f * h / 17.0f;
      if (v > hill2 + 0.03f) {
        bool pink = std::fmod(std::floor(u * 23.0f + row * 0.37f), 2.0f) != 0;
        Color flower = pink ? Color{1, 0.45f, 0.65f, 1} : Color{1, 0.95f, 0.45f, 1};
        c = Mix(c, flower, 1 - Smooth(size, size + 1.5f, petal));
        c = Mix(c, {1, 1, 0.9f, 1}, 1 - Smooth(0.5f, 1.5f, petal));
      }
      img.SetPixel(x, y, c);
    }
  }
  return Texture::Create(std::move(img), "landscape");
}

// A soft round brush stamp: white, alpha falling off towards the rim.
std::shared_ptr<Texture> SoftStamp(int n) {
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float d = std::hypot((x + 0.5f) / n - 0.5f, (y + 0.5f) / n - 0.5f) * 2;
      img.SetPixel(x, y, {1, 1, 1, 1 - Smooth(0.55f, 1.0f, d)});
    }
  return Texture::Create(std::move(img), "soft stamp");
}

// Four dot images side by side: a soft disc, a star, a ring and a heart, all white.
std::shared_ptr<DotAtlas> Dots(int cell) {
  Image img(cell * 4, cell);
  for (int k = 0; k < 4; ++k)
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        float u = (x + 0.5f) / cell * 2 - 1, v = (y + 0.5f) / cell * 2 - 1;
        float r = std::hypot(u, v), a = std::atan2(v, u), aa = 2.0f / cell, cov = 0;
        if (k == 0) cov = 1 - Smooth(0.5f, 0.95f, r);
        if (k == 1) cov = 1 - Smooth(-aa, aa, r - (0.62f + 0.3f * std::cos(5 * a)) * 0.95f);
        if (k == 2) cov = 1 - Smooth(-aa, aa, std::fabs(r - 0.65f) - 0.2f);
        if (k == 3) {
          float hx = u * 1.1f, hy = -v * 1.1f + 0.25f;
          float f = std::pow(hx * hx + hy * hy - 0.5f, 3.0f) - hx * hx * hy * hy * hy;
          cov = f < 0 ? 1.0f : 0.0f;
        }
        img.SetPixel(k * cell + x, y, {1, 1, 1, Clamp01(cov)});
      }
  auto atlas = std::make_shared<DotAtlas>();
  atlas->texture = Texture::Create(std::move(img), "dots");
  for (int k = 0; k < 4; ++k)
    atlas->rectangles.push_back(
        {static_cast<float>(k * cell), 0, static_cast<float>(cell), static_cast<float>(cell)});
  return atlas;
}

// A rope-like texture to lay along a line: diagonal twists with soft shading.
std::shared_ptr<Texture> Rope(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float v = (y + 0.5f) / h, u = (x + 0.5f) / w;
      float band = 0.5f + 0.5f * std::sin((u * 2 + v) * 2 * kPi);
      float edge = std::sin(v * kPi);
      Color c = Mix({0.55f, 0.3f, 0.12f, 1}, {0.98f, 0.78f, 0.45f, 1}, band * edge);
      img.SetPixel(x, y, c);
    }
  return Texture::Create(std::move(img), "rope");
}

// Dashes of colour with transparent gaps: one dash per repeat.
std::shared_ptr<Texture> Dashes(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w, v = (y + 0.5f) / h * 2 - 1;
      float dash = 1 - Smooth(0.3f, 0.36f, std::fabs(u - 0.5f));
      img.SetPixel(x, y, {1, 1, 1, dash * (1 - Smooth(0.7f, 1.0f, std::fabs(v)))});
    }
  return Texture::Create(std::move(img), "dashes");
}

// Polka dots for a shape's fill (tiled in world space).
std::shared_ptr<Texture> Polka(int n) {
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float d = std::hypot((x + 0.5f) / n - 0.5f, (y + 0.5f) / n - 0.5f);
      img.SetPixel(x, y, Mix({1, 1, 1, 1}, {0.8f, 0.85f, 1, 1}, Smooth(0.2f, 0.23f, d)));
    }
  return Texture::Create(std::move(img), "polka");
}

Color Hsv(float h, float s, float v) {
  h = std::fmod(h, 1.0f) * 6;
  float c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1)), m = v - c;
  Color rgb = h < 1   ? Color{c, x, 0, 1}
              : h < 2 ? Color{x, c, 0, 1}
              : h < 3 ? Color{0, c, x, 1}
              : h < 4 ? Color{0, x, c, 1}
              : h < 5 ? Color{x, 0, c, 1}
                      : Color{c, 0, x, 1};
  return {rgb.r + m, rgb.g + m, rgb.b + m, 1};
}

std::shared_ptr<Polyline> Line(float feather, int order) {
  auto p = Polyline::Create();
  p->SetFeather(feather);
  p->SetRenderOrder(order);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = argc > 1 ? argv[1] : "lines.png";
  const int W = 1280, H = 800;
  HeadlessEngine engine(W, H, true);
  float aspect = static_cast<float>(W) / H;  // the screen spans x in [-5 * aspect, 5 * aspect]
  std::vector<std::shared_ptr<LineDrawable>> drawables;
  int order = 1;

  // The page: a landscape picture stretched over the whole screen. Broad strokes of white
  // paint cover its sky on the right; the eraser will draw a heart through them.
  auto landscape = Sprite::Create(Landscape(640, 400), 40);  // 16 x 10 world units
  GameObject* page = GameObject::Create("Page");
  page->SetLocalScale({2 * 5 * aspect / 16.0f, 1, 1});
  auto* pageRenderer = page->AddComponent<SpriteRenderer>();
  pageRenderer->SetSprite(landscape);
  pageRenderer->SetPageBackground(true);
  for (int k = 0; k < 6; ++k) {
    auto paint = Line(0.12f, order++);
    for (int i = 0; i <= 12; ++i) {
      float t = i / 12.0f;
      paint->AddVertex({3.3f + 0.82f * k + 0.25f * std::sin(t * 5 + k), 4.6f - 5.2f * t, 0},
                       {0.99f, 0.97f, 0.93f, 1}, 1.25f);
    }
    drawables.push_back(paint);
  }

  // 1. Widths and feathers: hard, soft and fully feathered waves.
  const float feathers[] = {0.0f, 0.15f, 0.3f, 0.5f};
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < 3; ++k) {
      auto p = Line(feathers[row], order++);
      float width = 0.04f + 0.1f * k * k;
      float x0 = -7.6f + k * 1.55f, y0 = 4.3f - row * 0.62f;
      for (int i = 0; i <= 30; ++i) {
        float t = i / 30.0f;
        p->AddVertex({x0 + t * 1.3f, y0 + 0.12f * std::sin(t * 2 * kPi), 0},
                     Hsv(0.55f + 0.12f * row, 0.75f, 0.85f), width);
      }
      drawables.push_back(p);
    }
  }

  // 2. Sharp turns: a zig-zag with round joins and a star with miter-limited corners.
  {
    auto zig = Line(0.2f, order++);
    for (int i = 0; i <= 8; ++i)
      zig->AddVertex({-2.6f + 0.32f * i, (i % 2 ? 4.4f : 3.4f), 0}, {0.95f, 0.45f, 0.2f, 1}, 0.22f);
    drawables.push_back(zig);
    auto star = Line(0.25f, order++);
    for (int i = 0; i <= 10; ++i) {
      float a = kPi / 2 + i * 2 * kPi * 2 / 5, r = 0.75f;
      star->AddVertex({-2.0f + r * std::cos(a), 2.45f + r * std::sin(a), 0},
                      {0.55f, 0.25f, 0.85f, 1}, 0.12f);
    }
    drawables.push_back(star);
  }

  // 3. Per-vertex colour and width: a rainbow spiral that swells and thins.
  {
    auto spiral = Line(0.35f, order++);
    for (int i = 0; i <= 160; ++i) {
      float t = i / 160.0f, a = t * 4.2f * kPi, r = 0.1f + 0.95f * t;
      spiral->AddVertex({-5.4f + r * std::cos(a), 0.3f + r * std::sin(a), 0}, Hsv(t, 0.8f, 0.95f),
                        0.04f + 0.2f * std::sin(t * kPi));
    }
    drawables.push_back(spiral);
  }

  // 4. Textured lines: a rope repeating along a curve, dashes with an offset, in pixels mode.
  {
    auto rope = Line(0.15f, order++);
    rope->SetTexture(Rope(64, 32));
    for (int i = 0; i <= 60; ++i) {
      float t = i / 60.0f;
      rope->AddVertex({-7.5f + 5.5f * t, -1.85f + 0.45f * std::sin(t * 3 * kPi), 0}, Color::White(),
                      0.28f);
    }
    drawables.push_back(rope);
    for (int k = 0; k < 2; ++k) {
      auto dashes = Line(0.0f, order++);
      dashes->SetTexture(Dashes(48, 16));
      dashes->SetTextureOffset(0.5f * k);
      dashes->SetWidthMode(LineWidthMode::Pixels);
      for (int i = 0; i <= 40; ++i) {
        float t = i / 40.0f;
        dashes->AddVertex({-7.5f + 5.5f * t, -2.75f - 0.3f * k + 0.15f * std::sin(t * 5 * kPi), 0},
                          k ? Color{0.2f, 0.5f, 0.95f, 1} : Color{0.95f, 0.3f, 0.45f, 1}, 6);
      }
      drawables.push_back(dashes);
    }
  }

  // 5. Translucent strokes that cross themselves stay uniform.
  {
    const Color colours[] = {{0.95f, 0.2f, 0.3f, 0.5f}, {0.2f, 0.6f, 0.95f, 0.5f}};
    for (int k = 0; k < 2; ++k) {
      auto loop = Line(0.2f, order++);
      for (int i = 0; i <= 80; ++i) {
        float t = i / 80.0f * 2 * kPi;
        loop->AddVertex({-2.4f + 0.5f * k + 0.9f * std::sin(t), -0.3f + 0.55f * std::sin(2 * t), 0},
                        colours[k], 0.3f);
      }
      drawables.push_back(loop);
    }
  }

  // 6. A line set: chords from one edge of a curve to the other (a meshed web).
  {
    auto web = LineSet::Create(40);
    web->SetFeather(0.3f);
    web->SetRenderOrder(order++);
    for (int i = 0; i < 40; ++i) {
      float t = i / 39.0f;
      web->SetLine(i, {-7.4f, -3.3f - 0.8f * t, 0}, {-4.8f + 2.5f * t, -4.4f, 0},
                   Hsv(0.8f + 0.3f * t, 0.6f, 0.9f), 0.025f);
    }
    drawables.push_back(web);
  }

  // 7. Atlas dots: a trail of discs, stars, rings and hearts in palette colours.
  auto atlas = Dots(64);
  {
    auto dots = DotSet::Create();
    dots->SetAtlas(atlas);
    dots->SetRenderOrder(order++);
    for (int i = 0; i < 16; ++i) {
      float t = i / 15.0f;
      dots->SetDotCount(i + 1);
      dots->SetDot(i, {{-1.2f + 4.4f * t, -3.95f + 0.45f * std::sin(t * 2.5f * kPi), 0},
                       0.36f + 0.12f * std::sin(t * 9),
                       i % 4,
                       Hsv(t * 0.9f, 0.6f, 1)});
    }
    drawables.push_back(dots);
  }

  // 8. Sprites: a few tinted stamps in the sky.
  auto stamp = Sprite::Create(SoftStamp(64), 64);
  for (int i = 0; i < 5; ++i) {
    GameObject* s = GameObject::Create("Sprite");
    s->SetPosition({0.0f + 0.55f * i, 3.6f + 0.2f * (i % 2), order / -10.0f});
    s->SetLocalScale({0.45f, 0.45f, 1});
    auto* r = s->AddComponent<SpriteRenderer>();
    r->SetSprite(stamp);
    r->SetColor(Hsv(0.1f + 0.15f * i, 0.5f, 1));
  }
  ++order;

  // 9. The eraser: a heart of soft stamps through the paint uncovers the sky and the sun.
  int eraserLayer = order++;
  for (int i = 0; i < 150; ++i) {
    float t = i / 150.0f * 2 * kPi;
    float hx = 16 * std::pow(std::sin(t), 3.0f);
    float hy = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    GameObject* e = GameObject::Create("Eraser Sprite");
    e->SetPosition({5.35f + 0.105f * hx, 2.0f + 0.105f * hy, eraserLayer / -10.0f});
    e->SetLocalScale({0.75f, 0.75f, 1});
    auto* r = e->AddComponent<SpriteRenderer>();
    r->SetSprite(stamp);
    r->SetMaterial(SpriteMaterial::Eraser);
  }

  // 10. Sprite shapes: a self-crossing figure-eight (filled everywhere it encloses) and a
  //     flower filled with a tiled texture.
  {
    GameObject* g = GameObject::Create("Shape");
    g->SetLocalPosition({2.6f, -2.2f, 0});
    auto* ctrl = g->AddComponent<SpriteShapeController>();
    auto* r = g->AddComponent<SpriteShapeRenderer>();
    for (int i = 0; i < 14; ++i) {
      float t = i / 14.0f * 2 * kPi;
      ctrl->spline.InsertPointAt(i, {1.3f * std::sin(t), 0.75f * std::sin(2 * t), 0});
    }
    r->SetColor({1, 0.75f, 0.25f, 1});
    r->SetRenderQueue(3500 + order++);
    r->outlineWidth = 0.06f;
    r->outlineTint = {0.7f, 0.35f, 0.1f, 1};
  }
  {
    GameObject* g = GameObject::Create("Flower");
    g->SetLocalPosition({5.9f, -2.9f, 0});
    auto* ctrl = g->AddComponent<SpriteShapeController>();
    auto* r = g->AddComponent<SpriteShapeRenderer>();
    for (int i = 0; i < 20; ++i) {
      float t = i / 20.0f * 2 * kPi, rad = 0.65f + 0.35f * std::cos(5 * t);
      ctrl->spline.InsertPointAt(i, {rad * std::cos(t), rad * std::sin(t), 0});
    }
    r->SetColor({0.95f, 0.55f, 0.75f, 1});
    r->fillTexture = Polka(32);
    r->fillTextureScale = 0.35f;
    r->SetRenderQueue(3500 + order++);
    r->outlineWidth = 0.05f;
    r->outlineTint = {0.75f, 0.3f, 0.5f, 1};
  }

  // 11. A line renderer: a thin kite string.
  {
    GameObject* g = GameObject::Create("Line");
    auto* lr = g->AddComponent<LineRenderer>();
    std::vector<Vector3> pts;
    for (int i = 0; i <= 40; ++i) {
      float t = i / 40.0f;
      pts.push_back({-0.4f + 2.0f * t, 0.8f + 1.6f * t - 0.9f * std::sin(t * kPi) * 0.5f, 0});
    }
    lr->SetPositions(pts);
    lr->SetWidth(0.015f);
    lr->SetColor({0.25f, 0.2f, 0.3f, 1});
    lr->sortingOrder = order++;
  }

  for (auto& d : drawables) d->Submit();
  engine.Step(1.0 / 60);
  Image shot;
  if (!engine.mainCamera().CaptureScreen(shot)) {
    std::fprintf(stderr, "no picture was rendered\n");
    return 1;
  }
  if (!WritePng(shot, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s (%d x %d)\n", out.c_str(), shot.width, shot.height);
  return 0;
}
