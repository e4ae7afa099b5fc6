// The UI's drawing backend for one render target: the submitter that draws a UI draw list
// (ui/ui_draw_list.h) with the renderer, and the fonts that make the texts' pictures
// (ui/ui_fonts.h). Graphics never draw through it: they record into the list, which the UI pass
// describes and then submits here (platform/engine.h, steps 5 and 6).
// Main thread only. Backends: [x] sdl (SDL_RenderGeometry, SDL_RenderCopy and fills, prepared
// pictures; ui/sdl/ui_submit.cpp)
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "ui/rounded_rect_mesh.h"
#include "ui/ui.h"
#include "ui/ui_draw_list.h"
#include "ui/ui_fonts.h"

struct SDL_Texture;
struct SDL_Renderer;

namespace plimsy::platform::ui {

// Window pixels per screen (drawable) pixel on x and y: 1 unless a high-density window draws
// more pixels than it measures (platform/sdl_engine.h), and 1 for the headless engine.
// (ui/sdl/ui_window.cpp)
Vector2 WindowPixelsPerScreenPixel(Engine& engine);

class UiRenderer {
 public:
  // Font files for the text pictures (UiTextPictures).
  UiRenderer(std::string regularFont, std::string boldFont);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  UiTextPictures& Texts() { return texts_; }

  // Called by the UI pass before it draws a frame: ages the prepared pictures (below).
  void BeginFrame(const RenderContext& context);

  // Draws the calls of `list` in order, each as the drawing function below of its kind.
  void Submit(const RenderContext& context, const UiDrawList& list);

  // Draws a triangle list given in screen pixels (origin bottom-left, y up) with texture
  // coordinates (the first uvCount points, when `texture` is set) and one colour that
  // multiplies the texture.
  void DrawTriangles(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                     const Vector2* screen, size_t count, const Vector2* uv, size_t uvCount,
                     Color color);

  // Draws an axis-aligned rectangle given in screen pixels (origin bottom-left, y up): the
  // part `uv` of the texture (normalised, top-left origin) tinted by `color`, or a plain
  // rectangle of `color` without a texture. Uses the renderer's rectangle copy, which the
  // software renderer does with its fast blitters (an opaque plain rectangle without blending).
  void DrawRect(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                const Rect& screen, const Rect& uv, Color color);

  // The same for a picture drawn upright on whole pixels (icons, texts): from the second frame
  // in a row at the same size and colour, a prepared copy is drawn instead (see below).
  void DrawPicture(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                   const Rect& screen, const Rect& uv, Color color);

  // Draws an axis-aligned rectangle given in screen pixels (origin bottom-left, y up) with
  // round corners of `radius` pixels (at most half its shorter side) in `color`. With `fade`
  // 0 the edge is crisp with smoothed corners; above 0 it fades out over `fade` pixels centred
  // on the edge (soft shadows). `cover`, when given, is an opaque rounded rectangle that will
  // be drawn over this one, whose hidden parts are skipped. Snapped to whole pixels; drawn as
  // the pieces of its mesh (ui/rounded_rect_mesh.h): rectangle fills and small prepared corner
  // and edge pictures, so it costs little more than a plain rectangle.
  using Cover = RoundedRectCover;
  void DrawRoundedRect(const RenderContext& context, const Rect& screen, float radius, float fade,
                       Color color, const Cover* cover = nullptr);

  // Limits drawing to a screen rectangle (origin bottom-left, y up; whole pixels that the
  // rectangle covers), or to the whole target with null.
  void SetClip(const RenderContext& context, const Rect* screen);

  // Prepared pictures: made for the render target, in its own pixel format, at the size they
  // are drawn and with their colour baked in, so that the software renderer copies them with
  // its fast blitters (no scaling, no colour modulation: about five times faster). One is made
  // the second frame in a row it is asked for, so sizes and colours that change every frame (an
  // animation) are drawn the slow way instead of filling the cache; unused ones are dropped
  // after two seconds of frames. Null when there is none (yet).
  struct PreparedKey {
    std::array<uint64_t, 5> words{};
    friend auto operator<=>(const PreparedKey&, const PreparedKey&) = default;
  };
  SDL_Texture* Prepared(const RenderContext& context, const PreparedKey& key, int width, int height,
                        const std::function<void(platform::Image&)>& paint);
  size_t PreparedCount() const { return prepared_.size(); }
  // Whether a picture was asked for that the next frame will make: that frame is then to be
  // drawn even if it describes the same (its copy is not quite the same picture). Clears it.
  bool TakeWantsAnotherFrame() { return std::exchange(wantsAnotherFrame_, false); }

 private:
  void DropPrepared();

  UiTextPictures texts_;
  bool wantsAnotherFrame_ = false;
  RoundedRectMesh mesh_;  // reused by DrawRoundedRect
  // Corner pictures of rounded rectangles by (corner size, radius, fade) in pixels, white, for
  // the slow way (colour modulation).
  std::shared_ptr<Texture> CornerPicture(int corner, int radius, int fade);
  std::map<std::array<int, 3>, std::shared_ptr<Texture>> corners_;

  struct PreparedEntry {
    SDL_Texture* texture = nullptr;
    int64_t lastUsed = 0;
    size_t bytes = 0;
  };
  std::map<PreparedKey, PreparedEntry> prepared_;
  std::map<PreparedKey, int64_t> asked_;  // keys without a picture, by the frame last asked
  int64_t frame_ = 0;
  uint64_t preparedCache_ = 0;  // the serial of the texture cache whose renderer owns them
  SDL_Renderer* preparedRenderer_ = nullptr;
  uint32_t format_ = 0;
  size_t preparedBytes_ = 0;
};

}  // namespace plimsy::platform::ui
