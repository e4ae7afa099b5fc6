// The UI's drawing helpers (inside the platform only): triangles with a texture and a colour in
// screen coordinates, and the UI fonts with the rendered pictures of texts.
// Main thread only. Backends: [x] sdl (SDL_RenderGeometry, SDL2_ttf; ui/sdl/ui_draw.cpp)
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

#include "os/engine.h"
#include "ui/ui.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Texture;
struct SDL_Renderer;

namespace plimsy::platform::ui {

// Window pixels per screen (drawable) pixel on x and y: 1 unless a high-density window draws
// more pixels than it measures (os/sdl_engine.h), and 1 for the headless engine.
Vector2 WindowPixelsPerScreenPixel(Engine& engine);

class UiRenderer {
 public:
  // Font files; empty ones are looked up through fontconfig when the first text is drawn.
  UiRenderer(std::string regularFont, std::string boldFont);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Called by the UI pass before it draws a frame: ages the prepared pictures (below).
  void BeginFrame(const RenderContext& context);

  // Draws a triangle list given in screen pixels (origin bottom-left, y up) with texture
  // coordinates (when `texture` is set) and one colour that multiplies the texture.
  void DrawTriangles(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                     const std::vector<Vector2>& screen, const std::vector<Vector2>& uv,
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
  // on the edge (soft shadows). `cover`, when given, is an opaque rounded rectangle (screen
  // pixels, and its radius) that will be drawn over this one, whose hidden parts are skipped.
  // Snapped to whole pixels; drawn with rectangle fills and small prepared corner and edge
  // pictures, so it costs little more than a plain rectangle.
  struct Cover {
    Rect screen;
    float radius = 0;
  };
  void DrawRoundedRect(const RenderContext& context, const Rect& screen, float radius, float fade,
                       Color color, const Cover* cover = nullptr);

  // Limits drawing to a screen rectangle (origin bottom-left, y up; whole pixels that the
  // rectangle covers), or to the whole target with null.
  void SetClip(const RenderContext& context, const Rect* screen);

  // Recording (the UI pass describes its frame before it draws, os/engine.h): between
  // BeginRecording and EndRecording the five drawing functions above draw nothing; they keep
  // what they were asked to draw and describe it into `description` (every rectangle, point,
  // colour, clip and texture, a texture by its identity, content version, size and filter).
  // Replay then draws what was kept, as the calls would have. Graphic::Draw draws only through
  // these functions, so the description is all the UI draws.
  void BeginRecording();
  void EndRecording(FrameDescription& description);
  void Replay(const RenderContext& context);
  bool HasRecording() const { return recorded_; }

  // The white picture of a text at a pixel size, wrapped at wrapPixels (0: only at line
  // breaks), cached in the Text until its look changes. Null for an empty text or no font.
  std::shared_ptr<Texture> TextPicture(const Text& text, int pixelSize, int wrapPixels);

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
  // What recording keeps of one call.
  enum class CallKind : uint8_t { Triangles, Rect, Picture, RoundedRect, Clip, NoClip };
  struct Call {
    CallKind kind = CallKind::Rect;
    std::shared_ptr<Texture> texture;
    Rect screen, uv;
    Color color;
    float radius = 0, fade = 0;
    bool hasCover = false;
    Cover cover;
    uint32_t first = 0, count = 0, uvCount = 0;  // Triangles: their points in points_
  };
  // Adds the call to the frame's description and keeps it to be drawn.
  void Record(Call call);
  // A call that copies a picture (or fills a rectangle) into `screen`.
  static Call PictureCall(CallKind kind, const std::shared_ptr<Texture>& texture,
                          const Rect& screen, const Rect& uv, Color color);
  void Describe(const Call& call);
  void DrawTrianglesNow(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                        const Vector2* screen, size_t count, const Vector2* uv, size_t uvCount,
                        Color color);
  bool recording_ = false, recorded_ = false, wantsAnotherFrame_ = false;
  std::vector<Call> calls_;
  std::vector<Vector2> points_;
  FrameDescription recordedDescription_;

  TTF_Font* Font(FontStyle style, int pixelSize);
  bool FontsReady();
  void DropPrepared();

  std::string regular_, bold_;
  bool searched_ = false;
  bool ttfStarted_ = false;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;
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
