// The window's pixels per screen pixel for the UI (ui/ui_renderer.h).
#include <SDL.h>

#include "platform/sdl_engine.h"
#include "ui/ui_renderer.h"

namespace plimsy::platform::ui {

Vector2 WindowPixelsPerScreenPixel(Engine& engine) {
  SDL_Window* window = SdlWindow(engine);
  int w = engine.ScreenWidth(), h = engine.ScreenHeight(), ww = 0, wh = 0;
  if (!window || w <= 0 || h <= 0) return {1, 1};
  SDL_GetWindowSize(window, &ww, &wh);
  if (ww <= 0 || wh <= 0) return {1, 1};
  return {static_cast<float>(ww) / static_cast<float>(w),
          static_cast<float>(wh) / static_cast<float>(h)};
}

}  // namespace plimsy::platform::ui
