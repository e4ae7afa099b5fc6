#include "platform/engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/tasks.h"
#include "platform/texture.h"

namespace plimsy::platform {
namespace {
// Each thread has its own current engine (the time-lapse export runs one on a worker thread).
thread_local Engine* g_engine = nullptr;
}  // namespace

Engine::Engine(std::unique_ptr<EngineBackend> backend)
    : backend_(std::move(backend)),
      scheduler_(std::make_unique<Scheduler>()),
      input_(std::make_unique<Input>(*this)),
      camera_(std::make_unique<Camera>(*this)),
      scene_(std::make_unique<Scene>()) {
  previous_ = g_engine;
  g_engine = this;
  scheduler_->MakeCurrent();
  const char* always = std::getenv("PLIMSY_REDRAW_EVERY_FRAME");
  redrawEveryFrame_ = always && *always && std::strcmp(always, "0") != 0;
}

Engine::~Engine() {
  // Waiting tasks may hold references into the scene and services: end them first (only this
  // engine's: another engine of the thread keeps its own).
  CancelFireAndForgetOf(*scheduler_);
  while (!services_.empty()) services_.pop_back();
  scene_->Clear();
  scene_.reset();
  if (g_engine == this) {
    g_engine = previous_;
    if (g_engine) g_engine->scheduler_->MakeCurrent();
  }
}

Engine& Engine::Current() {
  if (!g_engine) throw std::logic_error("no engine is running");
  return *g_engine;
}
Engine* Engine::CurrentOrNull() {
  return g_engine;
}

void Engine::SetVSync(bool on) {
  vsync_ = on;
  backend_->SetVSync(on);
}

void Engine::RunFrame(double deltaSeconds) {
  // 1. Events and finger callbacks.
  step_ = 1;
  frameStart_ = backend_->NowSeconds();
  backend_->PumpEvents(*this);
  input_->DeliverFrame();
  for (size_t i = 0; i < inputHooks_.size(); ++i) inputHooks_[i].plain();

  // 2. Frame time, sampled once.
  step_ = 2;
  ++frameCount_;
  deltaTime_ = static_cast<float>(deltaSeconds);
  time_ += deltaSeconds;
  scheduler_->BeginFrame(frameCount_, time_);

  // 3. Update.
  step_ = 3;
  updateList_.clear();
  scene_->CollectActive(updateList_);
  for (Component* c : updateList_) {
    if (!c->isActiveAndEnabled()) continue;
    if (!c->started_) {
      c->started_ = true;
      c->Start();
      if (!c->isActiveAndEnabled()) continue;
    }
    c->Update();
  }

  // 4. Waits, conditions, transfers.
  step_ = 4;
  scheduler_->RunStep4();

  // 5. Late update, tweens, deferred destruction.
  step_ = 5;
  updateList_.clear();
  scene_->CollectActive(updateList_);
  for (Component* c : updateList_)
    if (c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  for (size_t i = 0; i < lateHooks_.size(); ++i) lateHooks_[i].plain();
  scene_->FlushDestroyed();

  // 6. Render and present.
  step_ = 6;
  frameComplete_ = true;
  lastFrameDrawn_ = true;
  backend_->Render(*this);
  described_ = false;
  // A frame left undrawn is still the one last drawn, whole or not.
  if (lastFrameDrawn_) lastFrameComplete_ = frameComplete_;

  // 7. End of frame.
  step_ = 7;
  scheduler_->RunEndOfFrame();
  scene_->FlushDestroyed();
  step_ = 0;
}

void Engine::Run() {
  double last = backend_->NowSeconds();
  double due = last;
  while (!quit_ && !backend_->QuitRequested()) {
    // Wait first, then pump: what arrives during the wait is read by this frame, not the next.
    bool capped = !vsync_ && targetFrameRate_ > 0;
    if (capped) backend_->WaitForFrame(due, last + 0.5 / targetFrameRate_);
    if (quit_ || backend_->QuitRequested()) break;
    double frameStart = backend_->NowSeconds();
    double dt = frameStart - last;
    last = frameStart;
    // The first frame, and frames after a long stall (a debugger, a suspended laptop), count
    // as one nominal frame so that waits and smoothing do not jump.
    if (dt <= 0 || dt > 0.25) dt = 1.0 / (targetFrameRate_ > 0 ? targetFrameRate_ : 60);
    RunFrame(dt);
    lastFrameWork_ = backend_->NowSeconds() - frameStart;
    if (frameWorkObserver_) frameWorkObserver_(lastFrameWork_);
    // The next frame is due one frame after this one began; a late frame is not made up for.
    if (capped) due = std::max(frameStart + 1.0 / targetFrameRate_, frameStart + lastFrameWork_);
  }
}

uint64_t Engine::AddRenderPass(int order, std::function<void(const RenderContext&)> pass) {
  uint64_t id = nextHookId_++;
  Hook h{id, order, std::move(pass), {}, {}};
  auto it = std::upper_bound(renderPasses_.begin(), renderPasses_.end(), order,
                             [](int o, const Hook& x) { return o < x.order; });
  renderPasses_.insert(it, std::move(h));
  return id;
}

uint64_t Engine::AddRenderPass(
    int order, std::function<void(const RenderContext&, FrameDescription&)> describe,
    std::function<void(const RenderContext&)> draw) {
  uint64_t id = AddRenderPass(order, std::move(draw));
  for (Hook& h : renderPasses_)
    if (h.id == id) h.describe = std::move(describe);
  return id;
}

void Engine::RemoveRenderPass(uint64_t id) {
  std::erase_if(renderPasses_, [id](const Hook& h) { return h.id == id; });
}

bool Engine::DescribeFrame(const RenderContext& context) {
  FrameDescription d;
  d.Mix(static_cast<uint64_t>(static_cast<uint32_t>(context.width)) << 32 |
        static_cast<uint32_t>(context.height));
  d.Mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context.renderer)));
  d.Mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context.target)));
  d.Mix(context.textures ? context.textures->serial() : 0);
  d.Mix(targetsLost_);
  for (size_t i = 0; i < renderPasses_.size(); ++i) {
    if (renderPasses_[i].describe)
      renderPasses_[i].describe(context, d);
    else
      d.Undescribed();
  }
  described_ = true;
  // A frame that delivered finger input is always presented, so that the input-to-present
  // latency is measured to a present even when the touch changed nothing on screen. A frame
  // after one the world renderer had not finished goes on with it.
  bool draw = !haveDrawn_ || redrawRequested_ || redrawEveryFrame_ || !d.Described() ||
              d.Value() != drawnDescription_ || !lastFrameComplete_ || !context.renderer ||
              input_->OldestDeliveredTimestamp() >= 0;
  lastFrameDrawn_ = draw;
  if (!draw) {
    described_ = false;
    ++framesSkipped_;
    return false;
  }
  haveDrawn_ = true;
  drawnDescription_ = d.Value();
  redrawRequested_ = false;
  ++framesDrawn_;
  return true;
}

void Engine::RunRenderPasses(const RenderContext& context) {
  if (described_ && !context.capture) {
    described_ = false;
    for (size_t i = 0; i < renderPasses_.size(); ++i) renderPasses_[i].render(context);
    return;
  }
  // Not described first (a capture, an engine without a renderer): each pass describes and
  // draws at once.
  for (size_t i = 0; i < renderPasses_.size(); ++i) {
    if (renderPasses_[i].describe) {
      FrameDescription unused;
      renderPasses_[i].describe(context, unused);
    }
    renderPasses_[i].render(context);
  }
}

uint64_t Engine::AddLateUpdateHook(std::function<void()> hook) {
  uint64_t id = nextHookId_++;
  lateHooks_.push_back(Hook{id, 0, {}, std::move(hook), {}});
  return id;
}

void Engine::RemoveLateUpdateHook(uint64_t id) {
  std::erase_if(lateHooks_, [id](const Hook& h) { return h.id == id; });
}

uint64_t Engine::AddInputHook(std::function<void()> hook) {
  uint64_t id = nextHookId_++;
  inputHooks_.push_back(Hook{id, 0, {}, std::move(hook), {}});
  return id;
}

}  // namespace plimsy::platform
