// platform/engine.h: the frame loop, time, and the scene of objects and components.
// Main thread only. Backends: [x] sdl (window, event pump, renderer; platform/sdl/)
//                              [x] headless (stepped by hand with Step(dt); platform/headless/)
//
// The frame, once per RunFrame, in this order (every other file refers to these numbers):
//   1. pump the platform's events and deliver finger and stylus callbacks (Input);
//   2. sample the frame time once (Time(), DeltaTime(), FrameCount());
//   3. update every active component (Start first, the first time), in hierarchy order;
//   4. test each waiting condition once and resume those that hold; resume due second-waits
//      and next-frame waits registered before this frame; advance HTTP transfers and resume
//      finished ones (platform/tasks.h);
//   5. late update of every active component, then the late-update hooks (tweens);
//      objects destroyed so far this frame are removed here, before rendering;
//   6. render (background, world drawables by render order, UI canvases), present: the passes
//      first describe the frame; a frame that describes the same as the last one drawn, when
//      nothing forces a redraw, is neither drawn nor presented (the screen still shows it);
//   7. resume end-of-frame waits; objects destroyed since step 5 are removed.
//
// "Main thread" means the thread of the engine: each thread has its own current engine and
// scheduler, so a headless engine may run on a worker thread (the time-lapse export runs one
// there) beside the window's. The two share no scene objects, textures or tasks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "util/hash.h"
#include "util/math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace plimsy::platform {

class Camera;
class Component;
class Engine;
class GameObject;
class Input;
class Scheduler;
class TextureCache;
struct Image;

// ---- Liveness-checked references ------------------------------------------------------------

// Scene objects and components carry a life token; Ref<T> reads as empty once its target was
// destroyed, so a reference to a destroyed object is never followed.
class LifeToken {
 public:
  LifeToken() : token_(std::make_shared<char>(0)) {}
  LifeToken(const LifeToken&) : token_(std::make_shared<char>(0)) {}  // copies are new objects
  LifeToken& operator=(const LifeToken&) { return *this; }
  std::weak_ptr<const void> Weak() const { return token_; }

 private:
  std::shared_ptr<char> token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) alive_ = target->Liveness();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return ptr_ && !alive_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> alive_;
};

// ---- Transform ------------------------------------------------------------------------------

// Position, local scale and rotation about z (degrees) relative to the parent object.
struct TransformData {
  Vector3 localPosition{};
  Vector3 localScale{1, 1, 1};
  float localRotationZ = 0;  // degrees, counter-clockwise
};

// A 2D affine map on x and y (rotation, scale, translation) with z scaled and moved on its own.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1;  // x' = a*x + c*y + tx ; y' = b*x + d*y + ty
  float tx = 0, ty = 0;
  float sz = 1, tz = 0;

  Vector3 Apply(Vector3 p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, sz * p.z + tz};
  }
  Affine Then(const Affine& inner) const;  // this ∘ inner
  Affine Inverse() const;
  static Affine FromTRS(const TransformData& t);
};

// ---- Components -----------------------------------------------------------------------------

// What the world renderer draws of a component (render/sprites.h), told without a cast.
enum class DrawnAs : uint8_t { Nothing, Sprite, SpriteTrail, SpriteShape, ShapeController, Line };

// A behaviour attached to a scene object. The engine calls, on the main thread:
//   Awake      once, when the component first becomes part of an active hierarchy;
//   OnEnable   each time it becomes active and enabled (after Awake the first time);
//   Start      once, before its first Update;
//   Update     step 3 of every frame while active and enabled;
//   LateUpdate step 5 of every frame while active and enabled;
//   OnDisable  each time it stops being active and enabled (also before destruction);
//   OnDestroy  once, when its object is removed.
// Templates are copied with Clone(): every concrete component declares PLIMSY_COMPONENT(Type),
// which clones through the copy constructor (a deep copy is the component's own business).
class Component {
 public:
  Component() = default;
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *owner_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  std::weak_ptr<const void> Liveness() const { return life_.Weak(); }

  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual DrawnAs drawnAs() const { return DrawnAs::Nothing; }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scene;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledNotified_ = false;  // OnEnable delivered and OnDisable not yet
  LifeToken life_;
};

#define PLIMSY_COMPONENT(Type)                                            \
  std::unique_ptr<::plimsy::platform::Component> Clone() const override { \
    return std::make_unique<Type>(*this);                                 \
  }

// The component as a T (a concrete component or an interface it implements), or null: what
// dynamic_cast<T*> answers, remembered per dynamic type. The layout and the pointer walk ask
// this of every component every frame, and a failing dynamic_cast compares type names along
// the whole class tree; the offset of T within an object depends on its dynamic type alone,
// so each (type, T) pair is worked out once per thread.
template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  struct Known {
    const std::type_info* type;
    std::ptrdiff_t offset;  // from the Component to its T; meaningless when !is
    bool is;
  };
  thread_local std::vector<Known> known;
  const std::type_info* type = &typeid(*c);
  char* base = reinterpret_cast<char*>(c);
  for (const Known& k : known)
    if (k.type == type) return k.is ? reinterpret_cast<T*>(base + k.offset) : nullptr;
  T* t = dynamic_cast<T*>(c);
  const char* at = reinterpret_cast<const char*>(t);
  known.push_back({type, t ? at - base : 0, t != nullptr});
  return t;
}
template <class T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<const T>(const_cast<Component*>(c));
}

// ---- Scene objects ---------------------------------------------------------------------------

inline constexpr int kDefaultLayer = 0;
inline constexpr int kUiLayer = 5;

class GameObject {
 public:
  // Creates an object in the current engine's scene, as the last child of `parent` (or as a
  // root). It is active.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // A deep, independent copy of `original` (its components, via Clone, and all its children),
  // placed as the last child of `parent` (or as a root) with the original's local transform.
  // Copying an inactive template gives an inactive copy.
  static GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
  // Marks the object and its children for destruction; it is removed at step 5 or 7 of this
  // frame (platform/engine.h), so destroying during Update is safe. Null is ignored.
  static void Destroy(GameObject* object);

  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Activating or deactivating notifies the components of this object and of every child
  // whose own active flag is set (OnEnable / OnDisable), parents before children.
  void SetActive(bool active);
  bool IsDestroyed() const { return destroyPending_; }

  // Hierarchy. Children keep their sibling order; SetParent appends as the last child.
  GameObject* parent() const { return parent_; }
  size_t ChildCount() const { return children_.size(); }
  GameObject* Child(size_t index) const { return children_[index].get(); }
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  void SetParent(GameObject* parent, bool worldPositionStays = true);

  // Transform.
  TransformData& local() { return transform_; }
  const TransformData& local() const { return transform_; }
  Vector3 localPosition() const { return transform_.localPosition; }
  void SetLocalPosition(Vector3 p) { transform_.localPosition = p; }
  Vector3 localScale() const { return transform_.localScale; }
  void SetLocalScale(Vector3 s) { transform_.localScale = s; }
  float localRotationZ() const { return transform_.localRotationZ; }
  void SetLocalRotationZ(float degrees) { transform_.localRotationZ = degrees; }
  Affine LocalToWorld() const;
  Vector3 position() const { return LocalToWorld().Apply({}); }
  void SetPosition(Vector3 world);

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    for (auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
  }
  size_t ComponentCount() const { return components_.size(); }
  Component* ComponentAt(size_t i) const { return components_[i].get(); }

  std::weak_ptr<const void> Liveness() const { return life_.Weak(); }

 private:
  friend class Scene;
  friend class Engine;
  explicit GameObject(std::string name);
  void Attach(std::unique_ptr<Component> c);
  void NotifyActivation(bool nowActive);
  void CollectActive(std::vector<Component*>& out);
  std::unique_ptr<GameObject> DetachChild(GameObject* child);

  std::string name_;
  int layer_ = kDefaultLayer;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  TransformData transform_;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  class Scene* scene_ = nullptr;
  LifeToken life_;
};

// The tree of root objects of one engine.
class Scene {
 public:
  Scene() = default;
  ~Scene();
  size_t RootCount() const { return roots_.size(); }
  GameObject* Root(size_t i) const { return roots_[i].get(); }

  // Every component of type T in the scene, in hierarchy order.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& r : roots_) r->GetComponentsInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  GameObject* Find(std::string_view name) const;  // first object with that name, or null

  void Clear();  // destroys every object now (engine shutdown, tests)

 private:
  friend class GameObject;
  friend class Engine;
  void AddRoot(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> DetachRoot(GameObject* object);
  void FlushDestroyed();
  void CollectActive(std::vector<Component*>& out);
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<GameObject*> destroyQueue_;
};

// ---- Rendering hand-off ---------------------------------------------------------------------

// What a frame draws, told by the render passes before anything is drawn: a running 64-bit
// hash of everything that shapes the picture (what is drawn, where, in which colours and
// blend modes, under which clip; textures by identity and content version). Two frames with
// the same description show the same picture, so the second is not drawn (Engine::
// DescribeFrame). A pass that cannot describe what it draws calls Undescribed(), and the frame
// is drawn.
class FrameDescription {
 public:
  void Mix(uint64_t v) { h_ = MixHash(h_, v); }
  void Mix(float f) { Mix(static_cast<uint64_t>(std::bit_cast<uint32_t>(f))); }
  void Mix(float f, float g) {
    Mix(FloatPairBits(f, g));
  }
  void Mix(Color c) {
    Mix(c.r, c.g);
    Mix(c.b, c.a);
  }
  void Mix(const Rect& r) {
    Mix(r.x, r.y);
    Mix(r.w, r.h);
  }
  void Undescribed() { described_ = false; }
  bool Described() const { return described_; }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 0x2545f4914f6cdd1dull;
  bool described_ = true;
};

// What a render pass receives in step 6. Passes run in ascending order: the world (background
// and drawables) at kWorldPass, the UI canvases at kUiPass.
struct RenderContext {
  SDL_Renderer* renderer = nullptr;  // null when the engine has no renderer (logic-only tests)
  TextureCache* textures = nullptr;  // GPU copies of textures for `renderer`
  int width = 0, height = 0;         // pixels of the render target
  Engine* engine = nullptr;
  // The render target the passes draw into: null for the window (or the headless surface)
  // itself, or the texture a capture is drawn into. A pass that switches render targets
  // restores this one when it is done.
  SDL_Texture* target = nullptr;
  // The last frame drawn again to be read back (Camera::CaptureScreen): passes draw it whole,
  // with nothing left for later frames, and change nothing the next frame depends on.
  bool capture = false;
};
inline constexpr int kWorldPass = 0;
inline constexpr int kUiPass = 100;

// ---- Backends -------------------------------------------------------------------------------

// What differs between the SDL window and the headless engine.
class EngineBackend {
 public:
  virtual ~EngineBackend() = default;
  virtual void PumpEvents(Engine& engine) = 0;  // step 1: feed Input
  virtual void Render(Engine& engine) = 0;      // step 6: run the render passes, present
  virtual int Width() const = 0;                // screen size in pixels
  virtual int Height() const = 0;
  virtual SDL_Renderer* Renderer() const { return nullptr; }
  virtual bool QuitRequested() const { return false; }
  virtual void SetVSync(bool) {}
  virtual double NowSeconds() const = 0;  // a monotonic clock
  virtual void SleepSeconds(double) {}
  // Waits until `deadline` (NowSeconds), the time the next frame is due. A backend that reads
  // input may start the frame early, once `earliest` has passed, when a finger event arrives.
  virtual void WaitForFrame(double deadline, double earliest) {
    (void)earliest;
    SleepSeconds(deadline - NowSeconds());
  }
  // The picture of the last rendered frame, whole and opaque; false when there is none. A
  // backend that does not keep the frame (or whose last frame was not whole, see
  // Engine::LastFrameComplete) draws it again into a texture to read it (RenderContext::capture).
  virtual bool ReadPixels(Engine& engine, Image& out) {
    (void)engine;
    (void)out;
    return false;
  }
};

struct EngineOptions {
  int width = 1280;
  int height = 800;
  bool fullscreen = false;
  bool vsync = false;
  int targetFrameRate = 60;  // 0 or less: uncapped
  std::string title = "Plimsy";
  // The SDL render driver to use ("software", "opengl", "opengles2", ...); empty or "auto" lets
  // the backend choose the fastest that works (platform/sdl_engine.h).
  std::string renderer;
  // Draws and presents every frame, even one identical to the frame on screen
  // (Engine::SetRedrawEveryFrame; PLIMSY_REDRAW_EVERY_FRAME=1 in the environment does the same).
  bool redrawEveryFrame = false;
};

// ---- The engine ------------------------------------------------------------------------------

class Engine {
 public:
  explicit Engine(std::unique_ptr<EngineBackend> backend);
  virtual ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of the calling thread (the most recently created one still alive there).
  static Engine& Current();
  static Engine* CurrentOrNull();

  // One whole frame (steps 1 to 7) with the given delta time in seconds.
  void RunFrame(double deltaSeconds);
  // Runs frames until the backend reports a quit or Quit() is called: measures delta time,
  // caps the frame rate at targetFrameRate (when vsync is off). The wait for the next frame
  // comes before the frame's events are pumped, so input that arrives while waiting is read
  // at once (and may start the frame early, see EngineBackend::WaitForFrame).
  void Run();
  void Quit() { quit_ = true; }

  double Time() const { return time_; }
  float DeltaTime() const { return deltaTime_; }
  int64_t FrameCount() const { return frameCount_; }
  // Which numbered step of the frame is running (0 between frames).
  int CurrentStep() const { return step_; }
  // When the current (or last) frame began, on the backend's clock (EngineBackend::NowSeconds).
  double FrameStartSeconds() const { return frameStart_; }
  // The time a frame gives to work that can wait for the next frames (drawing a large drawing
  // into the world renderer's canvas, re-creating a drawing just opened): such work stops for
  // the frame once the frame has run this long. 0 (the default) for no limit.
  void SetWorkBudget(double seconds) { workBudget_ = seconds > 0 ? seconds : 0; }
  double WorkBudget() const { return workBudget_; }
  // Whether the current frame has run past its work budget.
  bool OverWorkBudget() const {
    return workBudget_ > 0 && backend_->NowSeconds() - frameStart_ >= workBudget_;
  }
  // Seconds the last frame of Run() took from step 1 to the present (the wait not counted).
  double LastFrameWorkSeconds() const { return lastFrameWork_; }
  // Called by Run() after every frame with LastFrameWorkSeconds().
  void SetFrameWorkObserver(std::function<void(double)> observer) {
    frameWorkObserver_ = std::move(observer);
  }

  // A render pass that spread its work over frames (the world renderer catching up with a large
  // drawing) reports that this frame's picture is not whole yet; a capture then draws it whole.
  void ReportIncompleteFrame() { frameComplete_ = false; }
  bool LastFrameComplete() const { return lastFrameComplete_; }

  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetVSync(bool on);
  bool VSync() const { return vsync_; }

  int ScreenWidth() const { return backend_->Width(); }
  int ScreenHeight() const { return backend_->Height(); }

  Scene& scene() { return *scene_; }
  Scheduler& scheduler() { return *scheduler_; }
  Input& input() { return *input_; }
  Camera& mainCamera() { return *camera_; }
  EngineBackend& backend() { return *backend_; }

  // Render passes for step 6, run in ascending order (see RenderContext). Returns an id.
  // A pass with a `describe` function first tells what it will draw (FrameDescription), then
  // `draw` draws just that; a pass without one cannot be described, and every frame is drawn
  // while it is there.
  uint64_t AddRenderPass(int order, std::function<void(const RenderContext&)> pass);
  uint64_t AddRenderPass(int order,
                         std::function<void(const RenderContext&, FrameDescription&)> describe,
                         std::function<void(const RenderContext&)> draw);
  void RemoveRenderPass(uint64_t id);
  // Step 6, for a backend: every pass describes the frame into `context`'s target. True when
  // the frame must be drawn: the backend then clears, calls RunRenderPasses and presents. False
  // when it describes the same as the frame last drawn and nothing forces a redraw: the
  // backend then draws and presents nothing, and its target still holds that frame.
  bool DescribeFrame(const RenderContext& context);
  // Draws the frame DescribeFrame described; for a capture (context.capture), or without a
  // description, every pass describes and draws at once.
  void RunRenderPasses(const RenderContext& context);
  // The next frame is drawn whatever its description: the backend's target lost its picture
  // (a window exposed, resized or shown again, a renderer that lost its targets) or was drawn
  // over (a capture drawn into it).
  void RequestRedraw() { redrawRequested_ = true; }
  // Counts the render targets' losses of their pixels (SDL_RENDER_TARGETS_RESET): a pass that
  // keeps pictures in render targets draws them afresh when it changes.
  void RenderTargetsLost() {
    ++targetsLost_;
    redrawRequested_ = true;
  }
  uint64_t RenderTargetsLostCount() const { return targetsLost_; }
  // Draws every frame, described or not (EngineOptions::redrawEveryFrame).
  void SetRedrawEveryFrame(bool on) { redrawEveryFrame_ = on; }
  bool RedrawEveryFrame() const { return redrawEveryFrame_; }
  // Frames whose step 6 drew and presented, and frames it left as they were on screen.
  int64_t FramesDrawn() const { return framesDrawn_; }
  int64_t FramesSkipped() const { return framesSkipped_; }
  // Whether the last frame was drawn (false when it was the same as the one before).
  bool LastFrameDrawn() const { return lastFrameDrawn_; }
  // Functions run after the components' LateUpdate in step 5 (tweens). Returns an id.
  uint64_t AddLateUpdateHook(std::function<void()> hook);
  void RemoveLateUpdateHook(uint64_t id);
  // Functions run in step 1 after the backend pumped its events (input delivery).
  uint64_t AddInputHook(std::function<void()> hook);

  // Per-engine services created on first use by other facilities (world renderer, UI, HTTP):
  // the engine keeps them alive and destroys them, newest first, before its scene.
  template <class T>
  T& Service() {
    // Looked up on hot paths (every finger move asks for the UI), so by a key unique to the
    // type (a pointer comparison) rather than by dynamic_cast or type_info names.
    const void* key = ServiceKey<T>();
    for (auto& s : services_)
      if (s->key == key) return static_cast<Holder<T>*>(s.get())->value;
    services_.push_back(std::make_unique<Holder<T>>(*this));
    return static_cast<Holder<T>*>(services_.back().get())->value;
  }

 private:
  template <class T>
  static const void* ServiceKey() {
    static const char key = 0;
    return &key;
  }
  struct HolderBase {
    explicit HolderBase(const void* k) : key(k) {}
    virtual ~HolderBase() = default;
    const void* key;
  };
  template <class T>
  struct Holder : HolderBase {
    explicit Holder(Engine& e) : HolderBase(ServiceKey<T>()), value(e) {}
    T value;
  };

  std::unique_ptr<EngineBackend> backend_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Camera> camera_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::unique_ptr<HolderBase>> services_;
  struct Hook {
    uint64_t id;
    int order;
    std::function<void(const RenderContext&)> render;
    std::function<void()> plain;
    std::function<void(const RenderContext&, FrameDescription&)> describe;
  };
  std::vector<Hook> renderPasses_, lateHooks_, inputHooks_;
  std::vector<Component*> updateList_;
  uint64_t nextHookId_ = 1;
  double time_ = 0;
  float deltaTime_ = 0;
  int64_t frameCount_ = 0;
  int step_ = 0;
  double lastFrameWork_ = 0;
  double frameStart_ = 0;
  double workBudget_ = 0;
  std::function<void(double)> frameWorkObserver_;
  bool frameComplete_ = true, lastFrameComplete_ = true;
  // What the last frame drawn looked like (DescribeFrame), and why the next must be drawn.
  bool haveDrawn_ = false;
  uint64_t drawnDescription_ = 0;
  bool redrawRequested_ = false;
  bool redrawEveryFrame_ = false;
  bool described_ = false;  // DescribeFrame ran for this frame's RunRenderPasses
  bool lastFrameDrawn_ = false;
  uint64_t targetsLost_ = 0;
  int64_t framesDrawn_ = 0, framesSkipped_ = 0;
  int targetFrameRate_ = 60;
  bool vsync_ = false;
  bool quit_ = false;
  Engine* previous_ = nullptr;
};

// The engine for tests and command-line tools: no window; frames are stepped by hand.
// With a size and withRenderer, it renders into an SDL software renderer on a surface of that
// size (pixel tests, thumbnails, command-line rendering); without, step 6 draws nothing.
class HeadlessEngine : public Engine {
 public:
  explicit HeadlessEngine(int width = 1280, int height = 800, bool withRenderer = false);
  void Step(double deltaSeconds) { RunFrame(deltaSeconds); }
  void StepFrames(int frames, double deltaSeconds = 1.0 / 60.0) {
    for (int i = 0; i < frames; ++i) Step(deltaSeconds);
  }
  // Resizes the screen (and the software surface).
  void Resize(int width, int height);
};

}  // namespace plimsy::platform
