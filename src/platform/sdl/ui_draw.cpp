// Drawing the UI with SDL_Renderer (platform/ui.h): images as textured triangles, texts
// rendered by SDL2_ttf into textures, and the UI font found through fontconfig.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/sdl_engine.h"
#include "platform/texture.h"
#include "platform/ui.h"
#include "platform/ui/ui_renderer.h"

namespace plimsy::platform::ui {
namespace {

uint8_t ColorByte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// ---- fontconfig ----

struct FontMatch {
  std::string file;
  std::string family;
  bool familyMatches = false;
  bool bold = false;
};

FontMatch MatchFont(FcConfig* config, const char* family, bool bold) {
  FontMatch out;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return out;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return out;
  FcChar8* file = nullptr;
  FcBool scalable = FcFalse;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
      FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
    out.file = reinterpret_cast<const char*>(file);
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (i == 0) out.family = reinterpret_cast<const char*>(name);
      if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) {
        out.familyMatches = true;
        out.family = reinterpret_cast<const char*>(name);
      }
    }
    int weight = 0;
    out.bold = FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
               weight >= FC_WEIGHT_DEMIBOLD;
  }
  FcPatternDestroy(match);
  return out;
}

bool Readable(const std::string& file) {
  if (file.empty()) return false;
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) return false;
  SDL_RWclose(rw);
  return true;
}

}  // namespace

namespace {

// One lookup with a private fontconfig configuration, released afterwards: fontconfig's global
// one stays allocated for the life of the process (and shows as a leak to the sanitizers).
UiFonts LookUpUiFonts(std::string& error) {
  UiFonts fonts;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    error = "no font: fontconfig could not load its configuration";
    return fonts;
  }
  // Friendly, rounded faces first; DejaVu Sans is on every Debian machine with fonts at all.
  static constexpr const char* kFamilies[] = {"Nunito", "Comfortaa", "Ubuntu", "DejaVu Sans"};
  for (const char* family : kFamilies) {
    FontMatch regular = MatchFont(config, family, false);
    if (!regular.familyMatches || !Readable(regular.file)) continue;
    fonts.family = regular.family;
    fonts.regular = regular.file;
    FontMatch bold = MatchFont(config, family, true);
    if (bold.familyMatches && bold.bold && bold.file != regular.file && Readable(bold.file))
      fonts.bold = bold.file;
    break;
  }
  if (fonts.regular.empty()) {
    FontMatch any = MatchFont(config, "sans-serif", false);
    if (Readable(any.file)) {
      fonts.family = any.family;
      fonts.regular = any.file;
    } else {
      error = "no font: fontconfig knows no scalable font (install fonts-dejavu-core)";
    }
  }
  FcConfigDestroy(config);
  return fonts;
}

}  // namespace

UiFonts FindUiFonts(std::string* error) {
  // The installed fonts do not change while the program runs: look them up once.
  static std::string lookupError;
  static const UiFonts fonts = LookUpUiFonts(lookupError);
  if (error && fonts.regular.empty()) *error = lookupError;
  return fonts;
}

Vector2 WindowPixelsPerScreenPixel(Engine& engine) {
  SDL_Window* window = SdlWindow(engine);
  int w = engine.ScreenWidth(), h = engine.ScreenHeight(), ww = 0, wh = 0;
  if (!window || w <= 0 || h <= 0) return {1, 1};
  SDL_GetWindowSize(window, &ww, &wh);
  if (ww <= 0 || wh <= 0) return {1, 1};
  return {static_cast<float>(ww) / static_cast<float>(w),
          static_cast<float>(wh) / static_cast<float>(h)};
}

// ---- UiRenderer -----------------------------------------------------------------------------

UiRenderer::UiRenderer(std::string regularFont, std::string boldFont)
    : regular_(std::move(regularFont)), bold_(std::move(boldFont)) {}

UiRenderer::~UiRenderer() {
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (ttfStarted_) TTF_Quit();
}

bool UiRenderer::FontsReady() {
  if (!searched_) {
    searched_ = true;
    if (TTF_Init() != 0) {
      LogOnce(LogLevel::Error, "ui-ttf", std::string("cannot start SDL2_ttf: ") + TTF_GetError());
      return false;
    }
    ttfStarted_ = true;
    if (regular_.empty()) {
      std::string error;
      UiFonts found = FindUiFonts(&error);
      if (found.regular.empty()) {
        LogOnce(LogLevel::Error, "ui-font", error + "; texts are not drawn");
      } else {
        regular_ = found.regular;
        bold_ = found.bold;
      }
    }
  }
  return ttfStarted_ && !regular_.empty();
}

TTF_Font* UiRenderer::Font(FontStyle style, int pixelSize) {
  auto key = std::make_pair(static_cast<int>(style), pixelSize);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  bool bold = style == FontStyle::Bold;
  const std::string& file = bold && !bold_.empty() ? bold_ : regular_;
  TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
  if (!font) {
    LogOnce(LogLevel::Error, "ui-font-open:" + file,
            "cannot open the font " + file + ": " + TTF_GetError());
  } else {
    if (bold && bold_.empty()) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  }
  fonts_[key] = font;
  return font;
}

void UiRenderer::DrawTriangles(const RenderContext& context,
                               const std::shared_ptr<Texture>& texture,
                               const std::vector<Vector2>& screen, const std::vector<Vector2>& uv,
                               Color color) {
  if (!context.renderer || screen.empty()) return;
  SDL_Texture* sdlTexture = nullptr;
  if (texture) {
    if (!context.textures) return;
    sdlTexture = context.textures->Get(texture);
    if (!sdlTexture) return;
  }
  static std::vector<SDL_Vertex> vertices;  // main thread only; reused between draws
  vertices.resize(screen.size());
  SDL_Color c{ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ColorByte(color.a)};
  const float height = static_cast<float>(context.height);
  for (size_t i = 0; i < screen.size(); ++i) {
    SDL_Vertex& v = vertices[i];
    v.position = {screen[i].x, height - screen[i].y};  // SDL's y points down
    v.color = c;
    v.tex_coord = sdlTexture && i < uv.size() ? SDL_FPoint{Clamp01(uv[i].x), Clamp01(uv[i].y)}
                                              : SDL_FPoint{0, 0};
  }
  SDL_RenderGeometry(context.renderer, sdlTexture, vertices.data(),
                     static_cast<int>(vertices.size()), nullptr, 0);
}

void UiRenderer::DrawRect(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                          const Rect& screen, const Rect& uv, Color color) {
  if (!context.renderer || screen.w <= 0 || screen.h <= 0) return;
  SDL_FRect dst{screen.x, static_cast<float>(context.height) - screen.y - screen.h, screen.w,
                screen.h};
  Uint8 r = ColorByte(color.r), g = ColorByte(color.g), b = ColorByte(color.b),
        a = ColorByte(color.a);
  if (!texture) {
    SDL_SetRenderDrawColor(context.renderer, r, g, b, a);
    SDL_RenderFillRectF(context.renderer, &dst);
    return;
  }
  if (!context.textures) return;
  SDL_Texture* sdl = context.textures->Get(texture);
  if (!sdl) return;
  float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  SDL_Rect src{static_cast<int>(std::lround(uv.x * tw)), static_cast<int>(std::lround(uv.y * th)),
               static_cast<int>(std::lround(uv.w * tw)), static_cast<int>(std::lround(uv.h * th))};
  SDL_SetTextureColorMod(sdl, r, g, b);
  SDL_SetTextureAlphaMod(sdl, a);
  SDL_RenderCopyF(context.renderer, sdl, &src, &dst);
  // The texture may be shared with other drawers, which expect no modulation.
  SDL_SetTextureColorMod(sdl, 255, 255, 255);
  SDL_SetTextureAlphaMod(sdl, 255);
}

void UiRenderer::SetClip(const RenderContext& context, const Rect* screen) {
  if (!context.renderer) return;
  if (!screen) {
    SDL_RenderSetClipRect(context.renderer, nullptr);
    return;
  }
  const float height = static_cast<float>(context.height);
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

// The corners of a rounded rectangle as one (2K + 1) pixel square picture, white with the
// coverage in alpha: its four K x K quarters are the corners (the corner circle's centre at the
// inner corner of each), its middle row and column the profile of the straight edges. `fade` 0
// gives a crisp edge with smoothed corners (a circle of `radius` through the outer edge);
// above 0 the edge fades out over `fade` pixels around the circle of `radius`.
std::shared_ptr<Texture> UiRenderer::CornerPicture(int corner, int radius, int fade) {
  std::array<int, 3> key{corner, radius, fade};
  if (auto it = corners_.find(key); it != corners_.end()) return it->second;
  if (corners_.size() >= 256) corners_.clear();  // scale animations make many sizes
  const int n = 2 * corner + 1;
  platform::Image picture(n, n);
  auto offset = [corner](int i) {
    if (i < corner) return corner - (i + 0.5);
    if (i == corner) return 0.0;
    return i - corner - 0.5;
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double d = std::hypot(offset(x), offset(y));
      double a;
      if (fade <= 0) {
        a = std::clamp(radius - d + 0.5, 0.0, 1.0);
      } else {
        double f = std::clamp((d - (radius - 0.5 * fade)) / fade, 0.0, 1.0);
        a = 1 - f * f * (3 - 2 * f);
      }
      picture.SetPixel(x, y, {1, 1, 1, static_cast<float>(a)});
    }
  auto texture = Texture::Create(std::move(picture), "rounded corners");
  texture->filter = TextureFilter::Nearest;
  corners_[key] = texture;
  return texture;
}

void UiRenderer::DrawRoundedRect(const RenderContext& context, const Rect& screen, float radius,
                                 float fade, Color color) {
  if (!context.renderer || !context.textures || color.a <= 0) return;
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y) || !std::isfinite(screen.w) ||
      !std::isfinite(screen.h))
    return;
  // Whole pixels in SDL's orientation (y down), so the pieces meet without gaps or overlaps.
  const float height = static_cast<float>(context.height);
  int x0 = static_cast<int>(std::lround(screen.x));
  int x1 = static_cast<int>(std::lround(screen.x + screen.w));
  int y0 = static_cast<int>(std::lround(height - screen.y - screen.h));
  int y1 = static_cast<int>(std::lround(height - screen.y));
  if (x1 <= x0 || y1 <= y0) return;
  int half = std::min(x1 - x0, y1 - y0) / 2;
  int r = std::isfinite(radius) ? static_cast<int>(std::lround(std::max(radius, 0.0f))) : 0;
  int f = std::isfinite(fade) ? static_cast<int>(std::lround(std::max(fade, 0.0f))) : 0;
  int grow = (f + 1) / 2;  // how far the fade reaches past the edge
  // The fade must lie inside the corner pieces: at least as much radius as fade inwards.
  grow = std::min(grow, half);
  r = std::clamp(r, grow, std::max(half, grow));
  x0 -= grow;
  y0 -= grow;
  x1 += grow;
  y1 += grow;
  int k = std::min(r + grow, std::min(x1 - x0, y1 - y0) / 2);  // corner piece size
  Uint8 cr = ColorByte(color.r), cg = ColorByte(color.g), cb = ColorByte(color.b),
        ca = ColorByte(color.a);
  SDL_Renderer* sdl = context.renderer;
  SDL_SetRenderDrawColor(sdl, cr, cg, cb, ca);
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  if (k <= 0) {
    SDL_Rect all{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderFillRect(sdl, &all);
    return;
  }
  SDL_Texture* corners = context.textures->Get(CornerPicture(k, r, grow > 0 ? f : 0));
  if (!corners) return;
  SDL_SetTextureColorMod(corners, cr, cg, cb);
  SDL_SetTextureAlphaMod(corners, ca);
  const int w = x1 - x0, h = y1 - y0, midW = w - 2 * k, midH = h - 2 * k;
  auto copy = [&](SDL_Rect src, SDL_Rect dst) {
    if (dst.w > 0 && dst.h > 0) SDL_RenderCopy(sdl, corners, &src, &dst);
  };
  copy({0, 0, k, k}, {x0, y0, k, k});
  copy({k + 1, 0, k, k}, {x1 - k, y0, k, k});
  copy({0, k + 1, k, k}, {x0, y1 - k, k, k});
  copy({k + 1, k + 1, k, k}, {x1 - k, y1 - k, k, k});
  if (grow > 0) {
    // Soft edges: the middle row and column of the picture stretched along the sides.
    copy({k, 0, 1, k}, {x0 + k, y0, midW, k});
    copy({k, k + 1, 1, k}, {x0 + k, y1 - k, midW, k});
    copy({0, k, k, 1}, {x0, y0 + k, k, midH});
    copy({k + 1, k, k, 1}, {x1 - k, y0 + k, k, midH});
    if (midW > 0 && midH > 0) {
      SDL_Rect centre{x0 + k, y0 + k, midW, midH};
      SDL_RenderFillRect(sdl, &centre);
    }
  } else {
    // Crisp edges are solid up to the rectangle: three fills around the corners.
    SDL_Rect band{x0 + k, y0, midW, h};
    SDL_Rect left{x0, y0 + k, k, midH};
    SDL_Rect right{x1 - k, y0 + k, k, midH};
    for (const SDL_Rect& piece : {band, left, right})
      if (piece.w > 0 && piece.h > 0) SDL_RenderFillRect(sdl, &piece);
  }
  SDL_SetTextureColorMod(corners, 255, 255, 255);
  SDL_SetTextureAlphaMod(corners, 255);
}

std::shared_ptr<Texture> UiRenderer::TextPicture(const Text& text, int pixelSize, int wrapPixels) {
  int horizontal = static_cast<int>(text.alignment) % 3;
  std::string key = std::to_string(pixelSize) + "/" + std::to_string(wrapPixels) + "/" +
                    std::to_string(static_cast<int>(text.fontStyle)) + "/" +
                    std::to_string(horizontal) + "/" + regular_ + "/" + text.text;
  if (key == text.renderedKey_) return text.rendered_;
  text.renderedKey_ = key;
  text.rendered_.reset();
  if (text.text.empty() || !FontsReady()) return nullptr;
  TTF_Font* font = Font(text.fontStyle, pixelSize);
  if (!font) return nullptr;
  TTF_SetFontWrappedAlign(font, horizontal == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                : horizontal == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                                  : TTF_WRAPPED_ALIGN_RIGHT);
  // Wrap length 0 breaks only at line breaks.
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
      font, text.text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapPixels));
  if (!surface) {
    LogOnce(LogLevel::Warning, "ui-text-render",
            std::string("cannot render a text: ") + TTF_GetError());
    return nullptr;
  }
  if (surface->w > 0 && surface->h > 0 && surface->w <= kMaxImageSide &&
      surface->h <= kMaxImageSide) {
    platform::Image picture(surface->w, surface->h);
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                          surface->pitch, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(),
                          surface->w * 4) == 0)
      text.rendered_ = Texture::Create(std::move(picture), "text");
  }
  SDL_FreeSurface(surface);
  return text.rendered_;
}

// ---- Graphics -------------------------------------------------------------------------------

void Image::Draw(const UiDrawContext& context, const UiPlacement& placement) const {
  const Rect& full = placement.rect;
  if (full.w <= 0 || full.h <= 0 || !context.renderer) return;
  Color c = DrawColor();
  if (c.a <= 0) return;
  Rect r = DrawRect(full, {-full.x / full.w, -full.y / full.h});
  std::shared_ptr<Texture> tex = sprite ? sprite->texture : texture;
  const Affine& m = placement.toScreen;
  const bool upright = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
  const float scale = placement.PixelScale();
  if (upright && shadowColor.a > 0) {
    Vector2 lo = placement.ScreenPoint({r.x + shadowOffset.x, r.y + shadowOffset.y});
    Vector2 hi = placement.ScreenPoint({r.x + r.w + shadowOffset.x, r.y + r.h + shadowOffset.y});
    Color sc = shadowColor;
    sc.a *= stateTint.a * color.a;  // a fading image takes its shadow along
    context.renderer->DrawRoundedRect(*context.render, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y},
                                      cornerRadius * scale, std::max(shadowBlur * scale, 1.0f), sc);
  }
  const bool whole = type == ImageType::Simple || (std::isfinite(fillAmount) && fillAmount >= 1);
  if (upright && !tex && whole && cornerRadius > 0) {
    Vector2 lo = placement.ScreenPoint({r.x, r.y}),
            hi = placement.ScreenPoint({r.x + r.w, r.y + r.h});
    context.renderer->DrawRoundedRect(*context.render, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y},
                                      cornerRadius * scale, 0, c);
    return;
  }
  Rect uvRect{0, 0, 1, 1};  // in normalised texture coordinates, top-left origin
  if (sprite && tex && tex->width() > 0 && tex->height() > 0) {
    float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    uvRect = {sprite->rect.x / tw, sprite->rect.y / th, sprite->rect.w / tw, sprite->rect.h / th};
  }
  bool wholePixels = !sprite || (sprite->rect.x == std::floor(sprite->rect.x) &&
                                 sprite->rect.y == std::floor(sprite->rect.y) &&
                                 sprite->rect.w == std::floor(sprite->rect.w) &&
                                 sprite->rect.h == std::floor(sprite->rect.h));
  if (whole && wholePixels && upright) {
    Vector2 lo = placement.ScreenPoint({r.x, r.y}),
            hi = placement.ScreenPoint({r.x + r.w, r.y + r.h});
    context.renderer->DrawRect(*context.render, tex, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, uvRect,
                               c);
    return;
  }
  std::vector<Vector2> unit =
      type == ImageType::Filled ? FillTriangles(fillMethod, fillOrigin, fillAmount, fillClockwise)
                                : FillTriangles(FillMethod::Horizontal, FillOrigin::Left, 1, true);
  if (unit.empty()) return;
  std::vector<Vector2> screen(unit.size()), uv(unit.size());
  for (size_t i = 0; i < unit.size(); ++i) {
    Vector2 n = unit[i];
    screen[i] = placement.ScreenPoint({r.x + n.x * r.w, r.y + n.y * r.h});
    uv[i] = {uvRect.x + n.x * uvRect.w, uvRect.y + (1 - n.y) * uvRect.h};
  }
  context.renderer->DrawTriangles(*context.render, tex, screen, uv, c);
}

void Text::Draw(const UiDrawContext& context, const UiPlacement& placement) const {
  const Rect& r = placement.rect;
  float scale = placement.PixelScale();
  if (!context.renderer || scale <= 0 || text.empty()) return;
  Color c = DrawColor();
  if (c.a <= 0) return;
  int pixelSize = std::clamp(static_cast<int>(std::lround(fontSize * scale)), 1, 1024);
  int wrap = horizontalOverflow == HorizontalWrapMode::Wrap
                 ? std::max(1, static_cast<int>(std::lround(r.w * scale)))
                 : 0;
  std::shared_ptr<Texture> picture = context.renderer->TextPicture(*this, pixelSize, wrap);
  if (!picture) return;
  float w = static_cast<float>(picture->width()) / scale;
  float h = static_cast<float>(picture->height()) / scale;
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
    float pw = static_cast<float>(picture->width()), ph = static_cast<float>(picture->height());
    p0 = {left, top - ph};
    p1 = {left + pw, top - ph};
    p2 = {left + pw, top};
    context.renderer->DrawRect(*context.render, picture, {left, top - ph, pw, ph}, {0, 0, 1, 1}, c);
    return;
  }
  std::vector<Vector2> screen{p0, p1, p2, p0, p2, p3};
  std::vector<Vector2> uv{{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
  context.renderer->DrawTriangles(*context.render, picture, screen, uv, c);
}

}  // namespace plimsy::platform::ui
