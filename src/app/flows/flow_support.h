// app/flows/flow_support.h: what the AppController's flows (this folder) share: how an element
// is shown or hidden, how a flow asks the controller to start another flow, where the files go,
// and the slot the controller keeps each flow in.
// Main thread only.
//
// A flow is a plain class that the controller owns. It is given, in a small struct, exactly what
// it works on (references to the board and the screens' elements, the file places, callbacks
// into the controller) and never the controller itself. A flow carries a life token, so its
// coroutines hold a platform::Ref to it and stop when the controller (and with it the flow) has
// gone, as the controller's own coroutines do.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/tasks.h"
#include "ui/photo_picker.h"  // the pictures and videos folders

namespace plimsy {

// Shows or hides an element that may be missing; an element already so is not touched (its
// enable and disable run only on a real change).
inline void SetShown(platform::GameObject* element, bool shown) {
  if (element && element->activeSelf() != shown) element->SetActive(shown);
}
inline void SetShown(const platform::Ref<platform::GameObject>& element, bool shown) {
  SetShown(element.Get(), shown);
}

// Starts `flow` under the controller's one-flow guard; false when it was ignored because
// another flow runs.
using StartFlowFn = std::function<bool(platform::Task<void> flow, const std::string& name)>;

// Where a flow's files go. Each is read when a file is made, never kept: the folders may be
// moved while the program runs (the command line's, the tests').
struct FilePlaces {
  std::function<std::string()> data = [] { return platform::DataFolder(); };
  std::function<std::string()> videos = [] { return platform::VideosFolder(); };
  std::function<std::string()> pictures = [] { return platform::PicturesFolder(); };
};

// A flow owned by the controller, made on first use (the scene has set the controller's fields
// by then). A copy of the controller (a template's clone) starts with no flow of its own: a
// flow's parts name the controller they were made for.
template <class Flow>
class FlowSlot {
 public:
  FlowSlot() = default;
  FlowSlot(const FlowSlot&) {}
  FlowSlot& operator=(const FlowSlot&) = delete;

  template <class Make>
  Flow& Get(Make&& make) {
    if (!flow_) flow_ = std::make_unique<Flow>(make());
    return *flow_;
  }
  Flow* IfMade() const { return flow_.get(); }
  void Reset() { flow_.reset(); }

 private:
  std::unique_ptr<Flow> flow_;
};

}  // namespace plimsy
