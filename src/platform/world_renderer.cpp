// The world pass (platform/world_renderer.h): collects the frame's world items, sorts them,
// keeps the canvas cache and draws through platform/sdl/geometry_batch.h.
//
// Per frame:
//   1. collect the submitted drawables and the active scene components, with a signature each
//      (ids, versions and every property that changes the picture) and sort them by key;
//   2. draw the page background into the background layer when it changed (the eraser samples
//      this layer, and the canvas starts from it);
//   3. find the longest prefix of items that the canvas still holds (same signatures in the same
//      order) and the longest prefix of "settled" items (unchanged since they were last seen;
//      items never seen before count as settled unless they belong to the newest group, where
//      the live stroke is);
//   4. rebuild the canvas from the best checkpoint if it holds something no longer there, then
//      draw the settled items it lacks into it, taking checkpoints on the way;
//   5. copy the canvas to the screen and draw the remaining items over it.
// Checkpoints: one just before each of the kRecentCheckpoints newest groups of items (so undoing
// the newest strokes costs a copy each), and one every kCheckpointTriangles triangles, at most
// kMaxCheckpoints of them (thinned evenly as the drawing grows).
#include "platform/world_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/camera.h"
#include "platform/lines/background_image.h"
#include "platform/lines/line_mesh_cache.h"
#include "platform/lines/polyline_mesh.h"
#include "platform/lines/shape_mesh.h"
#include "platform/lines/sprite_mesh.h"
#include "platform/log.h"
#include "platform/sdl/geometry_batch.h"
#include "platform/sprites.h"
#include "platform/texture.h"

namespace plimsy::platform {
namespace {

constexpr size_t kCheckpointTriangles = 30000;
constexpr size_t kMaxCheckpoints = 4;
constexpr size_t kRecentCheckpoints = 3;
constexpr int64_t kPruneEveryFrames = 120;
constexpr float kOpaqueAlpha = 0.999f;
constexpr float kShapeSamplePixels = 3;
constexpr float kStampCellPixels = 5;

enum class ItemKind : uint8_t { Line = 1, Sprite, Shape, LineRenderer };

// 64-bit signature of everything that shapes an item's picture.
class Signature {
 public:
  explicit Signature(uint64_t seed) { Mix(seed); }
  void Mix(uint64_t v) {
    uint64_t z = (h_ ^ v) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    h_ = z ^ (z >> 31);
  }
  void Mix(float f) { Mix(static_cast<uint64_t>(std::bit_cast<uint32_t>(f))); }
  void Mix(const void* p) { Mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
  void Mix(const Affine& m) {
    for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty, m.sz, m.tz}) Mix(f);
  }
  void Mix(Color c) {
    for (float f : {c.r, c.g, c.b, c.a}) Mix(f);
  }
  void Mix(const Texture* t) {
    Mix(t ? t->id() : 0);
    Mix(t ? t->version() : 0);
  }
  uint64_t Value() const { return h_ ? h_ : 1; }  // 0 means "never seen"

 private:
  uint64_t h_ = 0;
};

int ClampedKey(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9));
}

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

struct Item {
  int key = 0;
  ItemKind kind = ItemKind::Line;
  LineDrawable* line = nullptr;
  Component* component = nullptr;  // sprite renderer, shape renderer or line renderer
  SpriteShapeController* controller = nullptr;
  Affine toWorld;
  uint64_t signature = 0;
  uint64_t* memory = nullptr;  // the signature it had when last seen
  bool settled = false;
};

// Meshes the renderer keeps for a scene component.
struct ComponentMeshes {
  std::weak_ptr<const void> alive;
  uint64_t builtFor = 0;
  uint64_t seen = 0;
  Mesh mesh;  // sprite quad, eraser stamp, line, or shape outline
  Mesh fill;  // shape fill
};

struct Checkpoint {
  SDL_Texture* texture = nullptr;
  size_t count = 0;      // items in the picture
  size_t triangles = 0;  // triangles drawn into the canvas up to here
};

}  // namespace

struct WorldRenderer::Impl {
  explicit Impl(Engine& e) : engine(e) {}
  Engine& engine;
  bool cacheEnabled = true;
  FrameStats stats;

  // The frame being drawn.
  SDL_Renderer* renderer = nullptr;
  TextureCache* textures = nullptr;
  SDL_Texture* screen = nullptr;  // the target the pass draws onto
  SDL_Texture* target = nullptr;  // the target selected now
  ScreenMapping mapping;
  LineMeshParams params;
  GeometryBatch batch;
  std::vector<Item> items;
  std::vector<Item> overlays;  // submitted overlay drawables, drawn last and never cached
  SpriteRenderer* background = nullptr;
  Affine backgroundToWorld;

  // Render targets, all the size of the screen, on the renderer of `serial`.
  uint64_t serial = 0;
  int width = 0, height = 0;
  float centerX = 0, centerY = 0, pixelsPerUnit = 0;
  bool targetsChecked = false, targetsSupported = false;
  SDL_Texture* backgroundLayer = nullptr;
  SDL_Texture* canvas = nullptr;
  SDL_Texture* layer = nullptr;
  std::vector<SDL_Texture*> spare;
  std::vector<Checkpoint> checkpoints;  // ascending counts
  std::vector<Checkpoint> recent;       // just before each of the newest groups
  bool backgroundValid = false;
  uint64_t backgroundSignature = 0;
  bool canvasValid = false;
  std::vector<uint64_t> baked;  // signatures of the items the canvas holds
  size_t canvasTriangles = 0;

  std::unordered_map<const Component*, ComponentMeshes> components;
  std::shared_ptr<Texture> backgroundPicture;  // the page as the screen shows it

  // ---- targets ----

  void ReleaseTargets() {
    bool alive = TextureCache::IsAlive(serial);  // else SDL freed them with their renderer
    auto release = [&](SDL_Texture*& t) {
      if (t && alive) SDL_DestroyTexture(t);
      t = nullptr;
    };
    release(backgroundLayer);
    release(canvas);
    release(layer);
    for (auto& c : recent) release(c.texture);
    for (auto& c : checkpoints) release(c.texture);
    for (auto& t : spare) release(t);
    checkpoints.clear();
    recent.clear();
    spare.clear();
    InvalidateCanvas();
    backgroundValid = false;
    targetsChecked = false;
  }

  void InvalidateCanvas() {
    canvasValid = false;
    baked.clear();
    canvasTriangles = 0;
    for (auto& c : checkpoints) spare.push_back(c.texture);
    for (auto& c : recent) spare.push_back(c.texture);
    checkpoints.clear();
    recent.clear();
  }

  SDL_Texture* MakeTarget() {
    if (!spare.empty()) {
      SDL_Texture* t = spare.back();
      spare.pop_back();
      return t;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       width, height);
    if (!t) {
      LogOnce(LogLevel::Error, "world-render-target",
              std::string("cannot create a render target: ") + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
  }

  bool EnsureTargets() {
    if (!targetsChecked) {
      targetsChecked = true;
      targetsSupported = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
      if (!targetsSupported)
        LogOnce(LogLevel::Warning, "world-no-targets",
                "this renderer has no render targets: the world is drawn without its canvas "
                "cache and eraser stamps are not drawn");
    }
    if (!targetsSupported) return false;
    if (!backgroundLayer) backgroundLayer = MakeTarget();
    if (!canvas) canvas = MakeTarget();
    if (!backgroundLayer || !canvas) {
      targetsSupported = false;
      return false;
    }
    return true;
  }

  void SetTarget(SDL_Texture* t) {
    if (t == target) return;
    batch.Flush();
    SDL_SetRenderTarget(renderer, t);
    target = t;
  }

  void Copy(SDL_Texture* from, SDL_Texture* to) {
    SetTarget(to);
    SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer, from, nullptr, nullptr);
  }

  // ---- collecting ----

  void AddComponentItem(ItemKind kind, Component* c, SpriteShapeController* ctrl, int key,
                        const Affine& toWorld) {
    Item it;
    it.kind = kind;
    it.component = c;
    it.controller = ctrl;
    it.key = key;
    it.toWorld = toWorld;
    ComponentMeshes& m = components[c];
    if (m.alive.expired()) {  // a new component (perhaps where a destroyed one lived)
      m = ComponentMeshes{};
      m.alive = c->Liveness();
    }
    Signature s(static_cast<uint64_t>(kind));
    s.Mix(c);
    if (kind == ItemKind::Sprite) {
      auto* r = static_cast<SpriteRenderer*>(c);
      const Sprite& sp = *r->sprite();
      s.Mix(r->version());
      s.Mix(&sp);
      s.Mix(sp.texture.get());
      for (float f :
           {sp.rect.x, sp.rect.y, sp.rect.w, sp.rect.h, sp.pivot.x, sp.pivot.y, sp.pixelsPerUnit})
        s.Mix(f);
      s.Mix(toWorld);
    } else if (kind == ItemKind::Shape) {
      auto* r = static_cast<SpriteShapeRenderer*>(c);
      s.Mix(ctrl);
      s.Mix(r->version());
      s.Mix(ctrl->spline.version());
      s.Mix(static_cast<uint64_t>(ctrl->spline.isOpenEnded));
      s.Mix(toWorld);
      s.Mix(r->fillTexture.get());
      s.Mix(r->fillTextureScale);
      s.Mix(static_cast<uint64_t>(r->drawFill) << 1 | static_cast<uint64_t>(r->drawOutline));
      s.Mix(r->outlineWidth);
      s.Mix(r->outlineTint);
      s.Mix(r->dotRadius);
    } else {
      s.Mix(static_cast<LineRenderer*>(c)->version());
    }
    it.signature = s.Value();
    it.memory = &m.seen;
    items.push_back(it);
  }

  void Walk(GameObject* obj) {
    if (!obj->activeSelf() || obj->IsDestroyed()) return;
    bool haveTransform = false;
    Affine toWorld;
    auto transform = [&]() -> const Affine& {
      if (!haveTransform) toWorld = obj->LocalToWorld();
      haveTransform = true;
      return toWorld;
    };
    for (size_t i = 0; i < obj->ComponentCount(); ++i) {
      Component* c = obj->ComponentAt(i);
      if (!c->enabled()) continue;
      if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
        if (!sr->sprite()) continue;
        if (sr->isPageBackground()) {
          if (!background) {
            background = sr;
            backgroundToWorld = transform();
          }
          continue;
        }
        const Affine& m = transform();
        AddComponentItem(ItemKind::Sprite, c, nullptr, ClampedKey(-static_cast<double>(m.tz) * 10),
                         m);
      } else if (auto* shape = dynamic_cast<SpriteShapeRenderer*>(c)) {
        auto* ctrl = obj->GetComponent<SpriteShapeController>();
        if (!ctrl || !ctrl->enabled()) continue;
        AddComponentItem(ItemKind::Shape, c, ctrl,
                         ClampedKey(static_cast<double>(shape->renderQueue()) - 3500), transform());
      } else if (auto* lr = dynamic_cast<LineRenderer*>(c)) {
        if (lr->positionCount() == 0) continue;
        AddComponentItem(ItemKind::LineRenderer, c, nullptr, lr->sortingOrder, transform());
      }
    }
    for (size_t i = 0; i < obj->ChildCount(); ++i) Walk(obj->Child(i));
  }

  void Collect(const std::vector<std::shared_ptr<LineDrawable>>& submitted) {
    items.clear();
    overlays.clear();
    background = nullptr;
    for (const auto& d : submitted) {
      if (!d || d->IsDisposed()) continue;
      Item it;
      it.kind = ItemKind::Line;
      it.line = d.get();
      it.key = d->renderOrder();
      Signature s(static_cast<uint64_t>(ItemKind::Line));
      s.Mix(d->id());
      s.Mix(d->version());
      s.Mix(d->texture().get());
      if (auto* dots = dynamic_cast<DotSet*>(d.get()); dots && dots->atlas())
        s.Mix(dots->atlas()->texture.get());
      it.signature = s.Value();
      it.memory = &d->EnsureMeshCache().seenSignature;
      (d->overlay() ? overlays : items).push_back(it);
    }
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });
    Scene& scene = engine.scene();
    for (size_t i = 0; i < scene.RootCount(); ++i) Walk(scene.Root(i));
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });
    int lastKey = items.empty() ? 0 : items.back().key;
    for (Item& it : items) {
      uint64_t seen = *it.memory;
      it.settled = seen == it.signature || (seen == 0 && it.key != lastKey);
    }
  }

  uint64_t BackgroundSignature() const {
    if (!background) return 1;
    Signature s(7);
    const Sprite& sp = *background->sprite();
    s.Mix(background);
    s.Mix(background->version());
    s.Mix(sp.texture.get());
    for (float f :
         {sp.rect.x, sp.rect.y, sp.rect.w, sp.rect.h, sp.pivot.x, sp.pivot.y, sp.pixelsPerUnit})
      s.Mix(f);
    s.Mix(backgroundToWorld);
    return s.Value();
  }

  // ---- drawing ----

  SDL_Texture* Sdl(const std::shared_ptr<Texture>& t) { return t ? textures->Get(t) : nullptr; }

  // Draws meshes opaque into the layer and lays the layer on the target with `alpha`.
  void DrawLayered(const std::vector<const Mesh*>& meshes, SDL_Texture* tex, float alpha,
                   Color clear) {
    if (!layer && targetsSupported) layer = MakeTarget();
    if (!layer) {  // no layer: draw directly
      for (const Mesh* m : meshes) batch.Add(*m, {tex, SDL_BLENDMODE_BLEND});
      return;
    }
    PixelBounds b;
    for (const Mesh* m : meshes) {
      for (const MeshVertex& v : m->vertices) {
        float x = mapping.ToScreenX(v.x), y = mapping.ToScreenY(v.y);
        b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
      }
    }
    SDL_Rect rect = b.Clipped(width, height);
    if (rect.w <= 0 || rect.h <= 0) return;
    SDL_Texture* back = target;
    SetTarget(layer);
    MeshColor c = ToMeshColor(clear, 0);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, 0);
    SDL_RenderFillRect(renderer, &rect);
    for (const Mesh* m : meshes)
      batch.Add(*m, {tex, SDL_BLENDMODE_BLEND, UvSource::Mesh, 1.0f / alpha});
    SetTarget(back);
    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(layer, static_cast<Uint8>(std::lround(Clamp01(alpha) * 255)));
    SDL_RenderCopy(renderer, layer, &rect, &rect);
    SDL_SetTextureAlphaMod(layer, 255);
  }

  uint64_t BuildKey(const Item& it) const {
    Signature s(it.signature);
    s.Mix(params.unitsPerPixel);
    return s.Value();
  }

  static bool IsEraser(const Item& it) {
    return it.kind == ItemKind::Sprite &&
           static_cast<SpriteRenderer*>(it.component)->material() == SpriteMaterial::Eraser;
  }

  ComponentMeshes& SpriteMeshes(const Item& it) {
    auto* r = static_cast<SpriteRenderer*>(it.component);
    ComponentMeshes& m = components[it.component];
    uint64_t key = BuildKey(it);
    if (m.builtFor == key) return m;
    m.builtFor = key;
    m.mesh.Clear();
    const Sprite& sp = *r->sprite();
    if (!IsFinite(Vector3{it.toWorld.tx, it.toWorld.ty, it.toWorld.tz}) ||
        !std::isfinite(it.toWorld.a * it.toWorld.d - it.toWorld.b * it.toWorld.c)) {
      LogOnce(LogLevel::Warning, "sprite-non-finite",
              "a sprite has a non-finite position or scale; skipped");
      return m;
    }
    if (r->material() == SpriteMaterial::Eraser) {
      Vector2 c[4];
      if (SpriteCorners(sp, it.toWorld, c)) {
        float px = std::max((c[1] - c[0]).Length(), (c[3] - c[0]).Length()) / params.unitsPerPixel;
        int cells = std::clamp(static_cast<int>(std::ceil(px / kStampCellPixels)), 2, 12);
        BuildCoverageGrid(sp, it.toWorld, r->color().a, cells, m.mesh);
      }
    } else {
      BuildSpriteQuad(sp, it.toWorld, r->color(), m.mesh);
    }
    return m;
  }

  size_t DrawSprite(const Item& it) {
    ComponentMeshes& m = SpriteMeshes(it);
    auto* r = static_cast<SpriteRenderer*>(it.component);
    batch.Add(m.mesh, {Sdl(r->sprite()->texture), SDL_BLENDMODE_BLEND});
    return m.mesh.TriangleCount();
  }

  // The stamps of one eraser stroke (items [from, to)): their coverage is gathered into a mask
  // in the layer, the page is added under the mask, and the result is laid on the target once.
  // Blending the page over itself stamp after stamp would drift darker (the software renderer
  // rounds each blend down).
  size_t DrawEraserGroup(size_t from, size_t to) {
    size_t triangles = 0;
    PixelBounds b;
    for (size_t j = from; j < to; ++j) {
      const Mesh& mesh = SpriteMeshes(items[j]).mesh;
      triangles += mesh.TriangleCount();
      for (const MeshVertex& v : mesh.vertices) {
        float x = mapping.ToScreenX(v.x), y = mapping.ToScreenY(v.y);
        b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
      }
    }
    if (!layer) layer = MakeTarget();
    SDL_Rect rect = b.Clipped(width, height);
    if (!layer || !backgroundLayer || rect.w <= 0 || rect.h <= 0) return triangles;
    SDL_Texture* back = target;
    SetTarget(layer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderFillRect(renderer, &rect);
    for (size_t j = from; j < to; ++j)
      batch.Add(components[items[j].component].mesh, {nullptr, SDL_BLENDMODE_BLEND});
    batch.Flush();
    // ADD puts the page's colour into the mask's black and keeps the mask's alpha.
    SDL_SetTextureBlendMode(backgroundLayer, SDL_BLENDMODE_ADD);
    SDL_RenderCopy(renderer, backgroundLayer, &rect, &rect);
    SDL_SetTextureBlendMode(backgroundLayer, SDL_BLENDMODE_NONE);
    SetTarget(back);
    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(renderer, layer, &rect, &rect);
    return triangles;
  }

  // Draws items [from, to), each eraser stroke as one group.
  size_t DrawRange(size_t from, size_t to) {
    size_t triangles = 0;
    for (size_t j = from; j < to;) {
      if (IsEraser(items[j])) {
        size_t k = j + 1;
        while (k < to && IsEraser(items[k]) && items[k].key == items[j].key) ++k;
        triangles += DrawEraserGroup(j, k);
        j = k;
      } else {
        triangles += Draw(items[j]);
        ++j;
      }
    }
    return triangles;
  }

  size_t DrawShape(const Item& it) {
    auto* r = static_cast<SpriteShapeRenderer*>(it.component);
    ComponentMeshes& m = components[it.component];
    uint64_t key = BuildKey(it);
    if (m.builtFor != key) {
      m.builtFor = key;
      m.mesh.Clear();
      m.fill.Clear();
      std::vector<Vector2> pts, samples;
      for (Vector3 p : it.controller->spline.Points()) {
        Vector3 w = it.toWorld.Apply(p);
        if (!IsFinite(w)) {
          LogOnce(LogLevel::Warning, "sprite-shape-non-finite",
                  "a sprite shape has a non-finite point; skipped");
          continue;
        }
        pts.push_back({w.x, w.y});
      }
      bool closed = !it.controller->spline.isOpenEnded;
      float upp = params.unitsPerPixel;
      SampleCatmullRom(pts, closed, kShapeSamplePixels * upp, samples);
      if (closed && samples.size() < 3 && r->dotRadius > 0)
        RoundDabOutline(pts, r->dotRadius, kShapeSamplePixels * upp, samples);
      if (r->drawFill && closed && samples.size() >= 3) {
        float tile = r->fillTexture ? std::max(r->fillTextureScale, 0.0f) : 0.0f;
        FillOutline(samples, ToMeshColor(r->color()), tile, 1e-3f * upp * upp, m.fill);
      }
      if (r->drawOutline && !samples.empty()) {
        RibbonStyle style;
        style.unitsPerPixel = upp;
        Color c = Multiply(r->color(), r->outlineTint);
        if (closed) {
          PolylineMeshBuilder::BuildClosed(style, samples, c, r->outlineWidth, m.mesh);
        } else {
          PolylineMeshBuilder b;
          b.Begin(style, &m.mesh);
          for (Vector2 p : samples) b.Add(p, c, r->outlineWidth);
          b.Finish();
        }
      }
    }
    if (!m.fill.Empty()) batch.Add(m.fill, {Sdl(r->fillTexture), SDL_BLENDMODE_BLEND});
    if (!m.mesh.Empty()) batch.Add(m.mesh, {nullptr, SDL_BLENDMODE_BLEND});
    return m.fill.TriangleCount() + m.mesh.TriangleCount();
  }

  size_t DrawLineRenderer(const Item& it) {
    auto* r = static_cast<LineRenderer*>(it.component);
    ComponentMeshes& m = components[it.component];
    uint64_t key = BuildKey(it);
    if (m.builtFor != key) {
      m.builtFor = key;
      m.mesh.Clear();
      RibbonStyle style;
      style.unitsPerPixel = params.unitsPerPixel;
      PolylineMeshBuilder b;
      b.Begin(style, &m.mesh);
      for (Vector3 p : r->positions()) {
        if (!IsFinite(p)) {
          LogOnce(LogLevel::Warning, "line-renderer-non-finite",
                  "a line renderer was given a non-finite position; skipped");
          continue;
        }
        b.Add({p.x, p.y}, r->color(), r->width());
      }
      b.Finish();
    }
    float a = r->color().a;
    if (a < kOpaqueAlpha && a > 0)
      DrawLayered({&m.mesh}, nullptr, a, r->color());
    else
      batch.Add(m.mesh, {nullptr, SDL_BLENDMODE_BLEND});
    return m.mesh.TriangleCount();
  }

  size_t DrawLine(const Item& it) {
    LineMeshCache* c = UpdateLineMesh(*it.line, params);
    if (!c || c->pieces.empty()) return 0;
    std::shared_ptr<Texture> tex = it.line->texture();
    if (auto* dots = dynamic_cast<DotSet*>(it.line))
      tex = dots->atlas() ? dots->atlas()->texture : nullptr;
    SDL_Texture* sdl = Sdl(tex);
    float a = c->maxColorAlpha;
    if (it.line->transparent() && a < kOpaqueAlpha && a > 0) {
      DrawLayered(c->pieces, sdl, a, c->firstColor);
    } else {
      for (const Mesh* m : c->pieces) batch.Add(*m, {sdl, SDL_BLENDMODE_BLEND});
    }
    return c->triangleCount;
  }

  size_t Draw(const Item& it) {
    switch (it.kind) {
      case ItemKind::Line:
        return DrawLine(it);
      case ItemKind::Sprite:
        return DrawSprite(it);
      case ItemKind::Shape:
        return DrawShape(it);
      case ItemKind::LineRenderer:
        return DrawLineRenderer(it);
    }
    return 0;
  }

  // The page as the screen shows it: resampled on the CPU (platform/lines/background_image.h).
  SDL_Texture* BackgroundPicture() {
    if (!backgroundPicture) {
      backgroundPicture = Texture::Create(Image(), "page background");
      backgroundPicture->filter = TextureFilter::Nearest;
    }
    const Sprite* sprite = background ? background->sprite().get() : nullptr;
    Color tint = background ? background->color() : Color::White();
    RenderBackgroundImage(sprite, backgroundToWorld, tint,
                          {centerX, centerY, pixelsPerUnit, width, height},
                          backgroundPicture->MutableImage());
    backgroundPicture->Apply();
    return textures->Get(backgroundPicture);
  }

  // ---- the canvas cache ----

  void Snapshot(Checkpoint& c, size_t count) {
    if (!c.texture) c.texture = MakeTarget();
    if (!c.texture) return;
    batch.Flush();
    Copy(canvas, c.texture);
    SetTarget(canvas);
    c.count = count;
    c.triangles = canvasTriangles;
  }

  void AddCheckpoint(size_t count) {
    Checkpoint c;
    Snapshot(c, count);
    if (!c.texture) return;
    checkpoints.push_back(c);
    if (checkpoints.size() <= kMaxCheckpoints) return;
    // Drop the one whose neighbours are closest together, keeping them evenly spread.
    size_t drop = 0, best = SIZE_MAX;
    for (size_t i = 0; i + 1 < checkpoints.size(); ++i) {
      size_t before = i > 0 ? checkpoints[i - 1].triangles : 0;
      size_t gap = checkpoints[i + 1].triangles - before;
      if (gap < best) best = gap, drop = i;
    }
    spare.push_back(checkpoints[drop].texture);
    checkpoints.erase(checkpoints.begin() + static_cast<long>(drop));
  }

  // The picture just before group g, replacing the oldest recent one when all are taken.
  void AddRecent(size_t g) {
    for (const Checkpoint& c : recent)
      if (c.count == g) return;
    Checkpoint c;
    if (recent.size() >= kRecentCheckpoints) {
      auto oldest = std::min_element(
          recent.begin(), recent.end(),
          [](const Checkpoint& a, const Checkpoint& b) { return a.count < b.count; });
      c.texture = oldest->texture;
      recent.erase(oldest);
    }
    Snapshot(c, g);
    if (c.texture) recent.push_back(c);
  }

  // Rebuilds the canvas from the largest checkpoint holding at most `valid` items (all of them
  // still the frame's first items); returns how many items it holds.
  size_t Restore(size_t valid) {
    const Checkpoint* best = nullptr;
    for (const auto* list : {&checkpoints, &recent})
      for (const Checkpoint& c : *list)
        if (c.count <= valid && (!best || c.count > best->count)) best = &c;
    size_t count = best ? best->count : 0;
    Copy(best ? best->texture : backgroundLayer, canvas);
    canvasTriangles = best ? best->triangles : 0;
    auto drop = [&](const Checkpoint& c) {
      if (c.count <= valid) return false;
      spare.push_back(c.texture);
      return true;
    };
    std::erase_if(checkpoints, drop);
    std::erase_if(recent, drop);
    baked.resize(count);
    stats.restored = true;
    stats.restoredFrom = count;
    return count;
  }

  // Draws items [from, to) into the canvas, which holds the first `from`; both are group
  // boundaries. Checkpoints go at group starts.
  void Bake(size_t from, size_t to) {
    if (from >= to) return;
    SetTarget(canvas);
    // Where the newest groups start: the pictures just before them are the recent checkpoints.
    size_t newest[kRecentCheckpoints];
    size_t found = 0;
    for (size_t end = to; found < kRecentCheckpoints && end > from;) {
      size_t start = end - 1;
      while (start > from && items[start - 1].key == items[end - 1].key) --start;
      newest[found++] = start;
      end = start;
    }
    for (size_t g = from; g < to;) {
      size_t end = g + 1;
      while (end < to && items[end].key == items[g].key) ++end;
      size_t lastMark = checkpoints.empty() ? 0 : checkpoints.back().triangles;
      if (g > 0 && std::find(newest, newest + found, g) != newest + found)
        AddRecent(g);
      else if (g > 0 && canvasTriangles - lastMark >= kCheckpointTriangles)
        AddCheckpoint(g);
      canvasTriangles += DrawRange(g, end);
      for (size_t j = g; j < end; ++j) baked.push_back(items[j].signature);
      stats.bakedItems += end - g;
      g = end;
    }
    batch.Flush();
  }

  void DrawCached() {
    if (!canvasValid) {
      Copy(backgroundLayer, canvas);
      canvasValid = true;
      canvasTriangles = 0;
    }
    size_t n = items.size();
    size_t held = baked.size(), same = 0;
    while (same < held && same < n && baked[same] == items[same].signature) ++same;
    // Settled items up to a group boundary: a stroke is baked whole or not at all, so every
    // group is drawn the same way with the cache on or off.
    size_t settled = 0;
    while (settled < n && items[settled].settled) ++settled;
    while (settled > 0 && settled < n && items[settled - 1].key == items[settled].key) --settled;
    size_t count = held;
    if (same < held) count = Restore(same);
    if (settled > count) {
      Bake(count, settled);
      count = settled;
    }
    Copy(canvas, screen);
    stats.fromCanvas = count;
    DrawRange(count, n);
    stats.directItems = n - count;
    batch.Flush();
  }

  // Everything onto the screen; the canvas is left as it is (it still names what it holds).
  void DrawUncached() {
    Copy(backgroundLayer, screen);
    DrawRange(0, items.size());
    stats.directItems = items.size();
    batch.Flush();
  }

  void DrawWithoutTargets() {
    if (SDL_Texture* page = BackgroundPicture()) Copy(page, screen);
    SetTarget(screen);
    for (size_t j = 0; j < items.size(); ++j)
      if (!IsEraser(items[j])) Draw(items[j]);
    stats.directItems = items.size();
    batch.Flush();
  }

  void Prune() {
    if (engine.FrameCount() % kPruneEveryFrames != 0) return;
    std::erase_if(components, [](const auto& kv) { return kv.second.alive.expired(); });
  }

  void Render(const RenderContext& ctx, const std::vector<std::shared_ptr<LineDrawable>>& drawn) {
    stats = {};
    renderer = ctx.renderer;
    textures = ctx.textures;
    if (!renderer || !textures || ctx.width <= 0 || ctx.height <= 0) return;
    screen = target = SDL_GetRenderTarget(renderer);

    Camera& cam = engine.mainCamera();
    float ppu = cam.orthographicSize > 0
                    ? static_cast<float>(ctx.height) / (2 * cam.orthographicSize)
                    : 1.0f;
    if (textures->serial() != serial || ctx.width != width || ctx.height != height ||
        cam.position.x != centerX || cam.position.y != centerY || ppu != pixelsPerUnit) {
      ReleaseTargets();
      components.clear();
      serial = textures->serial();
      width = ctx.width;
      height = ctx.height;
      centerX = cam.position.x;
      centerY = cam.position.y;
      pixelsPerUnit = ppu;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    mapping = {centerX, centerY, ppu, width, height, (info.flags & SDL_RENDERER_SOFTWARE) != 0};
    params.unitsPerPixel = 1.0f / ppu;
    batch.Begin(renderer, mapping);

    Collect(drawn);
    stats.items = items.size();

    if (!EnsureTargets()) {
      DrawWithoutTargets();
    } else {
      uint64_t bg = BackgroundSignature();
      if (!backgroundValid || bg != backgroundSignature) {
        if (SDL_Texture* page = BackgroundPicture()) Copy(page, backgroundLayer);
        backgroundValid = true;
        backgroundSignature = bg;
        InvalidateCanvas();
      }
      if (cacheEnabled)
        DrawCached();
      else
        DrawUncached();
    }
    SetTarget(screen);
    if (!overlays.empty()) {  // above everything, never in the canvas
      items.swap(overlays);
      DrawRange(0, items.size());
      batch.Flush();
      items.swap(overlays);
      SetTarget(screen);
    }
    stats.trianglesDrawn = batch.trianglesDrawn();
    stats.checkpoints = checkpoints.size() + recent.size();
    for (const Item& it : items) *it.memory = it.signature;
    items.clear();
    Prune();
  }
};

WorldRenderer::WorldRenderer(Engine& engine)
    : engine_(engine), impl_(std::make_unique<Impl>(engine)) {
  passId_ = engine_.AddRenderPass(kWorldPass, [this](const RenderContext& c) { Render(c); });
}

WorldRenderer::~WorldRenderer() {
  engine_.RemoveRenderPass(passId_);
  impl_->ReleaseTargets();
}

void WorldRenderer::Submit(std::shared_ptr<LineDrawable> drawable) {
  pending_.push_back(std::move(drawable));
}

void WorldRenderer::Render(const RenderContext& context) {
  impl_->Render(context, pending_);
  lastFrame_.swap(pending_);
  pending_.clear();
}

void WorldRenderer::SetCanvasCacheEnabled(bool enabled) {
  impl_->cacheEnabled = enabled;
}
bool WorldRenderer::CanvasCacheEnabled() const {
  return impl_->cacheEnabled;
}
const WorldRenderer::FrameStats& WorldRenderer::LastFrameStats() const {
  return impl_->stats;
}

}  // namespace plimsy::platform
