// The SDL window backend of the engine (platform/sdl_engine.h): window, renderer, event pump
// and the translation of SDL's mouse and touch events into Input pushes.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sdl/x11_event_time.h"
#include "platform/sdl_engine.h"
#include "platform/texture.h"

namespace plimsy::platform {
namespace {

std::string SdlError(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

// Touch devices number their fingers independently; mixing the device into the id keeps two
// devices' fingers apart while keeping the mouse's id free.
int64_t TouchSourceId(SDL_TouchID touch, SDL_FingerID finger) {
  auto mixed = static_cast<int64_t>(static_cast<uint64_t>(touch) * 0x9E3779B97F4A7C15ull ^
                                    static_cast<uint64_t>(finger));
  return mixed == Input::kMouseId ? Input::kMouseId - 1 : mixed;
}

class SdlBackend : public EngineBackend {
 public:
  // The window's size when it last went to full screen, to go back to (SetWindowFullscreen).
  SDL_Point windowedSize{0, 0};
  ~SdlBackend() override {
    textures_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(const EngineOptions& options, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = SdlError("no display: SDL could not start its video subsystem");
      return false;
    }
    videoStarted_ = true;
    // Closing the window is a request the application may answer (SetCloseRequestHandler);
    // SDL must not turn it into a quit by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The clock of event timestamps (SDL_GetTicks, milliseconds) and of NowSeconds (the
    // performance counter) are lined up once, so the two can be compared.
    counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
    clockOffset_ = static_cast<double>(SDL_GetTicks64()) / 1000.0 -
                   static_cast<double>(SDL_GetPerformanceCounter()) / counterFrequency_;

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A window larger than the screen would hide part of the board and its controls (a
    // 1280 x 800 window on a screen held upright): such a window fills the screen instead.
    // The dummy and offscreen drivers have no screen to fit.
    int width = std::max(options.width, 1), height = std::max(options.height, 1);
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    SDL_Rect usable{};
    if (driver != "dummy" && driver != "offscreen" && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        usable.w > 0 && usable.h > 0 && (width > usable.w || height > usable.h)) {
      LogInfo("a " + std::to_string(width) + "x" + std::to_string(height) +
              " window does not fit the screen: it fills the screen's " + std::to_string(usable.w) +
              "x" + std::to_string(usable.h) + " instead");
      width = usable.w;
      height = usable.h;
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
      *error = SdlError("no display: SDL could not open a window");
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);

    if (!CreateRenderer(options.renderer, error)) return false;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    rendererName_ = info.name ? info.name : "";
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || rendererName_ == "software";
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    textures_ = std::make_unique<TextureCache>(renderer_);
    UpdateSize();
    // Finger events carry the X server's time of the event (see Handle).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    LogInfo("window " + std::to_string(width_) + "x" + std::to_string(height_) + " on the " +
            rendererName_ + " renderer (" + SDL_GetCurrentVideoDriver() + " video" +
            (whyChosen_.empty() ? "" : "; " + whyChosen_) + ")");
    return true;
  }

  // ---- Renderer choice ----

  static int DriverIndex(const std::string& name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
      SDL_RendererInfo info{};
      if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && name == info.name) return i;
    }
    return -1;
  }

  static std::string DriverNames() {
    std::string names;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
      SDL_RendererInfo info{};
      if (SDL_GetRenderDriverInfo(i, &info) != 0 || !info.name) continue;
      names += (names.empty() ? "" : ", ") + std::string(info.name);
    }
    return names;
  }

  // SDL's software renderer drawing into the window's own pixels. The window surface is asked
  // for without SDL's "framebuffer acceleration", which would upload it to an OpenGL texture
  // every frame (on a CPU OpenGL that costs more than drawing the frame).
  SDL_Renderer* CreateSoftwareRenderer() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window_, DriverIndex("software"), SDL_RENDERER_SOFTWARE);
  }

  // The name of the OpenGL implementation behind the current renderer, when it is an OpenGL
  // one (its context is current right after it was created).
  std::string OpenGlRendererString() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    std::string name = info.name ? info.name : "";
    if (name.rfind("opengl", 0) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
  }

  // OpenGL drawn by the CPU (Mesa's llvmpipe and softpipe, SwiftShader): SDL's own software
  // renderer draws the same picture several times faster.
  static bool IsCpuOpenGl(const std::string& glRenderer) {
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader", "swrast"})
      if (glRenderer.find(cpu) != std::string::npos) return true;
    return false;
  }

  // `choice`: empty or "auto" for the fastest that works, else an SDL render driver's name.
  // SDL's own setting (SDL_RENDER_DRIVER in the environment) is obeyed when nothing is forced.
  bool CreateRenderer(const std::string& choice, std::string* error) {
    if (!choice.empty() && choice != "auto") {
      int index = DriverIndex(choice);
      if (index < 0) {
        *error = "no renderer named \"" + choice.substr(0, 40) +
                 "\" here (there are: " + DriverNames() + ")";
        return false;
      }
      renderer_ =
          choice == "software" ? CreateSoftwareRenderer() : SDL_CreateRenderer(window_, index, 0);
      if (!renderer_) {
        *error = SdlError(("the " + choice + " renderer could not start").c_str());
        return false;
      }
      whyChosen_ = "as asked";
      return true;
    }
    const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (hint && *hint) {
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
      whyChosen_ = "as SDL_RENDER_DRIVER asks";
    } else {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
      std::string gl = renderer_ ? OpenGlRendererString() : std::string();
      if (renderer_ && IsCpuOpenGl(gl)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = CreateSoftwareRenderer();
        whyChosen_ = "OpenGL here is " + gl.substr(0, 60) + ", drawn by the CPU";
      }
    }
    if (!renderer_) {
      LogInfo(SdlError("no accelerated renderer, drawing in software"));
      renderer_ = CreateSoftwareRenderer();
    }
    if (!renderer_) {
      *error = SdlError("no renderer: SDL could not create one for the window");
      return false;
    }
    return true;
  }

  // ---- EngineBackend ----

  void PumpEvents(Engine& engine) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (!listeners_.empty()) {
        auto snapshot = listeners_;  // a listener may add or remove listeners
        for (auto& l : snapshot) l.fn(e);
      }
      Handle(engine, e);
      if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
    }
  }

  // Straight into the window: no frame is kept for reading back (ReadPixels draws one when
  // asked). A frame the same as the one on screen is neither drawn nor presented: the window
  // keeps showing it (and the software renderer's window surface keeps holding it).
  void Render(Engine& engine) override {
    RenderContext ctx;
    ctx.engine = &engine;
    ctx.renderer = renderer_;
    ctx.textures = textures_.get();
    ctx.width = width_;
    ctx.height = height_;
    if (!engine.DescribeFrame(ctx)) return;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);  // the page behind the board
    SDL_RenderClear(renderer_);
    engine.RunRenderPasses(ctx);
    SDL_RenderPresent(renderer_);
    textures_->Collect();
    hasFrame_ = true;
    frameWidth_ = width_;
    frameHeight_ = height_;
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  SDL_Renderer* Renderer() const override { return renderer_; }
  bool QuitRequested() const override { return quit_; }

  void SetVSync(bool on) override {
    if (SDL_RenderSetVSync(renderer_, on ? 1 : 0) != 0)
      LogOnce(LogLevel::Warning, "sdl-vsync", SdlError("cannot switch vsync"));
  }

  double NowSeconds() const override {
    return static_cast<double>(SDL_GetPerformanceCounter()) / counterFrequency_ + clockOffset_;
  }
  void SleepSeconds(double s) override {
    if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
  }

  // Sleeps until `earliest`, then waits for the deadline or for finger input, whichever comes
  // first. A finger that moves is then shown as soon as it moved rather than up to a frame
  // later, at the price of frames up to twice as often while it moves. Other events do not end
  // the wait (they stay queued for step 1).
  void WaitForFrame(double deadline, double earliest) override {
    SleepSeconds(std::min(earliest, deadline) - NowSeconds());
    for (;;) {
      double now = NowSeconds();
      if (now >= deadline || FingerEventQueued()) return;
      int ms = static_cast<int>(std::ceil((deadline - now) * 1000));
      // Any event ends SDL's wait; one that is not finger input would end the next wait at once
      // again, so after it the rest of the frame is slept.
      if (SDL_WaitEventTimeout(nullptr, ms) == 1 && !FingerEventQueued()) {
        SleepSeconds(deadline - NowSeconds());
        return;
      }
    }
  }

  bool ReadPixels(Engine& engine, Image& out) override {
    if (!hasFrame_) return false;
    int w = width_, h = height_;
    if (w <= 0 || h <= 0) return false;
    out.Resize(w, h);
    SDL_Rect all{0, 0, w, h};
    bool ok = false;
    if (software_ && engine.LastFrameComplete() && frameWidth_ == w && frameHeight_ == h) {
      // The software renderer's window surface still holds the frame it presented.
      ok = SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) ==
           0;
    } else {
      // After a present an OpenGL back buffer holds nothing defined: draw the frame again.
      SDL_Texture* t =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      if (t) {
        SDL_SetRenderTarget(renderer_, t);
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        SDL_RenderClear(renderer_);
        RenderContext ctx;
        ctx.engine = &engine;
        ctx.renderer = renderer_;
        ctx.textures = textures_.get();
        ctx.width = w;
        ctx.height = h;
        ctx.target = t;
        ctx.capture = true;
        engine.RunRenderPasses(ctx);
        ok = SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                                  w * 4) == 0;
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_DestroyTexture(t);
        // An OpenGL back buffer may hold the capture now: the next frame is drawn whole.
        engine.RequestRedraw();
      }
    }
    if (!ok) {
      LogWarning(SdlError("cannot read the screen back"));
      out = Image();
      return false;
    }
    // The screen is opaque; blending may have left the composed alpha just short of full.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
  }

  // ---- SDL-only services ----

  uint64_t AddListener(SdlEventListener fn) {
    uint64_t id = nextListenerId_++;
    listeners_.push_back({id, std::move(fn)});
    return id;
  }
  void RemoveListener(uint64_t id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
  }
  const std::string& rendererName() const { return rendererName_; }
  SDL_Window* window() const { return window_; }
  void SetCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

 private:
  struct Listener {
    uint64_t id;
    SdlEventListener fn;
  };

  void Handle(Engine& engine, const SDL_Event& e) {
    Input& input = engine.input();
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_SYSWMEVENT: {
        // The X event behind the SDL event that follows it: remember when the server made it.
        uint32_t ms = 0;
        serverKind_ = X11EventTime(e.syswm.msg, &ms);
        if (serverKind_ != X11InputKind::NotInput)
          serverTime_ = serverClock_.ToLocal(ms, TicksSeconds(e.syswm.timestamp));
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            if (!closeHandler_ || closeHandler_()) quit_ = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            UpdateSize();
            engine.RequestRedraw();
            break;
          // The window's pixels may be gone (uncovered, shown again, restored from an icon, on
          // another screen of another density): the next frame is drawn and presented.
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            UpdateSize();
            engine.RequestRedraw();
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // The release may never arrive once another window has the mouse.
            if (mouseButtons_ != 0) {
              mouseButtons_ = 0;
              input.PushFingerUp(Input::kMouseId, lastMouse_, EventSeconds(e.window.timestamp));
            }
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture of the renderer is gone (a lost graphics device): upload again.
        textures_ = std::make_unique<TextureCache>(renderer_);
        hasFrame_ = false;
        engine.RequestRedraw();
        break;
      case SDL_RENDER_TARGETS_RESET:
        // The pixels of every render target (the world's canvas) are gone.
        engine.RenderTargetsLost();
        break;
      case SDL_MOUSEBUTTONDOWN: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger already counts
        bool wasUp = mouseButtons_ == 0;
        mouseButtons_ |= SDL_BUTTON(e.button.button);
        lastMouse_ = FromWindow(e.button.x, e.button.y);
        if (wasUp)
          input.PushFingerDown(Input::kMouseId, lastMouse_, input.defaultMousePressure,
                               EventSeconds(e.button.timestamp, X11InputKind::Button));
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || mouseButtons_ == 0) break;
        lastMouse_ = FromWindow(e.motion.x, e.motion.y);
        input.PushFingerMove(Input::kMouseId, lastMouse_, input.defaultMousePressure,
                             EventSeconds(e.motion.timestamp, X11InputKind::Motion));
        break;
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || mouseButtons_ == 0) break;
        mouseButtons_ &= ~SDL_BUTTON(e.button.button);
        lastMouse_ = FromWindow(e.button.x, e.button.y);
        if (mouseButtons_ == 0)
          input.PushFingerUp(Input::kMouseId, lastMouse_,
                             EventSeconds(e.button.timestamp, X11InputKind::Button));
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        Vector2 turn{e.wheel.preciseX * flip, e.wheel.preciseY * flip};
        input.PushWheel(FromWindow(e.wheel.mouseX, e.wheel.mouseY), turn,
                        EventSeconds(e.wheel.timestamp));
        break;
      }
      case SDL_KEYDOWN: {
        int key = KeyCode(e.key.keysym.sym);
        if (key == 0) break;
        KeyPress press;
        press.key = key;
        press.ctrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
        press.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        press.repeat = e.key.repeat != 0;
        input.PushKeyDown(press);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& t = e.tfinger;
        if (t.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse already counts
        int64_t id = TouchSourceId(t.touchId, t.fingerId);
        Vector2 p{t.x * static_cast<float>(width_), (1.0f - t.y) * static_cast<float>(height_)};
        double ts = EventSeconds(t.timestamp);
        if (e.type == SDL_FINGERDOWN)
          input.PushFingerDown(id, p, t.pressure, ts);
        else if (e.type == SDL_FINGERMOTION)
          input.PushFingerMove(id, p, t.pressure, ts);
        else
          input.PushFingerUp(id, p, ts);
        break;
      }
      default:
        break;
    }
  }

  // SDL key codes are the characters printable keys type; the keypad's and the named keys
  // shortcuts use are mapped to the same codes (see KeyPress).
  static int KeyCode(SDL_Keycode sym) {
    if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9)) return sym;
    switch (sym) {
      case SDLK_SPACE:
      case SDLK_PLUS:
      case SDLK_MINUS:
      case SDLK_EQUALS:
        return sym;
      case SDLK_KP_PLUS:
        return '+';
      case SDLK_KP_MINUS:
        return '-';
      case SDLK_ESCAPE:
        return KeyPress::kEscape;
      case SDLK_BACKSPACE:
        return KeyPress::kBackspace;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        return KeyPress::kReturn;
      default:
        break;
    }
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return '1' + (sym - SDLK_KP_1);
    return 0;
  }

  // Window coordinates (top-left origin, window units) to screen pixels (bottom-left, y up).
  Vector2 FromWindow(int x, int y) const {
    return {static_cast<float>(x) * scaleX_,
            static_cast<float>(height_) - static_cast<float>(y) * scaleY_};
  }

  // When an event happened, in NowSeconds. SDL stamps events with its 32-bit millisecond tick
  // count when it pumps them (unwrapped here against the 64-bit one); an X pointer event of
  // `kind` that came with the X server's own time (SDL_SYSWMEVENT just before it) takes that.
  double EventSeconds(Uint32 timestamp, X11InputKind kind = X11InputKind::NotInput) {
    X11InputKind had = serverKind_;
    serverKind_ = X11InputKind::NotInput;
    if (kind != X11InputKind::NotInput && had == kind) return serverTime_;
    return TicksSeconds(timestamp);
  }

  // SDL's 32-bit millisecond tick count in seconds, unwrapped against the 64-bit one.
  static double TicksSeconds(Uint32 timestamp) {
    Uint64 now = SDL_GetTicks64();
    Uint32 behind = static_cast<Uint32>(now) - timestamp;
    return static_cast<double>(now - behind) / 1000.0;
  }

  // Whether SDL's queue holds an event that becomes a finger callback: a touch, a mouse button,
  // or a move with a mouse button held.
  static bool FingerEventQueued() {
    SDL_PumpEvents();
    SDL_Event events[32];
    int n = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < n; ++i) {
      const SDL_Event& e = events[i];
      if (e.type == SDL_MOUSEMOTION ? e.motion.state != 0
                                    : e.type == SDL_MOUSEBUTTONDOWN ||
                                          e.type == SDL_MOUSEBUTTONUP || e.type == SDL_FINGERDOWN ||
                                          e.type == SDL_FINGERUP || e.type == SDL_FINGERMOTION)
        return true;
    }
    return false;
  }

  void UpdateSize() {
    int w = 0, h = 0, ww = 0, wh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    SDL_GetWindowSize(window_, &ww, &wh);
    width_ = w;
    height_ = h;
    scaleX_ = ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f;
    scaleY_ = wh > 0 ? static_cast<float>(h) / static_cast<float>(wh) : 1.0f;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<TextureCache> textures_;
  std::string rendererName_;
  bool videoStarted_ = false;
  bool software_ = false;
  std::string whyChosen_;
  bool hasFrame_ = false;
  bool quit_ = false;
  int width_ = 0, height_ = 0;
  int frameWidth_ = 0, frameHeight_ = 0;
  float scaleX_ = 1, scaleY_ = 1;
  double counterFrequency_ = 1;
  double clockOffset_ = 0;
  X11InputKind serverKind_ = X11InputKind::NotInput;
  double serverTime_ = 0;
  ServerClock serverClock_;
  Uint32 mouseButtons_ = 0;
  Vector2 lastMouse_{};
  std::vector<Listener> listeners_;
  uint64_t nextListenerId_ = 1;
  std::function<bool()> closeHandler_;
};

SdlBackend* SdlBackendOf(Engine& engine) {
  return dynamic_cast<SdlBackend*>(&engine.backend());
}

}  // namespace

std::unique_ptr<Engine> CreateSdlEngine(const EngineOptions& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(options, error)) return nullptr;
  auto engine = std::make_unique<Engine>(std::move(backend));
  engine->SetTargetFrameRate(options.targetFrameRate);
  engine->SetVSync(options.vsync);
  if (options.redrawEveryFrame) engine->SetRedrawEveryFrame(true);
  return engine;
}

bool IsSdlEngine(Engine& engine) {
  return SdlBackendOf(engine) != nullptr;
}

uint64_t AddSdlEventListener(Engine& engine, SdlEventListener listener) {
  SdlBackend* b = SdlBackendOf(engine);
  return b ? b->AddListener(std::move(listener)) : 0;
}

void RemoveSdlEventListener(Engine& engine, uint64_t id) {
  if (SdlBackend* b = SdlBackendOf(engine)) b->RemoveListener(id);
}

uint64_t AddDroppedFileListener(Engine& engine, DroppedFileListener listener) {
  return AddSdlEventListener(engine, [listener = std::move(listener)](const SDL_Event& e) {
    if (e.type == SDL_DROPFILE && e.drop.file) listener(e.drop.file);
  });
}

void RemoveDroppedFileListener(Engine& engine, uint64_t id) {
  RemoveSdlEventListener(engine, id);
}

void SetCloseRequestHandler(Engine& engine, std::function<bool()> handler) {
  if (SdlBackend* b = SdlBackendOf(engine)) b->SetCloseHandler(std::move(handler));
}

SDL_Window* SdlWindow(Engine& engine) {
  SdlBackend* b = SdlBackendOf(engine);
  return b ? b->window() : nullptr;
}

std::string SdlRendererName(Engine& engine) {
  SdlBackend* b = SdlBackendOf(engine);
  return b ? b->rendererName() : std::string();
}

bool SetWindowFullscreen(Engine& engine, bool on) {
  SdlBackend* b = SdlBackendOf(engine);
  SDL_Window* window = b ? b->window() : nullptr;
  if (!window) return false;
  SDL_Point& windowed = b->windowedSize;
  const bool was = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (on && !was) SDL_GetWindowSize(window, &windowed.x, &windowed.y);
  if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    LogWarning(std::string("the window's full screen did not change: ") + SDL_GetError());
    return false;
  }
  if (on || !was) return true;
  if (windowed.x <= 0 || windowed.y <= 0) {
    SDL_Rect display{0, 0, 1280, 800};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display);
    windowed = {display.w * 3 / 4, display.h * 3 / 4};
  }
  SDL_SetWindowSize(window, windowed.x, windowed.y);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  return true;
}

std::optional<bool> WindowFullscreen(Engine& engine) {
  SDL_Window* window = SdlWindow(engine);
  if (!window) return std::nullopt;
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void ShutDownSdl() {
  SDL_Quit();
}

}  // namespace plimsy::platform
