// The UI service (ui/ui.h): canvas registry, the walk that lays out and draws canvases,
// ray-casts, pointer capture, and the behaviour of selectables and buttons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#include "platform/input.h"
#include "ui/ui.h"
#include "ui/ui_draw_list.h"
#include "ui/ui_renderer.h"

namespace plimsy::platform::ui {
namespace {

// Sibling indices from the scene root down to `o`: the hierarchy order of two objects is the
// lexicographic order of their paths.
std::vector<size_t> HierarchyPath(const GameObject& o) {
  // The root's own sibling index is part of the path, so objects under different scene roots
  // compare too. A parent's path is a prefix of its child's and sorts first: {0, 2} comes before
  // {0, 2, 1}, which comes before {1}.
  std::vector<size_t> path;
  for (const GameObject* p = &o; p; p = p->parent()) path.push_back(p->SiblingIndex());
  std::reverse(path.begin(), path.end());
  return path;
}

// Calls fn in the order of the object's component list; that order decides which layout driver has
// the last word and which graphic lies on top.
template <class T>
void ForEachEnabled(const GameObject& o, auto&& fn) {
  for (size_t i = 0; i < o.ComponentCount(); ++i) {
    Component* c = o.ComponentAt(i);
    if (auto* t = ComponentCast<T>(c); t && c->isActiveAndEnabled()) fn(*t);
  }
}

// Tests the component on each call instead of relying on an earlier answer: a handler kept across
// events may have been disabled since, and null then makes the caller skip it.
PointerHandler* AsHandler(Component* c) {
  return c && c->isActiveAndEnabled() ? ComponentCast<PointerHandler>(c) : nullptr;
}

enum class Gesture { Press, Drag, Scroll };

// The first active and enabled pointer handler from `o` up that takes the gesture.
Component* FindHandler(GameObject* o, Gesture gesture) {
  // Climbing lets a child graphic without a handler pass the gesture on to its widget. Each
  // gesture is searched for separately, so one touch can press a button and drag the list around
  // it.
  for (; o; o = o->parent()) {
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
      Component* c = o->ComponentAt(i);
      PointerHandler* h = AsHandler(c);
      if (!h) continue;
      bool takes = gesture == Gesture::Press  ? h->HandlesPress()
                   : gesture == Gesture::Drag ? h->HandlesDrag()
                                              : h->HandlesScroll();
      if (takes) return c;
    }
  }
  return nullptr;
}

// The overlap of two screen rectangles (empty: zero size).
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Each side is clamped separately, so an empty overlap may keep one side: {0, 0, 10, 10} and
  // {20, 0, 5, 5} give width 0 but height 5. Callers must test both sides for emptiness.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool HasEnabled(const GameObject& o, auto* typeTag) {
  using T = std::remove_pointer_t<decltype(typeTag)>;
  for (size_t i = 0; i < o.ComponentCount(); ++i)
    if (auto* c = ComponentCast<const T>(o.ComponentAt(i)); c && c->isActiveAndEnabled())
      return true;
  return false;
}

}  // namespace

// ---- UiSystem -------------------------------------------------------------------------------

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  const char* traceEnv = std::getenv("PLIMSY_TRACE_UI");
  trace_ = traceEnv && std::strcmp(traceEnv, "1") == 0;
  passId_ = engine_.AddRenderPass(
      kUiPass, [this](const RenderContext& c, FrameDescription& d) { Describe(c, d); },
      [this](const RenderContext& c) { Draw(c); });
  Input& input = engine_.input();
  input.EnableTouchTracking(true);
  downId_ = input.OnFingerDown([this](const Finger& f) { PointerDown(f); });
  moveId_ = input.OnFingerMove([this](const Finger& f) { PointerMove(f); });
  upId_ = input.OnFingerUp([this](const Finger& f) { PointerUp(f); });
  wheelId_ = input.OnWheel([this](const WheelTurn& w) { Wheel(w); });
}

UiSystem::~UiSystem() {
  // The callbacks capture this, so each registered one has to be removed before the object goes
  // away.
  engine_.RemoveRenderPass(passId_);
  engine_.input().RemoveCallback(downId_);
  engine_.input().RemoveCallback(moveId_);
  engine_.input().RemoveCallback(upId_);
  engine_.input().RemoveCallback(wheelId_);
}

Rect UiSystem::SafeArea() const {
  if (safeAreaOverride) return *safeAreaOverride;
  return {0, 0, static_cast<float>(engine_.ScreenWidth()),
          static_cast<float>(engine_.ScreenHeight())};
}

void UiSystem::Register(Canvas* canvas) {
  // Empty references are swept here and in Unregister. A canvas already in the list is not added
  // again, or it would be walked and drawn twice.
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  for (auto& c : canvases_)
    if (c == canvas) return;
  canvases_.emplace_back(canvas);
}

void UiSystem::Unregister(Canvas* canvas) {
  std::erase_if(canvases_, [canvas](const Ref<Canvas>& c) { return !c || c == canvas; });
}

std::vector<Canvas*> UiSystem::RootCanvases() const {
  struct Entry {
    Canvas* canvas;
    std::vector<size_t> path;
  };
  std::vector<Entry> list;
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* c = ref.Get();
    // Nested canvases are left out because Walk reaches them through their root; listing them here
    // would draw them twice.
    if (!c || !c->isActiveAndEnabled() || !c->IsRootCanvas()) continue;
    list.push_back({c, HierarchyPath(c->gameObject())});
  }
  std::stable_sort(list.begin(), list.end(), [](const Entry& x, const Entry& y) {
    // A lower sortingOrder comes first and so is drawn underneath; equal orders fall back to the
    // hierarchy, where the later object ends up on top.
    if (x.canvas->sortingOrder != y.canvas->sortingOrder)
      return x.canvas->sortingOrder < y.canvas->sortingOrder;
    return x.path < y.path;
  });
  std::vector<Canvas*> out;
  for (auto& e : list) out.push_back(e.canvas);
  return out;
}

UiLayoutContext UiSystem::LayoutContext() const {
  UiLayoutContext ctx;
  ctx.screenWidth = engine_.ScreenWidth();
  ctx.screenHeight = engine_.ScreenHeight();
  ctx.safeArea = SafeArea();
  return ctx;
}

namespace {

// The values an element is laid out with: its own, then its parent's drivers, then its own.
RectValues DrivenValues(const RectTransform& rt, const GameObject* parent, size_t index,
                        UiLayoutContext& ctx) {
  // The drivers change this copy, so the element's own settings stay as they were. Each driver
  // sees what the earlier ones wrote, and DriveSelf runs last, so it can override what the parent
  // decided.
  RectValues v = rt.Values();
  if (parent)
    ForEachEnabled<UiLayoutDriver>(
        *parent, [&](const UiLayoutDriver& d) { d.DriveChild(ctx, rt.gameObject(), index, v); });
  ForEachEnabled<UiLayoutDriver>(rt.gameObject(),
                                 [&](const UiLayoutDriver& d) { d.DriveSelf(ctx, v); });
  return v;
}

}  // namespace

// Visits every active object of every root canvas in drawing order with its placement and the
// clip of the masks above it (screen pixels; null when there is none):
// fn(GameObject&, const UiPlacement&, Canvas& root, int depth, const Rect* clip).
template <class Fn>
void UiSystem::Walk(Fn&& fn, bool writeLayout) {
  UiLayoutContext ctx = LayoutContext();
  for (Canvas* canvas : RootCanvases()) {
    GameObject& root = canvas->gameObject();
    float s = canvas->ScaleFactorFor(ctx.screenWidth, ctx.screenHeight);
    UiPlacement rootPlacement = PlaceCanvas(ctx.screenWidth, ctx.screenHeight, s);
    if (writeLayout) {
      root.SetLocalPosition(
          {rootPlacement.localPosition.x, rootPlacement.localPosition.y, root.localPosition().z});
      root.SetLocalScale({s, s, 1});
    }
    // Counts visited objects in drawing order and starts again at 0 for each root canvas, so
    // depths compare only within one canvas.
    int depth = 0;
    auto visit = [&](auto& self, GameObject& o, const UiPlacement& p, const Rect* clip) -> void {
      fn(o, p, *canvas, depth++, clip);
      if (o.ChildCount() == 0) return;
      Rect masked;
      // A mask narrows the clip for the children. fn has already run for this object with the
      // outer clip, so a mask does not cut the graphics on its own object.
      if (HasEnabled(o, static_cast<RectMask*>(nullptr))) {
        masked = clip ? Intersect(*clip, p.ScreenBounds()) : p.ScreenBounds();
        // clip now points at a local of this call, valid while the children are visited. An fn
        // that keeps the clip for longer must copy the rectangle, as Describe does.
        clip = &masked;
      }
      ctx.parentRect = p.rect;
      ForEachEnabled<UiLayoutDriver>(o, [&](const UiLayoutDriver& d) { d.BeginChildren(ctx, o); });
      for (size_t i = 0; i < o.ChildCount(); ++i) {
        GameObject* child = o.Child(i);
        // Skipped children still count in i, so drivers are given the true sibling index, the same
        // number that PlacementOf passes.
        if (!child->activeSelf() || child->IsDestroyed()) continue;
        const RectTransform* rt = child->GetComponent<RectTransform>();
        if (!rt) {
          self(self, *child, p, clip);  // an object without a layout rectangle adds no placement
          continue;
        }
        // Visiting the previous sibling's subtree may have left another rectangle in the shared
        // context.
        ctx.parentRect = p.rect;
        UiPlacement cp = PlaceInParent(p, DrivenValues(*rt, &o, i, ctx), child->local());
        if (writeLayout)
          child->SetLocalPosition(
              {cp.localPosition.x, cp.localPosition.y, child->localPosition().z});
        self(self, *child, cp, clip);
      }
    };
    visit(visit, root, rootPlacement, nullptr);
  }
}

void UiSystem::LayoutNow() {
  Walk([](GameObject&, const UiPlacement&, Canvas&, int, const Rect*) {}, true);
}

UiPlacement UiSystem::PlacementOf(const RectTransform& element) const {
  // Repeats Walk's steps along a single chain, without writing positions back. Unlike Walk it does
  // not test whether objects are active, so an inactive element gets a placement too. A change to
  // the order of steps in Walk is needed here as well.
  UiLayoutContext ctx = LayoutContext();
  // The chain from the element up to its root canvas (or to the top of the hierarchy).
  std::vector<const GameObject*> chain;
  const Canvas* rootCanvas = nullptr;
  for (const GameObject* o = &element.gameObject(); o; o = o->parent()) {
    chain.push_back(o);
    if (const Canvas* c = o->GetComponent<Canvas>(); c && c->IsRootCanvas()) {
      rootCanvas = c;
      break;
    }
  }
  std::reverse(chain.begin(), chain.end());
  UiPlacement p;
  size_t from = 0;
  if (rootCanvas) {
    p = PlaceCanvas(ctx.screenWidth, ctx.screenHeight,
                    rootCanvas->ScaleFactorFor(ctx.screenWidth, ctx.screenHeight));
    // chain[0] is the canvas itself, already placed by PlaceCanvas as in Walk; laying it out again
    // as an element would apply its rectangle on top.
    from = 1;
  } else {
    // Without a root canvas the whole screen at scale 1 takes its place, and the topmost object is
    // laid out in it like any element.
    p = PlaceCanvas(ctx.screenWidth, ctx.screenHeight, 1);
  }
  for (size_t i = from; i < chain.size(); ++i) {
    const GameObject* o = chain[i];
    const RectTransform* rt = o->GetComponent<RectTransform>();
    if (!rt) continue;
    ctx.parentRect = p.rect;
    if (const GameObject* parent = o->parent())
      ForEachEnabled<UiLayoutDriver>(
          *parent, [&](const UiLayoutDriver& d) { d.BeginChildren(ctx, *parent); });
    p = PlaceInParent(p, DrivenValues(*rt, o->parent(), o->SiblingIndex(), ctx), o->local());
  }
  return p;
}

std::vector<UiRaycastHit> UiSystem::RaycastAll(Vector2 screenPosition) {
  std::vector<UiRaycastHit> hits;
  Walk(
      [&](GameObject& o, const UiPlacement& p, Canvas& canvas, int depth, const Rect* clip) {
        if (clip && !clip->Contains(screenPosition)) return;
        ForEachEnabled<Graphic>(o, [&](Graphic& g) {
          if (g.raycastTarget && g.HitTest(screenPosition, p))
            hits.push_back({&o, o.layer(), &g, &canvas, canvas.sortingOrder, depth});
        });
      },
      true);
  std::reverse(hits.begin(), hits.end());  // walked back to front
  return hits;
}

void UiSystem::Render(const RenderContext& context) {
  FrameDescription unused;
  Describe(context, unused);
  Draw(context);
}

void UiSystem::Draw(const RenderContext& context) {
  // There is nothing to submit until a Describe with a renderer has made both objects, which is
  // also the case right after SetFontFiles.
  if (!context.renderer || !renderer_ || !drawList_) return;
  renderer_->BeginFrame(context);
  renderer_->Submit(context, *drawList_);
  if (renderer_->TakeWantsAnotherFrame() && !context.capture) engine_.RequestRedraw();
}

void UiSystem::Describe(const RenderContext& context, FrameDescription& description) {
  // The trace follows every frame, drawn or not (a capture draws an old one again).
  const bool trace = trace_ && !context.capture;
  if (!context.renderer) {
    if (trace) EmitTrace(VisibleControls());  // logic-only engines trace too
    return;
  }
  if (!renderer_) renderer_ = std::make_unique<UiRenderer>(fontRegular_, fontBold_);
  if (!drawList_) drawList_ = std::make_unique<UiDrawList>();
  UiDrawList& list = *drawList_;
  list.Clear();
  UiDrawContext draw{&list, &renderer_->Texts()};
  const Vector2 windowScale = trace ? WindowPixelsPerScreenPixel(engine_) : Vector2{1, 1};
  frameTrace_.clear();
  const Rect screen{0, 0, static_cast<float>(context.width), static_cast<float>(context.height)};
  // Shadows and glyphs may reach a little past an element's rectangle.
  constexpr float kOverhang = 48;
  std::optional<Rect> applied;  // the clip rectangle as last set
  Walk(
      [&](GameObject& o, const UiPlacement& p, Canvas&, int, const Rect* clip) {
        // Runs before the culling below, because TraceControl does its own cutting, to the
        // element's real rectangle without the overhang.
        if (trace) TraceControl(o, p, clip, windowScale, frameTrace_);
        Rect b = p.ScreenBounds();
        Rect reach{b.x - kOverhang, b.y - kOverhang, b.w + 2 * kOverhang, b.h + 2 * kOverhang};
        const Rect& visible = clip ? *clip : screen;
        // On a screen 960 wide, an unmasked element at x = 1000 reaches back to 952 and is drawn;
        // at x = 1010 its reach starts at 962 and it is skipped. Its children get their own test,
        // since they may lie elsewhere.
        if (Intersect(reach, visible).w <= 0 || Intersect(reach, visible).h <= 0) return;
        std::optional<Rect> wanted = clip ? std::optional<Rect>(*clip) : std::nullopt;
        bool drew = false;
        ForEachEnabled<Graphic>(o, [&](Graphic& g) {
          // The clip is set just before the first graphic that needs a different one, so objects
          // without graphics cause no clip changes. Rectangles are compared by value, so equal
          // clips from different masks count as the same.
          if (!drew && wanted != applied) {
            list.SetClip(wanted ? &*wanted : nullptr);
            applied = wanted;
          }
          drew = true;
          g.Draw(draw, p);
        });
      },
      true);
  if (applied) list.SetClip(nullptr);
  list.Describe(description);
  if (trace) EmitTrace(frameTrace_);
}

// ---- The interface trace --------------------------------------------------------------------

void UiSystem::SetTrace(bool on, std::function<void(std::string_view)> sink) {
  trace_ = on;
  traceSink_ = std::move(sink);
  traced_ = false;  // the next frame writes the whole list
}

void UiSystem::TraceControl(GameObject& o, const UiPlacement& p, const Rect* clip,
                            Vector2 windowScale, std::vector<TracedControl>& out) const {
  bool control = false;
  for (size_t i = 0; i < o.ComponentCount() && !control; ++i) {
    Component* c = o.ComponentAt(i);
    PointerHandler* h = AsHandler(c);
    if (!h || !(h->HandlesPress() || h->HandlesDrag() || h->HandlesScroll())) continue;
    if (auto* s = ComponentCast<Selectable>(c); s && !s->IsInteractable()) continue;
    control = true;
  }
  if (!control) return;
  const float width = static_cast<float>(engine_.ScreenWidth());
  const float height = static_cast<float>(engine_.ScreenHeight());
  Rect visible = Intersect(p.ScreenBounds(), {0, 0, width, height});
  if (clip) visible = Intersect(visible, *clip);
  // Window pixels, y down from the top.
  int x0 = static_cast<int>(std::lround(visible.x * windowScale.x));
  // The edges are rounded rather than the sizes, so controls that touch on the screen also touch
  // in the trace.
  int x1 = static_cast<int>(std::lround((visible.x + visible.w) * windowScale.x));
  // Screen y runs up and window y runs down: with height 1000, y 100, h 50 and scale 0.5, the top
  // edge is (1000 - 100 - 50) * 0.5 = 425 and the bottom edge is 450.
  int y0 = static_cast<int>(std::lround((height - visible.y - visible.h) * windowScale.y));
  int y1 = static_cast<int>(std::lround((height - visible.y) * windowScale.y));
  if (x1 <= x0 || y1 <= y0) return;
  std::string name = o.name();
  // The trace has one line per control, and a line break in a name would split its entry. Spaces
  // stay in, so a reader must take the four numbers from the end of the line.
  std::replace(name.begin(), name.end(), '\n', ' ');
  std::replace(name.begin(), name.end(), '\r', ' ');
  out.push_back({std::move(name), x0, y0, x1 - x0, y1 - y0});
}

std::vector<UiSystem::TracedControl> UiSystem::VisibleControls() {
  std::vector<TracedControl> out;
  const Vector2 windowScale = WindowPixelsPerScreenPixel(engine_);
  Walk([&](GameObject& o, const UiPlacement& p, Canvas&, int,
           const Rect* clip) { TraceControl(o, p, clip, windowScale, out); },
       true);
  return out;
}

void UiSystem::EmitTrace(const std::vector<TracedControl>& controls) {
  // Writes when the list differs from the last one written, or when none has been written since
  // SetTrace; an unchanged screen adds no output.
  if (traced_ && controls == lastTrace_) return;
  traced_ = true;
  lastTrace_ = controls;
  std::string text = "ui begin\n";
  for (const TracedControl& c : controls)
    text += "ui " + c.name + " " + std::to_string(c.x) + " " + std::to_string(c.y) + " " +
            std::to_string(c.w) + " " + std::to_string(c.h) + "\n";
  text += "ui end\n";
  if (traceSink_) {
    traceSink_(text);
    return;
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void UiSystem::SetFontFiles(std::string regular, std::string bold) {
  fontRegular_ = std::move(regular);
  fontBold_ = std::move(bold);
  renderer_.reset();  // reopens the fonts on the next frame
  drawList_.reset();
}

GameObject* UiSystem::CapturedObject() const {
  Component* c = pressHandler_.Get();
  return c ? &c->gameObject() : nullptr;
}

// ---- Pointer --------------------------------------------------------------------------------

Component* UiSystem::HandlerUnder(Vector2 screen, bool forDrag) {
  // Only the topmost hit counts: if neither its object nor an ancestor takes the gesture, the
  // answer is null, and the widgets lying beneath are not tried.
  std::vector<UiRaycastHit> hits = RaycastAll(screen);
  return hits.empty()
             ? nullptr
             : FindHandler(hits.front().gameObject, forDrag ? Gesture::Drag : Gesture::Press);
}

void UiSystem::Wheel(const WheelTurn& turn) {
  std::vector<UiRaycastHit> hits = RaycastAll(turn.screenPosition);
  if (hits.empty()) return;
  Component* handler = FindHandler(hits.front().gameObject, Gesture::Scroll);
  if (PointerHandler* h = AsHandler(handler)) {
    PointerEventData e;
    e.position = e.pressPosition = turn.screenPosition;
    e.scrollDelta = turn.delta;
    e.timestamp = turn.timestamp;
    h->OnScroll(e);
  }
}

void UiSystem::PointerDown(const Finger& f) {
  if (f.index != 0) return;
  pointerDown_ = true;
  pointer_ = PointerEventData{};
  pointer_.fingerIndex = f.index;
  pointer_.position = pointer_.pressPosition = f.screenPosition;
  pointer_.pressure = f.pressure;
  pointer_.timestamp = f.timestamp;
  std::vector<UiRaycastHit> hits = RaycastAll(f.screenPosition);
  GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
  // Both handlers are chosen before either is called, so a callback that changes the interface
  // cannot alter who gets this touch.
  pressHandler_ = FindHandler(hit, Gesture::Press);
  dragHandler_ = FindHandler(hit, Gesture::Drag);
  pressInside_ = true;
  if (PointerHandler* d = AsHandler(dragHandler_.Get())) d->OnInitializePotentialDrag(pointer_);
  if (PointerHandler* h = AsHandler(pressHandler_.Get())) h->OnPointerDown(pointer_);
}

void UiSystem::PointerMove(const Finger& f) {
  if (f.index != 0 || !pointerDown_) return;
  pointer_.delta = f.screenPosition - pointer_.position;
  pointer_.position = f.screenPosition;
  pointer_.pressure = f.pressure;
  pointer_.timestamp = f.timestamp;
  PointerHandler* dragger = AsHandler(dragHandler_.Get());
  // A widget that takes both gestures and wants no threshold starts dragging at the first move.
  // When something else takes the press, the dragger must still pass the threshold, which leaves
  // room for a click.
  bool immediate =
      dragger && dragHandler_.Get() == pressHandler_.Get() && !dragger->UsesDragThreshold();
  // The distance is measured from the press, not from the last move: with a dragThreshold of 10,
  // two moves of 6 the same way start the drag on the second. dragging then stays set until the
  // release.
  if (!pointer_.dragging && dragger &&
      (immediate || (pointer_.position - pointer_.pressPosition).Length() >= dragThreshold)) {
    pointer_.dragging = true;
    if (PointerHandler* d = AsHandler(dragHandler_.Get())) d->OnBeginDrag(pointer_);
    // A drag taken by another widget (a list scrolling under a button) cancels the press.
    if (pressHandler_.Get() != dragHandler_.Get()) {
      // The cancelled widget gets OnPointerUp but no click; clearing pressHandler_ keeps PointerUp
      // from clicking it later.
      if (PointerHandler* p = AsHandler(pressHandler_.Get())) p->OnPointerUp(pointer_);
      pressHandler_ = nullptr;
    }
  }
  if (pointer_.dragging)
    if (PointerHandler* d = AsHandler(dragHandler_.Get())) d->OnDrag(pointer_);
  if (Component* press = pressHandler_.Get()) {
    // The test goes by handler, not by rectangle: another widget lying over the pressed one makes
    // the pointer count as outside.
    bool inside = HandlerUnder(pointer_.position, false) == press;
    if (inside != pressInside_) {
      pressInside_ = inside;
      if (PointerHandler* p = AsHandler(pressHandler_.Get()))
        inside ? p->OnPointerEnter(pointer_) : p->OnPointerExit(pointer_);
    }
  }
}

void UiSystem::PointerUp(const Finger& f) {
  if (f.index != 0 || !pointerDown_) return;
  pointer_.delta = f.screenPosition - pointer_.position;
  pointer_.position = f.screenPosition;
  pointer_.timestamp = f.timestamp;
  // The handlers and the event are copied and the capture is cleared before any callback runs, so
  // callbacks find no press in progress and CapturedObject gives null.
  Ref<Component> press = pressHandler_;
  Ref<Component> drag = dragHandler_;
  bool wasDragging = pointer_.dragging;
  PointerEventData data = pointer_;
  pointerDown_ = false;
  pressHandler_ = nullptr;
  dragHandler_ = nullptr;
  pointer_ = PointerEventData{};
  // Released over the widget it pressed: a click.
  bool click = press && HandlerUnder(data.position, false) == press.Get();
  // The click was decided above, before OnPointerUp could move or hide the widget. The order is
  // up, click, end of drag, and each call checks its handler again, since the one before may have
  // disabled it.
  if (PointerHandler* p = AsHandler(press.Get())) p->OnPointerUp(data);
  if (click)
    if (PointerHandler* p = AsHandler(press.Get())) p->OnPointerClick(data);
  if (wasDragging)
    if (PointerHandler* d = AsHandler(drag.Get())) d->OnEndDrag(data);
}

std::vector<UiRaycastHit> RaycastAll(Vector2 screenPosition) {
  return UiSystem::Of(Engine::Current()).RaycastAll(screenPosition);
}

// ---- Elements and canvases ------------------------------------------------------------------

UiPlacement RectTransform::Placement() const {
  return UiSystem::Of(Engine::Current()).PlacementOf(*this);
}

bool Canvas::IsRootCanvas() const {
  for (const GameObject* p = gameObject().parent(); p; p = p->parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnEnable() {
  if (Engine* e = Engine::CurrentOrNull()) UiSystem::Of(*e).Register(this);
}

void Canvas::OnDisable() {
  if (Engine* e = Engine::CurrentOrNull()) UiSystem::Of(*e).Unregister(this);
}

GameObject* CreateUiObject(std::string name, GameObject* parent) {
  GameObject* o = GameObject::Create(std::move(name), parent);
  o->SetLayer(kUiLayer);
  o->AddComponent<RectTransform>();
  return o;
}

Canvas* CreateCanvas(std::string name) {
  return CreateUiObject(std::move(name))->AddComponent<Canvas>();
}

BlockingPanel* CreateBlockingPanel(GameObject* parent, std::string name) {
  GameObject* o = CreateUiObject(std::move(name), parent);
  o->GetComponent<RectTransform>()->StretchToParent();
  return o->AddComponent<BlockingPanel>();
}

// ---- Selectable and Button ------------------------------------------------------------------

Selectable::Selectable(const Selectable& other)
    : Component(other),
      PointerHandler(other),
      interactable(other.interactable),
      colors(other.colors) {
  // A target inside the copied hierarchy must become the copy's own: remember where it is.
  Graphic* target = other.targetGraphic.Get();
  if (!target) return;
  const GameObject& home = other.gameObject();
  std::vector<size_t> path;
  for (const GameObject* o = &target->gameObject(); o; o = o->parent()) {
    // An empty path is valid and means that the target sits on the copied object itself. A target
    // on child 0 of child 2 is collected as {0, 2} and reversed to {2, 0}.
    if (o == &home) {
      std::reverse(path.begin(), path.end());
      copiedTargetPath_ = std::move(path);
      return;
    }
    path.push_back(o->SiblingIndex());
  }
  targetGraphic = other.targetGraphic;  // outside the copy: shared
}

// Turns the path kept by the copy constructor into a graphic of this hierarchy, then drops the
// path so that it is used once. When no target is set, the object's own graphic is taken.
void Selectable::Awake() {
  if (copiedTargetPath_) {
    GameObject* o = &gameObject();
    for (size_t i : *copiedTargetPath_) o = i < o->ChildCount() ? o->Child(i) : nullptr;
    if (o) targetGraphic = o->GetComponent<Graphic>();
    copiedTargetPath_.reset();
  }
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
}

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled();
}

Color Selectable::StateColor() const {
  if (!IsInteractable()) return colors.disabledColor;
  if (IsPressed()) return colors.pressedColor;
  return colors.normalColor;
}

void Selectable::LateUpdate() {
  // The graphic may have been added after this component.
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
  // Written on each update, so changes made directly to colors or interactable show without a
  // setter. A stateTint that other code puts on the target is overwritten here.
  if (Graphic* g = targetGraphic.Get()) g->stateTint = StateColor();
}

void Selectable::OnDisable() {
  // Without this, a control disabled in the middle of a press would still count as pressed when it
  // is enabled again.
  pressed_ = false;
  pointerInside_ = false;
  if (Graphic* g = targetGraphic.Get()) g->stateTint = colors.normalColor;
}

void Selectable::OnPointerDown(const PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  pointerInside_ = true;
}

void Selectable::OnPointerUp(const PointerEventData&) {
  // Cleared without asking IsInteractable, so a control switched off while it is held is released
  // as well.
  pressed_ = false;
  pointerInside_ = false;
}

void Selectable::NotifyPressed() {
  if (Engine* engine = Engine::CurrentOrNull())
    UiSystem::Of(*engine).onControlPressed.Invoke(*this);
}

void Button::Click() {
  if (!IsInteractable()) return;
  // Listeners to the system-wide event hear of the press before this button's own.
  NotifyPressed();
  onClick.Invoke();
}

}  // namespace plimsy::platform::ui
