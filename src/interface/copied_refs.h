// interface/copied_refs.h: references from an interface component to objects and components of
// its own hierarchy (a dialog's buttons, a swatch's highlight) that follow the component when
// its object is copied from a template.
// Main thread only.
//
// A copy made by GameObject::Instantiate copies each component through its copy constructor,
// before the copied hierarchy exists, so a plain Ref in the copy still points into the
// template. A component with such references keeps a CopiedRefs member and:
//   1. in its copy constructor, calls Keep(original, ref) for each reference member of the copy;
//   2. calls Bind(gameObject()) before it first uses them (its Awake, and any public operation
//      that may run before Awake, such as an item's Initialize on an inactive list).
// A reference whose target lies outside the original's object and its children is left as it
// is: it is shared by the copies (a registry, a canvas elsewhere).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/engine.h"

namespace plimsy {

// Where a target lies below `home`: the child index on each level, then (for a component) its
// index among the components of that object; -1 for the object itself.
struct HierarchyPath {
  std::vector<size_t> children;
  int component = -1;
};

std::optional<HierarchyPath> PathBelow(const platform::GameObject& home,
                                       const platform::GameObject& target);
std::optional<HierarchyPath> PathBelow(const platform::GameObject& home,
                                       const platform::Component& target);
// The object at `path` below `home` (the component index is ignored), or null.
platform::GameObject* FindAtPath(platform::GameObject& home, const HierarchyPath& path);
// The component at `path` below `home`, or null.
platform::Component* ComponentAtPath(platform::GameObject& home, const HierarchyPath& path);

class CopiedRefs {
 public:
  CopiedRefs() = default;
  // A copy of the holder records its own references in its copy constructor.
  CopiedRefs(const CopiedRefs&) {}
  CopiedRefs& operator=(const CopiedRefs&) { return *this; }

  template <class T>
  void Keep(const platform::Component& original, platform::Ref<T>& ref) {
    T* target = ref.Get();
    if (!target) return;
    std::optional<HierarchyPath> path;
    if constexpr (std::is_same_v<T, platform::GameObject>) {
      path = PathBelow(original.gameObject(), *target);
    } else {
      path = PathBelow(original.gameObject(), static_cast<const platform::Component&>(*target));
    }
    if (!path) return;
    platform::Ref<T>* slot = &ref;
    pending_.push_back(
        {std::move(*path), [slot](platform::GameObject& home, const HierarchyPath& p) {
           if constexpr (std::is_same_v<T, platform::GameObject>) {
             *slot = FindAtPath(home, p);
           } else {
             *slot = dynamic_cast<T*>(ComponentAtPath(home, p));
           }
         }});
  }
  template <class T>
  void Keep(const platform::Component& original, std::vector<platform::Ref<T>>& refs) {
    // The vector is not resized after this, so pointers to its elements stay valid.
    for (platform::Ref<T>& ref : refs) Keep(original, ref);
  }

  // Points the kept references at their counterparts below `home`; does nothing the second
  // time. A counterpart that is missing (the copy was changed before) leaves the reference
  // empty.
  void Bind(platform::GameObject& home) {
    auto pending = std::move(pending_);
    pending_.clear();
    for (Slot& s : pending) s.set(home, s.path);
  }
  bool HasPending() const { return !pending_.empty(); }

 private:
  struct Slot {
    HierarchyPath path;
    std::function<void(platform::GameObject&, const HierarchyPath&)> set;
  };
  std::vector<Slot> pending_;
};

}  // namespace plimsy
