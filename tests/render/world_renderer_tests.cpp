#include "render/world_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/images.h"
#include "render/lines.h"
#include "render/lines/line_mesh_cache.h"
#include "render/lines/polyline_mesh.h"
#include "render/sdl/geometry_batch.h"
#include "render/sprites.h"
#include "platform/texture.h"
#include "support/test_support.h"

namespace plimsy::platform {
namespace {

using plimsy::testing::ImagesEqual;
using plimsy::testing::LogCapture;

constexpr int kW = 320, kH = 200;
constexpr float kUpp = 10.0f / kH;  // world units per pixel

using Drawables = std::vector<std::shared_ptr<LineDrawable>>;

// World position of a pixel-space point (x right, y down from the top-left corner).
Vector3 AtPixel(float x, float y) {
  return {(x - kW / 2.0f) * kUpp, (kH / 2.0f - y) * kUpp, 0};
}

int Red(const Image& img, int x, int y) {
  return static_cast<int>(img.GetPixel(x, y).r * 255 + 0.5f);
}

std::shared_ptr<Polyline> Line(std::vector<Vector3> pts, float width, Color c, float feather = 0,
                               int order = 0) {
  auto p = Polyline::Create();
  p->SetFeather(feather);
  p->SetRenderOrder(order);
  for (Vector3 q : pts) p->AddVertex(q, c, width);
  return p;
}

std::shared_ptr<Texture> Picture(int w, int h, auto colourAt) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixel(x, y, colourAt(x, y));
  return Texture::Create(std::move(img));
}

class WorldRendererTest : public ::testing::Test {
 protected:
  WorldRenderer& Renderer() { return WorldRenderer::Of(engine); }

  // Submits the drawables, runs one frame and returns the screen.
  Image Frame(const Drawables& drawables) {
    for (const auto& d : drawables) d->Submit();
    engine.Step(1.0 / 60);
    Image img;
    EXPECT_TRUE(engine.mainCamera().CaptureScreen(img));
    return img;
  }

  // A frame through the canvas cache, then the same frame drawn from scratch: they must match.
  Image CachedFrameMatchesUncached(const Drawables& drawables, const std::string& when) {
    Renderer().SetCanvasCacheEnabled(true);
    Image cached = Frame(drawables);
    WorldRenderer::FrameStats stats = Renderer().LastFrameStats();
    Renderer().SetCanvasCacheEnabled(false);
    Image fresh = Frame(drawables);
    Renderer().SetCanvasCacheEnabled(true);
    EXPECT_TRUE(ImagesEqual(fresh, cached)) << when;
    lastStats = stats;
    return cached;
  }

  GameObject* Page(std::shared_ptr<Texture> picture) {
    GameObject* page = GameObject::Create("Page");
    auto sprite = Sprite::Create(picture, static_cast<float>(picture->height()) / 10.0f);
    page->SetLocalScale({kW * kUpp / sprite->Size().x, 1, 1});  // stretched over the screen
    auto* r = page->AddComponent<SpriteRenderer>();
    r->SetSprite(sprite);
    r->SetPageBackground(true);
    return page;
  }

  SpriteRenderer* Stamp(std::shared_ptr<Sprite> sprite, Vector3 at, float scale,
                        SpriteMaterial material, GameObject* parent = nullptr) {
    GameObject* g = GameObject::Create("Stamp", parent);
    g->SetPosition(at);
    g->SetLocalScale({scale, scale, 1});
    auto* r = g->AddComponent<SpriteRenderer>();
    r->SetSprite(std::move(sprite));
    r->SetMaterial(material);
    return r;
  }

  HeadlessEngine engine{kW, kH, true};
  WorldRenderer::FrameStats lastStats;
};

// ---- Edge profile ----------------------------------------------------------------------------

TEST_F(WorldRendererTest, AnEdgeIsOpaqueInItsCoreAndFadesMonotonicallyToNothing) {
  struct Case {
    float width, feather;  // pixels
  };
  const Case cases[] = {{2, 0},     {6, 0},  {6, 0.25f},  {12, 0},    {12, 0.25f},
                        {12, 0.5f}, {30, 0}, {30, 0.25f}, {30, 0.5f}, {3, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + " feather " + std::to_string(c.feather));
    // A white horizontal line a quarter pixel into row 100 (the software renderer snaps
    // vertices to whole pixels, so no offset lies exactly half-way).
    auto line = Line({AtPixel(-40, 100.25f), AtPixel(kW + 40, 100.25f)}, c.width, Color::White(),
                     c.feather);
    line->SetWidthMode(LineWidthMode::Pixels);
    Image img = Frame({line});
    float half = c.width / 2, fade = std::max(c.feather * c.width, 1.0f);
    float core = c.feather * c.width >= 1 ? half - fade : half - 0.5f;
    float outer = c.feather * c.width >= 1 ? half : half + 0.5f;
    for (int x : {60, 161, 250}) {
      int partial[2] = {0, 0};
      for (int side = 0; side < 2; ++side) {
        int previous = 255;
        for (int d = 0; d < 40; ++d) {
          int row = side ? 100 + d : 99 - d;
          float dist = std::fabs(row + 0.5f - 100.25f);  // row centre to the line's centre
          int v = Red(img, x, row);
          EXPECT_LE(v, previous + 1) << "fading on side " << side << " at row " << row;
          if (dist <= core - 1) {
            EXPECT_GE(v, 250) << "core at row " << row;
          }
          if (dist >= outer + 1) {
            EXPECT_EQ(v, 0) << "beyond the edge at row " << row;
          }
          partial[side] += v > 5 && v < 250;
          previous = v;
        }
      }
      // Both edges fade, over about as many rows as the feather asks for.
      EXPECT_GE(partial[0], 1);
      EXPECT_GE(partial[1], 1);
      EXPECT_LE(std::abs(partial[0] - partial[1]), 2);
      if (fade >= 3) {
        EXPECT_GE(partial[0] + partial[1], 2 * static_cast<int>(fade) - 4);
      }
    }
  }
}

// ---- Watertight strokes ------------------------------------------------------------------------

float DistanceToPath(Vector3 p, const std::vector<Vector3>& pts) {
  float best = 1e9f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Vector3 a = pts[i], b = pts[i + 1], ab = b - a;
    float t = Clamp01(Vector3::Dot(p - a, ab) / std::max(Vector3::Dot(ab, ab), 1e-12f));
    best = std::min(best, Vector3::Distance(p, a + ab * t));
  }
  return best;
}

TEST_F(WorldRendererTest, EveryCorePixelOfAStrokeHasTheStrokesColour) {
  struct Case {
    std::string name;
    std::vector<Vector3> points;
  };
  std::vector<Case> cases = {
      {"straight", {AtPixel(20, 100), AtPixel(120, 100), AtPixel(300, 100)}},
      {"diagonal", {AtPixel(20, 20), AtPixel(90, 80), AtPixel(180, 170)}},
      {"zig-zag", {}},
      {"slow curve", {}},
  };
  for (int i = 0; i <= 10; ++i)
    cases[2].points.push_back(AtPixel(20.0f + 28 * i, i % 2 ? 40.0f : 160.0f));
  for (int i = 0; i <= 120; ++i)
    cases[3].points.push_back(
        AtPixel(20.0f + 2.3f * i, 100 + 60 * std::sin(i * 0.05f) + 0.3f * std::cos(i * 1.7f)));
  const Color colour{0.2f, 0.6f, 1.0f, 1};
  const float width = 14 * kUpp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = Frame({Line(c.points, width, colour, 0.1f)});
    int checked = 0;
    float reach = width / 2 / kUpp;  // pixels
    float minX = kW, maxX = 0, minY = kH, maxY = 0;
    for (Vector3 p : c.points) {
      float px = p.x / kUpp + kW / 2.0f, py = kH / 2.0f - p.y / kUpp;
      minX = std::min(minX, px - reach), maxX = std::max(maxX, px + reach);
      minY = std::min(minY, py - reach), maxY = std::max(maxY, py + reach);
    }
    for (int y = std::max(0, static_cast<int>(minY)); y < std::min(kH, static_cast<int>(maxY) + 1);
         ++y) {
      for (int x = std::max(0, static_cast<int>(minX));
           x < std::min(kW, static_cast<int>(maxX) + 1); ++x) {
        Vector3 centre = AtPixel(x + 0.5f, y + 0.5f);
        // Inside the core by more than the one pixel the software renderer may move an edge.
        if (DistanceToPath(centre, c.points) > width / 2 - 0.1f * width - 1.6f * kUpp) continue;
        ++checked;
        // Within two levels: where a sharp turn's caps overlap, the software renderer's
        // rounding of a fringe blended over the same colour can take off two.
        Color got = img.GetPixel(x, y);
        ASSERT_NEAR(got.r, colour.r, 2.5f / 255) << "at " << x << ", " << y;
        ASSERT_NEAR(got.g, colour.g, 2.5f / 255) << "at " << x << ", " << y;
        ASSERT_NEAR(got.b, colour.b, 2.5f / 255) << "at " << x << ", " << y;
      }
    }
    EXPECT_GT(checked, 300);
  }
}

TEST_F(WorldRendererTest, ATranslucentStrokeCrossingItselfStaysUniform) {
  std::vector<Vector3> loop;
  for (int i = 0; i <= 80; ++i) {
    float t = i / 80.0f * 6.2832f;
    loop.push_back(AtPixel(160 + 90 * std::sin(t), 100 + 50 * std::sin(2 * t)));
  }
  Image img = Frame({Line(loop, 16 * kUpp, {1, 0.2f, 0.2f, 0.5f}, 0.1f)});
  // At the crossing in the middle the stroke overlaps itself; at its right end it does not.
  Color crossing = img.GetPixel(160, 100);
  Color side = img.GetPixel(160 + 90, 100);
  EXPECT_NEAR(crossing.r, side.r, 3.0f / 255);
  EXPECT_NEAR(crossing.g, side.g, 3.0f / 255);
  EXPECT_NEAR(crossing.r, 0.5f, 0.02f);  // half red over black
}

// How much of the line each pixel shows should be what the part of the line nearest it gives
// (opaque within the core, fading over the fringe): a line never covers a pixel twice over
// where it turns, bends tightly or comes back to its start. (Two caps at a sharp turn, strips
// folding over each other inside a tight bend and a circle's end cap over its start cap added
// their fringes up into specks and bumps.) The coverage is read from the pixel of a light line
// over black; the ideal is taken within a pixel either way of each pixel's distance from the
// line's centre (the builder's own, so that a smooth line is measured against its curve).
TEST_F(WorldRendererTest, ALineCoversEachPixelAsItsNearestPartDoesAtTurnsBendsAndLoops) {
  struct Case {
    std::string name;
    std::vector<Vector2> pixels;
    bool smooth;
    float width = 24;
  };
  std::vector<Case> cases;
  std::vector<Vector2> hairpin, zigzag, circle, fast;
  for (int i = 0; i <= 20; ++i) hairpin.push_back({40.0f + 5 * i, 80});
  for (int i = 1; i < 12; ++i) {
    float a = -1.5708f + 3.1416f * static_cast<float>(i) / 12;
    hairpin.push_back({140 + 4 * std::cos(a), 84 + 4 * std::sin(a)});
  }
  for (int i = 0; i <= 20; ++i) hairpin.push_back({140.0f - 5 * i, 88});
  for (int i = 0; i < 7; ++i) zigzag.push_back({30 + 40.0f * i, i % 2 ? 150.0f : 50.0f});
  for (int i = 0; i <= 48; ++i) {
    float a = 6.2832f * static_cast<float>(i) / 48;
    circle.push_back({160 + 60 * std::cos(a), 100 + 60 * std::sin(a)});
  }
  // A quick zigzag as a marker draws it: sparse points, a smooth curve, tight tips.
  for (int i = 0; i < 7; ++i) fast.push_back({30 + 36.0f * i, i % 2 ? 136.0f : 100.0f});
  cases.push_back({"sharp turn", {{40, 40}, {160, 100}, {40, 160}}, false});
  cases.push_back({"tight hairpin", hairpin, false});
  cases.push_back({"tight hairpin, smooth", hairpin, true});
  cases.push_back({"zigzag", zigzag, false});
  cases.push_back({"closed circle", circle, false});
  cases.push_back({"closed circle, smooth", circle, true});
  cases.push_back({"quick zigzag, smooth", fast, true, 17});
  const Color colour{1, 0.9f, 0.4f, 1};
  const float feather = 0.3f;
  auto coverage = [&](Color c) {
    return (c.r * colour.r + c.g * colour.g + c.b * colour.b) /
           (colour.r * colour.r + colour.g * colour.g + colour.b * colour.b);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto line = Polyline::Create();
    line->SetFeather(feather);
    line->SetTransparent(true);
    line->SetSmooth(c.smooth);
    for (Vector2 q : c.pixels) line->AddVertex(AtPixel(q.x, q.y), colour, c.width * kUpp);
    // The centre the ribbon runs along, in pixels (y down, as the screen's).
    std::vector<Vector2> centre;
    PolylineMeshBuilder builder;
    Mesh mesh;
    RibbonStyle style;
    style.feather = feather;
    style.smooth = c.smooth;
    builder.centreline = &centre;
    builder.Begin(style, &mesh);
    for (Vector2 q : c.pixels) builder.Add(q, colour, c.width);
    builder.Finish();
    // The line always ends at its newest point, also one too close to shape it.
    if (!(centre.back() == c.pixels.back())) centre.push_back(c.pixels.back());
    ASSERT_GE(centre.size(), 2u);
    Image img = Frame({line});
    PolylineMeshBuilder::Profile profile = PolylineMeshBuilder::ComputeProfile(c.width, style);
    auto ideal = [&](float d) {
      return Clamp01((profile.outer - d) / (profile.outer - profile.core));
    };
    float worst = 0;
    int wx = 0, wy = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        Vector2 p{x + 0.5f, y + 0.5f};
        float d = 1e9f;
        for (size_t i = 0; i + 1 < centre.size(); ++i) {
          Vector2 a = centre[i], ab = centre[i + 1] - a;
          float t = Clamp01(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) /
                            std::max(ab.x * ab.x + ab.y * ab.y, 1e-12f));
          d = std::min(d, std::hypot(p.x - a.x - ab.x * t, p.y - a.y - ab.y * t));
        }
        float a = coverage(img.GetPixel(x, y));
        float error = std::max(a - ideal(d - 1), ideal(d + 1) - a);
        if (error > worst) worst = error, wx = x, wy = y;
      }
    EXPECT_LT(worst, 0.06f) << "at " << wx << ", " << wy;
  }
}

// ---- Order ----------------------------------------------------------------------------------

TEST_F(WorldRendererTest, ALaterItemCoversAnEarlierOneWhateverTheSubmissionOrder) {
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  auto horizontal = [&](Color c, int order) {
    return Line({AtPixel(40, 100), AtPixel(280, 100)}, 30 * kUpp, c, 0, order);
  };
  auto vertical = [&](Color c, int order) {
    return Line({AtPixel(160, 20), AtPixel(160, 180)}, 30 * kUpp, c, 0, order);
  };
  struct Case {
    std::string name;
    Drawables drawables;
    Color top;
  };
  std::vector<Case> cases;
  cases.push_back({"later order submitted first", {vertical(red, 5), horizontal(blue, 2)}, red});
  cases.push_back({"later order submitted last", {horizontal(blue, 2), vertical(red, 5)}, red});
  cases.push_back(
      {"equal orders: submission order", {vertical(red, 3), horizontal(blue, 3)}, blue});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = Frame(c.drawables);
    Color at = img.GetPixel(160, 100);
    EXPECT_NEAR(at.r, c.top.r, 0.01f);
    EXPECT_NEAR(at.b, c.top.b, 0.01f);
  }
}

TEST_F(WorldRendererTest, SpritesShapesAndLinesShareOneOrder) {
  auto square = Sprite::Create(Picture(8, 8, [](int, int) { return Color::White(); }), 8);
  // A green sprite on layer 4 (z = -0.4) between a blue line at order 2 and a red one at 6.
  SpriteRenderer* sprite = Stamp(square, {0, 0, -0.4f}, 3, SpriteMaterial::Normal);
  sprite->SetColor({0, 1, 0, 1});
  auto low = Line({{-4, 0.5f, 0}, {4, 0.5f, 0}}, 0.6f, {0, 0, 1, 1}, 0, 2);
  auto high = Line({{-4, -0.5f, 0}, {4, -0.5f, 0}}, 0.6f, {1, 0, 0, 1}, 0, 6);
  // A yellow shape at render queue 3501 (layer 1) under all of them.
  GameObject* g = GameObject::Create("Shape");
  auto* ctrl = g->AddComponent<SpriteShapeController>();
  auto* shape = g->AddComponent<SpriteShapeRenderer>();
  for (Vector3 p : {Vector3{-3, -2, 0}, Vector3{3, -2, 0}, Vector3{3, 2, 0}, Vector3{-3, 2, 0}})
    ctrl->spline.InsertPointAt(ctrl->spline.GetPointCount(), p);
  shape->SetColor({1, 1, 0, 1});
  shape->SetRenderQueue(3501);
  shape->drawOutline = false;
  Image img = Frame({high, low});
  auto at = [&](Vector3 w) {
    return img.GetPixel(static_cast<int>(w.x / kUpp + kW / 2.0f),
                        static_cast<int>(kH / 2.0f - w.y / kUpp));
  };
  EXPECT_EQ(at({0, -0.5f, 0}), (Color{1, 0, 0, at({0, -0.5f, 0}).a}));  // red over green
  EXPECT_EQ(at({0, 0.5f, 0}).g, 1.0f);                                  // green over blue
  EXPECT_EQ(at({-2.5f, 0.5f, 0}).b, 1.0f);                              // blue over yellow
  EXPECT_EQ(at({-2.5f, 1.5f, 0}), (Color{1, 1, 0, at({-2.5f, 1.5f, 0}).a}));
}

// ---- The eraser
// ----------------------------------------------------------------------------------

TEST_F(WorldRendererTest, AnEraserStampShowsTheBackgroundPicturesPixels) {
  // A picture of coloured blocks as the page, covered by a wide white stroke.
  auto picture = Picture(32, 20, [](int x, int y) {
    return Color{(x * 37 % 256) / 255.0f, (y * 53 % 256) / 255.0f, ((x + y) * 29 % 256) / 255.0f,
                 1};
  });
  Page(picture);
  auto paper = Line({{-7, 0, 0}, {7, 0, 0}}, 8, Color::White(), 0, 1);
  Image page = Frame({});  // the page alone
  Image covered = Frame({paper});
  EXPECT_EQ(Red(covered, 160, 100), 255);
  // An opaque square stamp on a later layer erases the middle of the paper.
  auto square = Sprite::Create(Picture(16, 16, [](int, int) { return Color::White(); }), 16);
  Stamp(square, {0.3f, -0.2f, -0.2f}, 3, SpriteMaterial::Eraser);
  Image erased = Frame({paper});
  int checked = 0;
  for (int y = 76; y < 124; ++y) {
    for (int x = 136; x < 184; ++x) {
      Vector3 w = AtPixel(x + 0.5f, y + 0.5f);
      if (std::fabs(w.x - 0.3f) > 1.4f || std::fabs(w.y + 0.2f) > 1.4f) continue;  // inside
      ++checked;
      Color want = page.GetPixel(x, y), got = erased.GetPixel(x, y);
      ASSERT_NEAR(got.r, want.r, 3.0f / 255) << "at " << x << ", " << y;
      ASSERT_NEAR(got.g, want.g, 3.0f / 255) << "at " << x << ", " << y;
      ASSERT_NEAR(got.b, want.b, 3.0f / 255) << "at " << x << ", " << y;
    }
  }
  EXPECT_GT(checked, 1000);
  // Outside the stamp the paper stays.
  EXPECT_EQ(Red(erased, 40, 100), 255);
  EXPECT_EQ(erased.GetPixel(40, 100).g, 1.0f);
}

TEST_F(WorldRendererTest, AnEraserTrailOverTheBareBackgroundChangesItByAtMostTwoLevels) {
  auto picture = Picture(64, 40, [](int x, int y) {
    return Color{0.3f + x / 200.0f, 0.5f + y / 150.0f, 0.9f, 1};  // a smooth gradient
  });
  Page(picture);
  Image page = Frame({});
  auto soft = Sprite::Create(Picture(32, 32,
                                     [](int x, int y) {
                                       float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16) / 16;
                                       return Color{1, 1, 1, Clamp01(1.2f - d)};
                                     }),
                             32);
  GameObject* stroke = GameObject::Create("Eraser stroke");
  for (int i = 0; i < 40; ++i)
    Stamp(soft, {-3 + 0.15f * i, 0.6f * std::sin(i * 0.3f), -0.1f}, 1.5f, SpriteMaterial::Eraser,
          stroke);
  Image erased = Frame({});
  EXPECT_TRUE(ImagesEqual(page, erased, 2, false));
}

// ---- Texture coordinates
// -------------------------------------------------------------------------

TEST_F(WorldRendererTest, TexturedItemsDrawWithoutAnyRendererError) {
  LogCapture log;
  auto tex = Picture(16, 8, [](int x, int) { return Color{x / 15.0f, 1, 1, 1}; });
  Drawables drawables;
  for (float offset : {0.0f, 0.3f, 0.999f, 1.0f, -2.5f, 17.25f}) {
    auto line =
        Line({{-6, 0, 0}, {-2, 1, 0}, {2, -1, 0}, {6, 0.5f, 0}}, 0.3f, Color::White(), 0.2f);
    line->SetTexture(tex);
    line->SetTextureOffset(offset);
    drawables.push_back(line);
  }
  auto atlas = std::make_shared<DotAtlas>();
  atlas->texture = tex;
  atlas->rectangles = {
      {0, 0, 8, 8}, {8, 0, 8, 8}, {12, 4, 20, 20}};  // the last lies partly outside
  auto dots = DotSet::Create();
  dots->SetAtlas(atlas);
  dots->SetDotCount(9);
  for (int i = 0; i < 9; ++i) dots->SetDot(i, {{-4.0f + i, -2, 0}, 0.6f, i - 3, Color::White()});
  drawables.push_back(dots);
  GameObject* g = GameObject::Create("Shape");
  auto* ctrl = g->AddComponent<SpriteShapeController>();
  auto* shape = g->AddComponent<SpriteShapeRenderer>();
  for (int i = 0; i < 9; ++i)
    ctrl->spline.InsertPointAt(i, {2.5f * std::cos(i * 0.7f), 2.5f * std::sin(i * 1.4f), 0});
  shape->fillTexture = tex;
  shape->fillTextureScale = 0.37f;
  Frame(drawables);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_GT(Renderer().LastFrameStats().trianglesDrawn, 100u);
}

// ---- The canvas cache
// ------------------------------------------------------------------------------

TEST_F(WorldRendererTest, TheCanvasIsInvisibleAsAStrokeGrows) {
  Drawables finished;
  for (int i = 0; i < 6; ++i)
    finished.push_back(Line({AtPixel(20, 20.0f + 25 * i), AtPixel(300, 30.0f + 25 * i)},
                            (4 + 3 * i) * kUpp, {0.2f * i, 0.5f, 1 - 0.1f * i, 1}, 0.3f, i + 1));
  auto live = Polyline::Create();
  live->SetFeather(0.5f);
  live->SetRenderOrder(10);
  for (int f = 0; f < 12; ++f) {
    for (int k = 0; k < 3; ++k) {
      float t = static_cast<float>(f * 3 + k);
      live->AddVertex(AtPixel(30 + 7 * t, 100 + 60 * std::sin(t * 0.2f)), {1, 0.5f, 0, 1}, 0.4f);
    }
    Drawables all = finished;
    all.push_back(live);
    CachedFrameMatchesUncached(all, "after " + std::to_string(f + 1) + " appends");
  }
  // The finished strokes come from the canvas; only the live one is drawn each frame.
  EXPECT_EQ(lastStats.fromCanvas, finished.size());
  EXPECT_EQ(lastStats.directItems, 1u);
  EXPECT_FALSE(lastStats.restored);
}

TEST_F(WorldRendererTest, RemovingTheNewestStrokeCostsOneCopyFromACheckpoint) {
  Drawables strokes;
  for (int i = 0; i < 8; ++i)
    strokes.push_back(Line({AtPixel(20.0f + 30 * i, 20), AtPixel(40.0f + 30 * i, 180)}, 10 * kUpp,
                           {1, 0.1f * i, 0.3f, 1}, 0.2f, i + 1));
  for (int f = 0; f < 3; ++f) CachedFrameMatchesUncached(strokes, "all strokes");
  EXPECT_EQ(lastStats.fromCanvas, strokes.size());
  Drawables undone(strokes.begin(), strokes.end() - 1);
  CachedFrameMatchesUncached(undone, "after undo");
  EXPECT_TRUE(lastStats.restored);
  EXPECT_EQ(lastStats.restoredFrom, undone.size());  // the checkpoint before the newest stroke
  EXPECT_EQ(lastStats.bakedItems, 0u);
  CachedFrameMatchesUncached(undone, "the frame after undo");
  EXPECT_FALSE(lastStats.restored);  // not a redraw per frame
  CachedFrameMatchesUncached(strokes, "after redo");
  CachedFrameMatchesUncached(strokes, "the frame after redo");
  EXPECT_EQ(lastStats.fromCanvas, strokes.size());
  // Undo three times in a row: each is a copy, none redraws a stroke.
  for (size_t k = 1; k <= 3; ++k) {
    Drawables left(strokes.begin(), strokes.end() - static_cast<long>(k));
    CachedFrameMatchesUncached(left, "undo " + std::to_string(k));
    EXPECT_TRUE(lastStats.restored);
    EXPECT_EQ(lastStats.restoredFrom, left.size());
    EXPECT_EQ(lastStats.bakedItems, 0u);
  }
}

TEST_F(WorldRendererTest, HidingAndShowingAGroupCostsOneRedrawEach) {
  Drawables strokes;
  for (int i = 0; i < 10; ++i)
    strokes.push_back(Line({AtPixel(10, 10.0f + 18 * i), AtPixel(310, 20.0f + 18 * i)}, 12 * kUpp,
                           {0.1f * i, 0.8f, 0.4f, 1}, 0.25f, i + 1));
  for (int f = 0; f < 2; ++f) CachedFrameMatchesUncached(strokes, "all");
  Drawables hidden;
  for (size_t i = 0; i < strokes.size(); ++i)
    if (i < 3 || i > 6) hidden.push_back(strokes[i]);
  CachedFrameMatchesUncached(hidden, "strokes 4 to 7 hidden");
  EXPECT_TRUE(lastStats.restored);
  EXPECT_LE(lastStats.restoredFrom, 3u);
  CachedFrameMatchesUncached(hidden, "hidden, next frame");
  EXPECT_FALSE(lastStats.restored);
  EXPECT_EQ(lastStats.fromCanvas, hidden.size());
  CachedFrameMatchesUncached(strokes, "shown again");
  CachedFrameMatchesUncached(strokes, "shown, next frame");
  EXPECT_FALSE(lastStats.restored);
  EXPECT_EQ(lastStats.fromCanvas, strokes.size());
}

TEST_F(WorldRendererTest, TheCanvasIsInvisibleWithSpritesErasersShapesAndAResize) {
  auto picture = Picture(40, 25, [](int x, int y) {
    return Color{0.5f + 0.5f * std::sin(x * 0.4f), 0.6f, 0.4f + y / 60.0f, 1};
  });
  Page(picture);
  auto soft = Sprite::Create(Picture(16, 16,
                                     [](int x, int y) {
                                       float d = std::hypot(x + 0.5f - 8, y + 0.5f - 8) / 8;
                                       return Color{1, 1, 1, Clamp01(1.5f - d)};
                                     }),
                             16);
  Drawables strokes;
  for (int i = 0; i < 4; ++i)
    strokes.push_back(Line({AtPixel(20, 30.0f + 40 * i), AtPixel(300, 50.0f + 30 * i)}, 20 * kUpp,
                           {1, 1, 1, i == 2 ? 0.6f : 1.0f}, 0.3f, i + 1));
  GameObject* shapeObject = GameObject::Create("Shape");
  auto* ctrl = shapeObject->AddComponent<SpriteShapeController>();
  auto* shape = shapeObject->AddComponent<SpriteShapeRenderer>();
  shape->SetRenderQueue(3500 + 5);
  shape->SetColor({0.9f, 0.4f, 0.1f, 1});
  GameObject* eraser = GameObject::Create("Eraser stroke");
  for (int f = 0; f < 10; ++f) {
    // An eraser stroke grows by two stamps a frame on layer 6; a shape grows on layer 5.
    for (int k = 0; k < 2; ++k)
      Stamp(soft, {-4 + 0.35f * (f * 2 + k), 0.8f * std::sin(f * 0.5f), -0.6f}, 1.2f,
            SpriteMaterial::Eraser, eraser);
    ctrl->spline.InsertPointAt(ctrl->spline.GetPointCount(),
                               {2 + 1.5f * std::cos(f * 0.7f), -2 + 1.5f * std::sin(f * 1.1f), 0});
    CachedFrameMatchesUncached(strokes, "frame " + std::to_string(f));
  }
  // The eraser stroke finished: it moves into the canvas.
  for (int f = 0; f < 2; ++f) CachedFrameMatchesUncached(strokes, "eraser finished");
  EXPECT_GE(lastStats.fromCanvas, strokes.size() + 20);
  // Undo the eraser stroke: deactivating its objects.
  eraser->SetActive(false);
  CachedFrameMatchesUncached(strokes, "eraser undone");
  eraser->SetActive(true);
  CachedFrameMatchesUncached(strokes, "eraser redone");
  engine.Resize(240, 180);
  CachedFrameMatchesUncached(strokes, "after a resize");
  CachedFrameMatchesUncached(strokes, "after a resize, next frame");
  EXPECT_EQ(lastStats.directItems, 0u);
}

// ---- Sprite trails and the eraser's coverage
// ------------------------------------------------------------------------

// A stroke of stamps: one trail object on layer `layer`.
SpriteTrailRenderer* Trail(std::shared_ptr<Sprite> sprite, SpriteMaterial material, int layer) {
  GameObject* g = GameObject::Create("Trail");
  auto* t = g->AddComponent<SpriteTrailRenderer>();
  t->SetSprite(std::move(sprite));
  t->SetMaterial(material);
  (void)layer;
  return t;
}

std::shared_ptr<Sprite> SoftStamp() {
  return Sprite::Create(Picture(32, 32,
                                [](int x, int y) {
                                  float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16) / 16;
                                  return Color{0.3f, 0.6f, 0.9f, Clamp01(1.3f - d)};
                                }),
                        32);
}

TEST_F(WorldRendererTest, ATrailLooksLikeOneSpritePerStampForBothMaterials) {
  Page(Picture(40, 25, [](int x, int y) {
    return Color{0.4f + x / 80.0f, 0.7f, 0.3f + y / 50.0f, 1};
  }));
  auto paper =
      Line({AtPixel(10, 100), AtPixel(310, 100)}, 60 * kUpp, {0.9f, 0.2f, 0.1f, 1}, 0.2f, 1);
  auto sprite = SoftStamp();
  for (SpriteMaterial material : {SpriteMaterial::Normal, SpriteMaterial::Eraser}) {
    std::vector<Vector3> at;
    for (int i = 0; i < 30; ++i) at.push_back({-6 + 0.4f * i, 0.8f * std::sin(i * 0.4f), -0.3f});
    GameObject* singles = GameObject::Create("Stamps");
    for (Vector3 p : at) Stamp(sprite, p, 1.1f, material, singles);
    Image one = CachedFrameMatchesUncached({paper}, "one object per stamp");
    GameObject::Destroy(singles);
    SpriteTrailRenderer* trail = Trail(sprite, material, 3);
    for (Vector3 p : at) trail->AddStamp(p, 1.1f);
    Image together = CachedFrameMatchesUncached({paper}, "one trail");
    EXPECT_TRUE(ImagesEqual(one, together))
        << (material == SpriteMaterial::Eraser ? "eraser" : "normal");
    GameObject::Destroy(&trail->gameObject());
    engine.Step(1.0 / 60);
  }
}

TEST_F(WorldRendererTest, ThoroughlyErasedPixelsShowExactlyThePage) {
  Page(Picture(64, 40, [](int x, int y) {
    return Color{0.3f + x / 200.0f, 0.5f + y / 150.0f, 0.9f, 1};
  }));
  Image page = Frame({});
  auto ink = Line({AtPixel(20, 100), AtPixel(300, 100)}, 40 * kUpp, {0.1f, 0.1f, 0.1f, 1}, 0.3f, 1);
  // Soft stamps whose alphas never reach 1 on their own, many over every pixel of the band.
  SpriteTrailRenderer* trail =
      Trail(Sprite::Create(Picture(16, 16,
                                   [](int x, int y) {
                                     float d = std::hypot(x + 0.5f - 8, y + 0.5f - 8) / 8;
                                     return Color{1, 1, 1, 0.8f * Clamp01(1.2f - d)};
                                   }),
                           16),
            SpriteMaterial::Eraser, 2);
  for (int row = 0; row < 8; ++row)
    for (int i = 0; i < 80; ++i)
      trail->AddStamp({-7 + 0.18f * i, -0.9f + 0.25f * row, -0.2f}, 1.5f);
  Image erased = CachedFrameMatchesUncached({ink}, "erased");
  int checked = 0;
  for (int y = 90; y < 110; ++y)
    for (int x = 40; x < 280; ++x, ++checked)
      ASSERT_EQ(erased.GetPixel(x, y), page.GetPixel(x, y)) << "at " << x << ", " << y;
  EXPECT_GT(checked, 4000);
}

TEST_F(WorldRendererTest, ALiveEraserStrokeGoesIntoTheCanvasAsItGrows) {
  Page(Picture(40, 25, [](int x, int y) {
    return Color{0.5f + 0.5f * std::sin(x * 0.4f), 0.6f, 0.4f + y / 60.0f, 1};
  }));
  Drawables strokes;
  for (int i = 0; i < 3; ++i)
    strokes.push_back(Line({AtPixel(20, 40.0f + 50 * i), AtPixel(300, 60.0f + 40 * i)}, 20 * kUpp,
                           {0.2f, 0.3f * i, 0.8f, 1}, 0.3f, i + 1));
  SpriteTrailRenderer* trail = Trail(SoftStamp(), SpriteMaterial::Eraser, 5);
  for (int f = 0; f < 12; ++f) {
    for (int k = 0; k < 3; ++k) {
      float t = static_cast<float>(f * 3 + k);
      trail->AddStamp({-6 + 0.33f * t, 1.5f * std::sin(t * 0.3f), -0.5f}, 1.2f);
    }
    CachedFrameMatchesUncached(strokes, "frame " + std::to_string(f));
    if (f > 0) {
      EXPECT_EQ(lastStats.partialItems, 1u) << "the live eraser is in the canvas in part";
      EXPECT_FALSE(lastStats.restored);
      EXPECT_EQ(lastStats.bakedItems, 0u) << "the finished strokes were baked once";
    }
  }
}

// ---- The newest stroke, baked as it grows
// -------------------------------------------------------------------

TEST_F(WorldRendererTest, ALongLiveStrokeDrawsOnlyItsLastChunkEachFrame) {
  auto live = Polyline::Create();
  live->SetFeather(0.4f);
  live->SetRenderOrder(3);
  size_t most = 0;
  for (int f = 0; f < 40; ++f) {
    for (int k = 0; k < 8; ++k) {
      float t = static_cast<float>(f * 8 + k) * 0.05f;
      live->AddVertex({6 * std::sin(t * 0.7f), 3.5f * std::sin(t * 1.3f), 0}, {1, 0.4f, 0.1f, 1},
                      0.2f);
    }
    CachedFrameMatchesUncached({live}, "after " + std::to_string(f + 1) + " frames");
    if (f > 4) most = std::max(most, lastStats.trianglesDrawn);
  }
  size_t all = live->meshCache() ? live->meshCache()->triangleCount : 0;
  EXPECT_GT(all, 1500u);
  EXPECT_LT(most, 400u) << "of " << all << " triangles, only the newest part is drawn";
}

TEST_F(WorldRendererTest, AStrokeOfSeveralDrawablesGrowsTheSameAsItIsDrawnWhole) {
  // Two lines of different colours that cross each other again and again, one stroke.
  auto a = Polyline::Create(), b = Polyline::Create();
  for (auto& p : {a, b}) {
    p->SetFeather(0.3f);
    p->SetRenderOrder(2);
  }
  auto web = LineSet::Create(1000);
  web->SetRenderOrder(2);
  for (int f = 0; f < 30; ++f) {
    for (int k = 0; k < 5; ++k) {
      int i = f * 5 + k;
      float t = static_cast<float>(i) * 0.06f;
      a->AddVertex({-6 + t, 2 * std::sin(t * 2), 0}, {1, 0, 0, 1}, 0.3f);
      b->AddVertex({-6 + t, 2 * std::cos(t * 2.2f), 0}, {0, 0, 1, 1}, 0.25f);
      if (i % 3 == 0) web->SetLine(i / 3, {-6 + t, -3, 0}, {-5 + t, 3, 0}, {0, 0.7f, 0, 1}, 0.08f);
    }
    CachedFrameMatchesUncached({a, b, web}, "frame " + std::to_string(f));
  }
  // Then it stays: all of it goes into the canvas.
  for (int f = 0; f < 2; ++f) CachedFrameMatchesUncached({a, b, web}, "settled");
  EXPECT_EQ(lastStats.fromCanvas, 3u);
  EXPECT_EQ(lastStats.directItems, 0u);
}

TEST_F(WorldRendererTest, ANewestStrokeThatPausesAndGoesOnCostsNoRedraw) {
  auto earlier = Line({AtPixel(20, 30), AtPixel(300, 170)}, 12 * kUpp, {0, 0.6f, 0.2f, 1}, 0.2f, 1);
  auto live = Polyline::Create();
  live->SetFeather(0.3f);
  live->SetRenderOrder(2);
  auto grow = [&](int n) {
    for (int i = 0; i < n; ++i) {
      float t = static_cast<float>(live->VertexCount()) * 0.1f;
      live->AddVertex({-6 + t, 2 * std::sin(t), 0}, {0.9f, 0.5f, 0, 1}, 0.25f);
    }
  };
  grow(60);
  CachedFrameMatchesUncached({earlier, live}, "drawn");
  CachedFrameMatchesUncached({earlier, live}, "paused");
  CachedFrameMatchesUncached({earlier, live}, "still paused");
  EXPECT_EQ(lastStats.fromCanvas, 2u) << "a settled newest stroke is all in the canvas";
  grow(5);
  CachedFrameMatchesUncached({earlier, live}, "going on");
  EXPECT_FALSE(lastStats.restored) << "only its last part is taken back";
  EXPECT_LT(lastStats.trianglesDrawn, 200u);
  grow(5);
  CachedFrameMatchesUncached({earlier, live}, "and on");
}

TEST_F(WorldRendererTest, AGrowingShapeIsDrawnAgainOnlyWhereItChanged) {
  Page(Picture(40, 25, [](int x, int y) {
    return Color{0.9f, 0.9f - y / 80.0f, 0.8f + x / 200.0f, 1};
  }));
  auto earlier = Line({AtPixel(20, 40), AtPixel(300, 160)}, 14 * kUpp, {0, 0.4f, 0.9f, 1}, 0.2f, 1);
  GameObject* g = GameObject::Create("Shape");
  auto* ctrl = g->AddComponent<SpriteShapeController>();
  auto* shape = g->AddComponent<SpriteShapeRenderer>();
  shape->SetRenderQueue(3500 + 2);
  shape->SetColor({0.9f, 0.3f, 0.1f, 1});
  shape->fillTexture = Picture(8, 8, [](int x, int y) {
    return Color{1, (x ^ y) & 1 ? 1.0f : 0.6f, 1, 1};
  });
  shape->fillTextureScale = 0.7f;
  for (int f = 0; f < 40; ++f) {
    // A scribble that winds round and crosses itself.
    float t = static_cast<float>(f) * 0.35f;
    ctrl->spline.InsertPointAt(ctrl->spline.GetPointCount(),
                               {3.5f * std::sin(t * 0.9f) + 0.8f * std::cos(t * 2.3f),
                                2.5f * std::sin(t * 1.3f + 0.4f), 0});
    CachedFrameMatchesUncached({earlier}, "point " + std::to_string(f + 1));
    if (f > 5) {
      EXPECT_FALSE(lastStats.restored) << f;
      EXPECT_EQ(lastStats.partialItems, 1u) << "the shape is in the canvas, drawn anew in part";
      EXPECT_EQ(lastStats.bakedItems, 0u);
    }
  }
  // A point moved in the middle: drawn again whole, still the same picture.
  ctrl->spline.SetPosition(10, {0, 0, 0});
  CachedFrameMatchesUncached({earlier}, "a point moved");
  CachedFrameMatchesUncached({earlier}, "after the move");
}

TEST_F(WorldRendererTest, TheMeshesOfStrokesInTheCanvasAreFreedAndMadeAgainWhenNeeded) {
  Drawables strokes;
  for (int i = 0; i < 5; ++i)
    strokes.push_back(Line({AtPixel(20, 20.0f + 35 * i), AtPixel(300, 40.0f + 30 * i)}, 10 * kUpp,
                           {1, 0.2f * i, 0.2f, 1}, 0.2f, i + 1));
  for (int f = 0; f < 3; ++f) Frame(strokes);
  for (size_t i = 0; i + 1 < strokes.size(); ++i)
    EXPECT_EQ(strokes[i]->meshCache(), nullptr) << "stroke " << i << " is in the canvas";
  EXPECT_NE(strokes.back()->meshCache(), nullptr) << "the newest may still grow";
  // Hiding one in the middle redraws the later ones from their drawables.
  Drawables some(strokes.begin(), strokes.begin() + 2);
  some.insert(some.end(), strokes.begin() + 3, strokes.end());
  CachedFrameMatchesUncached(some, "one hidden");
  CachedFrameMatchesUncached(strokes, "shown again");
}

// ---- Checkpoints and the bake budget
// -------------------------------------------------------------------------

TEST_F(WorldRendererTest, CheckpointsHoldAtMostFourScreensOfPixels) {
  size_t screen = 4 * static_cast<size_t>(kW) * kH, most = 0;
  Drawables strokes;
  for (int i = 0; i < 40; ++i) {
    // Every stroke crosses the whole screen: patches of their pixels are screen-sized.
    strokes.push_back(Line({AtPixel(0, 5.0f * i), AtPixel(320, 200 - 5.0f * i), AtPixel(0, 200)},
                           30 * kUpp, {0.02f * i, 0.5f, 1 - 0.02f * i, 1}, 0.3f, i + 1));
    Frame(strokes);
    most = std::max(most, Renderer().LastFrameStats().checkpointBytes);
  }
  for (int f = 0; f < 2; ++f) Frame(strokes);
  EXPECT_LE(most, 4 * screen);
  // Undoing the newest strokes one after another is still a copy each.
  for (size_t k = 1; k <= 3; ++k) {
    Drawables left(strokes.begin(), strokes.end() - static_cast<long>(k));
    CachedFrameMatchesUncached(left, "undo " + std::to_string(k));
    EXPECT_TRUE(lastStats.restored);
    EXPECT_EQ(lastStats.bakedItems, 0u);
  }
}

TEST_F(WorldRendererTest, TheBakeBudgetSpreadsADrawingOverFramesAndACaptureIsWhole) {
  Drawables strokes;
  for (int i = 0; i < 60; ++i)
    strokes.push_back(Line({AtPixel(10, 3.0f * i + 5), AtPixel(310, 200 - 3.0f * i)}, 6 * kUpp,
                           {1, 0.015f * i, 0.3f, 1}, 0.3f, i + 1));
  Renderer().SetCanvasCacheEnabled(false);
  Image whole = Frame(strokes);
  Renderer().SetCanvasCacheEnabled(true);
  engine.SetWorkBudget(1e-9);  // spent before the frame draws anything
  for (const auto& d : strokes) d->Submit();
  engine.Step(1.0 / 60);
  EXPECT_GT(Renderer().LastFrameStats().pendingItems, 0u);
  EXPECT_LT(Renderer().PictureProgress(), 1.0);
  EXPECT_FALSE(engine.LastFrameComplete());
  Image captured;
  ASSERT_TRUE(engine.mainCamera().CaptureScreen(captured));
  EXPECT_TRUE(ImagesEqual(whole, captured)) << "a capture draws the picture whole";
  int frames = 0;
  while (Renderer().PictureProgress() < 1.0 && frames < 200) {
    for (const auto& d : strokes) d->Submit();
    engine.Step(1.0 / 60);
    ++frames;
  }
  EXPECT_EQ(Renderer().PictureProgress(), 1.0);
  EXPECT_TRUE(engine.LastFrameComplete());
  Image done = Frame(strokes);
  EXPECT_TRUE(ImagesEqual(whole, done));
  engine.SetWorkBudget(0);
}

// The newest stroke, translucent and settled, goes into the canvas and stays on the screen
// (it was once drawn onto the screen and then covered by the canvas copied over it).
// A stroke like the Web brush's: a smooth translucent outer line (through a layer) and opaque
// textured chords from earlier points to the newest, over an earlier stroke. As it grows, the
// canvas keeps it and a frame draws only around its newest part, with the same pixels as a
// drawing of the whole stroke; it pauses, goes on, is followed by another and is taken away.
TEST_F(WorldRendererTest, AGrowingTranslucentStrokeWithChordsDrawsOnlyItsNewestPartEachFrame) {
  auto earlier = Line({AtPixel(10, 20), AtPixel(310, 180)}, 14 * kUpp, {0, 0.6f, 0.2f, 1}, 0.2f, 1);
  auto outer = Polyline::Create();
  outer->SetFeather(0.3f);
  outer->SetSmooth(true);
  outer->SetRenderOrder(2);
  auto chords = LineSet::Create(1000);
  chords->SetFeather(0.3f);
  chords->SetRenderOrder(2);
  chords->SetTexture(Picture(4, 2, [](int x, int y) {
    return Color{1, 0.5f + 0.1f * static_cast<float>(x), 0.3f * static_cast<float>(y), 1};
  }));
  chords->SetTextureOffset(0.5f);
  std::vector<Vector3> points;
  int next = 0;
  // A wave across the screen, then loops back over it.
  auto at = [](float t) -> Vector3 {
    if (t < 9) return {-7.5f + 1.6f * t, 3.2f * std::sin(t * 2.1f), 0};
    return {6.5f * std::sin(t * 0.37f), 3.8f * std::sin(t * 0.83f), 0};
  };
  auto grow = [&](int count) {
    for (int k = 0; k < count; ++k) {
      float t = static_cast<float>(points.size()) * 0.03f;
      Vector3 p = at(t);
      points.push_back(p);
      outer->AddVertex(p, {0.2f, 0.3f, 0.9f, 0.8f}, 0.4f + 0.05f * std::sin(t));
      if (Vector3::Distance(points[static_cast<size_t>(next)], p) >= 0.8f) {
        chords->SetLine(next, points[static_cast<size_t>(next)], p, {0.9f, 0.9f, 0.9f, 1}, 0.08f);
        ++next;
      }
    }
  };
  Drawables frame{earlier, outer, chords};
  size_t most = 0;
  for (int f = 0; f < 100; ++f) {
    grow(3);
    CachedFrameMatchesUncached(frame, "frame " + std::to_string(f));
    if (f >= 10) most = std::max(most, lastStats.trianglesDrawn);
  }
  // Along the wave, a frame costs what its newest part costs, however long the stroke is.
  size_t all = outer->meshCache()->triangleCount + chords->meshCache()->triangleCount;
  EXPECT_GT(all, 8000u);
  EXPECT_LT(most, all / 4) << "of " << all << " triangles, only those near the newest are drawn";
  for (int f = 0; f < 60; ++f) {
    grow(3);
    CachedFrameMatchesUncached(frame, "looping back, frame " + std::to_string(f));
  }
  for (int f = 0; f < 2; ++f) CachedFrameMatchesUncached(frame, "paused");
  EXPECT_EQ(lastStats.fromCanvas, 3u);
  grow(4);
  CachedFrameMatchesUncached(frame, "going on");
  EXPECT_FALSE(lastStats.restored);
  // A newer stroke: the Web stroke goes into the canvas for good.
  auto newer = Line({AtPixel(30, 150), AtPixel(290, 60)}, 10 * kUpp, {1, 0.8f, 0, 0.7f}, 0.3f, 3);
  frame.push_back(newer);
  for (int f = 0; f < 3; ++f) CachedFrameMatchesUncached(frame, "followed");
  // Both taken away (undone): the picture is the earlier stroke's again.
  Image undone = CachedFrameMatchesUncached({earlier}, "undone");
  Renderer().SetCanvasCacheEnabled(false);
  Image alone = Frame({earlier});
  EXPECT_TRUE(ImagesEqual(alone, undone));
}

TEST_F(WorldRendererTest, ATranslucentNewestStrokeStaysVisibleOnceItIsKept) {
  Drawables line{Line({AtPixel(40, 100), AtPixel(280, 100)}, 20 * kUpp, {1, 0, 0, 0.8f}, 0.3f, 1)};
  for (int f = 0; f < 4; ++f) {
    Image img = CachedFrameMatchesUncached(line, "frame " + std::to_string(f));
    EXPECT_GT(img.GetPixel(160, 100).r, 0.5f) << "frame " << f;
  }
  EXPECT_EQ(lastStats.fromCanvas, 1u);
}

// An overlay is drawn above every item and is no part of the kept picture: while it shows, an
// eraser stroke growing under it is drawn exactly as without it, and once it is dropped the
// screen is as if it had never been there.
TEST_F(WorldRendererTest, AnOverlayLiesAboveEverythingAndLeavesThePictureAsItWas) {
  Page(Picture(8, 8, [](int, int) { return Color{0.9f, 0.95f, 1, 1}; }));
  auto soft = Sprite::Create(Picture(16, 16,
                                     [](int x, int y) {
                                       float d = std::hypot(x + 0.5f - 8, y + 0.5f - 8) / 8;
                                       return Color{1, 1, 1, Clamp01(1.5f - d)};
                                     }),
                             16);
  Drawables strokes{Line({AtPixel(20, 100), AtPixel(300, 100)}, 30 * kUpp, {1, 0, 0, 1}, 0.2f, 1)};
  auto ring = Line({AtPixel(150, 70), AtPixel(170, 130)}, 6 * kUpp, {0, 0, 1, 0.6f}, 0.5f, -5);
  ring->SetOverlay(true);
  GameObject* eraser = GameObject::Create("Eraser stroke");
  Drawables withRing = strokes;
  withRing.push_back(ring);
  Image shown;
  for (int f = 0; f < 6; ++f) {
    Stamp(soft, AtPixel(40.0f + 30 * f, 100), 1.0f, SpriteMaterial::Eraser, eraser)
        ->gameObject()
        .SetLocalScale({0.8f, 0.8f, 1});
    shown = Frame(withRing);
  }
  // Above the stroke although its render order is lower.
  EXPECT_GT(shown.GetPixel(160, 100).b, 0.5f);
  EXPECT_LT(shown.GetPixel(160, 100).r, 0.7f);
  EXPECT_EQ(Renderer().LastFrameStats().items, 7u);  // the overlay is not a world item
  Image dropped = Frame(strokes);
  Renderer().SetCanvasCacheEnabled(false);
  Image fresh = Frame(strokes);
  EXPECT_TRUE(ImagesEqual(fresh, dropped));
}

// A closed shape of fewer than three points is a round dab when it has a dot radius.
TEST_F(WorldRendererTest, AShapeOfOneOrTwoPointsIsARoundDabOfItsDotRadius) {
  Page(Picture(8, 8, [](int, int) { return Color::White(); }));
  GameObject* o = GameObject::Create("Shape");
  auto* ctrl = o->AddComponent<SpriteShapeController>();
  auto* shape = o->AddComponent<SpriteShapeRenderer>();
  shape->SetColor({0, 0.5f, 0, 1});
  shape->drawOutline = false;
  shape->dotRadius = 20 * kUpp;
  ctrl->spline.InsertPointAt(0, AtPixel(100, 100));
  Image one = Frame({});
  auto green = [](const Image& img, int x, int y) { return img.GetPixel(x, y).r < 0.2f; };
  EXPECT_TRUE(green(one, 100, 100));
  EXPECT_TRUE(green(one, 117, 100));
  EXPECT_TRUE(green(one, 100, 83));
  EXPECT_FALSE(green(one, 123, 100));
  EXPECT_FALSE(green(one, 115, 115));  // round, not square
  ctrl->spline.InsertPointAt(1, AtPixel(160, 100));
  Image two = Frame({});
  EXPECT_TRUE(green(two, 130, 100));
  EXPECT_TRUE(green(two, 176, 100));
  EXPECT_FALSE(green(two, 130, 123));
  shape->dotRadius = 0;  // only an outline, and no outline here: nothing
  ctrl->spline.SetPosition(1, AtPixel(161, 100));
  Image none = Frame({});
  EXPECT_FALSE(green(none, 130, 100));
}

// ---- Bad input
// ---------------------------------------------------------------------------------------

TEST_F(WorldRendererTest, NonFiniteInputIsSkippedWithOneWarningAndTheRestIsDrawn) {
  LogCapture log;
  auto line = Polyline::Create();
  const float nan = std::nanf(""), inf = INFINITY;
  line->AddVertex(AtPixel(40, 100), Color::White(), 0.5f);
  line->AddVertex({nan, 0, 0}, Color::White(), 0.5f);
  line->AddVertex({0, inf, 0}, Color::White(), 0.5f);
  line->AddVertex(AtPixel(280, 100), Color::White(), nan);
  line->AddVertex(AtPixel(280, 100), Color::White(), 0.5f);
  auto set = LineSet::Create(3);
  set->SetLine(0, {nan, 0, 0}, {1, 1, 0}, Color::White(), 0.1f);
  set->SetLine(1, {0, 0, 0}, {1, 1, 0}, Color::White(), inf);
  auto negative = Line({AtPixel(40, 30), AtPixel(280, 30)}, -3, Color::White());
  // A sprite placed at a non-finite position and a shape with a non-finite point are skipped.
  auto square = Sprite::Create(Picture(4, 4, [](int, int) { return Color::White(); }), 4);
  Stamp(square, {nan, 0, -0.1f}, 1, SpriteMaterial::Normal);
  Stamp(square, {0, 0, -0.1f}, inf, SpriteMaterial::Eraser);
  GameObject* g = GameObject::Create("Shape");
  auto* ctrl = g->AddComponent<SpriteShapeController>();
  g->AddComponent<SpriteShapeRenderer>();
  for (Vector3 p : {Vector3{-1, -1, 0}, Vector3{1, -1, 0}, Vector3{1, 1, 0}})
    ctrl->spline.InsertPointAt(ctrl->spline.GetPointCount(), p);
  ctrl->spline.SetPosition(1, {nan, 0, 0});
  Image img = Frame({line, set, negative});
  EXPECT_EQ(log.CountContaining("line drawable was given a non-finite"), 2);  // once each
  EXPECT_EQ(Red(img, 160, 100), 255);  // the finite part is drawn
  EXPECT_EQ(Red(img, 160, 30), 0);     // a negative width draws nothing
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(WorldRendererTest, HugeCoordinatesAndMeshesDrawWithoutFailing) {
  LogCapture log;
  auto far = Line({{-1e30f, 0, 0}, {0, 0, 0}, {1e30f, 1e29f, 0}}, 0.3f, Color::White());
  auto wide = Line({{-2, -3, 0}, {2, -3, 0}}, 1e6f, {0, 0, 1, 1});  // covers everything
  auto many = Polyline::Create();
  many->SetRenderOrder(5);
  for (int i = 0; i < 60000; ++i)  // one call could not hold it all
    many->AddVertex({-4 + 8 * (i % 300) / 300.0f, -3 + 6 * (i / 300) / 200.0f, 0}, {1, 0, 0, 1},
                    0.04f);
  Image img = Frame({wide, far, many});
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_GT(Renderer().LastFrameStats().trianglesDrawn, GeometryBatch::kMaxVerticesPerCall);
  EXPECT_EQ(img.GetPixel(5, 5).b, 1.0f);  // the huge width covers the corner
}

}  // namespace
}  // namespace plimsy::platform

namespace plimsy::platform {
namespace {

// The software renderer is rebuilt on a resize and takes its textures with it; the world
// renderer tells from its texture cache's serial whether its canvas textures still exist.
TEST(WorldRendererLifetime, AResizeRetiresTheOldRenderersTextures) {
  auto engine = std::make_unique<HeadlessEngine>(64, 48, true);
  uint64_t serial = 0;
  engine->AddRenderPass(kWorldPass + 1,
                        [&](const RenderContext& c) { serial = c.textures->serial(); });
  auto line = Polyline::Create();
  line->AddVertex({-1, 0, 0}, Color::White(), 0.2f);
  line->AddVertex({1, 0, 0}, Color::White(), 0.2f);
  line->Submit();
  engine->Step(1.0 / 60);
  uint64_t before = serial;
  EXPECT_TRUE(TextureCache::IsAlive(before));
  engine->Resize(80, 40);
  EXPECT_FALSE(TextureCache::IsAlive(before));
  line->Submit();
  engine->Step(1.0 / 60);
  EXPECT_NE(serial, before);
  EXPECT_TRUE(TextureCache::IsAlive(serial));
  engine->Resize(64, 48);
  engine.reset();  // the world renderer goes with no frame after the resize
  EXPECT_FALSE(TextureCache::IsAlive(serial));
}

TEST(WorldRendererLifetime, WithoutARendererOnlyTheBookkeepingHappens) {
  HeadlessEngine engine;  // no renderer
  auto line = Polyline::Create();
  line->AddVertex({0, 0, 0}, Color::White(), 1);
  line->Submit();
  EXPECT_EQ(WorldRenderer::Of(engine).Pending().size(), 1u);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(WorldRenderer::Of(engine).Pending().empty());
  EXPECT_EQ(WorldRenderer::Of(engine).LastFrame().size(), 1u);
  EXPECT_EQ(WorldRenderer::Of(engine).LastFrameStats().items, 0u);
}

}  // namespace
}  // namespace plimsy::platform
