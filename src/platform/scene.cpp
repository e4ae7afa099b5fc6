// Scene objects and components: hierarchy, activation notifications, template copies and
// deferred destruction (platform/engine.h).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/engine.h"

namespace plimsy::platform {

// ---- Affine --------------------------------------------------------------------------------

Affine Affine::FromTRS(const TransformData& t) {
  // Most objects are not rotated; sin and cos of 0 are exact, so skipping them changes nothing.
  float cs = 1, sn = 0;
  if (t.localRotationZ != 0) {
    float rad = t.localRotationZ * std::numbers::pi_v<float> / 180.0f;
    cs = std::cos(rad);
    sn = std::sin(rad);
  }
  Affine m;
  m.a = cs * t.localScale.x;
  m.b = sn * t.localScale.x;
  m.c = -sn * t.localScale.y;
  m.d = cs * t.localScale.y;
  m.tx = t.localPosition.x;
  m.ty = t.localPosition.y;
  m.sz = t.localScale.z;
  m.tz = t.localPosition.z;
  return m;
}

Affine Affine::Then(const Affine& in) const {
  Affine m;
  m.a = a * in.a + c * in.b;
  m.b = b * in.a + d * in.b;
  m.c = a * in.c + c * in.d;
  m.d = b * in.c + d * in.d;
  m.tx = a * in.tx + c * in.ty + tx;
  m.ty = b * in.tx + d * in.ty + ty;
  m.sz = sz * in.sz;
  m.tz = sz * in.tz + tz;
  return m;
}

Affine Affine::Inverse() const {
  Affine m;
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-20f || std::fabs(sz) < 1e-20f) return m;  // degenerate: identity
  float inv = 1.0f / det;
  m.a = d * inv;
  m.b = -b * inv;
  m.c = -c * inv;
  m.d = a * inv;
  m.tx = -(m.a * tx + m.c * ty);
  m.ty = -(m.b * tx + m.d * ty);
  m.sz = 1.0f / sz;
  m.tz = -tz / sz;
  return m;
}

// ---- Component -----------------------------------------------------------------------------

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy() && !owner_->IsDestroyed();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!owner_ || !owner_->activeInHierarchy()) return;
  if (enabled && !enabledNotified_) {
    enabledNotified_ = true;
    OnEnable();
  } else if (!enabled && enabledNotified_) {
    enabledNotified_ = false;
    OnDisable();
  }
}

// ---- GameObject ----------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
  // Children first, then our components, newest first.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  Scene& scene = Engine::Current().scene();
  std::unique_ptr<GameObject> obj(new GameObject(std::move(name)));
  obj->scene_ = &scene;
  GameObject* raw = obj.get();
  if (parent) {
    obj->parent_ = parent;
    parent->children_.push_back(std::move(obj));
  } else {
    scene.AddRoot(std::move(obj));
  }
  return raw;
}

GameObject* GameObject::Instantiate(const GameObject& original, GameObject* parent) {
  Scene& scene = Engine::Current().scene();
  // Builds the copy detached, then attaches it and delivers Awake/OnEnable once the whole tree
  // exists, so that a component's Awake can find its siblings and children.
  struct Builder {
    static std::unique_ptr<GameObject> Copy(const GameObject& src, Scene* sc) {
      std::unique_ptr<GameObject> obj(new GameObject(src.name_));
      obj->scene_ = sc;
      obj->layer_ = src.layer_;
      obj->activeSelf_ = src.activeSelf_;
      obj->transform_ = src.transform_;
      for (auto& c : src.components_) {
        auto copy = c->Clone();
        copy->owner_ = obj.get();
        obj->components_.push_back(std::move(copy));
      }
      for (auto& child : src.children_) {
        auto copy = Copy(*child, sc);
        copy->parent_ = obj.get();
        obj->children_.push_back(std::move(copy));
      }
      return obj;
    }
  };
  std::unique_ptr<GameObject> copy = Builder::Copy(original, &scene);
  GameObject* raw = copy.get();
  if (parent) {
    copy->parent_ = parent;
    parent->children_.push_back(std::move(copy));
  } else {
    scene.AddRoot(std::move(copy));
  }
  if (raw->activeInHierarchy()) raw->NotifyActivation(true);
  return raw;
}

void GameObject::Destroy(GameObject* object) {
  if (!object || object->destroyPending_) return;
  struct Mark {
    static void Run(GameObject* o) {
      o->destroyPending_ = true;
      for (auto& c : o->children_) Run(c.get());
    }
  };
  Mark::Run(object);
  object->scene_->destroyQueue_.push_back(object);
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool parentActive = !parent_ || parent_->activeInHierarchy();
  activeSelf_ = active;
  if (parentActive) NotifyActivation(active);
}

void GameObject::NotifyActivation(bool nowActive) {
  auto lifetime = life_.Weak();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (nowActive) {
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      if (c->enabled_ && !c->enabledNotified_ && activeInHierarchy()) {
        c->enabledNotified_ = true;
        c->OnEnable();
      }
    } else if (c->enabledNotified_) {
      c->enabledNotified_ = false;
      c->OnDisable();
    }
    if (lifetime.expired()) return;
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    GameObject* child = children_[i].get();
    if (child->activeSelf_) child->NotifyActivation(nowActive);
  }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  components_.push_back(std::move(c));
  if (activeInHierarchy()) {
    raw->awoken_ = true;
    raw->Awake();
    if (raw->enabled_ && !raw->enabledNotified_ && activeInHierarchy()) {
      raw->enabledNotified_ = true;
      raw->OnEnable();
    }
  }
}

size_t GameObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i;
  return 0;
}

void GameObject::SetSiblingIndex(size_t index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  size_t from = SiblingIndex();
  if (index >= list.size()) index = list.size() - 1;
  auto self = std::move(list[from]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) {
      auto owned = std::move(children_[i]);
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
      owned->parent_ = nullptr;
      return owned;
    }
  }
  return nullptr;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) throw std::logic_error("SetParent would make a cycle");
  Affine world = LocalToWorld();
  bool wasActive = activeInHierarchy();
  std::unique_ptr<GameObject> self =
      parent_ ? parent_->DetachChild(this) : scene_->DetachRoot(this);
  if (newParent) {
    self->parent_ = newParent;
    newParent->children_.push_back(std::move(self));
  } else {
    scene_->AddRoot(std::move(self));
  }
  if (worldPositionStays) {
    Affine parentWorld = parent_ ? parent_->LocalToWorld() : Affine{};
    Affine local = parentWorld.Inverse().Then(world);
    transform_.localPosition = {local.tx, local.ty, local.tz};
    float sx = std::sqrt(local.a * local.a + local.b * local.b);
    float sy = std::sqrt(local.c * local.c + local.d * local.d);
    if (local.a * local.d - local.b * local.c < 0) sy = -sy;
    transform_.localScale = {sx, sy, local.sz};
    transform_.localRotationZ = std::atan2(local.b, local.a) * 180.0f / std::numbers::pi_v<float>;
  }
  bool nowActive = activeInHierarchy();
  if (wasActive != nowActive) NotifyActivation(nowActive);
}

Affine GameObject::LocalToWorld() const {
  Affine m = Affine::FromTRS(transform_);
  for (const GameObject* p = parent_; p; p = p->parent_) m = Affine::FromTRS(p->transform_).Then(m);
  return m;
}

void GameObject::SetPosition(Vector3 world) {
  Affine parentWorld = parent_ ? parent_->LocalToWorld() : Affine{};
  transform_.localPosition = parentWorld.Inverse().Apply(world);
}

void GameObject::CollectActive(std::vector<Component*>& out) {
  if (!activeSelf_ || destroyPending_) return;
  for (auto& c : components_)
    if (c->enabled_) out.push_back(c.get());
  for (auto& child : children_) child->CollectActive(out);
}

// ---- Scene ---------------------------------------------------------------------------------

Scene::~Scene() {
  Clear();
}

void Scene::Clear() {
  destroyQueue_.clear();
  while (!roots_.empty()) roots_.pop_back();
}

void Scene::AddRoot(std::unique_ptr<GameObject> object) {
  object->parent_ = nullptr;
  object->scene_ = this;
  roots_.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::DetachRoot(GameObject* object) {
  for (size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i].get() == object) {
      auto owned = std::move(roots_[i]);
      roots_.erase(roots_.begin() + static_cast<std::ptrdiff_t>(i));
      return owned;
    }
  }
  return nullptr;
}

GameObject* Scene::Find(std::string_view name) const {
  struct Walk {
    static GameObject* Run(GameObject* o, std::string_view n) {
      if (o->name() == n) return o;
      for (size_t i = 0; i < o->ChildCount(); ++i)
        if (auto* f = Run(o->Child(i), n)) return f;
      return nullptr;
    }
  };
  for (auto& r : roots_)
    if (auto* f = Walk::Run(r.get(), name)) return f;
  return nullptr;
}

void Scene::CollectActive(std::vector<Component*>& out) {
  for (auto& r : roots_) r->CollectActive(out);
}

void Scene::FlushDestroyed() {
  while (!destroyQueue_.empty()) {
    std::vector<std::pair<GameObject*, std::weak_ptr<const void>>> batch;
    for (GameObject* o : destroyQueue_) batch.emplace_back(o, o->Liveness());
    destroyQueue_.clear();
    for (auto& [obj, alive] : batch) {
      if (alive.expired()) continue;  // went with an ancestor already
      // Notify the subtree: OnDisable for what was enabled, OnDestroy for what woke up.
      struct Notify {
        static void Run(GameObject* o) {
          for (size_t i = 0; i < o->ComponentCount(); ++i) {
            Component* c = o->ComponentAt(i);
            if (c->enabledNotified_) {
              c->enabledNotified_ = false;
              c->OnDisable();
            }
          }
          for (size_t i = 0; i < o->ChildCount(); ++i) Run(o->Child(i));
          for (size_t i = 0; i < o->ComponentCount(); ++i) {
            Component* c = o->ComponentAt(i);
            if (c->awoken_) c->OnDestroy();
          }
        }
      };
      Notify::Run(obj);
      if (alive.expired()) continue;
      std::unique_ptr<GameObject> owned =
          obj->parent_ ? obj->parent_->DetachChild(obj) : DetachRoot(obj);
      owned.reset();
    }
  }
}

}  // namespace plimsy::platform
