// platform/sdl_engine.h: the engine in a real SDL window: window, renderer, event pump.
// Main thread only (SDL's video and event functions must run on the thread that started them).
// Backends: [x] sdl (platform/sdl/sdl_backend.cpp)  [ ] headless (use HeadlessEngine instead)
//
// The window is resizable and high-DPI aware: everything is rendered in drawable pixels, and
// window coordinates of mouse events are converted to drawable pixels. Screen positions handed
// to Input have their origin at the bottom-left corner with y up (platform/camera.h): SDL's
// top-left y is flipped as a continuous coordinate, y = height - sdlY.
//
// Renderer (EngineOptions::renderer): a named SDL render driver when one is asked for, else the
// fastest that works: an accelerated one, except that an OpenGL drawn by the CPU (Mesa's
// llvmpipe, as under Xvfb or without a graphics driver) gives way to SDL's software renderer,
// which draws the same frame several times faster; SDL_RENDER_DRIVER in the environment is
// obeyed as SDL does. The software renderer draws into the window's own pixels (SDL's
// framebuffer acceleration, an OpenGL upload of them every frame, is switched off).
// SDL_VIDEODRIVER=dummy gives a window without a display, drawn in software.
//
// Frames are drawn straight into the window; none is kept for reading back.
// Camera::CaptureScreen draws the last frame again into a texture and reads that (the software
// renderer reads its window surface when the frame there is whole).
//
// Input (step 1 of the frame, platform/engine.h):
//   - touch: SDL_FINGERDOWN/MOTION/UP, normalised positions scaled to drawable pixels, with the
//     pressure SDL reports; touch events that SDL made from the mouse (touchId ==
//     SDL_MOUSE_TOUCHID) are dropped, the mouse already counts once;
//   - the mouse is finger Input::kMouseId while a button is held, with the pressure
//     Input::defaultMousePressure; mouse events that SDL made from touch (which ==
//     SDL_TOUCH_MOUSEID) are dropped, so nothing is drawn twice; losing the window focus while
//     a button is held ends the press;
//   - the mouse wheel (SDL_MOUSEWHEEL, at the pointer's position, with SDL's fractional
//     amounts and its flipped direction undone) reaches Input::OnWheel;
//   - each push carries the event's timestamp in seconds on the backend's clock
//     (EngineBackend::NowSeconds): for X pointer events the X server's time of the event (read
//     from SDL's window-manager messages), so that the time it waited in the queue counts;
//     otherwise the time SDL pumped it;
//   - closing the window makes Engine::Run return, unless a close-request handler keeps it
//     open (SetCloseRequestHandler); SDL_QUIT (which SDL raises on SIGINT and SIGTERM) always
//     does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"

union SDL_Event;
struct SDL_Window;

namespace plimsy::platform {

// Opens the window and its renderer and returns the engine that runs in it, with the options'
// frame-rate cap and vsync applied. On failure (no display, no video driver, no renderer) it
// returns null and `error` (if given) holds one line saying what is missing.
std::unique_ptr<Engine> CreateSdlEngine(const EngineOptions& options, std::string* error);

// Whether `engine` runs in an SDL window (and not headless).
bool IsSdlEngine(Engine& engine);

// Sees every SDL event the pump reads, before Input gets the finger events of it (dropped
// files, text input, window changes for other facilities). Returns an id for
// RemoveSdlEventListener, or 0 when `engine` is not an SDL engine.
using SdlEventListener = std::function<void(const SDL_Event&)>;
uint64_t AddSdlEventListener(Engine& engine, SdlEventListener listener);
void RemoveSdlEventListener(Engine& engine, uint64_t id);

// Hears each file dropped on the window, with its path (UTF-8), in step 1 as the pump reads the
// drop (the picture picker imports dropped pictures this way). Returns an id for
// RemoveDroppedFileListener, or 0 when `engine` is not an SDL engine.
using DroppedFileListener = std::function<void(const std::string& path)>;
uint64_t AddDroppedFileListener(Engine& engine, DroppedFileListener listener);
void RemoveDroppedFileListener(Engine& engine, uint64_t id);

// Asked, in step 1, each time the user closes the window: true lets it close (Engine::Run
// returns), false keeps it open (the handler may call Engine::Quit later). Without a handler
// the window closes. Does nothing when `engine` is not an SDL engine.
void SetCloseRequestHandler(Engine& engine, std::function<bool()> handler);

// The engine's SDL window (title, size, fullscreen changes), or null when not an SDL engine.
SDL_Window* SdlWindow(Engine& engine);

// Puts the engine's window to full screen (the desktop's size) or back, at once; false without
// an SDL window, or when SDL refused (logged). Back from full screen the window gets the size it
// had when it last went to full screen (for a window that started full screen, three quarters
// of its display), centred: without a window manager (a kiosk, a bare X server) nothing else
// would shrink it.
bool SetWindowFullscreen(Engine& engine, bool on);
// Whether the engine's window is full screen; nothing without an SDL window.
std::optional<bool> WindowFullscreen(Engine& engine);

// Shuts SDL down at the end of the program, after the last engine is gone.
void ShutDownSdl();

// The name of the SDL renderer in use ("opengl", "software", ...), empty when not an SDL engine.
std::string SdlRendererName(Engine& engine);

}  // namespace plimsy::platform
