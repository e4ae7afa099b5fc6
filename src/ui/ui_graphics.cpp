// How Image and Text draw (ui/ui.h): they record rectangles, pictures, triangles and rounded
// rectangles into the frame's draw list (ui/ui_draw_list.h), never drawing themselves.
#include <algorithm>
#include <cmath>

#include "ui/ui.h"
#include "ui/ui_draw_list.h"
#include "ui/ui_fonts.h"

namespace plimsy::platform::ui {

// Records the shadow first, because the list is drawn in order and the face must cover it. The
// face then takes the simplest call that can show it: a rounded rectangle, an upright picture or
// rectangle, or else triangles.
void Image::Draw(const UiDrawContext& context, const UiPlacement& placement) const {
  const Rect& full = placement.rect;
  // An empty rectangle has to leave here, as the next steps divide by its width and height.
  if (full.w <= 0 || full.h <= 0 || !context.list) return;
  Color c = DrawColor();
  if (c.a <= 0) return;
  // The rectangle starts at minus pivot times size, so this division recovers the pivot: x -25
  // with width 100 gives 0.25.
  Rect r = DrawRect(full, {-full.x / full.w, -full.y / full.h});
  std::shared_ptr<Texture> tex = sprite ? sprite->texture : texture;
  const Affine& m = placement.toScreen;
  // Without rotation, shear or mirroring, two opposite corners are enough to give the screen
  // rectangle.
  const bool upright = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
  const float scale = placement.PixelScale();
  // A fill amount that is not finite counts as partial, and FillTriangles then yields nothing to
  // draw.
  const bool whole = type == ImageType::Simple || (std::isfinite(fillAmount) && fillAmount >= 1);
  if (upright && shadowColor.a > 0) {
    Vector2 lo = placement.ScreenPoint({r.x + shadowOffset.x, r.y + shadowOffset.y});
    Vector2 hi = placement.ScreenPoint({r.x + r.w + shadowOffset.x, r.y + r.h + shadowOffset.y});
    Color sc = shadowColor;
    sc.a *= stateTint.a * color.a;  // a fading image takes its shadow along
    // An opaque plain image hides most of its shadow: that part is not drawn.
    RoundedRectCover cover;
    Vector2 clo = placement.ScreenPoint({r.x, r.y}),
            chi = placement.ScreenPoint({r.x + r.w, r.y + r.h});
    cover.screen = {clo.x, clo.y, chi.x - clo.x, chi.y - clo.y};
    cover.radius = cornerRadius * scale;
    // A texture may have clear pixels, a partial fill leaves gaps and a lower alpha shows what
    // lies beneath, so in those cases the whole shadow is needed.
    bool opaque = !tex && whole && c.a >= 1;
    // The blur is kept to at least one pixel, since a fade of 0 means a crisp edge.
    context.list->DrawRoundedRect({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, cornerRadius * scale,
                                  std::max(shadowBlur * scale, 1.0f), sc,
                                  opaque ? &cover : nullptr);
  }
  // Only here does cornerRadius shape the face; textured, rotated or partly filled images keep
  // square corners.
  if (upright && !tex && whole && cornerRadius > 0) {
    Vector2 lo = placement.ScreenPoint({r.x, r.y}),
            hi = placement.ScreenPoint({r.x + r.w, r.y + r.h});
    context.list->DrawRoundedRect({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, cornerRadius * scale, 0,
                                  c);
    return;
  }
  Rect uvRect{0, 0, 1, 1};  // in normalised texture coordinates, top-left origin
  if (sprite && tex && tex->width() > 0 && tex->height() > 0) {
    float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    uvRect = {sprite->rect.x / tw, sprite->rect.y / th, sprite->rect.w / tw, sprite->rect.h / th};
  }
  // Sprite rectangles with fractional edges go to the triangles below, because SDL's rectangle
  // copy takes whole source pixels.
  bool wholePixels = !sprite || (sprite->rect.x == std::floor(sprite->rect.x) &&
                                 sprite->rect.y == std::floor(sprite->rect.y) &&
                                 sprite->rect.w == std::floor(sprite->rect.w) &&
                                 sprite->rect.h == std::floor(sprite->rect.h));
  if (whole && wholePixels && upright) {
    Vector2 lo = placement.ScreenPoint({r.x, r.y}),
            hi = placement.ScreenPoint({r.x + r.w, r.y + r.h});
    Rect at{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    if (tex)
      context.list->DrawPicture(tex, at, uvRect, c);
    else
      context.list->DrawRect(tex, at, uvRect, c);
    return;
  }
  // A simple image that could not go as a rectangle borrows a full horizontal fill, which is two
  // triangles over the unit square.
  std::vector<Vector2> unit =
      type == ImageType::Filled ? FillTriangles(fillMethod, fillOrigin, fillAmount, fillClockwise)
                                : FillTriangles(FillMethod::Horizontal, FillOrigin::Left, 1, true);
  if (unit.empty()) return;
  std::vector<Vector2> screen(unit.size()), uv(unit.size());
  for (size_t i = 0; i < unit.size(); ++i) {
    Vector2 n = unit[i];
    screen[i] = placement.ScreenPoint({r.x + n.x * r.w, r.y + n.y * r.h});
    // The unit square has y up but textures start at the top, so n.y = 1 maps to the top edge of
    // uvRect.
    uv[i] = {uvRect.x + n.x * uvRect.w, uvRect.y + (1 - n.y) * uvRect.h};
  }
  context.list->DrawTriangles(tex, screen, uv, c);
}

// Has the text rendered at its size on screen, then divides the picture's size by the scale to
// align it in local units.
void Text::Draw(const UiDrawContext& context, const UiPlacement& placement) const {
  const Rect& r = placement.rect;
  float scale = placement.PixelScale();
  if (!context.list || !context.texts || scale <= 0 || text.empty()) return;
  Color c = DrawColor();
  if (c.a <= 0) return;
  int pixelSize = std::clamp(static_cast<int>(std::lround(fontSize * scale)), 1, 1024);
  // At least 1, because 0 would turn wrapping off for a very narrow element.
  int wrap = horizontalOverflow == HorizontalWrapMode::Wrap
                 ? std::max(1, static_cast<int>(std::lround(r.w * scale)))
                 : 0;
  std::shared_ptr<Texture> picture = context.texts->TextPicture(*this, pixelSize, wrap);
  if (!picture) return;
  float w = static_cast<float>(picture->width()) / scale;
  float h = static_cast<float>(picture->height()) / scale;
  // The alignment value counts columns left to right, then rows top to bottom: 4 gives 1 and 1,
  // the centre both ways.
  int horizontal = static_cast<int>(alignment) % 3, vertical = static_cast<int>(alignment) / 3;
  float x = horizontal == 0 ? r.x : horizontal == 1 ? r.x + 0.5f * (r.w - w) : r.x + r.w - w;
  float y = vertical == 0 ? r.y + r.h - h : vertical == 1 ? r.y + 0.5f * (r.h - h) : r.y;

  Vector2 p0 = placement.ScreenPoint({x, y});
  Vector2 p1 = placement.ScreenPoint({x + w, y});
  Vector2 p2 = placement.ScreenPoint({x + w, y + h});
  Vector2 p3 = placement.ScreenPoint({x, y + h});
  const Affine& m = placement.toScreen;
  if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
    // Unrotated: put the picture's pixels on whole screen pixels, so the text stays crisp.
    float left = std::round(p0.x), top = std::round(p3.y);
    // The size comes from the picture, not from rounded corners, which could differ by a pixel and
    // force a rescale.
    float pw = static_cast<float>(picture->width()), ph = static_cast<float>(picture->height());
    p0 = {left, top - ph};
    p1 = {left + pw, top - ph};
    p2 = {left + pw, top};
    context.list->DrawPicture(picture, {left, top - ph, pw, ph}, {0, 0, 1, 1}, c);
    return;
  }
  std::vector<Vector2> screen{p0, p1, p2, p0, p2, p3};
  std::vector<Vector2> uv{{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
  context.list->DrawTriangles(picture, screen, uv, c);
}

}  // namespace plimsy::platform::ui
