// The UI's draw list: what the canvases draw in a frame, as plain data in draw order. The UI pass
// records its graphics into it (Graphic::Draw, ui/ui.h), describes the frame by it (platform/engine.h,
// steps 5 and 6: the description is a hash of the list) and, when the frame is to be drawn, hands
// that same list to the submitter (UiRenderer, ui/ui_renderer.h), so what is drawn is exactly
// what was described. Coordinates are screen pixels (origin bottom-left, y up); textures are
// kept by reference; a text is drawn as its picture (UiTextPictures, ui/ui_fonts.h).
// Main thread only. Backends: none (plain data; drawn by ui/sdl/ui_submit.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/texture.h"
#include "ui/rounded_rect_mesh.h"
#include "util/math.h"

namespace plimsy::platform::ui {

enum class UiDrawKind : uint8_t { Triangles, Rect, Picture, RoundedRect, Clip, NoClip };

// One recorded call; the fields its kind uses are set.
struct UiDrawCall {
  UiDrawKind kind = UiDrawKind::Rect;
  std::shared_ptr<Texture> texture;  // Triangles, Rect, Picture (null: plain colour)
  Rect screen, uv;                   // uv: normalised, top-left origin
  Color color;
  float radius = 0, fade = 0;  // RoundedRect
  bool hasCover = false;
  RoundedRectCover cover;
  uint32_t first = 0, count = 0, uvCount = 0;  // Triangles: their points in the list's points
};

class UiDrawList {
 public:
  // Forgets the calls (keeping the memory) for the next frame's.
  void Clear();

  // A triangle list with texture coordinates (when `texture` is set; the first as many as
  // there are points are kept) and one colour that multiplies the texture.
  void DrawTriangles(const std::shared_ptr<Texture>& texture, const std::vector<Vector2>& screen,
                     const std::vector<Vector2>& uv, Color color);
  // An axis-aligned rectangle: the part `uv` of the texture tinted by `color`, or a plain
  // rectangle of `color` without a texture.
  void DrawRect(const std::shared_ptr<Texture>& texture, const Rect& screen, const Rect& uv,
                Color color);
  // The same for a picture drawn upright on whole pixels (icons, texts), which the submitter
  // may draw from a prepared copy.
  void DrawPicture(const std::shared_ptr<Texture>& texture, const Rect& screen, const Rect& uv,
                   Color color);
  // A rounded rectangle (ui/rounded_rect_mesh.h), less what `cover` hides.
  void DrawRoundedRect(const Rect& screen, float radius, float fade, Color color,
                       const RoundedRectCover* cover = nullptr);
  // Limits the calls after it to a screen rectangle (the whole pixels it covers), or to the
  // whole target with null.
  void SetClip(const Rect* screen);

  // Describes the calls into `description`: every kind, rectangle, point, colour, clip and
  // texture (a texture by its identity, content version, size and filter), in order.
  void Describe(FrameDescription& description) const;

  const std::vector<UiDrawCall>& calls() const { return calls_; }
  // The points of a Triangles call, and its texture coordinates.
  const Vector2* Points(const UiDrawCall& call) const { return points_.data() + call.first; }
  const Vector2* Uvs(const UiDrawCall& call) const {
    return points_.data() + call.first + call.count;
  }

 private:
  void Add(UiDrawCall call);
  std::vector<UiDrawCall> calls_;
  std::vector<Vector2> points_;
  FrameDescription described_;  // the calls so far
};

}  // namespace plimsy::platform::ui
