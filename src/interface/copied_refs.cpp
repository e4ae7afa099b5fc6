#include "interface/copied_refs.h"

#include <algorithm>

namespace plimsy {

using platform::Component;
using platform::GameObject;

std::optional<HierarchyPath> PathBelow(const GameObject& home, const GameObject& target) {
  HierarchyPath path;
  for (const GameObject* o = &target; o; o = o->parent()) {
    if (o == &home) {
      std::reverse(path.children.begin(), path.children.end());
      return path;
    }
    path.children.push_back(o->SiblingIndex());
  }
  return std::nullopt;
}

std::optional<HierarchyPath> PathBelow(const GameObject& home, const Component& target) {
  const GameObject& owner = target.gameObject();
  std::optional<HierarchyPath> path = PathBelow(home, owner);
  if (!path) return std::nullopt;
  for (size_t i = 0; i < owner.ComponentCount(); ++i) {
    if (owner.ComponentAt(i) == &target) {
      path->component = static_cast<int>(i);
      return path;
    }
  }
  return std::nullopt;
}

GameObject* FindAtPath(GameObject& home, const HierarchyPath& path) {
  GameObject* o = &home;
  for (size_t i : path.children) {
    if (i >= o->ChildCount()) return nullptr;
    o = o->Child(i);
  }
  return o;
}

Component* ComponentAtPath(GameObject& home, const HierarchyPath& path) {
  GameObject* o = FindAtPath(home, path);
  if (!o || path.component < 0 || static_cast<size_t>(path.component) >= o->ComponentCount())
    return nullptr;
  return o->ComponentAt(static_cast<size_t>(path.component));
}

}  // namespace plimsy
