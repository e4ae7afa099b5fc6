// Collecting and signing the world's items (render/world_items.h).
#include "render/world_items.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace plimsy::platform {
namespace {

// Builds the frame's list of things to draw, each signed so that a change in its picture shows as
// a changed number. Collect takes the submitted drawables first, then Walk goes down the scene
// tree and hands each drawable component to AddComponentItem, and the whole is sorted by key. Each
// item points to a remembered signature that outlives the frame, kept by its drawable or in its
// component's meshes; comparing the two decides whether it is settled.
int ClampedKey(double v) {
  // Casting NaN or an infinity to int is undefined, so these take key 0.
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9));
}

// The casts are unchecked: kind must match the component's real type.
RenderCacheSlot& SlotOf(Component* c, ItemKind kind) {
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
ComponentMeshes& MeshesOn(Component* c, ItemKind kind, const void* owner, uint64_t era) {
  RenderCacheSlot& slot = SlotOf(c, kind);
  auto* m = static_cast<ComponentMeshes*>(slot.value.get());
  // Starting afresh also puts `seen` back to 0 and gives a new serial, so the component's
  // signature changes and it counts as never drawn.
  if (!m || m->owner != owner || m->era != era) {
    static std::atomic<uint64_t> nextSerial{1};  // engines run on several threads
    slot.value = std::make_shared<ComponentMeshes>();
    m = static_cast<ComponentMeshes*>(slot.value.get());
    m->owner = owner;
    m->era = era;
    m->serial = nextSerial++;
  }
  return *m;
}

}  // namespace

ComponentMeshes& WorldItems::MeshesOf(const Item& it) const {
  return MeshesOn(it.component, it.kind, owner_, era_);
}

void WorldItems::Clear() {
  items.clear();
  overlays.clear();
}

void WorldItems::AddComponentItem(ItemKind kind, Component* c, SpriteShapeController* ctrl,
                                  int key, const Affine& toWorld) {
  Item it;
  it.kind = kind;
  it.component = c;
  it.controller = ctrl;
  it.key = key;
  it.toWorld = toWorld;
  // Needs kind and component set above, and comes before signing because it may renew the serial
  // that is mixed in.
  ComponentMeshes& m = MeshesOf(it);
  Signature s(static_cast<uint64_t>(kind));
  s.Mix(c);
  s.Mix(m.serial);
  if (kind == ItemKind::Sprite) {
    auto* r = static_cast<SpriteRenderer*>(c);
    s.Mix(r->version());
    // Walk has already turned away sprites and trails without a sprite, so this dereference holds.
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
    // Two flags in one number: fill without outline gives 2, both give 3.
    s.Mix(static_cast<uint64_t>(r->drawFill) << 1 | static_cast<uint64_t>(r->drawOutline));
    s.Mix(r->outlineWidth);
    s.Mix(r->outlineTint);
    s.Mix(r->dotRadius);
  } else {
    s.Mix(static_cast<LineRenderer*>(c)->version());
  }
  it.signature = s.Value();
  // Points into the component's meshes, not into the item, so sorting or growing the vector leaves
  // it valid.
  it.memory = &m.seen;
  items.push_back(it);
}

void WorldItems::Walk(GameObject* obj) {
  // Returning here skips the children too, whereas a disabled component below skips only itself.
  if (!obj->activeSelf() || obj->IsDestroyed()) return;
  bool haveTransform = false;
  Affine toWorld;
  // Worked out at most once per object, and not at all when nothing on it is drawn.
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
        // Without stamps, front() below would have nothing to return.
        if (!trail->sprite() || trail->StampCount() == 0) break;
        const Affine& m = transform();
        // The first stamp's depth stands for the whole trail: a depth of 1.5 gives key -15, so
        // larger depths sort earlier.
        double z = m.sz * trail->stamps().front().position.z + m.tz;
        AddComponentItem(ItemKind::Trail, c, nullptr, ClampedKey(-z * 10), m);
        break;
      }
      case DrawnAs::Sprite: {
        auto* sr = static_cast<SpriteRenderer*>(c);
        if (!sr->sprite()) break;
        if (sr->isPageBackground()) {
          // The first background met in the walk wins; later ones are not drawn as ordinary
          // sprites either.
          if (!background) {
            background = sr;
            backgroundToWorld = transform();
          }
          break;
        }
        const Affine& m = transform();
        // Keys have steps of a tenth of a unit: depths 1.01 and 1.04 both give -10 and so share a
        // group.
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
        // A disabled first controller hides the shape, even if an enabled one follows it.
        if (!ctrl || !ctrl->enabled()) break;
        auto* shape = static_cast<SpriteShapeRenderer*>(c);
        // Queue 3000 gives key -500.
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
  // Children come after their parent's own components, an order the stable sort keeps among equal
  // keys.
  for (size_t i = 0; i < obj->ChildCount(); ++i) Walk(obj->Child(i));
}

void WorldItems::Collect(Scene& scene, const std::vector<std::shared_ptr<LineDrawable>>& submitted,
                         bool capture, const void* owner, uint64_t era) {
  // Set before the walk, since MeshesOf compares each component's meshes with them.
  owner_ = owner;
  era_ = era;
  items.clear();
  overlays.clear();
  background = nullptr;
  for (const auto& d : submitted) {
    if (!d || d->IsDisposed()) continue;
    Item it;
    it.kind = ItemKind::Line;
    // A bare pointer: the caller must keep the submitted drawables alive while the items are in
    // use.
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
  for (size_t i = 0; i < scene.RootCount(); ++i) Walk(scene.Root(i));
  auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
  // Stable, so that at equal keys submitted drawables stay ahead of components.
  if (!std::is_sorted(items.begin(), items.end(), byKey))
    std::stable_sort(items.begin(), items.end(), byKey);
  // Valid only after the sort, when the last item has the highest key.
  int lastKey = items.empty() ? 0 : items.back().key;
  for (Item& it : items) {
    uint64_t seen = *it.memory;
    // With keys 1, 2, 2 and nothing seen yet, only the first is settled. Signatures are never 0,
    // so 0 can't be mistaken for one.
    it.settled = seen == it.signature || (seen == 0 && it.key != lastKey);
  }
}

size_t WorldItems::GroupEnd(size_t g) const {
  // Relies on the sorted order and on g being a valid index: for keys 1, 2, 2, 5, g = 1 gives 3.
  size_t e = g + 1;
  while (e < items.size() && items[e].key == items[g].key) ++e;
  return e;
}

uint64_t WorldItems::BackgroundSignature() const {
  if (!background) return 1;
  Signature s(7);
  s.Mix(background);
  s.Mix(background->version());
  s.Mix(*background->sprite());
  s.Mix(backgroundToWorld);
  return s.Value();
}

}  // namespace plimsy::platform
