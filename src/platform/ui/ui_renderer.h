// The UI's drawing helpers (inside the platform only): triangles with a texture and a colour in
// screen coordinates, and the UI fonts with the rendered pictures of texts.
// Main thread only. Backends: [x] sdl (SDL_RenderGeometry, SDL2_ttf; platform/sdl/ui_draw.cpp)
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace plimsy::platform::ui {

// Window pixels per screen (drawable) pixel on x and y: 1 unless a high-density window draws
// more pixels than it measures (platform/sdl_engine.h), and 1 for the headless engine.
Vector2 WindowPixelsPerScreenPixel(Engine& engine);

class UiRenderer {
 public:
  // Font files; empty ones are looked up through fontconfig when the first text is drawn.
  UiRenderer(std::string regularFont, std::string boldFont);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws a triangle list given in screen pixels (origin bottom-left, y up) with texture
  // coordinates (when `texture` is set) and one colour that multiplies the texture.
  void DrawTriangles(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                     const std::vector<Vector2>& screen, const std::vector<Vector2>& uv,
                     Color color);

  // Draws an axis-aligned rectangle given in screen pixels (origin bottom-left, y up): the
  // part `uv` of the texture (normalised, top-left origin) tinted by `color`, or a plain
  // rectangle of `color` without a texture. Uses the renderer's rectangle copy, which the
  // software renderer does with its fast blitters.
  void DrawRect(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                const Rect& screen, const Rect& uv, Color color);

  // Draws an axis-aligned rectangle given in screen pixels (origin bottom-left, y up) with
  // round corners of `radius` pixels (at most half its shorter side) in `color`. With `fade`
  // 0 the edge is crisp with smoothed corners; above 0 it fades out over `fade` pixels centred
  // on the edge (soft shadows). Snapped to whole pixels; drawn with rectangle fills and a few
  // small cached corner pictures, so it costs about as much as a plain rectangle.
  void DrawRoundedRect(const RenderContext& context, const Rect& screen, float radius, float fade,
                       Color color);

  // Limits drawing to a screen rectangle (origin bottom-left, y up; whole pixels that the
  // rectangle covers), or to the whole target with null.
  void SetClip(const RenderContext& context, const Rect* screen);

  // The white picture of a text at a pixel size, wrapped at wrapPixels (0: only at line
  // breaks), cached in the Text until its look changes. Null for an empty text or no font.
  std::shared_ptr<Texture> TextPicture(const Text& text, int pixelSize, int wrapPixels);

 private:
  TTF_Font* Font(FontStyle style, int pixelSize);
  bool FontsReady();

  std::string regular_, bold_;
  bool searched_ = false;
  bool ttfStarted_ = false;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;
  // Corner pictures of rounded rectangles by (corner size, radius, fade) in pixels.
  std::shared_ptr<Texture> CornerPicture(int corner, int radius, int fade);
  std::map<std::array<int, 3>, std::shared_ptr<Texture>> corners_;
};

}  // namespace plimsy::platform::ui
