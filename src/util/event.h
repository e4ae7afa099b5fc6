// util/event.h: a list of listeners called in the order they were added.
// Main thread only. A listener may add or remove listeners while being called; the change
// applies from the next Invoke. Copies start with no listeners: listeners added in code belong
// to the object they were added to, not to copies made from it as a template.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace plimsy::platform {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) {}
  Event& operator=(const Event&) { return *this; }

  uint64_t AddListener(Listener listener) {
    uint64_t id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }
  void RemoveListener(uint64_t id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    if (listeners_.empty()) return;
    auto snapshot = listeners_;
    for (auto& e : snapshot) e.fn(args...);
  }

 private:
  struct Entry {
    uint64_t id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  uint64_t nextId_ = 1;
};

}  // namespace plimsy::platform
