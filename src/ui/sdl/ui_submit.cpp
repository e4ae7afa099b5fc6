// The submitter of the UI's draw list (ui/ui_renderer.h): each call drawn with SDL_Renderer:
// rectangles and pictures as rectangle copies and fills (pictures from prepared copies when
// they can be), triangles with SDL_RenderGeometry, rounded rectangles as the pieces of their
// meshes (ui/rounded_rect_mesh.h), clips as the renderer's clip rectangle.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/texture.h"
#include "ui/rounded_rect_mesh.h"
#include "ui/ui_draw_list.h"
#include "ui/ui_renderer.h"

namespace plimsy::platform::ui {
namespace {

// Rounds to the nearest byte after clamping, so a value outside 0..1 saturates instead of
// wrapping: 0.5 gives 127.5 and then 128, and 1.3 gives 255.
uint8_t ColorByte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

}  // namespace

// ---- UiRenderer -----------------------------------------------------------------------------

UiRenderer::UiRenderer(std::string regularFont, std::string boldFont)
    : texts_(std::move(regularFont), std::move(boldFont)) {}

UiRenderer::~UiRenderer() {
  // prepared_ holds raw SDL textures that are freed only by hand, so they have to be released
  // before the map goes.
  DropPrepared();
}

// ---- Prepared pictures ------------------------------------------------------------------------

void UiRenderer::DropPrepared() {
  // Textures of a renderer that is gone went with it.
  if (TextureCache::IsAlive(preparedCache_))
    for (auto& [key, entry] : prepared_) SDL_DestroyTexture(entry.texture);
  // The entries go even when their renderer is gone and nothing was destroyed, because the
  // pointers left in them would dangle.
  prepared_.clear();
  asked_.clear();
  preparedBytes_ = 0;
}

// Has to run before the frame's Submit: it moves the frame counter that Prepared compares requests
// against, and it binds the prepared pictures to the current renderer and texture cache.
void UiRenderer::BeginFrame(const RenderContext& context) {
  ++frame_;
  // A different serial means a different texture cache, so pictures made for the old one can't be
  // reused. They are dropped before preparedCache_ changes, since DropPrepared uses the old serial
  // to tell whether they can still be destroyed.
  if (context.textures && context.textures->serial() != preparedCache_) {
    DropPrepared();
    preparedCache_ = context.textures->serial();
    preparedRenderer_ = context.renderer;
    SDL_RendererInfo info;
    // The renderer's first format replaces this default only if it is a plain one of 4 bytes per
    // pixel, because Prepared sizes its buffer and its row pitch for exactly that.
    format_ = SDL_PIXELFORMAT_ARGB8888;
    if (context.renderer && SDL_GetRendererInfo(context.renderer, &info) == 0 &&
        info.num_texture_formats > 0 && SDL_BYTESPERPIXEL(info.texture_formats[0]) == 4 &&
        !SDL_ISPIXELFORMAT_FOURCC(info.texture_formats[0]))
      format_ = info.texture_formats[0];
  }
  // A picture last used in frame 100 passes the sweep at frame 210 and goes in the one at 240, the
  // first sweep more than 120 frames later.
  constexpr int64_t kKeepFrames = 120;
  // 48 MiB, counted at 4 bytes per pixel: a 1024 x 1024 picture takes 4 MiB, so twelve of them
  // fit.
  constexpr size_t kMaxBytes = 48u << 20;
  if (frame_ % 30 == 0 || preparedBytes_ > kMaxBytes) {
    for (auto it = prepared_.begin(); it != prepared_.end();) {
      // Over the budget, pictures not used in the previous frame go too, until the total fits
      // again. Those used in the previous frame stay even if the total is still too high,
      // otherwise a full screen would rebuild its pictures over and over.
      if (it->second.lastUsed < frame_ - kKeepFrames ||
          (preparedBytes_ > kMaxBytes && it->second.lastUsed < frame_ - 1)) {
        SDL_DestroyTexture(it->second.texture);
        preparedBytes_ -= it->second.bytes;
        it = prepared_.erase(it);
      } else {
        ++it;
      }
    }
    // Requests older than the previous frame no longer count towards making a picture, so dropping
    // them loses nothing and keeps the map small.
    std::erase_if(asked_, [this](const auto& a) { return a.second < frame_ - 1; });
  }
}

// Returns the texture for `key`, painting it on the second consecutive frame that asks for it. A
// null result means the caller must draw some other way this time. The texture stays owned by
// prepared_, and `paint` is called, if at all, before this returns.
SDL_Texture* UiRenderer::Prepared(const RenderContext& context, const PreparedKey& key, int width,
                                  int height, const std::function<void(platform::Image&)>& paint) {
  // Only the renderer and cache seen by BeginFrame will do, as the stored textures belong to them.
  // The size limit keeps one pixel buffer at 64 MiB or less.
  if (!context.renderer || !context.textures || context.renderer != preparedRenderer_ ||
      context.textures->serial() != preparedCache_ || width <= 0 || height <= 0 || width > 4096 ||
      height > 4096)
    return nullptr;
  if (auto it = prepared_.find(key); it != prepared_.end()) {
    // Marks the picture as in use, which is what protects it from the sweep in BeginFrame.
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  // Made only when it was also asked for in the frame before; until then the next frame is
  // drawn even if it is the same, so that a still screen ends up as a redrawn one would be.
  auto [asked, fresh] = asked_.try_emplace(key, frame_);
  // The second condition covers a picture asked for twice within one frame, such as an icon drawn
  // in two places: that is not yet a second frame.
  if (fresh || asked->second >= frame_) {
    wantsAnotherFrame_ = true;
    return nullptr;
  }
  // There was a gap, so the wait starts again: asked for in frame 10 and next in frame 12, it is
  // recorded as 12 and made in frame 13 if asked for then.
  if (asked->second < frame_ - 1) {
    asked->second = frame_;
    wantsAnotherFrame_ = true;
    return nullptr;
  }
  // Erased before the work starts, so if a step below fails, the next request counts as a first
  // one and the two-frame wait repeats.
  asked_.erase(asked);
  platform::Image picture(width, height);
  paint(picture);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // RGBA32 names the byte order in memory, red first, on little and big endian machines alike,
  // which is how Image stores its pixels.
  if (SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), width * 4,
                        format_, pixels.data(), width * 4) != 0)
    return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(context.renderer, format_, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  // The entry is added only once the texture exists, so a hit in the map never yields a null
  // texture.
  PreparedEntry& entry = prepared_[key];
  entry.texture = texture;
  entry.lastUsed = frame_;
  entry.bytes = pixels.size();
  preparedBytes_ += entry.bytes;
  return texture;
}

// ---- Submission -----------------------------------------------------------------------------

void UiRenderer::Submit(const RenderContext& context, const UiDrawList& list) {
  // Calls are drawn in list order, so later ones cover earlier ones, and a clip holds for the
  // calls after it until the next Clip or NoClip.
  for (const UiDrawCall& c : list.calls()) {
    switch (c.kind) {
      case UiDrawKind::Triangles:
        DrawTriangles(context, c.texture, list.Points(c), c.count, list.Uvs(c), c.uvCount, c.color);
        break;
      case UiDrawKind::Rect:
        DrawRect(context, c.texture, c.screen, c.uv, c.color);
        break;
      case UiDrawKind::Picture:
        DrawPicture(context, c.texture, c.screen, c.uv, c.color);
        break;
      case UiDrawKind::RoundedRect:
        DrawRoundedRect(context, c.screen, c.radius, c.fade, c.color,
                        c.hasCover ? &c.cover : nullptr);
        break;
      case UiDrawKind::Clip:
        SetClip(context, &c.screen);
        break;
      case UiDrawKind::NoClip:
        SetClip(context, nullptr);
        break;
    }
  }
}

// ---- Drawing --------------------------------------------------------------------------------

void UiRenderer::DrawTriangles(const RenderContext& context,
                               const std::shared_ptr<Texture>& texture, const Vector2* screen,
                               size_t count, const Vector2* uv, size_t uvCount, Color color) {
  if (!context.renderer || count == 0) return;
  SDL_Texture* sdlTexture = nullptr;
  if (texture) {
    if (!context.textures) return;
    sdlTexture = context.textures->Get(texture);
    // A textured call whose texture can't be had is skipped, since passing null on to SDL would
    // draw plain coloured triangles instead.
    if (!sdlTexture) return;
  }
  static std::vector<SDL_Vertex> vertices;  // main thread only; reused between draws
  vertices.resize(count);
  SDL_Color c{ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ColorByte(color.a)};
  const float height = static_cast<float>(context.height);
  for (size_t i = 0; i < count; ++i) {
    SDL_Vertex& v = vertices[i];
    v.position = {screen[i].x, height - screen[i].y};  // SDL's y points down
    v.color = c;
    // Points without a matching uv take the texture's top-left corner, which keeps the read within
    // uvCount.
    v.tex_coord = sdlTexture && i < uvCount ? SDL_FPoint{Clamp01(uv[i].x), Clamp01(uv[i].y)}
                                            : SDL_FPoint{0, 0};
  }
  // Without an index list SDL takes the vertices three at a time, so the points have to come as
  // whole triangles.
  SDL_RenderGeometry(context.renderer, sdlTexture, vertices.data(),
                     static_cast<int>(vertices.size()), nullptr, 0);
}

void UiRenderer::DrawRect(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                          const Rect& screen, const Rect& uv, Color color) {
  if (!context.renderer || screen.w <= 0 || screen.h <= 0) return;
  // The rectangle's y is its bottom edge measured upwards, while SDL wants the top edge measured
  // downwards: in a target 600 high, y 100 and h 50 give 600 - 100 - 50 = 450.
  SDL_FRect dst{screen.x, static_cast<float>(context.height) - screen.y - screen.h, screen.w,
                screen.h};
  Uint8 r = ColorByte(color.r), g = ColorByte(color.g), b = ColorByte(color.b),
        a = ColorByte(color.a);
  if (!texture) {
    SDL_SetRenderDrawColor(context.renderer, r, g, b, a);
    // An opaque fill needs no blending, which the software renderer does many times faster.
    if (a == 255) SDL_SetRenderDrawBlendMode(context.renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(context.renderer, &dst);
    // The draw blend mode stays set on the renderer. Translucent fills here don't set it
    // themselves and count on finding BLEND, so it has to be put back.
    if (a == 255) SDL_SetRenderDrawBlendMode(context.renderer, SDL_BLENDMODE_BLEND);
    return;
  }
  if (!context.textures) return;
  SDL_Texture* sdl = context.textures->Get(texture);
  if (!sdl) return;
  float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  // uv is a fraction of the texture with a top-left origin, so it needs no flip: on a texture 64
  // wide, x 0.25 and w 0.5 become pixel 16 and 32 pixels.
  SDL_Rect src{static_cast<int>(std::lround(uv.x * tw)), static_cast<int>(std::lround(uv.y * th)),
               static_cast<int>(std::lround(uv.w * tw)), static_cast<int>(std::lround(uv.h * th))};
  SDL_SetTextureColorMod(sdl, r, g, b);
  SDL_SetTextureAlphaMod(sdl, a);
  SDL_RenderCopyF(context.renderer, sdl, &src, &dst);
  // The texture may be shared with other drawers, which expect no modulation.
  SDL_SetTextureColorMod(sdl, 255, 255, 255);
  SDL_SetTextureAlphaMod(sdl, 255);
}

namespace {

// Red sits in the lowest byte and alpha in the fourth: opaque red is 0xFF0000FF. Colours that
// round to the same bytes share one prepared picture.
uint64_t PackColor(Color c) {
  return static_cast<uint64_t>(ColorByte(c.r)) | static_cast<uint64_t>(ColorByte(c.g)) << 8 |
         static_cast<uint64_t>(ColorByte(c.b)) << 16 | static_cast<uint64_t>(ColorByte(c.a)) << 24;
}

// Each side gets 16 bits, x lowest, so parts of a texture that differ by less than about 1/65535
// may pack to the same number.
uint64_t PackRect(const Rect& r) {
  auto q = [](float v) { return static_cast<uint64_t>(std::lround(Clamp01(v) * 65535.0f)); };
  return q(r.x) | q(r.y) << 16 | q(r.w) << 32 | q(r.h) << 48;
}

// The part `uv` (normalised, top-left origin) of `source` at width x height, tinted: averaged
// over the area each pixel covers when it shrinks, sampled when it grows (nearest for pictures
// meant to be drawn sharp).
void PaintPicture(platform::Image& out, const Texture& source, const Rect& uv, Color tint) {
  const platform::Image& src = source.image();
  int x0 =
      std::clamp(static_cast<int>(std::lround(uv.x * static_cast<float>(src.width))), 0, src.width);
  int y0 = std::clamp(static_cast<int>(std::lround(uv.y * static_cast<float>(src.height))), 0,
                      src.height);
  // The far edge is clamped to no less than the near one, so a negative width becomes an empty
  // part and returns below with `out` untouched.
  int x1 = std::clamp(static_cast<int>(std::lround((uv.x + uv.w) * static_cast<float>(src.width))),
                      x0, src.width);
  int y1 = std::clamp(static_cast<int>(std::lround((uv.y + uv.h) * static_cast<float>(src.height))),
                      y0, src.height);
  if (x1 <= x0 || y1 <= y0) return;
  // The part is cut out first so that averaging and bilinear sampling can't pull in neighbouring
  // pixels of a larger sheet.
  platform::Image part(x1 - x0, y1 - y0);
  for (int y = y0; y < y1; ++y)
    std::memcpy(&part.rgba[static_cast<size_t>((y - y0) * part.width) * 4],
                &src.rgba[(static_cast<size_t>(y) * static_cast<size_t>(src.width) +
                           static_cast<size_t>(x0)) *
                          4],
                static_cast<size_t>(part.width) * 4);
  if (part.width == out.width && part.height == out.height) {
    out = std::move(part);
  } else if (out.width <= part.width && out.height <= part.height) {
    // Only for pictures that grow in neither direction; one that gets wider but lower is sampled
    // below.
    out = ResampleImage(part, out.width, out.height);
  } else {
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        // Sampling is done at pixel centres: going from 2 to 4 pixels wide, x = 2 gives u = 2.5 /
        // 4 = 0.625, and 0.625 * 2 = 1.25 picks source pixel 1. The min below guards against
        // rounding up to the width.
        float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(out.width);
        float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(out.height);
        Color c =
            source.filter == TextureFilter::Nearest
                ? part.GetPixel(std::min(static_cast<int>(u * static_cast<float>(part.width)),
                                         part.width - 1),
                                std::min(static_cast<int>(v * static_cast<float>(part.height)),
                                         part.height - 1))
                : part.GetPixelBilinear(u, v);
        out.SetPixel(x, y, c);
      }
  }
  if (tint == Color::White()) return;
  // The tint is baked into the pixels because DrawPicture copies the result without modulation.
  // This is why the colour has to be part of its key.
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    out.rgba[i] = static_cast<uint8_t>(std::lround(out.rgba[i] * Clamp01(tint.r)));
    out.rgba[i + 1] = static_cast<uint8_t>(std::lround(out.rgba[i + 1] * Clamp01(tint.g)));
    out.rgba[i + 2] = static_cast<uint8_t>(std::lround(out.rgba[i + 2] * Clamp01(tint.b)));
    out.rgba[i + 3] = static_cast<uint8_t>(std::lround(out.rgba[i + 3] * Clamp01(tint.a)));
  }
}

}  // namespace

void UiRenderer::DrawPicture(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                             const Rect& screen, const Rect& uv, Color color) {
  if (!context.renderer || !texture || screen.w <= 0 || screen.h <= 0) return;
  const float height = static_cast<float>(context.height);
  // Edges are rounded rather than the width, so neighbours meet without a gap: x 10.4 and w 10.2
  // cover pixels 10 to 21, and a picture starting at 20.6 begins at 21.
  int x0 = static_cast<int>(std::lround(screen.x));
  int x1 = static_cast<int>(std::lround(screen.x + screen.w));
  int y0 = static_cast<int>(std::lround(height - screen.y - screen.h));
  int y1 = static_cast<int>(std::lround(height - screen.y));
  // The leading 2 keeps pictures apart from the rounded rectangles, which use 1 for corners and 4
  // upwards for sides. Everything that changes the painted pixels goes into the key; an entry
  // whose key is no longer asked for ages out in BeginFrame.
  PreparedKey key{
      {2, texture->id(), texture->version() ^ (PackRect(uv) * 0x9E3779B97F4A7C15ull),
       static_cast<uint64_t>(static_cast<uint32_t>(x1 - x0)) << 32 | static_cast<uint32_t>(y1 - y0),
       PackColor(color)}};
  // A rectangle that rounds to no pixels, such as one 0.3 wide, isn't prepared; DrawRect then
  // draws it with its fractional size.
  SDL_Texture* ready =
      x1 > x0 && y1 > y0
          ? Prepared(context, key, x1 - x0, y1 - y0,
                     [&](platform::Image& out) { PaintPicture(out, *texture, uv, color); })
          : nullptr;
  if (!ready) {
    DrawRect(context, texture, screen, uv, color);
    return;
  }
  SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
  SDL_RenderCopy(context.renderer, ready, nullptr, &dst);
}

void UiRenderer::SetClip(const RenderContext& context, const Rect* screen) {
  if (!context.renderer) return;
  if (!screen) {
    SDL_RenderSetClipRect(context.renderer, nullptr);
    return;
  }
  const float height = static_cast<float>(context.height);
  // Rounded in the same way as the edges in DrawPicture, so a clip and a picture with the same
  // rectangle cover the same pixels.
  int x0 = static_cast<int>(std::lround(screen->x));
  int x1 = static_cast<int>(std::lround(screen->x + screen->w));
  int y0 = static_cast<int>(std::lround(height - screen->y - screen->h));
  int y1 = static_cast<int>(std::lround(height - screen->y));
  // An empty clip rectangle means "no clipping" to SDL: keep one pixel off the target instead.
  SDL_Rect r{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
  if (r.w == 0 || r.h == 0) r = {-2, -2, 1, 1};
  SDL_RenderSetClipRect(context.renderer, &r);
}

// ---- Rounded rectangles ------------------------------------------------------------------------

// White corners for the slow way: tinted by colour modulation.
std::shared_ptr<Texture> UiRenderer::CornerPicture(int corner, int radius, int fade) {
  // The key has no colour because one white picture serves all tints.
  std::array<int, 3> key{corner, radius, fade};
  if (auto it = corners_.find(key); it != corners_.end()) return it->second;
  if (corners_.size() >= 256) corners_.clear();  // scale animations make many sizes
  // Room for two corners per side and one pixel between them: a corner of 8 makes a picture 17 x
  // 17.
  platform::Image picture(2 * corner + 1, 2 * corner + 1);
  PaintRoundedCorners(picture, corner, radius, fade, Color::White());
  auto texture = Texture::Create(std::move(picture), "rounded corners");
  texture->filter = TextureFilter::Nearest;
  corners_[key] = texture;
  return texture;
}

void UiRenderer::DrawRoundedRect(const RenderContext& context, const Rect& screen, float radius,
                                 float fade, Color color, const Cover* cover) {
  if (!context.renderer || !context.textures || color.a <= 0) return;
  // mesh_ is a member that the next rounded rectangle overwrites, so the pieces are only good
  // during this call.
  BuildRoundedRectMesh(screen, radius, fade, cover, context.height, mesh_);
  const RoundedRectMesh& mesh = mesh_;
  const Uint8 ca = ColorByte(color.a);
  SDL_Renderer* sdl = context.renderer;
  // Plain fills; opaque ones without blending, which the software renderer does much faster.
  auto fill = [&](const PixelBox& piece) {
    SDL_Rect rect{piece.x, piece.y, piece.w, piece.h};
    SDL_SetRenderDrawColor(sdl, ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ca);
    SDL_SetRenderDrawBlendMode(sdl, ca == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderFillRect(sdl, &rect);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  };
  const int k = mesh.corner;
  if (k <= 0) {
    for (const PixelBox& piece : mesh.fills) fill(piece);
    return;
  }
  const uint64_t packed = PackColor(color);
  // The rectangle's size isn't in the key, so boxes of any size share corners and edges if corner,
  // radius, fade and colour agree.
  auto key = [&](uint64_t kind) {
    return PreparedKey{{kind, static_cast<uint64_t>(k), static_cast<uint64_t>(mesh.radius),
                        static_cast<uint64_t>(mesh.fade), packed}};
  };
  SDL_Texture* corners = Prepared(context, key(1), 2 * k + 1, 2 * k + 1, [&](platform::Image& out) {
    PaintRoundedCorners(out, k, mesh.radius, mesh.fade, color);
  });
  bool slow = corners == nullptr;
  if (slow) {
    corners = context.textures->Get(CornerPicture(k, mesh.radius, mesh.fade));
    if (!corners) return;
    // White times the colour gives the colour. The modulation has to stay on until the stretched
    // sides below are drawn from the same texture.
    SDL_SetTextureColorMod(corners, ColorByte(color.r), ColorByte(color.g), ColorByte(color.b));
    SDL_SetTextureAlphaMod(corners, ca);
  }
  auto copy = [&](SDL_Texture* t, const RoundedRectPiece& piece) {
    if (piece.dst.Empty() || piece.src.Empty()) return;
    SDL_Rect src{piece.src.x, piece.src.y, piece.src.w, piece.src.h};
    SDL_Rect dst{piece.dst.x, piece.dst.y, piece.dst.w, piece.dst.h};
    SDL_RenderCopy(sdl, t, &src, &dst);
  };
  for (const RoundedRectPiece& piece : mesh.corners) copy(corners, piece);
  for (const RoundedRectSide& side : mesh.sides) {
    // Edges are first asked for once the corners are ready: the corners are requested in frame 1
    // and made in frame 2, which requests the edges, and these are made in frame 3. Until then the
    // sides are stretched.
    SDL_Texture* strip =
        slow ? nullptr
             : Prepared(context, key(4 + static_cast<uint64_t>(side.index)), side.stripWidth,
                        side.stripHeight, [&](platform::Image& out) {
                          PaintRoundedEdge(out, side.index, k, mesh.radius, mesh.fade, color);
                        });
    if (!strip) {
      // This works for both kinds of corners: the white ones are modulated at this point and the
      // prepared ones already carry the colour.
      copy(corners, side.stretched);  // the slow way
      continue;
    }
    for (uint32_t i = 0; i < side.tileCount; ++i) copy(strip, mesh.tiles[side.firstTile + i]);
  }
  for (const PixelBox& piece : mesh.fills) fill(piece);
  if (slow) {
    // The corner picture is cached and used again for other colours, so the tint must not stay on
    // it.
    SDL_SetTextureColorMod(corners, 255, 255, 255);
    SDL_SetTextureAlphaMod(corners, 255);
  }
}

}  // namespace plimsy::platform::ui
