// brushes/strokes.h: stroke records (each owns the visual elements of one stroke) and the two
// generic drawer layers built on BrushDrawerBase:
//   UndoableBrush<S>     the drawer's live strokes and undone strokes: undo, redo, disposal;
//   DrawableBased<S, D>  one line drawable per stroke, created at stroke start, and the
//                        per-frame submission of every live stroke's drawable.
// Main thread only.
//
// Line drawables are immediate-mode, so undoing such a stroke is taking it out of the submitted
// list. Scene objects (sprites, sprite shapes) stay visible until deactivated, so their records
// switch them off on undo and on again on redo.
//
// C++ cannot overload a class name with a template, so the generic record the system calls
// Stroke<E> is ElementStroke<E> here; every other name is as the system's documents give it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brushes/brush_drawer_base.h"
#include "commands/commands.h"
#include "platform/engine.h"
#include "render/lines.h"

namespace plimsy {

class Stroke {
 public:
  explicit Stroke(std::shared_ptr<StrokeCommand> strokeCommand)
      : command_(std::move(strokeCommand)), Layer(command_->Layer()) {}
  virtual ~Stroke() = default;
  Stroke(const Stroke&) = delete;
  Stroke& operator=(const Stroke&) = delete;

  const std::shared_ptr<StrokeCommand>& Command() const { return command_; }

 private:
  std::shared_ptr<StrokeCommand> command_;

 public:
  int Layer;

  // Release the visual elements for good.
  virtual void Dispose() = 0;
  // The stroke was undone / redone.
  virtual void OnRemoved() = 0;
  virtual void OnAdded() = 0;

  virtual std::string ToString() const { return "Stroke(" + command_->ToString() + ")"; }
};

template <class E>
class ElementStroke : public Stroke {
 public:
  explicit ElementStroke(std::shared_ptr<StrokeCommand> cmd) : Stroke(std::move(cmd)) {}
  ElementStroke(std::shared_ptr<StrokeCommand> cmd, E element)
      : Stroke(std::move(cmd)), element_(std::move(element)) {}
  const E& Element() const { return element_; }
  E& Element() { return element_; }
  void SetElement(E element) { element_ = std::move(element); }

 private:
  E element_{};
};

template <class E>
class ListStroke : public ElementStroke<std::vector<E>> {
 public:
  ListStroke(std::shared_ptr<StrokeCommand> cmd, std::vector<E> element)
      : ElementStroke<std::vector<E>>(std::move(cmd), std::move(element)) {}
};

// Elements are components on scene objects of their own (held by liveness-checked references).
template <class E>
class ComponentsListStroke : public ListStroke<platform::Ref<E>> {
 public:
  ComponentsListStroke(std::shared_ptr<StrokeCommand> cmd, std::vector<platform::Ref<E>> element)
      : ListStroke<platform::Ref<E>>(std::move(cmd), std::move(element)) {}

  void Dispose() override {
    for (auto& e : this->Element())
      if (e) platform::GameObject::Destroy(&e->gameObject());
    this->Element().clear();
  }
  void OnRemoved() override {
    for (auto& e : this->Element())
      if (e) e->gameObject().SetActive(false);
  }
  void OnAdded() override {
    for (auto& e : this->Element())
      if (e) e->gameObject().SetActive(true);
  }
};

template <class D>
class DrawableStroke : public ElementStroke<std::shared_ptr<D>> {
 public:
  DrawableStroke(std::shared_ptr<StrokeCommand> cmd, std::shared_ptr<D> element)
      : ElementStroke<std::shared_ptr<D>>(std::move(cmd), std::move(element)) {}
  void Dispose() override {
    if (this->Element()) this->Element()->Dispose();
  }
  void OnRemoved() override {}
  void OnAdded() override {}
};

template <class E>
class MultiStrokes : public Stroke {
 public:
  explicit MultiStrokes(std::shared_ptr<StrokeCommand> cmd) : Stroke(std::move(cmd)) {}
  MultiStrokes(std::shared_ptr<StrokeCommand> cmd, std::vector<E> elements)
      : Stroke(std::move(cmd)), elements_(std::move(elements)) {}
  const std::vector<E>& Elements() const { return elements_; }
  void SetElements(std::vector<E> elements) { elements_ = std::move(elements); }

 private:
  std::vector<E> elements_;
};

template <class D>
class MultiDrawablesStrokes : public MultiStrokes<std::shared_ptr<D>> {
 public:
  MultiDrawablesStrokes(std::shared_ptr<StrokeCommand> cmd, std::vector<std::shared_ptr<D>> e)
      : MultiStrokes<std::shared_ptr<D>>(std::move(cmd), std::move(e)) {}
  void Dispose() override {
    for (auto& d : this->Elements())
      if (d) d->Dispose();
  }
  void OnRemoved() override {}
  void OnAdded() override {}
};

// ---- Drawer layers ------------------------------------------------------------------------------

template <class S>
class UndoableBrush : public BrushDrawerBase {
 public:
  UndoableBrush() = default;
  // Copies (drawers made from a template) start with no strokes.
  UndoableBrush(const UndoableBrush& other) : BrushDrawerBase(other) {}

  // The stroke being drawn; stays set after the stroke ends, after undo and after disposal.
  const std::shared_ptr<S>& CurrentStroke() const { return currentStroke_; }

  bool CanUndo() override { return !strokes_.empty(); }
  bool CanRedo() override { return !undoneStrokes_.empty(); }

  void Undo() override {
    if (!CanUndo()) return;
    std::shared_ptr<S> s = strokes_.back();
    if (s->Command() == CurrentStrokeCommand()) this->EndStrokeInHand();
    undoneStrokes_.push_back(s);
    s->Command()->SetIsUndone(true);
    s->OnRemoved();
    strokes_.pop_back();
  }

  void Redo() override {
    if (!CanRedo()) return;
    std::shared_ptr<S> s = undoneStrokes_.back();
    undoneStrokes_.pop_back();
    s->Command()->SetIsUndone(false);
    s->OnAdded();
    strokes_.push_back(s);
  }

  void Dispose() override {
    this->EndStrokeInHand();
    for (auto& s : strokes_) s->Dispose();
    strokes_.clear();
    DisposeLeftStrokes();
  }

  bool WithdrawStroke(const std::shared_ptr<StrokeCommand>& cmd) override {
    if (!cmd || strokes_.empty() || strokes_.back()->Command() != cmd) return false;
    if (cmd == CurrentStrokeCommand()) this->EndStrokeInHand();
    std::shared_ptr<S> s = strokes_.back();
    strokes_.pop_back();
    s->Dispose();
    return true;
  }

  void DisposeLeftStrokes() override {
    for (auto it = undoneStrokes_.rbegin(); it != undoneStrokes_.rend(); ++it) (*it)->Dispose();
    undoneStrokes_.clear();
  }

  // Live strokes, oldest first, and undone strokes, most recently undone last (the top).
  const std::vector<std::shared_ptr<S>>& Strokes() const { return strokes_; }
  const std::vector<std::shared_ptr<S>>& UndoneStrokes() const { return undoneStrokes_; }

 protected:
  virtual std::shared_ptr<S> CreateNewStroke(const std::shared_ptr<StrokeCommand>& cmd) = 0;

  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override {
    currentStroke_ = CreateNewStroke(cmd);
    strokes_.push_back(currentStroke_);
  }

 private:
  std::shared_ptr<S> currentStroke_;
  std::vector<std::shared_ptr<S>> strokes_;
  std::vector<std::shared_ptr<S>> undoneStrokes_;
};

template <class S, class D>
class DrawableBased : public UndoableBrush<S> {
 public:
  DrawableBased() = default;
  DrawableBased(const DrawableBased& other) : UndoableBrush<S>(other) {}

  const std::shared_ptr<D>& CurrentDrawable() const { return currentDrawable_; }
  void Hide() override { shouldHideDrawings = true; }
  void Show() override { shouldHideDrawings = false; }
  bool IsHidden() const { return shouldHideDrawings; }

 protected:
  virtual std::shared_ptr<D> CreateNewDrawable(int layer) = 0;

  // Every frame: the drawable of every live stroke, oldest first, unless hidden.
  virtual void DrawLiveStrokes() {
    if (shouldHideDrawings) return;
    for (const auto& s : this->Strokes())
      if (s->Element()) s->Element()->Submit();
  }

  void InitializeNewStroke(const std::shared_ptr<StrokeCommand>& cmd) override {
    currentDrawable_ = CreateNewDrawable(cmd->Layer());
    UndoableBrush<S>::InitializeNewStroke(cmd);
  }

  void Update() override { DrawLiveStrokes(); }

  bool shouldHideDrawings = false;

 private:
  std::shared_ptr<D> currentDrawable_;
};

}  // namespace plimsy
