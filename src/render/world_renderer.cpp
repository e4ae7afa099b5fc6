// The world pass (render/world_renderer.h): collects the frame's world items, sorts them,
// keeps the canvas cache and draws through render/sdl/geometry_batch.h.
//
// Per frame:
//   1. collect the submitted drawables and the active scene components, with a signature each
//      (ids, versions and every property that changes the picture) and sort them by key; a
//      group is the run of items with one key (one stroke);
//   2. draw the page into the page picture when it changed (the eraser reads it, and the
//      canvas starts from it);
//   3. find the longest prefix of items that the canvas still holds (same signatures in the same
//      order): take back the newest stroke's last part if only that changed, else rebuild the
//      canvas from the best checkpoint;
//   4. draw into the canvas the settled groups it lacks (unchanged since last seen; items never
//      seen before count as settled unless they belong to the newest group), as far as the
//      frame's budget allows, taking checkpoints on the way; then the newest group's complete
//      chunks (all of it once it is settled);
//   5. copy the canvas to the screen and draw the rest over it: the newest group's incomplete
//      chunks, and groups that are not settled. Settled groups the budget left out wait for
//      the next frames (the frame is then not whole: Engine::ReportIncompleteFrame).
//
// How a group is drawn, the same way with the canvas on or off:
//   - in rounds: when every item can be drawn in parts (opaque line drawables, normal sprite
//     trails), round r draws chunk r (render/lines/line_mesh_cache.h) of each item in turn;
//   - an eraser trail alone: its coverage worked out on the CPU (render/lines/eraser_mask.h)
//     and the page laid on with it; the newest one grows a stamp at a time;
//   - otherwise item after item, each whole (translucent lines through a layer; a run of eraser
//     items with one key as one coverage).
//
// Checkpoints: the patches just before each of the kRecentPatches newest groups (the canvas under
// the group's pixels; a whole screen for the newest, which may still grow) make undoing the
// newest strokes a copy each; full pictures every kCheckpointTriangles triangles, at most
// kMaxCheckpoints of them (thinned evenly as the drawing grows), bound the redraw of older ones.
// All of them together hold at most kCheckpointScreens screens of pixels: full pictures give
// way to the patches first.
#include "render/world_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <string>
#include <typeinfo>

#include "os/camera.h"
#include "render/lines/background_image.h"
#include "render/lines/eraser_mask.h"
#include "render/lines/line_mesh_cache.h"
#include "render/lines/polyline_mesh.h"
#include "render/lines/shape_fill.h"
#include "render/lines/shape_mesh.h"
#include "render/lines/sprite_mesh.h"
#include "os/log.h"
#include "render/sdl/geometry_batch.h"
#include "render/sprites.h"
#include "os/texture.h"

namespace plimsy::platform {
namespace {

constexpr size_t kCheckpointTriangles = 30000;
constexpr size_t kMaxCheckpoints = 3;
constexpr size_t kCheckpointScreens = 4;
constexpr size_t kRecentPatches = 3;
constexpr float kOpaqueAlpha = 0.999f;
constexpr float kShapeSamplePixels = 3;
constexpr size_t kRoundsPerClockCheck = 16;
constexpr size_t kAllRounds = SIZE_MAX;

enum class ItemKind : uint8_t { Line = 1, Sprite, Trail, Shape, LineRenderer };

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
  // Two floats in one step (the signature of every item is taken every frame).
  void Mix(float f, float g) {
    Mix(static_cast<uint64_t>(std::bit_cast<uint32_t>(f)) << 32 | std::bit_cast<uint32_t>(g));
  }
  void Mix(const void* p) { Mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
  void Mix(const Affine& m) {
    Mix(m.a, m.b);
    Mix(m.c, m.d);
    Mix(m.tx, m.ty);
    Mix(m.sz, m.tz);
  }
  void Mix(Color c) {
    for (float f : {c.r, c.g, c.b, c.a}) Mix(f);
  }
  void Mix(const Texture* t) {
    Mix(t ? t->id() : 0);
    Mix(t ? t->version() : 0);
  }
  void Mix(const Sprite& sp) {
    Mix(&sp);
    Mix(sp.texture.get());
    Mix(sp.rect.x, sp.rect.y);
    Mix(sp.rect.w, sp.rect.h);
    Mix(sp.pivot.x, sp.pivot.y);
    Mix(sp.pixelsPerUnit);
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

SDL_Rect ToSdl(const PixelRect& r) {
  return {r.x0, r.y0, r.Width(), r.Height()};
}
PixelRect FromSdl(const SDL_Rect& r) {
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

struct Item {
  int key = 0;
  ItemKind kind = ItemKind::Line;
  LineDrawable* line = nullptr;
  Component* component = nullptr;  // sprite, trail, shape or line renderer
  SpriteShapeController* controller = nullptr;
  Affine toWorld;
  uint64_t signature = 0;
  uint64_t* memory = nullptr;  // the signature it had when last seen
  bool settled = false;
};

// One span of a closed shape's outline (from one of its points to the next): its samples and
// its part of the outline (render/lines/polyline_mesh.h, BuildOutlinePart), with what they
// were made from.
struct ShapeSpan {
  uint64_t samplesKey = 0, partKey = 0;
  std::vector<Vector2> samples;
  Mesh outline;
  PixelRect bounds;  // pixels of its outline and samples
};

// What the renderer keeps of a sprite shape: its outline's samples (world units) and where
// each span's samples begin; a closed outline is kept a span at a time, so that a point added
// at the end makes only the spans around the end and the start again (an open one, or one of
// fewer than three points, is one mesh).
struct ShapeData {
  Mesh mesh;
  std::vector<Vector2> samples;
  std::vector<uint32_t> spanStarts;
  std::vector<ShapeSpan> spans;
  uint64_t spansStyle = 0, spansFrom = 0;
  std::vector<size_t> changedSpans;    // made again by the last update
  std::vector<PixelRect> changedWere;  // ... and the pixels their outline covered before
};

// Meshes the renderer keeps for a scene component (released once its picture is in the
// canvas, built again if it must be drawn again).
struct ComponentMeshes {
  const void* owner = nullptr;  // the renderer that made them
  uint64_t era = 0;             // ... and for which targets and size
  // Unique in the process: names the component in signatures (a new component may take a
  // destroyed one's address, never its serial).
  uint64_t serial = 0;
  uint64_t builtFor = 0;
  uint64_t seen = 0;
  Mesh mesh;                         // sprite quad, trail quads, line, or shape outline
  size_t builtStamps = 0;            // trails: stamps in the mesh
  std::vector<uint32_t> chunkEnds;   // trails: where each complete chunk of stamps ends
  std::unique_ptr<ShapeData> shape;  // a sprite shape's
  void Release() {
    Mesh().vertices.swap(mesh.vertices);
    Mesh().indices.swap(mesh.indices);
    std::vector<uint32_t>().swap(chunkEnds);
    shape.reset();
    builtFor = 0;
    builtStamps = 0;
  }
};

// A picture of the canvas (or of a part of it) before some item.
struct Checkpoint {
  SDL_Texture* texture = nullptr;
  SDL_Rect rect{};       // the canvas pixels it holds, at (0, 0) of the texture
  bool full = false;     // a whole screen (from the pool of screen-sized targets)
  size_t count = 0;      // items in the picture
  size_t triangles = 0;  // triangles drawn into the canvas up to here
  size_t Bytes() const { return 4 * static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h); }
};

// An item's meshes laid end to end, with its chunks (for drawing in parts).
struct Parts {
  const std::vector<const Mesh*>* pieces = nullptr;
  const Mesh* single = nullptr;
  size_t indexCount = 0;
  const std::vector<uint32_t>* chunkEnds = nullptr;
  size_t finalIndices = SIZE_MAX;  // indices that stay as they are, when more than the chunks
  SDL_Texture* texture = nullptr;
  size_t CompleteChunks() const { return chunkEnds ? chunkEnds->size() : 0; }
  // Indices laid end to end that no longer change (while the item's generation holds).
  size_t Final() const {
    size_t n = CompleteChunks();
    size_t chunked = n == 0 ? 0 : (*chunkEnds)[n - 1];
    return std::min(finalIndices != SIZE_MAX ? std::max(finalIndices, chunked) : chunked,
                    indexCount);
  }
  // Index range of round r: chunk r while complete, then the rest, then nothing.
  std::pair<size_t, size_t> Round(size_t r) const {
    size_t n = CompleteChunks();
    size_t begin = r == 0 ? 0 : (r - 1 < n ? (*chunkEnds)[r - 1] : indexCount);
    size_t end = r < n ? (*chunkEnds)[r] : indexCount;
    if (r > n) begin = end = indexCount;
    return {std::min(begin, indexCount), std::min(end, indexCount)};
  }
};

enum class GroupMode : uint8_t { Rounds, EraserTrail, ShapeLive, Layered, Whole };

// One item of a newest group drawn item after item (GroupMode::Layered): what of it is final
// and already in the canvas (or in its layer), and where that lies.
struct LiveItem {
  size_t committed = 0;  // indices laid end to end whose triangles no longer change
  struct Box {
    size_t from, to;
    PixelRect pixels;
    size_t firstFine = 0, endFine = 0;  // its parts in `fine`
  };
  // The committed triangles, in order, with their pixels: a box per piece (a chord) or per
  // frame's part of a line, each of a few triangles' boxes in `fine`.
  std::vector<Box> boxes, fine;
  bool translucent = false;
  float alpha = 1;               // a translucent item's alpha, as its layer is laid on
  Color clear{};                 // ... and the colour its layer was cleared to
  SDL_Texture* layer = nullptr;  // its committed triangles drawn opaque (a screen target)
};

// The newest group, baked into the canvas in parts while it grows.
struct Partial {
  bool active = false;
  bool sealed = false;  // all of it is in the canvas; `tail` takes back the incomplete part
  size_t start = 0, size = 0;
  int key = 0;
  GroupMode mode = GroupMode::Rounds;
  size_t done = 0;  // rounds (stamps of an eraser trail) in the canvas before sealing
  std::vector<uint64_t> identities;
  Checkpoint tail;  // sealed: the canvas under what came after `done`
  // A growing shape: its outline's samples (pixels) and spans as last drawn.
  bool shapeDrawn = false;
  PixelRect shapeArea;  // the pixels it covered so far
  std::vector<Vector2> shapePixels;
  std::vector<uint32_t> shapeSpans;
  // A group drawn item after item: its items, and the pixels of their triangles that may still
  // change (drawn again next frame) and of all drawn so far.
  std::vector<LiveItem> live;
  bool liveDrawn = false;
  std::vector<PixelRect> liveTail;  // each unfinished triangle's pixels
  PixelRect liveArea;
};

}  // namespace

struct WorldRenderer::Impl {
  explicit Impl(Engine& e) : engine(e) {}
  Engine& engine;
  bool cacheEnabled = true;
  bool timed = false;    // the engine's work budget holds this frame
  bool starved = false;  // the last frame had no time left for the canvas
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
  SpriteRenderer* background = nullptr;
  Affine backgroundToWorld;
  Affine worldToPixels;  // world units to target pixels (x right, y down)
  bool capture = false;
  bool prepared = false;       // Describe gathered the items that Draw draws
  uint64_t targetsLost = 0;    // the engine's count of lost render targets, as last seen
  std::vector<Item> overlays;  // submitted overlay drawables, drawn last and never cached
  bool OutOfTime() const { return timed && engine.OverWorkBudget(); }

  // Render targets, all the size of the screen, on the renderer of `serial`.
  uint64_t serial = 0;
  int width = 0, height = 0;
  float centerX = 0, centerY = 0, pixelsPerUnit = 0;
  bool targetsChecked = false, targetsSupported = false;
  SDL_Texture* canvas = nullptr;
  SDL_Texture* layer = nullptr;
  std::vector<SDL_Texture*> spare;      // screen-sized targets to use again
  std::vector<Checkpoint> checkpoints;  // full pictures, ascending counts
  std::vector<Checkpoint> patches;      // just before each of the newest groups, ascending
  bool backgroundValid = false;
  uint64_t backgroundSignature = 0;
  bool canvasValid = false;
  std::vector<uint64_t> baked;  // signatures of the items the canvas holds
  size_t canvasTriangles = 0;
  Partial partial;
  bool hadNewest = false;  // the key of the newest group of the last frame
  int newestKey = 0;

  // The eraser: coverage on the CPU, laid on through a streaming texture.
  CoverageMask liveMask, runMask;
  SDL_Texture* eraserTexture = nullptr;
  int eraserW = 0, eraserH = 0;
  std::vector<uint8_t> eraserPixels, fillPixels;
  // Sprite shapes: their fill's windings (the newest shape's kept from frame to frame).
  WindingBuffer shapeScratch, liveWindings;
  FillPattern fillPattern;
  std::vector<Vector2> deltaLoop;
  std::vector<uint8_t> tileMarks;
  std::vector<int> runOf;
  std::vector<PixelRect> runs;
  std::vector<std::vector<uint32_t>> tileSamples;
  std::vector<Vector2> pixelScratch;

  uint64_t era = 1;
  std::shared_ptr<Texture> backgroundPicture;  // the page as the screen shows it
  Image pageResampled;                         // ... before its tint
  uint64_t resampledSignature = 0;
  std::vector<Parts> partsScratch;

  // ---- targets ----

  void ReleaseTargets() {
    bool alive = TextureCache::IsAlive(serial);  // else SDL freed them with their renderer
    auto release = [&](SDL_Texture*& t) {
      if (t && alive) SDL_DestroyTexture(t);
      t = nullptr;
    };
    InvalidateCanvas();
    release(canvas);
    release(layer);
    release(eraserTexture);
    eraserW = eraserH = 0;
    for (auto& t : spare) release(t);
    spare.clear();
    backgroundValid = false;
    targetsChecked = false;
  }

  void Release(Checkpoint& c) {
    if (c.texture) {
      if (c.full)
        spare.push_back(c.texture);
      else if (TextureCache::IsAlive(serial))
        SDL_DestroyTexture(c.texture);
    }
    c = Checkpoint{};
  }

  void DropPatches() {
    for (auto& c : patches) Release(c);
    patches.clear();
  }

  void EndPartial() {
    Release(partial.tail);
    for (LiveItem& l : partial.live)
      if (l.layer) spare.push_back(l.layer);
    partial = Partial{};
    liveMask.Release();
    liveWindings.Release();
    fillPattern.Release();
  }

  void InvalidateCanvas() {
    canvasValid = false;
    baked.clear();
    canvasTriangles = 0;
    for (auto& c : checkpoints) Release(c);
    checkpoints.clear();
    DropPatches();
    EndPartial();
  }

  SDL_Texture* MakeTarget(int w, int h) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t) {
      LogOnce(LogLevel::Error, "world-render-target",
              std::string("cannot create a render target: ") + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
  }
  SDL_Texture* MakeScreenTarget() {
    if (!spare.empty()) {
      SDL_Texture* t = spare.back();
      spare.pop_back();
      return t;
    }
    return MakeTarget(width, height);
  }

  bool EnsureTargets() {
    if (!targetsChecked) {
      targetsChecked = true;
      targetsSupported = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
      if (!targetsSupported)
        LogOnce(LogLevel::Warning, "world-no-targets",
                "this renderer has no render targets: the world is drawn without its canvas "
                "cache");
    }
    if (!targetsSupported) return false;
    if (!canvas) canvas = MakeScreenTarget();
    if (!canvas) {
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

  SDL_Rect Screen() const { return {0, 0, width, height}; }

  // ---- collecting ----

  static RenderCacheSlot& SlotOf(Component* c, ItemKind kind) {
    switch (kind) {
      case ItemKind::Sprite:
        return static_cast<SpriteRenderer*>(c)->renderCache;
      case ItemKind::Trail:
        return static_cast<SpriteTrailRenderer*>(c)->renderCache;
      case ItemKind::Shape:
        return static_cast<SpriteShapeRenderer*>(c)->renderCache;
      default:
        return static_cast<LineRenderer*>(c)->renderCache;
    }
  }
  // The meshes of a component item, kept on the component (a new one starts afresh). Those
  // made on another renderer (or before a resize) are dropped.
  ComponentMeshes& MeshesOf(const Item& it) {
    RenderCacheSlot& slot = SlotOf(it.component, it.kind);
    auto* m = static_cast<ComponentMeshes*>(slot.value.get());
    if (!m || m->owner != this || m->era != era) {
      static std::atomic<uint64_t> nextSerial{1};  // engines run on several threads
      slot.value = std::make_shared<ComponentMeshes>();
      m = static_cast<ComponentMeshes*>(slot.value.get());
      m->owner = this;
      m->era = era;
      m->serial = nextSerial++;
    }
    return *m;
  }

  void AddComponentItem(ItemKind kind, Component* c, SpriteShapeController* ctrl, int key,
                        const Affine& toWorld) {
    Item it;
    it.kind = kind;
    it.component = c;
    it.controller = ctrl;
    it.key = key;
    it.toWorld = toWorld;
    ComponentMeshes& m = MeshesOf(it);
    Signature s(static_cast<uint64_t>(kind));
    s.Mix(c);
    s.Mix(m.serial);
    if (kind == ItemKind::Sprite) {
      auto* r = static_cast<SpriteRenderer*>(c);
      s.Mix(r->version());
      s.Mix(*r->sprite());
      s.Mix(toWorld);
    } else if (kind == ItemKind::Trail) {
      auto* r = static_cast<SpriteTrailRenderer*>(c);
      s.Mix(r->version());
      s.Mix(*r->sprite());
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
    const size_t count = obj->ComponentCount();
    for (size_t i = 0; i < count; ++i) {
      Component* c = obj->ComponentAt(i);
      if (!c->enabled()) continue;
      switch (c->drawnAs()) {
        case DrawnAs::SpriteTrail: {
          auto* trail = static_cast<SpriteTrailRenderer*>(c);
          if (!trail->sprite() || trail->StampCount() == 0) break;
          const Affine& m = transform();
          double z = m.sz * trail->stamps().front().position.z + m.tz;
          AddComponentItem(ItemKind::Trail, c, nullptr, ClampedKey(-z * 10), m);
          break;
        }
        case DrawnAs::Sprite: {
          auto* sr = static_cast<SpriteRenderer*>(c);
          if (!sr->sprite()) break;
          if (sr->isPageBackground()) {
            if (!background) {
              background = sr;
              backgroundToWorld = transform();
            }
            break;
          }
          const Affine& m = transform();
          AddComponentItem(ItemKind::Sprite, c, nullptr,
                           ClampedKey(-static_cast<double>(m.tz) * 10), m);
          break;
        }
        case DrawnAs::SpriteShape: {
          // The object's first controller, as GetComponent finds it.
          SpriteShapeController* ctrl = nullptr;
          for (size_t k = 0; k < count && !ctrl; ++k)
            if (obj->ComponentAt(k)->drawnAs() == DrawnAs::ShapeController)
              ctrl = static_cast<SpriteShapeController*>(obj->ComponentAt(k));
          if (!ctrl || !ctrl->enabled()) break;
          auto* shape = static_cast<SpriteShapeRenderer*>(c);
          AddComponentItem(ItemKind::Shape, c, ctrl,
                           ClampedKey(static_cast<double>(shape->renderQueue()) - 3500),
                           transform());
          break;
        }
        case DrawnAs::Line: {
          auto* lr = static_cast<LineRenderer*>(c);
          if (lr->positionCount() == 0) break;
          AddComponentItem(ItemKind::LineRenderer, c, nullptr, lr->sortingOrder, transform());
          break;
        }
        case DrawnAs::ShapeController:
        case DrawnAs::Nothing:
          break;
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
      it.memory = d->SeenSignature();
      // Overlays are drawn after the world and never read back: a capture (a thumbnail, a
      // saved picture) leaves them out.
      if (d->overlay()) {
        if (!capture) overlays.push_back(it);
        continue;
      }
      items.push_back(it);
    }
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](const Item& a, const Item& b) { return a.key < b.key; });
    Scene& scene = engine.scene();
    for (size_t i = 0; i < scene.RootCount(); ++i) Walk(scene.Root(i));
    auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
    if (!std::is_sorted(items.begin(), items.end(), byKey))
      std::stable_sort(items.begin(), items.end(), byKey);
    int lastKey = items.empty() ? 0 : items.back().key;
    for (Item& it : items) {
      uint64_t seen = *it.memory;
      it.settled = seen == it.signature || (seen == 0 && it.key != lastKey);
    }
  }

  size_t GroupEnd(size_t g) const {
    size_t e = g + 1;
    while (e < items.size() && items[e].key == items[g].key) ++e;
    return e;
  }

  uint64_t BackgroundSignature() const {
    if (!background) return 1;
    Signature s(7);
    s.Mix(background);
    s.Mix(background->version());
    s.Mix(*background->sprite());
    s.Mix(backgroundToWorld);
    return s.Value();
  }

  // ---- meshes ----

  SDL_Texture* Sdl(const std::shared_ptr<Texture>& t) { return t ? textures->Get(t) : nullptr; }

  uint64_t BuildKey(const Item& it) const {
    Signature s(it.signature);
    s.Mix(params.unitsPerPixel);
    return s.Value();
  }

  LineMeshCache* LineMeshes(const Item& it) { return UpdateLineMesh(*it.line, params); }

  SDL_Texture* LineTexture(const Item& it) {
    std::shared_ptr<Texture> tex = it.line->texture();
    if (auto* dots = dynamic_cast<DotSet*>(it.line))
      tex = dots->atlas() ? dots->atlas()->texture : nullptr;
    return Sdl(tex);
  }

  static bool IsTranslucent(const LineDrawable& d, const LineMeshCache& c) {
    return d.transparent() && c.maxColorAlpha < kOpaqueAlpha && c.maxColorAlpha > 0;
  }

  static SpriteMaterial MaterialOf(const Item& it) {
    if (it.kind == ItemKind::Sprite) return static_cast<SpriteRenderer*>(it.component)->material();
    if (it.kind == ItemKind::Trail)
      return static_cast<SpriteTrailRenderer*>(it.component)->material();
    return SpriteMaterial::Normal;
  }
  static bool IsEraser(const Item& it) { return MaterialOf(it) == SpriteMaterial::Eraser; }

  // A stamp's map from its sprite's own space to target pixels.
  Affine StampToPixels(const Affine& toWorld, Vector3 position, float scale) const {
    Affine local;
    local.a = local.d = scale;
    local.sz = scale;
    local.tx = position.x;
    local.ty = position.y;
    local.tz = position.z;
    return worldToPixels.Then(toWorld.Then(local));
  }

  bool Finite(const Affine& m) const {
    return IsFinite(Vector3{m.tx, m.ty, m.tz}) && std::isfinite(m.a * m.d - m.b * m.c);
  }

  // The quads of a normal trail, extended by the stamps added since; chunks of stamps.
  ComponentMeshes& TrailMeshes(const Item& it) {
    auto* r = static_cast<SpriteTrailRenderer*>(it.component);
    ComponentMeshes& m = MeshesOf(it);
    Signature shape(static_cast<uint64_t>(ItemKind::Trail));
    shape.Mix(r->generation());
    shape.Mix(*r->sprite());
    shape.Mix(it.toWorld);
    shape.Mix(params.unitsPerPixel);
    if (m.builtFor != shape.Value()) {
      m.Release();
      m.builtFor = shape.Value();
    }
    const auto& stamps = r->stamps();
    Color tint = r->color();
    for (size_t i = m.builtStamps; i < stamps.size(); ++i) {
      if (i > 0 && i % kChunkElements == 0)
        m.chunkEnds.push_back(static_cast<uint32_t>(m.mesh.indices.size()));
      Affine local;
      local.a = local.d = local.sz = stamps[i].scale;
      local.tx = stamps[i].position.x;
      local.ty = stamps[i].position.y;
      local.tz = stamps[i].position.z;
      Affine toWorld = it.toWorld.Then(local);
      if (!Finite(toWorld)) {
        LogOnce(LogLevel::Warning, "trail-non-finite",
                "a sprite trail has a non-finite stamp; skipped");
        continue;
      }
      BuildSpriteQuad(*r->sprite(), toWorld, tint, m.mesh);
    }
    m.builtStamps = stamps.size();
    return m;
  }

  ComponentMeshes& SpriteMeshes(const Item& it) {
    auto* r = static_cast<SpriteRenderer*>(it.component);
    ComponentMeshes& m = MeshesOf(it);
    uint64_t key = BuildKey(it);
    if (m.builtFor == key) return m;
    m.builtFor = key;
    m.mesh.Clear();
    if (!Finite(it.toWorld)) {
      LogOnce(LogLevel::Warning, "sprite-non-finite",
              "a sprite has a non-finite position or scale; skipped");
      return m;
    }
    BuildSpriteQuad(*r->sprite(), it.toWorld, r->color(), m.mesh);
    return m;
  }

  // A shape's outline: its samples and its ribbon (its fill is worked out on the CPU when it
  // is drawn, render/lines/shape_fill.h). A closed one is made a span at a time; spans whose
  // points did not change are kept.
  ShapeData& ShapeMeshes(const Item& it) {
    auto* r = static_cast<SpriteShapeRenderer*>(it.component);
    ComponentMeshes& cm = MeshesOf(it);
    if (!cm.shape) cm.shape = std::make_unique<ShapeData>();
    ShapeData& m = *cm.shape;
    uint64_t key = BuildKey(it);
    if (cm.builtFor == key) return m;
    cm.builtFor = key;
    m.mesh.Clear();
    m.changedSpans.clear();
    m.changedWere.clear();
    std::vector<Vector2> world, pts;
    for (Vector3 p : it.controller->spline.Points()) {
      Vector3 w = it.toWorld.Apply(p);
      if (!IsFinite(w)) {
        LogOnce(LogLevel::Warning, "sprite-shape-non-finite",
                "a sprite shape has a non-finite point; skipped");
        continue;
      }
      world.push_back({w.x, w.y});
    }
    bool closed = !it.controller->spline.isOpenEnded;
    float upp = params.unitsPerPixel, spacing = kShapeSamplePixels * upp;
    Color c = Multiply(r->color(), r->outlineTint);
    RibbonStyle style;
    style.unitsPerPixel = upp;
    SplinePoints(world, closed, pts);
    if (!closed || pts.size() < 3) {
      m.spans.clear();
      SampleCatmullRom(world, closed, spacing, m.samples, &m.spanStarts);
      // A tap or a tiny dab has no area of its own: a round dab of the dot radius instead.
      if (closed && pts.size() < 3 && r->dotRadius > 0) {
        RoundDabOutline(pts, r->dotRadius, spacing, m.samples);
        m.spanStarts.assign(1, 0);
      }
      if (r->drawOutline && !m.samples.empty()) {
        if (closed) {
          PolylineMeshBuilder::BuildClosed(style, m.samples, c, r->outlineWidth, m.mesh);
        } else {
          PolylineMeshBuilder b;
          b.Begin(style, &m.mesh);
          for (Vector2 p : m.samples) b.Add(p, c, r->outlineWidth);
          b.Finish();
        }
      }
      return m;
    }
    long n = static_cast<long>(pts.size());
    auto at = [&](long i) { return pts[static_cast<size_t>(((i % n) + n) % n)]; };
    Signature look(3);
    look.Mix(c);
    look.Mix(r->outlineWidth, upp);
    look.Mix(static_cast<uint64_t>(r->drawOutline));
    if (look.Value() != m.spansStyle) {
      m.spans.clear();
      m.spansStyle = look.Value();
    }
    auto keyOf = [&](long from, long to, uint64_t seed) {
      Signature k(seed);
      for (long i = from; i <= to; ++i) k.Mix(at(i).x, at(i).y);
      return k.Value();
    };
    // Only points added at the end since the last time: only the spans around the end and the
    // start can have changed.
    Signature from(9);
    from.Mix(it.controller->spline.generation());
    from.Mix(it.toWorld);
    from.Mix(m.spansStyle);
    bool appended = from.Value() == m.spansFrom && static_cast<size_t>(n) >= m.spans.size() &&
                    m.spans.size() >= 6;
    long oldCount = static_cast<long>(m.spans.size());
    m.spansFrom = from.Value();
    auto mayHaveChanged = [&](long sp) { return !appended || sp < 2 || sp >= oldCount - 3; };
    m.spans.resize(static_cast<size_t>(n));
    for (long sp = 0; sp < n; ++sp) {
      if (!mayHaveChanged(sp)) continue;
      ShapeSpan& span = m.spans[static_cast<size_t>(sp)];
      uint64_t k = keyOf(sp - 1, sp + 2, spacing > 0 ? std::bit_cast<uint32_t>(spacing) : 1);
      if (k == span.samplesKey) continue;
      span.samplesKey = k;
      span.partKey = 0;
      span.samples.clear();
      Vector2 q[4] = {at(sp - 1), at(sp), at(sp + 1), at(sp + 2)};
      SampleSpan(q, spacing, span.samples);
    }
    auto spanAt = [&](long i) -> ShapeSpan& {
      return m.spans[static_cast<size_t>(((i % n) + n) % n)];
    };
    std::vector<Vector2> context;
    for (long sp = 0; sp < n; ++sp) {
      if (!mayHaveChanged(sp)) continue;
      ShapeSpan& span = m.spans[static_cast<size_t>(sp)];
      uint64_t k = keyOf(sp - 2, sp + 3, 5);
      if (k == span.partKey) continue;
      m.changedSpans.push_back(static_cast<size_t>(sp));
      m.changedWere.push_back(span.bounds);
      span.partKey = k;
      span.outline.Clear();
      // The span's samples, the next span's first, and a sample of context each side.
      const ShapeSpan &before = spanAt(sp - 1), &next = spanAt(sp + 1);
      context.assign(1, before.samples.back());
      context.insert(context.end(), span.samples.begin(), span.samples.end());
      context.push_back(next.samples.front());
      context.push_back(next.samples.size() > 1 ? next.samples[1] : spanAt(sp + 2).samples.front());
      if (r->drawOutline)
        PolylineMeshBuilder::BuildOutlinePart(style, context, c, r->outlineWidth, span.outline);
      PixelBounds b;
      auto add = [&](float x, float y) {
        float px = mapping.ToScreenX(x), py = mapping.ToScreenY(y);
        b.minX = std::min(b.minX, px), b.maxX = std::max(b.maxX, px);
        b.minY = std::min(b.minY, py), b.maxY = std::max(b.maxY, py);
      };
      for (const MeshVertex& v : span.outline.vertices) add(v.x, v.y);
      for (Vector2 p : span.samples) add(p.x, p.y);
      add(next.samples.front().x, next.samples.front().y);
      span.bounds = FromSdl(b.Clipped(width, height));
    }
    m.samples.clear();
    m.spanStarts.clear();
    for (const ShapeSpan& span : m.spans) {
      m.spanStarts.push_back(static_cast<uint32_t>(m.samples.size()));
      m.samples.insert(m.samples.end(), span.samples.begin(), span.samples.end());
    }
    return m;
  }

  // A shape's outline, whole.
  void AddOutline(const ShapeData& m) {
    if (m.spans.empty()) {
      if (!m.mesh.Empty()) batch.Add(m.mesh, {nullptr, SDL_BLENDMODE_BLEND});
      return;
    }
    for (const ShapeSpan& span : m.spans)
      if (!span.outline.Empty()) batch.Add(span.outline, {nullptr, SDL_BLENDMODE_BLEND});
  }
  static size_t OutlineTriangles(const ShapeData& m) {
    size_t t = m.mesh.TriangleCount();
    for (const ShapeSpan& span : m.spans) t += span.outline.TriangleCount();
    return t;
  }

  static bool IsFilledShape(const Item& it) {
    auto* r = static_cast<SpriteShapeRenderer*>(it.component);
    return r->drawFill && !it.controller->spline.isOpenEnded;
  }

  FillLook FillLookOf(const Item& it) {
    auto* r = static_cast<SpriteShapeRenderer*>(it.component);
    FillLook look;
    look.texture = r->fillTexture ? &r->fillTexture->image() : nullptr;
    look.tile = r->fillTexture ? r->fillTextureScale : 0;
    look.pixelsToWorld = worldToPixels.Inverse();
    return look;
  }

  void ToPixels(const std::vector<Vector2>& world, std::vector<Vector2>& out) const {
    out.resize(world.size());
    for (size_t i = 0; i < world.size(); ++i) {
      Vector3 p = worldToPixels.Apply({world[i].x, world[i].y, 0});
      out[i] = {p.x, p.y};
    }
  }

  ComponentMeshes& LineRendererMeshes(const Item& it) {
    auto* r = static_cast<LineRenderer*>(it.component);
    ComponentMeshes& m = MeshesOf(it);
    uint64_t key = BuildKey(it);
    if (m.builtFor == key) return m;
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
    return m;
  }

  // Frees an item's meshes once its picture is in the canvas.
  void ReleaseMeshes(const Item& it) {
    if (it.kind == ItemKind::Line)
      it.line->ReleaseMeshCache();
    else
      MeshesOf(it).Release();
  }

  // Calls fn(sprite, spriteToPixels, alpha) for each stamp of an eraser item from stamp
  // `first` on.
  template <class F>
  void ForEachStamp(const Item& it, size_t first, F fn) {
    if (it.kind == ItemKind::Sprite) {
      auto* r = static_cast<SpriteRenderer*>(it.component);
      if (first == 0 && Finite(it.toWorld))
        fn(*r->sprite(), worldToPixels.Then(it.toWorld), r->color().a);
      return;
    }
    auto* r = static_cast<SpriteTrailRenderer*>(it.component);
    const auto& stamps = r->stamps();
    for (size_t i = first; i < stamps.size(); ++i) {
      Affine m = StampToPixels(it.toWorld, stamps[i].position, stamps[i].scale);
      if (Finite(m)) fn(*r->sprite(), m, r->color().a);
    }
  }

  // Pixels an item covers (its meshes built as needed).
  PixelRect ItemBounds(const Item& it) {
    PixelBounds b;
    auto add = [&](const Mesh& mesh) {
      for (const MeshVertex& v : mesh.vertices) {
        float x = mapping.ToScreenX(v.x), y = mapping.ToScreenY(v.y);
        b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
      }
    };
    if (IsEraser(it)) {
      PixelRect r;
      ForEachStamp(it, 0, [&](const Sprite& sp, const Affine& m, float) {
        Vector2 c[4];
        if (!SpriteLocalCorners(sp, c)) return;
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (Vector2 p : c) {
          Vector3 q = m.Apply({p.x, p.y, 0});
          x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
          y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        if (!std::isfinite(x0 + x1 + y0 + y1)) return;
        r.Include({static_cast<int>(std::floor(std::max(x0, -1e7f))),
                   static_cast<int>(std::floor(std::max(y0, -1e7f))),
                   static_cast<int>(std::ceil(std::min(x1, 1e7f))),
                   static_cast<int>(std::ceil(std::min(y1, 1e7f)))});
      });
      return r.Intersect(FromSdl(Screen()));
    }
    switch (it.kind) {
      case ItemKind::Line:
        if (LineMeshCache* c = LineMeshes(it))
          for (const Mesh* m : c->pieces) add(*m);
        break;
      case ItemKind::Sprite:
        add(SpriteMeshes(it).mesh);
        break;
      case ItemKind::Trail:
        add(TrailMeshes(it).mesh);
        break;
      case ItemKind::Shape: {
        ShapeData& m = ShapeMeshes(it);
        add(m.mesh);
        for (const ShapeSpan& span : m.spans) add(span.outline);
        for (Vector2 p : m.samples) {  // the fill, without an outline
          float x = mapping.ToScreenX(p.x), y = mapping.ToScreenY(p.y);
          b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
          b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
        }
        break;
      }
      case ItemKind::LineRenderer:
        add(LineRendererMeshes(it).mesh);
        break;
    }
    return FromSdl(b.Clipped(width, height));
  }

  PixelRect GroupBounds(size_t from, size_t to) {
    PixelRect r;
    for (size_t j = from; j < to; ++j) r.Include(ItemBounds(items[j]));
    return r;
  }

  // ---- drawing whole items ----

  // Draws meshes opaque into the layer and lays the layer on the target with `alpha`.
  void DrawLayered(const std::vector<const Mesh*>& meshes, SDL_Texture* tex, float alpha,
                   Color clear) {
    if (!layer && targetsSupported) layer = MakeScreenTarget();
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

  size_t DrawLine(const Item& it) {
    LineMeshCache* c = LineMeshes(it);
    if (!c || c->pieces.empty()) return 0;
    SDL_Texture* sdl = LineTexture(it);
    if (IsTranslucent(*it.line, *c)) {
      DrawLayered(c->pieces, sdl, c->maxColorAlpha, c->firstColor);
    } else {
      for (const Mesh* m : c->pieces) batch.Add(*m, {sdl, SDL_BLENDMODE_BLEND});
    }
    return c->triangleCount;
  }

  // Pixels (RGBA rows, `rect` large) laid on the target with their alpha.
  void LayPixels(const std::vector<uint8_t>& rgba, const PixelRect& rect) {
    if (rect.Empty()) return;
    int w = rect.Width(), h = rect.Height();
    if (!eraserTexture || eraserW < w || eraserH < h) {
      if (eraserTexture) SDL_DestroyTexture(eraserTexture);
      eraserW = std::max(eraserW, (w + 255) / 256 * 256);
      eraserH = std::max(eraserH, (h + 255) / 256 * 256);
      eraserTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                        SDL_TEXTUREACCESS_STREAMING, eraserW, eraserH);
      if (!eraserTexture) {
        LogOnce(LogLevel::Error, "pixels-texture",
                std::string("cannot create a streaming texture: ") + SDL_GetError());
        eraserW = eraserH = 0;
        return;
      }
      SDL_SetTextureBlendMode(eraserTexture, SDL_BLENDMODE_BLEND);
    }
    SDL_Rect src{0, 0, w, h}, dst = ToSdl(rect);
    batch.Flush();
    SDL_UpdateTexture(eraserTexture, &src, rgba.data(), w * 4);
    SDL_RenderCopy(renderer, eraserTexture, &src, &dst);
  }

  // A shape's fill over `rect` from its windings.
  void LayFill(const Item& it, const WindingBuffer& windings, const PixelRect& rect) {
    fillPattern.Prepare(FillLookOf(it), width, height);
    ComposeFill(windings, fillPattern, static_cast<SpriteShapeRenderer*>(it.component)->color(),
                rect, fillPixels);
    LayPixels(fillPixels, rect);
  }

  size_t DrawShape(const Item& it) {
    ShapeData& m = ShapeMeshes(it);
    if (IsFilledShape(it) && m.samples.size() >= 3) {
      ToPixels(m.samples, pixelScratch);
      PixelRect area;
      for (Vector2 p : pixelScratch)
        area.Include({static_cast<int>(std::floor(std::max(p.x, -1e7f))),
                      static_cast<int>(std::floor(std::max(p.y, -1e7f))),
                      static_cast<int>(std::ceil(std::min(p.x, 1e7f))) + 1,
                      static_cast<int>(std::ceil(std::min(p.y, 1e7f))) + 1});
      area = area.Intersect(FromSdl(Screen()));
      if (!area.Empty()) {
        shapeScratch.Reset(area);
        shapeScratch.AddLoop(pixelScratch, 1);
        LayFill(it, shapeScratch, area);
        shapeScratch.Release();
      }
    }
    AddOutline(m);
    return OutlineTriangles(m);
  }

  size_t DrawLineRenderer(const Item& it) {
    auto* r = static_cast<LineRenderer*>(it.component);
    ComponentMeshes& m = LineRendererMeshes(it);
    float a = r->color().a;
    if (a < kOpaqueAlpha && a > 0)
      DrawLayered({&m.mesh}, nullptr, a, r->color());
    else
      batch.Add(m.mesh, {nullptr, SDL_BLENDMODE_BLEND});
    return m.mesh.TriangleCount();
  }

  size_t Draw(const Item& it) {
    switch (it.kind) {
      case ItemKind::Line:
        return DrawLine(it);
      case ItemKind::Sprite: {
        ComponentMeshes& m = SpriteMeshes(it);
        auto* r = static_cast<SpriteRenderer*>(it.component);
        batch.Add(m.mesh, {Sdl(r->sprite()->texture), SDL_BLENDMODE_BLEND});
        return m.mesh.TriangleCount();
      }
      case ItemKind::Trail: {
        ComponentMeshes& m = TrailMeshes(it);
        auto* r = static_cast<SpriteTrailRenderer*>(it.component);
        batch.Add(m.mesh, {Sdl(r->sprite()->texture), SDL_BLENDMODE_BLEND});
        return m.mesh.TriangleCount();
      }
      case ItemKind::Shape:
        return DrawShape(it);
      case ItemKind::LineRenderer:
        return DrawLineRenderer(it);
    }
    return 0;
  }

  // ---- the eraser ----

  // Lays the page on the target through the coverage of `mask` over `rect`.
  void LayPage(const CoverageMask& mask, const PixelRect& rect) {
    if (rect.Empty() || !backgroundPicture) return;
    mask.Compose(backgroundPicture->image(), rect, eraserPixels);
    LayPixels(eraserPixels, rect);
  }

  // Eraser items [from, to) with one key: one coverage, the page laid on once.
  size_t DrawEraserRun(size_t from, size_t to) {
    PixelRect area = GroupBounds(from, to);
    if (area.Empty()) return 0;
    runMask.Reset(area);
    size_t stamps = 0;
    for (size_t j = from; j < to; ++j)
      ForEachStamp(items[j], 0, [&](const Sprite& sp, const Affine& m, float a) {
        runMask.AddStamp(sp, m, a);
        ++stamps;
      });
    LayPage(runMask, area);
    runMask.Release();
    return stamps;
  }

  // ---- drawing groups ----

  Parts PartsOf(const Item& it) {
    Parts p;
    if (it.kind == ItemKind::Line) {
      if (LineMeshCache* c = LineMeshes(it)) {
        p.pieces = &c->pieces;
        p.indexCount = c->indexCount;
        p.chunkEnds = &c->chunkEnds;
        p.finalIndices = c->finalIndexCount;
        p.texture = LineTexture(it);
      }
    } else if (it.kind == ItemKind::Trail) {
      ComponentMeshes& m = TrailMeshes(it);
      p.single = &m.mesh;
      p.indexCount = m.mesh.indices.size();
      p.chunkEnds = &m.chunkEnds;
      p.texture = Sdl(static_cast<SpriteTrailRenderer*>(it.component)->sprite()->texture);
    }
    return p;
  }

  // Triangles of indices [from, to) of an item's meshes laid end to end.
  size_t DrawPart(const Parts& p, size_t from, size_t to, float alphaScale = 1) {
    if (from >= to) return 0;
    MeshDrawOptions o{p.texture, SDL_BLENDMODE_BLEND, UvSource::Mesh, alphaScale};
    if (p.single) {
      batch.AddRange(*p.single, from, to, o);
      return (to - from) / 3;
    }
    if (!p.pieces) return 0;
    size_t offset = 0;
    for (const Mesh* m : *p.pieces) {
      size_t n = m->indices.size();
      if (offset + n > from && offset < to)
        batch.AddRange(*m, from > offset ? from - offset : 0, std::min(n, to - offset), o);
      offset += n;
      if (offset >= to) break;
    }
    return (to - from) / 3;
  }

  GroupMode ModeOf(size_t from, size_t to) {
    if (to - from == 1 && items[from].kind == ItemKind::Trail && IsEraser(items[from]))
      return GroupMode::EraserTrail;
    if (to - from == 1 && items[from].kind == ItemKind::Shape &&
        !items[from].controller->spline.isOpenEnded)
      return GroupMode::ShapeLive;
    bool translucent = false;
    for (size_t j = from; j < to; ++j) {
      const Item& it = items[j];
      if (it.kind == ItemKind::Line) {
        LineMeshCache* c = LineMeshes(it);
        if (!c) return GroupMode::Whole;
        translucent = translucent || IsTranslucent(*it.line, *c);
      } else if (it.kind != ItemKind::Trail || IsEraser(it)) {
        return GroupMode::Whole;
      }
    }
    // Translucent lines go through a layer, so their group is drawn item after item; while it
    // grows, the canvas keeps it drawn and each frame draws again only where it changed.
    if (translucent) return targetsSupported ? GroupMode::Layered : GroupMode::Whole;
    return GroupMode::Rounds;
  }

  void GatherParts(size_t from, size_t to) {
    partsScratch.clear();
    for (size_t j = from; j < to; ++j) partsScratch.push_back(PartsOf(items[j]));
  }
  size_t CompleteRounds() const {
    size_t r = SIZE_MAX;
    for (const Parts& p : partsScratch) r = std::min(r, p.CompleteChunks());
    return partsScratch.empty() ? 0 : r;
  }
  size_t TotalRounds() const {
    size_t r = 0;
    for (const Parts& p : partsScratch) r = std::max(r, p.CompleteChunks() + 1);
    return r;
  }

  // Rounds [r0, r1) of a group in rounds mode (parts gathered); stops early, after at least
  // one round, when `timed` and the frame's budget is spent. Returns the rounds drawn up to.
  size_t DrawRounds(size_t r0, size_t r1, bool budgeted, size_t* triangles) {
    r1 = std::min(r1, TotalRounds());
    size_t r = r0;
    for (; r < r1; ++r) {
      for (const Parts& p : partsScratch) {
        auto [a, b] = p.Round(r);
        *triangles += DrawPart(p, a, b);
      }
      if (budgeted && (r - r0) % kRoundsPerClockCheck == kRoundsPerClockCheck - 1) {
        batch.Flush();
        if (OutOfTime()) return r + 1;
      }
    }
    return r;
  }

  // Items [from, to) item after item, a run of eraser items as one coverage.
  size_t DrawRange(size_t from, size_t to) {
    size_t triangles = 0;
    for (size_t j = from; j < to;) {
      if (IsEraser(items[j])) {
        size_t k = j + 1;
        while (k < to && IsEraser(items[k]) && items[k].key == items[j].key) ++k;
        DrawEraserRun(j, k);
        j = k;
      } else {
        triangles += Draw(items[j]);
        ++j;
      }
    }
    return triangles;
  }

  // A whole group, the canonical way (see the top of this file).
  size_t DrawGroup(size_t from, size_t to) {
    if (ModeOf(from, to) != GroupMode::Rounds) return DrawRange(from, to);
    GatherParts(from, to);
    size_t triangles = 0;
    DrawRounds(0, kAllRounds, false, &triangles);
    return triangles;
  }

  // The page as the screen shows it: resampled on the CPU (render/lines/background_image.h),
  // again only when its picture or place changed; a new page colour only tints it anew.
  SDL_Texture* BackgroundPicture(bool rebuild) {
    if (!backgroundPicture) {
      backgroundPicture = Texture::Create(Image(), "page background");
      backgroundPicture->filter = TextureFilter::Nearest;
      rebuild = true;
    }
    if (rebuild) {
      const Sprite* sprite = background ? background->sprite().get() : nullptr;
      Signature s(11);
      if (sprite) s.Mix(*sprite);
      s.Mix(backgroundToWorld);
      for (float f : {centerX, centerY, pixelsPerUnit}) s.Mix(f);
      s.Mix(static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
      if (s.Value() != resampledSignature) {
        ResampleBackgroundImage(sprite, backgroundToWorld,
                                {centerX, centerY, pixelsPerUnit, width, height}, pageResampled);
        resampledSignature = s.Value();
      }
      TintBackgroundImage(pageResampled, background ? background->color() : Color::White(),
                          backgroundPicture->MutableImage());
      backgroundPicture->Apply();
    }
    return textures->Get(backgroundPicture);
  }
  SDL_Texture* Page() { return BackgroundPicture(false); }

  // ---- checkpoints ----

  // A copy of the canvas's pixels `rect` (the whole screen when full), holding `count` items.
  Checkpoint Snapshot(size_t count, SDL_Rect rect, bool full) {
    Checkpoint c;
    c.full = full;
    c.rect = full ? Screen() : rect;
    if (c.rect.w <= 0 || c.rect.h <= 0) c.rect = {0, 0, 1, 1};
    c.texture = full ? MakeScreenTarget() : MakeTarget(c.rect.w, c.rect.h);
    if (!c.texture) return Checkpoint{};
    c.count = count;
    c.triangles = canvasTriangles;
    SetTarget(c.texture);
    SDL_SetTextureBlendMode(canvas, SDL_BLENDMODE_NONE);
    SDL_Rect dst{0, 0, c.rect.w, c.rect.h};
    SDL_RenderCopy(renderer, canvas, &c.rect, &dst);
    SetTarget(canvas);
    return c;
  }

  // Puts a checkpoint's pixels (those of `region` within it) back into the canvas.
  void Apply(const Checkpoint& c, const SDL_Rect& region) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&region, &c.rect, &r)) return;
    SDL_Rect src{r.x - c.rect.x, r.y - c.rect.y, r.w, r.h};
    SetTarget(canvas);
    SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer, c.texture, &src, &r);
  }

  void AddCheckpoint(size_t count) {
    Checkpoint c = Snapshot(count, Screen(), true);
    if (!c.texture) return;
    checkpoints.push_back(c);
    if (checkpoints.size() > kMaxCheckpoints) DropOneCheckpoint();
    LimitCheckpoints();
  }

  // Drops the full checkpoint whose neighbours are closest together, keeping them evenly spread.
  void DropOneCheckpoint() {
    size_t drop = 0, best = SIZE_MAX;
    for (size_t i = 0; i + 1 < checkpoints.size(); ++i) {
      size_t before = i > 0 ? checkpoints[i - 1].triangles : 0;
      size_t gap = checkpoints[i + 1].triangles - before;
      if (gap < best) best = gap, drop = i;
    }
    Release(checkpoints[drop]);
    checkpoints.erase(checkpoints.begin() + static_cast<long>(drop));
  }

  // All checkpoints together hold at most kCheckpointScreens screens of pixels. The patches of
  // the newest strokes (what undo needs first) keep theirs; full checkpoints give way first,
  // down to one, then the oldest patches.
  void LimitCheckpoints() {
    auto total = [&] {
      size_t bytes = partial.tail.Bytes();
      for (const auto* list : {&checkpoints, &patches})
        for (const Checkpoint& c : *list) bytes += c.Bytes();
      return bytes;
    };
    size_t limit =
        kCheckpointScreens * 4 * static_cast<size_t>(width) * static_cast<size_t>(height);
    while (total() > limit) {
      if (checkpoints.size() > 1) {
        DropOneCheckpoint();
      } else if (patches.size() > 1) {
        Release(patches.front());
        patches.erase(patches.begin());
      } else if (!checkpoints.empty()) {
        Release(checkpoints.front());
        checkpoints.clear();
      } else {
        break;
      }
    }
  }

  // The patch before group g (the newest ones only): the canvas under the group's pixels, or
  // the whole screen for the newest group, which may still grow.
  void AddPatch(size_t g, bool whole, const PixelRect& bounds) {
    if (!patches.empty() && patches.back().count >= g) return;
    Checkpoint c = Snapshot(g, ToSdl(bounds), whole);
    if (!c.texture) {
      DropPatches();
      return;
    }
    patches.push_back(c);
    while (patches.size() > kRecentPatches) {
      Release(patches.front());
      patches.erase(patches.begin());
    }
    LimitCheckpoints();
  }

  // The newest group's patch, a whole screen while the group could grow, becomes one of its
  // pixels once a newer group follows.
  bool HasWholePatch(size_t g) const {
    for (const Checkpoint& c : patches)
      if (c.count == g && c.full) return true;
    return false;
  }

  void ShrinkPatch(size_t g, const PixelRect& bounds) {
    for (Checkpoint& c : patches) {
      if (c.count != g || !c.full) continue;
      Checkpoint small;
      small.rect = bounds.Empty() ? SDL_Rect{0, 0, 1, 1} : ToSdl(bounds);
      small.texture = MakeTarget(small.rect.w, small.rect.h);
      if (!small.texture) return;
      small.count = c.count;
      small.triangles = c.triangles;
      SetTarget(small.texture);
      SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
      SDL_Rect dst{0, 0, small.rect.w, small.rect.h};
      SDL_RenderCopy(renderer, c.texture, &small.rect, &dst);
      SetTarget(canvas);
      Release(c);
      c = small;
      return;
    }
  }

  // Rebuilds the canvas into the best picture it can reach that holds at most `valid` items
  // (all of them still the frame's first items): the patches taken back newest first, a full
  // checkpoint, or the page. Returns how many items it holds.
  size_t Restore(size_t valid) {
    EndPartial();
    // Patches reach back a group at a time from the canvas as it is.
    size_t patchState = SIZE_MAX;
    size_t first = patches.size();
    while (first > 0) {
      --first;
      if (patches[first].count <= valid) {
        patchState = patches[first].count;
        break;
      }
    }
    const Checkpoint* full = nullptr;
    for (const Checkpoint& c : checkpoints)
      if (c.count <= valid && (!full || c.count > full->count)) full = &c;
    size_t fullState = full ? full->count : 0;
    size_t count;
    if (patchState != SIZE_MAX && patchState >= fullState) {
      for (size_t i = patches.size(); i-- > first;) Apply(patches[i], patches[i].rect);
      count = patchState;
      canvasTriangles = patches[first].triangles;
      for (size_t i = first; i < patches.size(); ++i) Release(patches[i]);
      patches.resize(first);
    } else {
      Copy(full ? full->texture : Page(), canvas);
      count = fullState;
      canvasTriangles = full ? full->triangles : 0;
      DropPatches();
    }
    auto drop = [&](Checkpoint& c) {
      if (c.count <= count) return false;
      Release(c);
      return true;
    };
    std::erase_if(checkpoints, drop);
    baked.resize(count);
    stats.restored = true;
    stats.restoredFrom = count;
    return count;
  }

  // ---- the canvas cache ----

  uint64_t IdentityOf(const Item& it) {
    Signature s(static_cast<uint64_t>(it.kind));
    s.Mix(static_cast<uint64_t>(static_cast<uint32_t>(it.key)));
    if (it.kind == ItemKind::Line) {
      LineMeshCache* c = LineMeshes(it);
      s.Mix(it.line->id());
      s.Mix(c ? c->generation : 0);
      s.Mix(it.line->texture().get());
      if (auto* dots = dynamic_cast<DotSet*>(it.line); dots && dots->atlas())
        s.Mix(dots->atlas()->texture.get());
    } else if (it.kind == ItemKind::Trail) {
      auto* r = static_cast<SpriteTrailRenderer*>(it.component);
      s.Mix(it.component);
      s.Mix(r->generation());
      s.Mix(*r->sprite());
      s.Mix(it.toWorld);
    } else if (it.kind == ItemKind::Shape) {
      auto* r = static_cast<SpriteShapeRenderer*>(it.component);
      const Spline& spline = it.controller->spline;
      s.Mix(it.component);
      s.Mix(it.controller);
      s.Mix(r->version());
      s.Mix(spline.generation());
      s.Mix(static_cast<uint64_t>(spline.isOpenEnded));
      s.Mix(it.toWorld);
      s.Mix(r->fillTexture.get());
      s.Mix(r->fillTextureScale, r->outlineWidth);
      s.Mix(static_cast<uint64_t>(r->drawFill) << 1 | static_cast<uint64_t>(r->drawOutline));
      s.Mix(r->outlineTint);
    } else {
      s.Mix(it.signature);
    }
    return s.Value();
  }

  bool PartialMatches(size_t start) {
    if (!partial.active || partial.start != start || start + partial.size > items.size())
      return false;
    if (start + partial.size < items.size() && items[start + partial.size].key == items[start].key)
      return false;  // an item joined the group
    for (size_t j = 0; j < partial.size; ++j) {
      const Item& it = items[start + j];
      if (it.key != partial.key || IdentityOf(it) != partial.identities[j]) return false;
    }
    if (partial.mode == GroupMode::Rounds) {
      GatherParts(start, start + partial.size);
      if (CompleteRounds() < partial.done) return false;
    }
    return true;
  }

  void BeginPartial(size_t g, size_t end, GroupMode mode) {
    partial = Partial{};
    partial.active = true;
    partial.start = g;
    partial.size = end - g;
    partial.key = items[g].key;
    partial.mode = mode;
    for (size_t j = g; j < end; ++j) partial.identities.push_back(IdentityOf(items[j]));
    if (mode == GroupMode::EraserTrail) liveMask.Reset(FromSdl(Screen()));
  }

  // The newest group's parts that are complete go into the canvas (eraser stamps all of
  // them: each is final once made).
  void AdvancePartial(size_t g, size_t end) {
    SetTarget(canvas);
    if (partial.mode == GroupMode::ShapeLive) {
      AdvanceShape(g);
      return;
    }
    if (partial.mode == GroupMode::Layered) {
      AdvanceLayered(g, end);
      return;
    }
    if (partial.mode == GroupMode::EraserTrail) {
      const Item& it = items[g];
      PixelRect touched;
      size_t n = static_cast<SpriteTrailRenderer*>(it.component)->StampCount();
      ForEachStamp(it, partial.done, [&](const Sprite& sp, const Affine& m, float a) {
        touched.Include(liveMask.AddStamp(sp, m, a));
      });
      partial.done = n;
      if (touched.Empty()) return;
      // The page laid on the canvas as it was before the stroke, with the coverage so far.
      SDL_Rect r = ToSdl(touched);
      if (g == 0) {
        SDL_Texture* page = Page();
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, page, &r, &r);
      } else if (!patches.empty() && patches.back().count == g) {
        Apply(patches.back(), r);
      }
      LayPage(liveMask, touched);
      return;
    }
    GatherParts(g, end);
    size_t triangles = 0;
    partial.done = DrawRounds(partial.done, CompleteRounds(), timed, &triangles);
    canvasTriangles += triangles;
  }

  // Puts back the canvas under `r` as it was before group g (the newest, whose patch is a
  // whole screen, or the first, before which lies the page).
  void RestoreBefore(size_t g, const PixelRect& r) {
    if (r.Empty()) return;
    SDL_Rect rect = ToSdl(r);
    SetTarget(canvas);
    batch.Flush();
    if (g == 0) {
      SDL_Texture* page = Page();
      SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
      SDL_RenderCopy(renderer, page, &rect, &rect);
    } else if (!patches.empty() && patches.back().count == g) {
      Apply(patches.back(), rect);
    }
  }

  // The newest group drawn item after item (translucent lines through their layers) as it
  // grows. Each translucent line keeps a layer of its own holding its final triangles, drawn
  // opaque as the canonical layer is; the canvas holds the whole group as last drawn. A frame
  // draws again only the tiles where a triangle may have changed (those of the last frame's
  // unfinished part and of everything past the part then final): the canvas before the group
  // there, then each item in order, a translucent one as its layer plus its unfinished part laid
  // on with its alpha, an opaque one as its triangles that reach those tiles. So a pixel is laid
  // on exactly as a drawing of the whole group lays it on, and no alpha twice.
  void AdvanceLayered(size_t g, size_t end) {
    GatherParts(g, end);
    size_t n = end - g;
    auto committedOf = [](const Parts& p) { return p.Final(); };
    bool fresh = !partial.liveDrawn || partial.live.size() != n;
    for (size_t j = 0; j < n && !fresh; ++j) {
      const LiveItem& l = partial.live[j];
      const Parts& p = partsScratch[j];
      if (committedOf(p) < l.committed) fresh = true;
      const Item& it = items[g + j];
      if (it.kind != ItemKind::Line) continue;
      LineMeshCache* c = LineMeshes(it);
      bool translucent = c && IsTranslucent(*it.line, *c);
      if (translucent != l.translucent ||
          (translucent && (c->maxColorAlpha != l.alpha || !(c->firstColor == l.clear))))
        fresh = true;
    }
    ClearTileMarks();
    if (fresh) {
      // From the start: every item's layer cleared, nothing final yet.
      MarkTiles(partial.liveArea);
      for (LiveItem& l : partial.live)
        if (l.layer) spare.push_back(l.layer);
      partial.live.assign(n, LiveItem{});
      for (size_t j = 0; j < n; ++j) {
        const Item& it = items[g + j];
        LiveItem& l = partial.live[j];
        if (it.kind != ItemKind::Line) continue;
        LineMeshCache* c = LineMeshes(it);
        if (!c || !IsTranslucent(*it.line, *c)) continue;
        l.translucent = true;
        l.alpha = c->maxColorAlpha;
        l.clear = c->firstColor;
        l.layer = MakeScreenTarget();
        if (!l.layer) continue;
        SetTarget(l.layer);
        MeshColor mc = ToMeshColor(l.clear, 0);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, mc.r, mc.g, mc.b, 0);
        SDL_RenderFillRect(renderer, nullptr);
      }
      partial.liveTail.clear();
      partial.liveDrawn = true;
    }
    for (const PixelRect& r : partial.liveTail) MarkTiles(r);
    partial.liveTail.clear();
    // What changed (a tile per triangle's pixels), and what of it is final now: into the layers.
    for (size_t j = 0; j < n; ++j) {
      LiveItem& l = partial.live[j];
      const Parts& p = partsScratch[j];
      size_t committed = committedOf(p);
      ForEachTriangleRect(p, l.committed, p.indexCount, [&](size_t from, const PixelRect& r) {
        MarkTiles(r);
        if (from >= committed) partial.liveTail.push_back(r);
      });
      // What became final, with its pixels (a box per chord, or per frame's part of a line).
      if (!l.layer) AddBoxes(p, l.committed, committed, l);  // a layer needs none
      if (l.layer && committed > l.committed) {
        SetTarget(l.layer);
        DrawPart(p, l.committed, committed, 1.0f / l.alpha);
      }
      l.committed = committed;
    }
    // The marked tiles, a run of neighbours in a row at a time.
    MarkedTileRuns(nullptr);
    if (runs.empty()) return;
    for (const PixelRect& r : runs) {
      partial.liveArea.Include(r);
      RestoreBefore(g, r);
    }
    // Those tiles again: each item in order over the canvas before the group.
    for (size_t j = 0; j < n; ++j) {
      LiveItem& l = partial.live[j];
      const Parts& p = partsScratch[j];
      if (l.translucent && l.layer) {
        if (!layer) layer = MakeScreenTarget();
        if (!layer) continue;
        SetTarget(layer);
        SDL_SetTextureBlendMode(l.layer, SDL_BLENDMODE_NONE);
        for (const PixelRect& run : runs) {
          SDL_Rect r = ToSdl(run);
          SDL_RenderCopy(renderer, l.layer, &r, &r);
        }
        DrawPart(p, l.committed, p.indexCount, 1.0f / l.alpha);
        SetTarget(canvas);
        batch.Flush();
        SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(layer, static_cast<Uint8>(std::lround(Clamp01(l.alpha) * 255)));
        for (const PixelRect& run : runs) {
          SDL_Rect r = ToSdl(run);
          SDL_RenderCopy(renderer, layer, &r, &r);
        }
        SDL_SetTextureAlphaMod(layer, 255);
        continue;
      }
      SetTarget(canvas);
      for (const PixelRect& run : runs) {
        batch.Flush();
        SDL_Rect r = ToSdl(run);
        SDL_RenderSetClipRect(renderer, &r);
        for (const LiveItem::Box& b : l.boxes) {
          if (b.pixels.Intersect(run).Empty()) continue;
          for (size_t k = b.firstFine; k < b.endFine; ++k)
            if (!l.fine[k].pixels.Intersect(run).Empty()) DrawPart(p, l.fine[k].from, l.fine[k].to);
        }
        DrawPart(p, l.committed, p.indexCount);
        batch.Flush();
        SDL_RenderSetClipRect(renderer, nullptr);
      }
    }
    SetTarget(canvas);
  }

  // fn(mesh, offset of the mesh, first index, end index) for the part of each of an item's
  // meshes, laid end to end, that falls in indices [from, to).
  template <class F>
  static void ForEachMeshRange(const Parts& p, size_t from, size_t to, F fn) {
    if (from >= to) return;
    if (p.single) {
      fn(*p.single, size_t{0}, from, to);
    } else if (p.pieces) {
      size_t offset = 0;
      for (const Mesh* m : *p.pieces) {
        size_t n = m->indices.size();
        if (offset + n > from && offset < to)
          fn(*m, offset, from > offset ? from - offset : 0, std::min(n, to - offset));
        offset += n;
        if (offset >= to) break;
      }
    }
  }

  // The screen pixels that the vertices of indices [a, z) of a mesh cover.
  PixelRect PixelsOf(const Mesh& m, size_t a, size_t z) const {
    PixelBounds b;
    for (size_t i = a; i < z; ++i) {
      const MeshVertex& v = m.vertices[static_cast<size_t>(m.indices[i])];
      float x = mapping.ToScreenX(v.x), y = mapping.ToScreenY(v.y);
      b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
    }
    return FromSdl(b.Clipped(width, height));
  }

  // fn(first index, pixels) for each triangle of indices [from, to) of an item's meshes laid
  // end to end.
  template <class F>
  void ForEachTriangleRect(const Parts& p, size_t from, size_t to, F fn) const {
    ForEachMeshRange(p, from, to, [&](const Mesh& m, size_t offset, size_t a, size_t z) {
      for (size_t i = a; i + 3 <= z && i + 3 <= m.indices.size(); i += 3)
        fn(offset + i, PixelsOf(m, i, i + 3));
    });
  }

  // Boxes of indices [from, to) of an item: one per piece (a line set's slot) or one for all
  // of a single mesh, each split into boxes of kFineTriangles triangles.
  static constexpr size_t kFineTriangles = 8;
  void AddBoxes(const Parts& p, size_t from, size_t to, LiveItem& l) const {
    ForEachMeshRange(p, from, to, [&](const Mesh& m, size_t offset, size_t a, size_t z) {
      z = std::min(z, m.indices.size());
      LiveItem::Box coarse{offset + a, offset + z, {}, l.fine.size(), l.fine.size()};
      for (size_t f = a; f < z; f += 3 * kFineTriangles) {
        size_t fz = std::min(z, f + 3 * kFineTriangles);
        PixelRect r = PixelsOf(m, f, fz);
        if (r.Empty()) continue;
        l.fine.push_back({offset + f, offset + fz, r});
        coarse.pixels.Include(r);
      }
      coarse.endFine = l.fine.size();
      if (coarse.endFine > coarse.firstFine) l.boxes.push_back(coarse);
    });
  }

  static constexpr int kTilePixels = 32;

  int TilesX() const { return (width + kTilePixels - 1) / kTilePixels; }
  int TilesY() const { return (height + kTilePixels - 1) / kTilePixels; }

  // Marks of the screen's tiles for a redraw of part of it: all cleared, then those a
  // rectangle touches set.
  void ClearTileMarks() { tileMarks.assign(static_cast<size_t>(TilesX()) * TilesY(), 0); }
  void MarkTiles(const PixelRect& rect) {
    PixelRect c = rect.Intersect(FromSdl(Screen()));
    if (c.Empty()) return;
    const int tilesX = TilesX();
    for (int ty = c.y0 / kTilePixels; ty <= (c.y1 - 1) / kTilePixels; ++ty)
      for (int tx = c.x0 / kTilePixels; tx <= (c.x1 - 1) / kTilePixels; ++tx)
        tileMarks[static_cast<size_t>(ty) * tilesX + tx] = 1;
  }

  // The marked tiles into `runs`, a run of neighbours in a row at a time; with `runOfTile`, the
  // run of each marked tile (-1 for the others).
  void MarkedTileRuns(std::vector<int>* runOfTile) {
    runs.clear();
    if (runOfTile) runOfTile->assign(tileMarks.size(), -1);
    const int tilesX = TilesX(), tilesY = TilesY();
    for (int ty = 0; ty < tilesY; ++ty)
      for (int tx = 0; tx < tilesX; ++tx) {
        size_t t = static_cast<size_t>(ty) * tilesX + tx;
        if (!tileMarks[t]) continue;
        if (tx > 0 && tileMarks[t - 1]) {
          runs.back().x1 = std::min(width, (tx + 1) * kTilePixels);
        } else {
          runs.push_back({tx * kTilePixels, ty * kTilePixels,
                          std::min(width, (tx + 1) * kTilePixels),
                          std::min(height, (ty + 1) * kTilePixels)});
        }
        if (runOfTile) (*runOfTile)[t] = static_cast<int>(runs.size() - 1);
      }
  }

  // The newest shape as it grows: only the pixels where its fill or outline changed are drawn
  // again (its windings change by those of the loop between its old and new outline, which
  // differ only around the last point added, render/lines/shape_fill.h; its outline is made
  // again only for the spans around that point).
  void AdvanceShape(size_t g) {
    const Item& it = items[g];
    ShapeData& m = ShapeMeshes(it);
    bool filled = IsFilledShape(it);
    std::vector<Vector2> now;
    ToPixels(m.samples, now);
    size_t n = now.size();
    const std::vector<Vector2>& was = partial.shapePixels;
    const std::vector<uint32_t>& wasSpans = partial.shapeSpans;
    size_t i0 = 0, j0 = 0, common = 0;
    bool partly =
        partial.shapeDrawn && !m.spans.empty() && wasSpans.size() >= 4 && m.spanStarts.size() >= 4;
    if (partly) {
      i0 = wasSpans[1];
      j0 = m.spanStarts[1];
      while (i0 + common < was.size() && j0 + common < n && was[i0 + common] == now[j0 + common])
        ++common;
      partly = common >= 2;
    }
    if (!partly) {
      // Drawn whole, over the picture before it.
      PixelRect area = ItemBounds(it);
      for (Vector2 p : was)
        area.Include(PixelRect{static_cast<int>(std::floor(std::clamp(p.x, -1e7f, 1e7f))) - 8,
                               static_cast<int>(std::floor(std::clamp(p.y, -1e7f, 1e7f))) - 8,
                               static_cast<int>(std::ceil(std::clamp(p.x, -1e7f, 1e7f))) + 8,
                               static_cast<int>(std::ceil(std::clamp(p.y, -1e7f, 1e7f))) + 8});
      area = area.Intersect(FromSdl(Screen()));
      if (partial.shapeDrawn) area.Include(partial.shapeArea);
      RestoreBefore(g, area);
      if (filled && n >= 3) {
        liveWindings.Reset(FromSdl(Screen()));
        liveWindings.AddLoop(now, 1);
        LayFill(it, liveWindings, area);
      }
      AddOutline(m);
      batch.Flush();
      partial.shapeArea = ItemBounds(it);
    } else {
      ClearTileMarks();
      const int tilesX = TilesX();
      // Where the outline changed: along the spans made again, as they were and as they are
      // (their samples, each with the reach of the outline around it).
      auto* r = static_cast<SpriteShapeRenderer*>(it.component);
      float reach = kRibbonMiterLimit * 0.5f * std::max(r->outlineWidth, 0.0f) * pixelsPerUnit + 3;
      auto box = [&](Vector2 p) {
        return PixelRect{static_cast<int>(std::floor(std::clamp(p.x - reach, -1e7f, 1e7f))),
                         static_cast<int>(std::floor(std::clamp(p.y - reach, -1e7f, 1e7f))),
                         static_cast<int>(std::ceil(std::clamp(p.x + reach, -1e7f, 1e7f))) + 1,
                         static_cast<int>(std::ceil(std::clamp(p.y + reach, -1e7f, 1e7f))) + 1};
      };
      auto samplesOf = [](const std::vector<Vector2>& pts, const std::vector<uint32_t>& starts,
                          size_t span) {
        size_t a = starts[span], b = span + 1 < starts.size() ? starts[span + 1] : pts.size();
        return std::span<const Vector2>(pts.data() + a, b - a);
      };
      for (size_t sp : m.changedSpans) {
        // A span and the first sample of the next, then and now.
        if (sp < wasSpans.size()) {
          for (Vector2 p : samplesOf(was, wasSpans, sp)) MarkTiles(box(p));
          MarkTiles(box(was[sp + 1 < wasSpans.size() ? wasSpans[sp + 1] : 0]));
        }
        for (Vector2 p : samplesOf(now, m.spanStarts, sp)) {
          MarkTiles(box(p));
          partial.shapeArea.Include(box(p));
        }
        MarkTiles(box(now[sp + 1 < m.spanStarts.size() ? m.spanStarts[sp + 1] : 0]));
      }
      if (filled) {
        // The loop between the new outline (from the shared middle's last sample round to its
        // first) and the old one back again.
        size_t lastOld = i0 + common - 1, lastNew = j0 + common - 1, m0 = was.size();
        deltaLoop.clear();
        for (size_t k = lastNew;; k = (k + 1) % n) {
          deltaLoop.push_back(now[k]);
          if (k == j0) break;
        }
        for (size_t k = (i0 + m0 - 1) % m0; k != lastOld; k = (k + m0 - 1) % m0)
          deltaLoop.push_back(was[k]);
        liveWindings.AddLoop(deltaLoop, 1, [&](int y, int x0, int x1) {
          MarkTiles({x0, y, x1, y + 1});
        });
      }
      // The marked tiles, a run of neighbours in a row at a time: the picture before the shape,
      // its fill, and the parts of the outline that reach them, in order.
      MarkedTileRuns(&runOf);
      tileSamples.resize(runs.size());
      for (auto& list : tileSamples) list.clear();
      // The parts that reach each run: by the samples along them (a long span's outline
      // crosses few of the tiles of its bounds).
      for (size_t sp = 0; sp < m.spans.size(); ++sp) {
        if (m.spans[sp].outline.Empty()) continue;
        std::span<const Vector2> along = samplesOf(now, m.spanStarts, sp);
        Vector2 end = now[sp + 1 < m.spanStarts.size() ? m.spanStarts[sp + 1] : 0];
        float w = static_cast<float>(width), h = static_cast<float>(height);
        for (size_t k = 0; k <= along.size(); ++k) {
          Vector2 p = k < along.size() ? along[k] : end;
          if (!(p.x + reach >= 0 && p.y + reach >= 0 && p.x - reach < w && p.y - reach < h))
            continue;
          int tx0 = static_cast<int>(std::max(p.x - reach, 0.0f)) / kTilePixels;
          int ty0 = static_cast<int>(std::max(p.y - reach, 0.0f)) / kTilePixels;
          int tx1 = static_cast<int>(std::min(p.x + reach, w - 1)) / kTilePixels;
          int ty1 = static_cast<int>(std::min(p.y + reach, h - 1)) / kTilePixels;
          for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
              int run = runOf[static_cast<size_t>(ty) * tilesX + tx];
              if (run < 0) continue;
              auto& list = tileSamples[static_cast<size_t>(run)];
              if (list.empty() || list.back() != sp) list.push_back(static_cast<uint32_t>(sp));
            }
        }
      }
      for (size_t i = 0; i < runs.size(); ++i) {
        const PixelRect& tile = runs[i];
        RestoreBefore(g, tile);
        if (filled) LayFill(it, liveWindings, tile);
        const auto& list = tileSamples[i];
        if (list.empty()) continue;
        SDL_Rect clip = ToSdl(tile);
        SDL_RenderSetClipRect(renderer, &clip);
        for (uint32_t sp : list) batch.Add(m.spans[sp].outline, {nullptr, SDL_BLENDMODE_BLEND});
        batch.Flush();
        SDL_RenderSetClipRect(renderer, nullptr);
      }
    }
    partial.shapePixels = std::move(now);
    partial.shapeSpans = m.spanStarts;
    partial.shapeDrawn = true;
  }

  // The newest group is settled: what remains of it goes into the canvas too, the pixels
  // under that part kept so that it can be taken back if the group grows again.
  void SealPartial(size_t g, size_t end) {
    if (partial.mode == GroupMode::Rounds) {
      GatherParts(g, end);
      PixelBounds b;
      for (const Parts& p : partsScratch) {
        auto mark = [&](const Mesh& m, size_t from, size_t to) {
          for (size_t i = from; i < to && i < m.indices.size(); ++i) {
            const MeshVertex& v = m.vertices[static_cast<size_t>(m.indices[i])];
            float x = mapping.ToScreenX(v.x), y = mapping.ToScreenY(v.y);
            b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
            b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
          }
        };
        size_t from = p.Round(partial.done).first;
        if (p.single) {
          mark(*p.single, from, p.indexCount);
        } else if (p.pieces) {
          size_t offset = 0;
          for (const Mesh* m : *p.pieces) {
            size_t n = m->indices.size();
            if (offset + n > from) mark(*m, from > offset ? from - offset : 0, n);
            offset += n;
          }
        }
      }
      SDL_Rect r = b.Clipped(width, height);
      if (r.w > 0 && r.h > 0) partial.tail = Snapshot(g, r, false);
      size_t triangles = 0;
      DrawRounds(partial.done, kAllRounds, false, &triangles);
      canvasTriangles += triangles;
    }
    partial.sealed = true;
  }

  // A sealed newest group that grows again: its last part is taken back out of the canvas.
  bool Unseal() {
    if (partial.tail.texture) Apply(partial.tail, partial.tail.rect);
    Release(partial.tail);
    partial.sealed = false;
    baked.resize(partial.start);
    return true;
  }

  // Draws settled groups from `count` up to `to` into the canvas, as far as the budget allows
  // (at least one group). Returns how many items the canvas holds then.
  size_t Bake(size_t count, size_t to) {
    if (count >= to) return count;
    SetTarget(canvas);
    // The newest groups of the frame get patches; a run of more than that breaks the chain of
    // patches taken before, which could then no longer be taken back one after the other.
    size_t lastStart = items.empty() ? 0 : items.size() - 1;
    while (lastStart > 0 && items[lastStart - 1].key == items.back().key) --lastStart;
    size_t newest[kRecentPatches];
    size_t found = 0;
    for (size_t end = items.size(); found < kRecentPatches && end > 0;) {
      size_t start = end - 1;
      while (start > 0 && items[start - 1].key == items[end - 1].key) --start;
      newest[found++] = start;
      end = start;
    }
    auto isNewest = [&](size_t g) {
      return std::find(newest, newest + found, g) != newest + found;
    };
    // A frame whose budget went on other work before it was drawn (re-creating a drawing just
    // opened) leaves the canvas to the next one, which draws a stroke whatever the time.
    if (OutOfTime() && !starved) {
      starved = true;
      return count;
    }
    starved = false;
    for (size_t g = count; g < to;) {
      size_t end = GroupEnd(g);
      if (partial.active && partial.start == g) {
        // The stroke that was the newest, now followed by another: the rest of it.
        if (partial.mode == GroupMode::Rounds && !partial.sealed) {
          GatherParts(g, end);
          size_t triangles = 0;
          DrawRounds(partial.done, kAllRounds, false, &triangles);
          canvasTriangles += triangles;
        }
        EndPartial();
      } else {
        if (g > 0 && isNewest(g)) {
          AddPatch(g, false, GroupBounds(g, end));
        } else {
          if (g > 0 && !patches.empty() && patches.back().count < g) DropPatches();
          size_t lastMark = checkpoints.empty() ? 0 : checkpoints.back().triangles;
          if (g > 0 && canvasTriangles - lastMark >= kCheckpointTriangles) AddCheckpoint(g);
        }
        canvasTriangles += DrawGroup(g, end);
      }
      if (g != lastStart && HasWholePatch(g)) ShrinkPatch(g, GroupBounds(g, end));
      for (size_t j = g; j < end; ++j) {
        baked.push_back(items[j].signature);
        ReleaseMeshes(items[j]);
      }
      stats.bakedItems += end - g;
      g = end;
      if (timed && g < to) {
        batch.Flush();
        if (OutOfTime()) return g;
      }
    }
    batch.Flush();
    return to;
  }

  // Removes from the canvas what no longer matches the frame; returns how many items it holds.
  size_t Reconcile() {
    size_t n = items.size(), held = baked.size(), same = 0;
    while (same < held && same < n && baked[same] == items[same].signature) ++same;
    if (partial.active && partial.sealed) {
      if (same == held) return held;
      if (same == partial.start && PartialMatches(partial.start)) {
        Unseal();
        return partial.start;
      }
      return Restore(same);
    }
    if (partial.active) {
      if (same == held && PartialMatches(held)) return held;
      return Restore(same);  // the newest group's patch takes its part back out
    }
    if (same < held) return Restore(same);
    return held;
  }

  // The group that was the newest, once another follows it: its patch shrinks to its pixels,
  // its meshes are freed, and it is no longer baked in parts.
  void RetireNewest(size_t count) {
    if (!hadNewest || (!items.empty() && items.back().key == newestKey)) return;
    hadNewest = false;
    auto byKey = [](const Item& it, int key) { return it.key < key; };
    auto first = std::lower_bound(items.begin(), items.end(), newestKey, byKey);
    if (first == items.end() || first->key != newestKey) return;
    size_t g = static_cast<size_t>(first - items.begin()), end = GroupEnd(g);
    if (partial.active && partial.start == g && !partial.sealed) return;  // Bake finishes it
    if (end > count) return;
    if (partial.active && partial.start == g) EndPartial();
    if (HasWholePatch(g)) ShrinkPatch(g, GroupBounds(g, end));
    for (size_t j = g; j < end; ++j) ReleaseMeshes(items[j]);
  }

  void DrawCached() {
    if (!canvasValid) {
      Copy(Page(), canvas);
      canvasValid = true;
      canvasTriangles = 0;
    }
    size_t n = items.size();
    size_t count = Reconcile();
    RetireNewest(count);
    // Settled items up to a group boundary: a stroke is baked whole or in its own parts, so
    // every group is drawn the same way with the cache on or off.
    size_t settled = 0;
    while (settled < n && items[settled].settled) ++settled;
    while (settled > 0 && settled < n && items[settled - 1].key == items[settled].key) --settled;
    size_t lastStart = n;
    if (n > 0) {
      lastStart = n - 1;
      while (lastStart > 0 && items[lastStart - 1].key == items[n - 1].key) --lastStart;
    }
    size_t before = std::min(settled, lastStart);
    if (before > count) count = Bake(count, before);
    // The newest group: complete parts now, the rest once it is settled.
    GroupMode newestMode = GroupMode::Whole;
    bool caughtUp = count == lastStart && lastStart < n;
    if (caughtUp) newestMode = ModeOf(lastStart, n);
    if (caughtUp && partial.active && partial.start == lastStart && partial.mode != newestMode &&
        (partial.mode == GroupMode::Layered || newestMode == GroupMode::Layered)) {
      // A line of the growing stroke became (or stopped being) translucent: it is drawn
      // another way from now on, from the picture before it.
      count = Restore(lastStart);
      caughtUp = count == lastStart;
    }
    if (caughtUp && newestMode != GroupMode::Whole) {
      if (!partial.active) {
        if (lastStart > 0) AddPatch(lastStart, true, {});
        BeginPartial(lastStart, n, newestMode);
      }
      if (!partial.sealed) AdvancePartial(lastStart, n);
      if (settled == n && !partial.sealed) {
        SealPartial(lastStart, n);
        for (size_t j = lastStart; j < n; ++j) baked.push_back(items[j].signature);
        stats.bakedItems += n - lastStart;
        count = n;
      }
      batch.Flush();
    } else if (caughtUp && settled == n) {
      if (lastStart > 0) AddPatch(lastStart, true, {});
      SetTarget(canvas);  // into the canvas, not onto the screen it is copied over next
      canvasTriangles += DrawGroup(lastStart, n);
      for (size_t j = lastStart; j < n; ++j) baked.push_back(items[j].signature);
      stats.bakedItems += n - lastStart;
      count = n;
      batch.Flush();
    }
    if (partial.active && partial.sealed) count = n;
    if (partial.active && !partial.sealed && partial.mode == GroupMode::Layered &&
        partial.start == count && partial.start != lastStart) {
      // The growing stroke changed in the frame a newer one began: the canvas draws it as it is
      // now (it goes in for good once it is settled).
      AdvancePartial(count, GroupEnd(count));
      batch.Flush();
    }
    if (n > 0) {
      hadNewest = true;
      newestKey = items.back().key;
    }

    Copy(canvas, screen);
    stats.fromCanvas = count;
    // The rest: the newest group's incomplete parts, unsettled groups; settled groups the
    // budget left out wait.
    size_t direct = 0;
    for (size_t g = count; g < n;) {
      size_t end = GroupEnd(g);
      if (partial.active && !partial.sealed && partial.start == g) {
        if (partial.mode == GroupMode::Rounds) {
          GatherParts(g, end);
          size_t triangles = 0;
          DrawRounds(partial.done, kAllRounds, false, &triangles);
        }
        direct += end - g;
      } else if (g < before) {
        stats.pendingItems += end - g;
      } else {
        DrawGroup(g, end);
        direct += end - g;
      }
      g = end;
    }
    stats.directItems = direct;
    if (partial.active && !partial.sealed) stats.partialItems = partial.size;
    batch.Flush();
  }

  // Everything onto the screen; the canvas is left as it is (it still names what it holds).
  void DrawUncached() {
    Copy(Page(), screen);
    for (size_t g = 0; g < items.size();) {
      size_t end = GroupEnd(g);
      DrawGroup(g, end);
      g = end;
    }
    stats.directItems = items.size();
    batch.Flush();
  }

  void DrawWithoutTargets() {
    if (SDL_Texture* page = Page()) Copy(page, screen);
    SetTarget(screen);
    for (size_t g = 0; g < items.size();) {
      size_t end = GroupEnd(g);
      DrawGroup(g, end);
      g = end;
    }
    stats.directItems = items.size();
    batch.Flush();
  }

  void CountBytes() {
    size_t screenBytes = 4 * static_cast<size_t>(width) * static_cast<size_t>(height);
    size_t cp = 0;
    for (const auto* list : {&checkpoints, &patches})
      for (const Checkpoint& c : *list) cp += c.Bytes();
    cp += partial.tail.Bytes();
    stats.checkpointBytes = cp;
    size_t liveLayers = 0;
    for (const LiveItem& l : partial.live) liveLayers += l.layer ? 1 : 0;
    stats.targetBytes = cp + (canvas ? screenBytes : 0) + (layer ? screenBytes : 0) +
                        liveLayers * screenBytes + spare.size() * screenBytes +
                        4 * static_cast<size_t>(eraserW) * static_cast<size_t>(eraserH);
    stats.cpuBytes = liveMask.Bytes();
  }

  // The first half of a frame: gathers the frame's items and describes what they draw (the
  // items by their signatures, the page, the size and the camera), so that the engine can tell
  // whether the frame is the same as the last one drawn. Draw() then draws them.
  void Describe(const RenderContext& ctx, const std::vector<std::shared_ptr<LineDrawable>>& drawn,
                FrameDescription& d) {
    prepared = false;
    items.clear();
    overlays.clear();
    capture = ctx.capture;
    renderer = ctx.renderer;
    textures = ctx.textures;
    if (!renderer || !textures || ctx.width <= 0 || ctx.height <= 0) return;

    Camera& cam = engine.mainCamera();
    float ppu = cam.orthographicSize > 0
                    ? static_cast<float>(ctx.height) / (2 * cam.orthographicSize)
                    : 1.0f;
    const uint64_t lost = engine.RenderTargetsLostCount();
    if (textures->serial() != serial || ctx.width != width || ctx.height != height ||
        cam.position.x != centerX || cam.position.y != centerY || ppu != pixelsPerUnit ||
        lost != targetsLost) {
      targetsLost = lost;
      ReleaseTargets();
      ++era;  // every component's meshes are made afresh
      serial = textures->serial();
      width = ctx.width;
      height = ctx.height;
      centerX = cam.position.x;
      centerY = cam.position.y;
      pixelsPerUnit = ppu;
    }
    Collect(drawn);
    prepared = true;

    d.Mix(uint64_t{0x776f726c64});  // the world's part
    d.Mix(serial);
    d.Mix(static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 |
          static_cast<uint32_t>(height));
    d.Mix(centerX, centerY);
    d.Mix(pixelsPerUnit);
    d.Mix(static_cast<uint64_t>(cacheEnabled));
    d.Mix(BackgroundSignature());
    d.Mix(background ? background->color() : Color::White());
    // Every item by its signature (all that shapes its picture), its sort key, and whether it
    // was drawn before: a new item makes its own frame and the next one drawn (the second puts
    // it into the canvas), and a new object in a destroyed one's place is never taken for it.
    for (const std::vector<Item>* list : {&items, &overlays}) {
      d.Mix(list->size());
      for (const Item& it : *list) {
        d.Mix(it.signature);
        d.Mix(static_cast<uint64_t>(static_cast<uint32_t>(it.key)) << 1 |
              static_cast<uint64_t>(*it.memory == it.signature));
      }
    }
  }

  // The second half: draws what Describe gathered.
  void Draw(const RenderContext& ctx) {
    if (!prepared) return;
    prepared = false;
    FrameStats kept = stats;
    stats = {};
    screen = target = SDL_GetRenderTarget(renderer);
    timed = engine.WorkBudget() > 0 && !capture;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    const float ppu = pixelsPerUnit;
    mapping = {centerX, centerY, ppu, width, height, (info.flags & SDL_RENDERER_SOFTWARE) != 0};
    params.unitsPerPixel = 1.0f / ppu;
    worldToPixels = Affine{};
    worldToPixels.a = ppu;
    worldToPixels.d = -ppu;
    worldToPixels.tx = 0.5f * static_cast<float>(width) - centerX * ppu;
    worldToPixels.ty = 0.5f * static_cast<float>(height) + centerY * ppu;
    batch.Begin(renderer, mapping);
    (void)ctx;
    stats.items = items.size();

    uint64_t bg = BackgroundSignature();
    bool pageChanged = !backgroundValid || bg != backgroundSignature;
    if (pageChanged) {
      BackgroundPicture(true);
      backgroundValid = true;
      backgroundSignature = bg;
      InvalidateCanvas();
    }
    if (!EnsureTargets()) {
      DrawWithoutTargets();
    } else if (cacheEnabled) {
      DrawCached();
    } else {
      DrawUncached();
    }
    SetTarget(screen);
    if (!overlays.empty()) {  // above the whole world, never in the canvas
      items.swap(overlays);
      DrawRange(0, items.size());
      batch.Flush();
      items.swap(overlays);
      SetTarget(screen);
    }
    stats.trianglesDrawn = batch.trianglesDrawn();
    stats.checkpoints = checkpoints.size() + patches.size();
    CountBytes();
    if (stats.pendingItems > 0) engine.ReportIncompleteFrame();
    if (capture) {
      stats = kept;  // a capture changes neither what was seen nor what the frame reported
    } else {
      for (const Item& it : items) *it.memory = it.signature;
    }
    items.clear();
  }
};

WorldRenderer::WorldRenderer(Engine& engine)
    : engine_(engine), impl_(std::make_unique<Impl>(engine)) {
  passId_ = engine_.AddRenderPass(
      kWorldPass, [this](const RenderContext& c, FrameDescription& d) { Describe(c, d); },
      [this](const RenderContext& c) { impl_->Draw(c); });
}

WorldRenderer::~WorldRenderer() {
  engine_.RemoveRenderPass(passId_);
  impl_->ReleaseTargets();
}

void WorldRenderer::Submit(std::shared_ptr<LineDrawable> drawable) {
  pending_.push_back(std::move(drawable));
}

void WorldRenderer::Describe(const RenderContext& context, FrameDescription& description) {
  if (context.capture) {
    // The last frame again, as it was submitted.
    impl_->Describe(context, lastFrame_, description);
    return;
  }
  impl_->Describe(context, pending_, description);
  // What was submitted is this frame's, drawn or not (the items point into it).
  lastFrame_.swap(pending_);
  pending_.clear();
}

void WorldRenderer::Render(const RenderContext& context) {
  FrameDescription unused;
  Describe(context, unused);
  impl_->Draw(context);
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
double WorldRenderer::PictureProgress() const {
  const FrameStats& s = impl_->stats;
  return s.items == 0
             ? 1.0
             : static_cast<double>(s.items - s.pendingItems) / static_cast<double>(s.items);
}

}  // namespace plimsy::platform
