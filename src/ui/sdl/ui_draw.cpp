// Drawing the UI with SDL_Renderer (ui/ui.h): images as textured triangles, texts
// rendered by SDL2_ttf into textures, and the UI font found through fontconfig.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "os/log.h"
#include "os/sdl_engine.h"
#include "os/texture.h"
#include "ui/ui.h"
#include "ui/ui_renderer.h"

namespace plimsy::platform::ui {
namespace {

// The value is clamped to 0..1 before scaling, so the result fits a byte. Rounding is to the
// nearest step: 0.5 gives 127.5 and so 128, and an alpha of 0.999 gives 255, which the fills below
// treat as opaque.
uint8_t ColorByte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// ---- fontconfig ----

struct FontMatch {
  // Stays empty when no scalable font was found, which Readable then reports as false.
  std::string file;
  std::string family;
  // fontconfig answers with its nearest font even when the asked family is not installed, so a
  // file alone does not prove that the family was found.
  bool familyMatches = false;
  bool bold = false;
};

// Asks fontconfig for the nearest upright, scalable font of a family and weight, then checks how
// near it came. The caller has to look at familyMatches and bold, since a substitute is returned
// in the same way as an exact match.
FontMatch MatchFont(FcConfig* config, const char* family, bool bold) {
  FontMatch out;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return out;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects a pattern that has been through both substitutions: the configuration's
  // rules first, then the defaults for whatever is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return out;
  // The strings read from the match belong to it, so they are copied into `out` before the match
  // is destroyed.
  FcChar8* file = nullptr;
  FcBool scalable = FcFalse;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
      FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
    out.file = reinterpret_cast<const char*>(file);
    FcChar8* name = nullptr;
    // A font may carry several family names. The first is kept as a fallback, and a name equal to
    // the asked one, ignoring case, replaces it and marks the match.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (i == 0) out.family = reinterpret_cast<const char*>(name);
      if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) {
        out.familyMatches = true;
        out.family = reinterpret_cast<const char*>(name);
      }
    }
    // A request for bold can be answered with a regular face, so the weight of the font actually
    // found decides, from demibold upwards.
    int weight = 0;
    out.bold = FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
               weight >= FC_WEIGHT_DEMIBOLD;
  }
  FcPatternDestroy(match);
  return out;
}

// fontconfig's answer is only a path; opening the file shows that it is still there and may be
// read before a family is settled on.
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
    // A substitute for a missing family is passed over here, so that the next name in the list
    // gets its turn; otherwise the first lookup would end the search with whatever font came back.
    if (!regular.familyMatches || !Readable(regular.file)) continue;
    fonts.family = regular.family;
    fonts.regular = regular.file;
    FontMatch bold = MatchFont(config, family, true);
    // The bold face counts only as a truly bold, separate file of the same family. Otherwise
    // fonts.bold stays empty, and Font makes the bold style from the regular face.
    if (bold.familyMatches && bold.bold && bold.file != regular.file && Readable(bold.file))
      fonts.bold = bold.file;
    break;
  }
  if (fonts.regular.empty()) {
    // None of the preferred families is usable: take whatever fontconfig gives for sans-serif,
    // without comparing the name. No bold face is looked up here, so bold is made from this one.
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

// Writes `error` only when no font was found; on success the caller's string is left as it was.
UiFonts FindUiFonts(std::string* error) {
  // The installed fonts do not change while the program runs: look them up once.
  static std::string lookupError;
  // The initialiser fills lookupError and runs once, on the first call. Later calls repeat that
  // call's result, including its failure message.
  static const UiFonts fonts = LookUpUiFonts(lookupError);
  if (error && fonts.regular.empty()) *error = lookupError;
  return fonts;
}

// The window's size divided by the engine's screen size, per axis: a window 1600 wide over a
// screen 800 wide gives 2. Without a window, or while a size is zero, it gives 1 to 1, which also
// avoids a division by zero.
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

// Order matters: the fonts have to be closed while SDL2_ttf is still running, so TTF_Quit comes
// last. fonts_ can hold null entries, left there by Font for files that did not open.
UiRenderer::~UiRenderer() {
  DropPrepared();
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (ttfStarted_) TTF_Quit();
}

// ---- Prepared pictures ------------------------------------------------------------------------

void UiRenderer::DropPrepared() {
  // Textures of a renderer that is gone went with it.
  if (TextureCache::IsAlive(preparedCache_))
    for (auto& [key, entry] : prepared_) SDL_DestroyTexture(entry.texture);
  // The entries go in both cases, since their pointers are of no use once the renderer is gone,
  // and the byte count has to return to zero with them.
  prepared_.clear();
  asked_.clear();
  preparedBytes_ = 0;
}

// Must run before a frame's drawing: it advances the frame number that Prepared compares against,
// ties the prepared textures to the current renderer, and evicts the ones that are no longer used.
void UiRenderer::BeginFrame(const RenderContext& context) {
  ++frame_;
  // A different serial means another texture cache, and the prepared textures belong to the
  // renderer that went with the earlier one. They are dropped before the new serial is stored,
  // because DropPrepared checks the old one to decide whether they still exist.
  if (context.textures && context.textures->serial() != preparedCache_) {
    DropPrepared();
    preparedCache_ = context.textures->serial();
    preparedRenderer_ = context.renderer;
    SDL_RendererInfo info;
    // The renderer's first listed format is used if it is a packed one of 4 bytes per pixel, which
    // saves conversions when drawing. Anything else falls back to ARGB8888, because Prepared sizes
    // its buffers and rows at 4 bytes per pixel.
    format_ = SDL_PIXELFORMAT_ARGB8888;
    if (context.renderer && SDL_GetRendererInfo(context.renderer, &info) == 0 &&
        info.num_texture_formats > 0 && SDL_BYTESPERPIXEL(info.texture_formats[0]) == 4 &&
        !SDL_ISPIXELFORMAT_FOURCC(info.texture_formats[0]))
      format_ = info.texture_formats[0];
  }
  constexpr int64_t kKeepFrames = 120;
  constexpr size_t kMaxBytes = 48u << 20;
  // The sweep runs every 30th frame, or at once when over 48 MiB. A texture last used in frame 100
  // survives the sweep of frame 210 (the limit is 90) and goes in that of frame 240 (the limit is
  // 120).
  if (frame_ % 30 == 0 || preparedBytes_ > kMaxBytes) {
    for (auto it = prepared_.begin(); it != prepared_.end();) {
      // Over the budget, textures not used in the previous frame go as well; those that were are
      // kept, since the coming frame will probably need them. preparedBytes_ shrinks inside the
      // loop, so this stricter rule stops applying once the total is back under the limit.
      if (it->second.lastUsed < frame_ - kKeepFrames ||
          (preparedBytes_ > kMaxBytes && it->second.lastUsed < frame_ - 1)) {
        SDL_DestroyTexture(it->second.texture);
        preparedBytes_ -= it->second.bytes;
        it = prepared_.erase(it);
      } else {
        ++it;
      }
    }
    // A request older than the previous frame would make Prepared start over anyway, so forgetting
    // it changes no result and keeps the map small.
    std::erase_if(asked_, [this](const auto& a) { return a.second < frame_ - 1; });
  }
}

// Returns the texture for `key`, or null when the caller has to draw in its slower way this time.
// A key first asked for in frame 10 gives null, and its texture is made in frame 11. If it is next
// asked for in frame 12 instead, the wait starts again and the texture comes in frame 13 at the
// earliest. The texture stays owned by prepared_, so callers must not destroy it or keep it past
// the frame.
SDL_Texture* UiRenderer::Prepared(const RenderContext& context, const PreparedKey& key, int width,
                                  int height, const std::function<void(platform::Image&)>& paint) {
  // Textures are made only for the renderer that BeginFrame saw; one from another renderer could
  // not be drawn here. Sides over 4096 pixels are left to the slower way too.
  if (!context.renderer || !context.textures || context.renderer != preparedRenderer_ ||
      context.textures->serial() != preparedCache_ || width <= 0 || height <= 0 || width > 4096 ||
      height > 4096)
    return nullptr;
  if (auto it = prepared_.find(key); it != prepared_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture;
  }
  // Made only when it was also asked for in the frame before; until then the next frame is
  // drawn even if it is the same, so that a still screen ends up as a redrawn one would be.
  auto [asked, fresh] = asked_.try_emplace(key, frame_);
  // Either the first request, or a repeat within the same frame: two equal shapes in one frame do
  // not count as two frames of use.
  if (fresh || asked->second >= frame_) {
    wantsAnotherFrame_ = true;
    return nullptr;
  }
  // There was a gap since the last request, so the count restarts from this frame. This keeps
  // pictures whose size changes in every frame, as in a scale animation, from each getting a
  // texture.
  if (asked->second < frame_ - 1) {
    asked->second = frame_;
    wantsAnotherFrame_ = true;
    return nullptr;
  }
  // Erased before the work begins, so if a step below fails, the key waits through two frames
  // again and is not tried at every call.
  asked_.erase(asked);
  platform::Image picture(width, height);
  paint(picture);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // RGBA32 names the byte order R, G, B, A on any machine, which is how Image stores its pixels;
  // the result is in the format chosen by BeginFrame.
  if (SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), width * 4,
                        format_, pixels.data(), width * 4) != 0)
    return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(context.renderer, format_, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // Prepared pictures are drawn at their own size, one texel per pixel, so no filtering is wanted.
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  // The lookup at the top missed this key, so this adds a new entry and no older texture is
  // overwritten. Its bytes count towards the limit in BeginFrame.
  PreparedEntry& entry = prepared_[key];
  entry.texture = texture;
  entry.lastUsed = frame_;
  entry.bytes = pixels.size();
  preparedBytes_ += entry.bytes;
  return texture;
}

// Starts SDL2_ttf and finds the fonts on the first call. searched_ is set before anything can
// fail, so a failure is not retried for every text; later calls just report the outcome.
bool UiRenderer::FontsReady() {
  if (!searched_) {
    searched_ = true;
    if (TTF_Init() != 0) {
      LogOnce(LogLevel::Error, "ui-ttf", std::string("cannot start SDL2_ttf: ") + TTF_GetError());
      return false;
    }
    ttfStarted_ = true;
    // Fonts given to the constructor are used as they are; fontconfig is asked only when there is
    // no regular one.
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

// Returns the open font for a style and pixel size, opening it on first use. FontsReady must have
// returned true before. The font stays owned by fonts_ until the destructor, and null means that
// it could not be opened.
TTF_Font* UiRenderer::Font(FontStyle style, int pixelSize) {
  auto key = std::make_pair(static_cast<int>(style), pixelSize);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  bool bold = style == FontStyle::Bold;
  // Styles other than Bold use the regular file, and so does Bold when there is no bold file; the
  // style is then set on the opened font below.
  const std::string& file = bold && !bold_.empty() ? bold_ : regular_;
  TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
  if (!font) {
    LogOnce(LogLevel::Error, "ui-font-open:" + file,
            "cannot open the font " + file + ": " + TTF_GetError());
  } else {
    if (bold && bold_.empty()) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  }
  // A null is stored as well, so a file that does not open is tried once per style and size and
  // not again in each frame.
  fonts_[key] = font;
  return font;
}

// ---- Recording ------------------------------------------------------------------------------

void UiRenderer::BeginRecording() {
  recording_ = true;
  recorded_ = false;
  // The calls refer to points_ by index, so both lists have to be emptied together.
  calls_.clear();
  points_.clear();
  recordedDescription_ = FrameDescription();
}

// Adds the recorded calls to the frame's description as a tag, their count and the value that
// Describe built up. The calls themselves are kept, ready for Replay.
void UiRenderer::EndRecording(FrameDescription& description) {
  recording_ = false;
  recorded_ = true;
  description.Mix(uint64_t{0x7569});  // the UI's part
  description.Mix(static_cast<uint64_t>(calls_.size()));
  description.Mix(recordedDescription_.Value());
}

void UiRenderer::Record(Call call) {
  // Describe must come before the move, which empties the call's texture pointer. A Triangles call
  // must also have its points in points_ by now, because Describe reads them from there.
  Describe(call);
  calls_.push_back(std::move(call));
}

UiRenderer::Call UiRenderer::PictureCall(CallKind kind, const std::shared_ptr<Texture>& texture,
                                         const Rect& screen, const Rect& uv, Color color) {
  Call c;
  c.kind = kind;
  c.texture = texture;
  c.screen = screen;
  c.uv = uv;
  c.color = color;
  return c;
}

// Everything that affects what a call draws has to be mixed in here. A new field of Call that is
// left out would let two frames that look different get the same description.
void UiRenderer::Describe(const Call& call) {
  FrameDescription& d = recordedDescription_;
  d.Mix(static_cast<uint64_t>(call.kind));
  if (const Texture* t = call.texture.get()) {
    // A texture's pixels are its identity and content version (Texture::Apply bumps it).
    d.Mix(t->id());
    d.Mix(t->version());
    // Width and height share one value, width in the upper half. The step through uint32_t keeps a
    // sign from spreading into the other half.
    d.Mix(static_cast<uint64_t>(static_cast<uint32_t>(t->width())) << 32 |
          static_cast<uint32_t>(t->height()));
    d.Mix(static_cast<uint64_t>(t->filter));
  } else {
    // Stands for the missing texture, so that the call still adds something in that place.
    d.Mix(uint64_t{0});
  }
  d.Mix(call.screen);
  d.Mix(call.uv);
  d.Mix(call.color);
  d.Mix(call.radius, call.fade);
  d.Mix(static_cast<uint64_t>(call.hasCover));
  if (call.hasCover) {
    d.Mix(call.cover.screen);
    d.Mix(call.cover.radius);
  }
  // The two counts are mixed before the points, so the same run of points split differently
  // between positions and texture coordinates gives another description.
  d.Mix(static_cast<uint64_t>(call.count) << 32 | call.uvCount);
  for (uint32_t i = 0; i < call.count + call.uvCount; ++i)
    d.Mix(points_[call.first + i].x, points_[call.first + i].y);
}

// Draws the recorded calls in their order, which matters both for overlapping shapes and because a
// clip applies to the calls after it.
void UiRenderer::Replay(const RenderContext& context) {
  // With recording still on, the Draw functions would add to calls_ while this loop walks over it.
  recording_ = false;
  for (const Call& c : calls_) {
    switch (c.kind) {
      case CallKind::Triangles:
        // The texture coordinates lie directly behind the positions. The pointers hold for the
        // whole call, since nothing is added to points_ during a replay.
        DrawTrianglesNow(context, c.texture, points_.data() + c.first, c.count,
                         points_.data() + c.first + c.count, c.uvCount, c.color);
        break;
      case CallKind::Rect:
        DrawRect(context, c.texture, c.screen, c.uv, c.color);
        break;
      case CallKind::Picture:
        DrawPicture(context, c.texture, c.screen, c.uv, c.color);
        break;
      case CallKind::RoundedRect:
        DrawRoundedRect(context, c.screen, c.radius, c.fade, c.color,
                        c.hasCover ? &c.cover : nullptr);
        break;
      case CallKind::Clip:
        SetClip(context, &c.screen);
        break;
      case CallKind::NoClip:
        SetClip(context, nullptr);
        break;
    }
  }
}

// ---- Drawing --------------------------------------------------------------------------------

void UiRenderer::DrawTriangles(const RenderContext& context,
                               const std::shared_ptr<Texture>& texture,
                               const std::vector<Vector2>& screen, const std::vector<Vector2>& uv,
                               Color color) {
  if (recording_) {
    Call c;
    c.kind = CallKind::Triangles;
    c.texture = texture;
    c.color = color;
    // An index and not a pointer, because points_ may move in memory as later calls add to it.
    c.first = static_cast<uint32_t>(points_.size());
    c.count = static_cast<uint32_t>(screen.size());
    // Without a texture no coordinates are stored, and extra ones are cut off. Six positions with
    // four coordinates take up ten points: positions from `first`, coordinates from `first` + 6.
    c.uvCount = static_cast<uint32_t>(texture ? std::min(uv.size(), screen.size()) : 0);
    points_.insert(points_.end(), screen.begin(), screen.end());
    points_.insert(points_.end(), uv.begin(), uv.begin() + c.uvCount);
    Record(std::move(c));
    return;
  }
  DrawTrianglesNow(context, texture, screen.data(), screen.size(), uv.data(), uv.size(), color);
}

void UiRenderer::DrawTrianglesNow(const RenderContext& context,
                                  const std::shared_ptr<Texture>& texture, const Vector2* screen,
                                  size_t count, const Vector2* uv, size_t uvCount, Color color) {
  if (!context.renderer || count == 0) return;
  SDL_Texture* sdlTexture = nullptr;
  if (texture) {
    // When a texture was asked for but cannot be had, nothing is drawn, rather than the bare shape
    // in its tint colour.
    if (!context.textures) return;
    sdlTexture = context.textures->Get(texture);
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
    // Positions without a coordinate of their own get 0, 0; reading on in `uv` would run past its
    // end.
    v.tex_coord = sdlTexture && i < uvCount ? SDL_FPoint{Clamp01(uv[i].x), Clamp01(uv[i].y)}
                                            : SDL_FPoint{0, 0};
  }
  // No index list is given, so SDL takes the vertices three at a time, each three making one
  // triangle.
  SDL_RenderGeometry(context.renderer, sdlTexture, vertices.data(),
                     static_cast<int>(vertices.size()), nullptr, 0);
}

void UiRenderer::DrawRect(const RenderContext& context, const std::shared_ptr<Texture>& texture,
                          const Rect& screen, const Rect& uv, Color color) {
  if (recording_) {
    Record(PictureCall(CallKind::Rect, texture, screen, uv, color));
    return;
  }
  if (!context.renderer || screen.w <= 0 || screen.h <= 0) return;
  // The screen rectangle starts at its bottom-left with y up, SDL's at its top-left with y down.
  // On a target 600 high, y 100 and height 50 give 600 - 100 - 50 = 450 for the top.
  SDL_FRect dst{screen.x, static_cast<float>(context.height) - screen.y - screen.h, screen.w,
                screen.h};
  Uint8 r = ColorByte(color.r), g = ColorByte(color.g), b = ColorByte(color.b),
        a = ColorByte(color.a);
  if (!texture) {
    SDL_SetRenderDrawColor(context.renderer, r, g, b, a);
    // An opaque fill needs no blending, which the software renderer does many times faster.
    if (a == 255) SDL_SetRenderDrawBlendMode(context.renderer, SDL_BLENDMODE_NONE);
    SDL_RenderFillRectF(context.renderer, &dst);
    // Blending has to be switched on again: a translucent fill does not set the mode itself and
    // relies on finding it like this.
    if (a == 255) SDL_SetRenderDrawBlendMode(context.renderer, SDL_BLENDMODE_BLEND);
    return;
  }
  if (!context.textures) return;
  SDL_Texture* sdl = context.textures->Get(texture);
  if (!sdl) return;
  float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  // Back from normalised coordinates to whole texels. Rounding matters, because 3 / 7 * 7 in
  // floats may come out just under 3, and cutting it off would take the neighbouring texel.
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

// Red is in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF. Colours that
// round to the same bytes get the same value and so share one prepared picture.
uint64_t PackColor(Color c) {
  return static_cast<uint64_t>(ColorByte(c.r)) | static_cast<uint64_t>(ColorByte(c.g)) << 8 |
         static_cast<uint64_t>(ColorByte(c.b)) << 16 | static_cast<uint64_t>(ColorByte(c.a)) << 24;
}

// Each coordinate takes 16 bits after clamping, x lowest: the full rectangle 0, 0, 1, 1 gives
// 0xFFFFFFFF00000000.
uint64_t PackRect(const Rect& r) {
  auto q = [](float v) { return static_cast<uint64_t>(std::lround(Clamp01(v) * 65535.0f)); };
  return q(r.x) | q(r.y) << 16 | q(r.w) << 32 | q(r.h) << 48;
}

// The part `uv` (normalised, top-left origin) of `source` at width x height, tinted: averaged
// over the area each pixel covers when it shrinks, sampled when it grows (nearest for pictures
// meant to be drawn sharp).
void PaintPicture(platform::Image& out, const Texture& source, const Rect& uv, Color tint) {
  const platform::Image& src = source.image();
  // The edges are rounded to texels and clamped to the image, the far edge to no less than the
  // near one. A `uv` reaching outside is cut down, and one without any texel leaves `out`
  // untouched.
  int x0 =
      std::clamp(static_cast<int>(std::lround(uv.x * static_cast<float>(src.width))), 0, src.width);
  int y0 = std::clamp(static_cast<int>(std::lround(uv.y * static_cast<float>(src.height))), 0,
                      src.height);
  int x1 = std::clamp(static_cast<int>(std::lround((uv.x + uv.w) * static_cast<float>(src.width))),
                      x0, src.width);
  int y1 = std::clamp(static_cast<int>(std::lround((uv.y + uv.h) * static_cast<float>(src.height))),
                      y0, src.height);
  if (x1 <= x0 || y1 <= y0) return;
  // The part is copied out first, so averaging and bilinear sampling cannot mix in neighbouring
  // sprites of the same texture.
  platform::Image part(x1 - x0, y1 - y0);
  for (int y = y0; y < y1; ++y)
    std::memcpy(&part.rgba[static_cast<size_t>((y - y0) * part.width) * 4],
                &src.rgba[(static_cast<size_t>(y) * static_cast<size_t>(src.width) +
                           static_cast<size_t>(x0)) *
                          4],
                static_cast<size_t>(part.width) * 4);
  // At equal size the pixels are taken over exactly, without any resampling.
  if (part.width == out.width && part.height == out.height) {
    out = std::move(part);
  } else if (out.width <= part.width && out.height <= part.height) {
    out = ResampleImage(part, out.width, out.height);
  } else {
    // Also reached when one side grows while the other shrinks.
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        // Samples are taken at pixel centres. Four pixels over a part 2 wide give u = 0.125,
        // 0.375, 0.625 and 0.875, which nearest sampling turns into texels 0, 0, 1, 1.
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
  // Alpha is scaled like the colours and not multiplied into them, as SDL's plain blend mode
  // expects.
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
  if (recording_) {
    Record(PictureCall(CallKind::Picture, texture, screen, uv, color));
    return;
  }
  if (!context.renderer || !texture || screen.w <= 0 || screen.h <= 0) return;
  const float height = static_cast<float>(context.height);
  // The two edges are rounded, not the size, so pictures that share an edge meet on the same
  // pixel. From 10.4 with a width of 5.2 it covers pixels 10 to 16 and is 6 wide.
  int x0 = static_cast<int>(std::lround(screen.x));
  int x1 = static_cast<int>(std::lround(screen.x + screen.w));
  int y0 = static_cast<int>(std::lround(height - screen.y - screen.h));
  int y1 = static_cast<int>(std::lround(height - screen.y));
  // The leading 2 sets pictures apart from the corners (1) and edge strips (4 to 7) of
  // DrawRoundedRect in the same map. Size, colour, part and content version are in the key, but
  // the position is not, so a picture that moves by whole pixels keeps its texture.
  PreparedKey key{
      {2, texture->id(), texture->version() ^ (PackRect(uv) * 0x9E3779B97F4A7C15ull),
       static_cast<uint64_t>(static_cast<uint32_t>(x1 - x0)) << 32 | static_cast<uint32_t>(y1 - y0),
       PackColor(color)}};
  SDL_Texture* ready =
      x1 > x0 && y1 > y0
          ? Prepared(context, key, x1 - x0, y1 - y0,
                     [&](platform::Image& out) { PaintPicture(out, *texture, uv, color); })
          : nullptr;
  // Not prepared yet, or not possible: the texture itself is drawn, scaled by SDL and placed at
  // the unrounded position.
  if (!ready) {
    DrawRect(context, texture, screen, uv, color);
    return;
  }
  // Exactly the size the picture was prepared for, so it is copied without scaling.
  SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
  SDL_RenderCopy(context.renderer, ready, nullptr, &dst);
}

void UiRenderer::SetClip(const RenderContext& context, const Rect* screen) {
  if (recording_) {
    Call c;
    // A null `screen` is recorded as its own kind, since a recorded clip that is empty means the
    // opposite: nothing shows.
    c.kind = screen ? CallKind::Clip : CallKind::NoClip;
    if (screen) c.screen = *screen;
    Record(std::move(c));
    return;
  }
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
  // This also catches a thin clip whose edges round to the same pixel, such as x 10.1 with width
  // 0.3; nothing is drawn under it.
  if (r.w == 0 || r.h == 0) r = {-2, -2, 1, 1};
  SDL_RenderSetClipRect(context.renderer, &r);
}

// ---- Rounded rectangles ------------------------------------------------------------------------

namespace {

// The coverage of a rounded edge at distance d from a corner circle's centre: crisp (fade 0,
// the circle of `radius` smoothed over one pixel) or fading out over `fade` pixels around it.
double EdgeCoverage(double d, int radius, int fade) {
  // With radius 8 the coverage is 1 up to distance 7.5, one half at 8 and 0 from 8.5.
  if (fade <= 0) return std::clamp(radius - d + 0.5, 0.0, 1.0);
  // f runs from 0 at the inner end of the fade to 1 at the outer end. Radius 8 and fade 4 put them
  // at 6 and 10; distance 8 gives f = 0.5 and a coverage of 1 - 0.25 * 2 = 0.5. The cubic flattens
  // both ends, so no line shows where the fade begins.
  double f = std::clamp((d - (radius - 0.5 * fade)) / fade, 0.0, 1.0);
  return 1 - f * f * (3 - 2 * f);
}

// The distance from the centre of pixel i of a (2K + 1) wide picture to the corner circle's
// centre along one axis: the K pixels before the middle one count down, the K after count up.
double CornerOffset(int i, int corner) {
  // For a corner of 3 the picture is 7 wide and the offsets are 2.5, 1.5, 0.5, 0, 0.5, 1.5, 2.5.
  if (i < corner) return corner - (i + 0.5);
  if (i == corner) return 0.0;
  return i - corner - 0.5;
}

// The corners of a rounded rectangle as one (2K + 1) pixel square picture in `color`, with the
// coverage in alpha: its four K x K quarters are the corners (the corner circle's centre at the
// inner corner of each), its middle row and column the profile of the straight edges.
void PaintCorners(platform::Image& out, int corner, int radius, int fade, Color color) {
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // In the middle row and column one offset is 0, so the distance is the other offset alone.
      // That is what makes them the profile of a straight edge.
      double a =
          EdgeCoverage(std::hypot(CornerOffset(x, corner), CornerOffset(y, corner)), radius, fade);
      out.SetPixel(x, y, {color.r, color.g, color.b, static_cast<float>(a) * color.a});
    }
}

// The edge profile of one side as a strip `length` pixels long and `corner` deep: side 0 top,
// 1 bottom, 2 left, 3 right (the outer edge first for top and left).
void PaintEdge(platform::Image& out, int side, int corner, int radius, int fade, Color color) {
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int across = side < 2 ? y : x;
      // With a corner of 8, rows 0 to 7 of the top strip lie 7.5 down to 0.5 from the circle's
      // centre line; the bottom strip runs the other way, from 0.5 to 7.5.
      double d = side % 2 == 0 ? corner - (across + 0.5) : across + 0.5;
      double a = EdgeCoverage(d, radius, fade);
      out.SetPixel(x, y, {color.r, color.g, color.b, static_cast<float>(a) * color.a});
    }
}

}  // namespace

// White corners for the slow way: tinted by colour modulation.
std::shared_ptr<Texture> UiRenderer::CornerPicture(int corner, int radius, int fade) {
  std::array<int, 3> key{corner, radius, fade};
  if (auto it = corners_.find(key); it != corners_.end()) return it->second;
  // All pictures are dropped at once when 256 are reached; the ones still needed are painted again
  // at their next use.
  if (corners_.size() >= 256) corners_.clear();  // scale animations make many sizes
  platform::Image picture(2 * corner + 1, 2 * corner + 1);
  PaintCorners(picture, corner, radius, fade, Color::White());
  auto texture = Texture::Create(std::move(picture), "rounded corners");
  // The middle row or column gets stretched along the sides; smoothing would blend the corner
  // texels next to it into the edge.
  texture->filter = TextureFilter::Nearest;
  corners_[key] = texture;
  return texture;
}

// Snaps the rectangle to pixels, grows it by the outer part of the fade, and puts it together from
// four corners, the sides and the centre, leaving out parts that `cover` hides. The pieces must
// not overlap, because a translucent colour would be blended twice there and show as a darker or
// lighter seam.
void UiRenderer::DrawRoundedRect(const RenderContext& context, const Rect& screen, float radius,
                                 float fade, Color color, const Cover* cover) {
  if (recording_) {
    Call c;
    c.kind = CallKind::RoundedRect;
    c.screen = screen;
    c.radius = radius;
    c.fade = fade;
    c.color = color;
    c.hasCover = cover != nullptr;
    // Copied, since the caller's cover may be a local variable, as in Image::Draw, and is gone by
    // the time of the replay.
    if (cover) c.cover = *cover;
    Record(std::move(c));
    return;
  }
  if (!context.renderer || !context.textures || color.a <= 0) return;
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y) || !std::isfinite(screen.w) ||
      !std::isfinite(screen.h))
    return;
  // Whole pixels in SDL's orientation (y down), so the pieces meet without gaps or overlaps.
  const float height = static_cast<float>(context.height);
  auto pixels = [height](const Rect& r, int& x0, int& y0, int& x1, int& y1) {
    x0 = static_cast<int>(std::lround(r.x));
    x1 = static_cast<int>(std::lround(r.x + r.w));
    y0 = static_cast<int>(std::lround(height - r.y - r.h));
    y1 = static_cast<int>(std::lround(height - r.y));
  };
  int x0, y0, x1, y1;
  pixels(screen, x0, y0, x1, y1);
  if (x1 <= x0 || y1 <= y0) return;
  int half = std::min(x1 - x0, y1 - y0) / 2;
  int r = std::isfinite(radius) ? static_cast<int>(std::lround(std::max(radius, 0.0f))) : 0;
  int f = std::isfinite(fade) ? static_cast<int>(std::lround(std::max(fade, 0.0f))) : 0;
  // An odd fade is rounded up: a fade of 5 reaches 3 pixels out.
  int grow = (f + 1) / 2;  // how far the fade reaches past the edge
  // The fade must lie inside the corner pieces: at least as much radius as fade inwards.
  grow = std::min(grow, half);
  // A traced case, 100 x 40 with radius 10 and fade 6: half is 20, grow 3 and r stays 10. The
  // rectangle becomes 106 x 46, k is 13, and 80 x 20 remains between the corners. As grow is at
  // most half, the lower limit cannot exceed the upper one.
  r = std::clamp(r, grow, std::max(half, grow));
  x0 -= grow;
  y0 -= grow;
  x1 += grow;
  y1 += grow;
  // Limited to half the shorter side, so opposite corners cannot overlap and midW and midH do not
  // go below zero.
  const int k = std::min(r + grow, std::min(x1 - x0, y1 - y0) / 2);  // corner piece size
  const int profileFade = grow > 0 ? f : 0;
  const Uint8 ca = ColorByte(color.a);
  SDL_Renderer* sdl = context.renderer;
  // Plain fills; opaque ones without blending, which the software renderer does much faster.
  auto fill = [&](SDL_Rect piece) {
    if (piece.w <= 0 || piece.h <= 0) return;
    SDL_SetRenderDrawColor(sdl, ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ca);
    SDL_SetRenderDrawBlendMode(sdl, ca == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderFillRect(sdl, &piece);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  };
  // Neither radius nor fade is left, as with a rectangle one pixel thin, where half is 0: a single
  // fill does it without any picture.
  if (k <= 0) {
    fill({x0, y0, x1 - x0, y1 - y0});
    return;
  }
  const int w = x1 - x0, h = y1 - y0, midW = w - 2 * k, midH = h - 2 * k;

  // What an opaque shape drawn over this one hides: its middle band (between its corners'
  // columns, full height) and its side bands (full width, between its corners' rows).
  int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0, cr = 0;
  if (cover) {
    pixels(cover->screen, cx0, cy0, cx1, cy1);
    // The radius is rounded up, so the cover's corner zone is taken too large rather than too
    // small; too small a zone would leave out parts that still show through the cover's rounded
    // corners.
    cr = std::clamp(static_cast<int>(std::ceil(std::max(cover->radius, 0.0f))), 0,
                    std::max(0, std::min(cx1 - cx0, cy1 - cy0) / 2));
  }
  // For a cover from 10 to 110 with cr 8, this holds for columns within 18 to 102, where the cover
  // has no rounding at its top or bottom.
  auto inBand = [&](int ax0, int ax1) { return cover && ax0 >= cx0 + cr && ax1 <= cx1 - cr; };
  auto inSides = [&](int ay0, int ay1) { return cover && ay0 >= cy0 + cr && ay1 <= cy1 - cr; };

  const uint64_t packed = PackColor(color);
  // Neither position nor size of the rectangle is in the key, so shapes with equal corners, fade
  // and colour share their pictures.
  auto key = [&](uint64_t kind) {
    return PreparedKey{{kind, static_cast<uint64_t>(k), static_cast<uint64_t>(r),
                        static_cast<uint64_t>(profileFade), packed}};
  };
  // The colour is painted into this picture, so it is drawn without modulation.
  SDL_Texture* corners = Prepared(context, key(1), 2 * k + 1, 2 * k + 1, [&](platform::Image& out) {
    PaintCorners(out, k, r, profileFade, color);
  });
  // Until the coloured picture is ready, the shared white one is used and tinted by modulation,
  // which has to be undone at the end.
  bool slow = corners == nullptr;
  if (slow) {
    corners = context.textures->Get(CornerPicture(k, r, profileFade));
    if (!corners) return;
    SDL_SetTextureColorMod(corners, ColorByte(color.r), ColorByte(color.g), ColorByte(color.b));
    SDL_SetTextureAlphaMod(corners, ca);
  }
  auto copy = [&](SDL_Texture* t, SDL_Rect src, SDL_Rect dst) {
    if (dst.w > 0 && dst.h > 0 && src.w > 0 && src.h > 0) SDL_RenderCopy(sdl, t, &src, &dst);
  };
  // Whether a pixel corner lies where the cover is solid (a pixel inside its rounded outline,
  // clear of its smoothed edge).
  auto solid = [&](int px, int py) {
    // The point is compared with the nearest point of the cover's core, the cover less cr on each
    // side, and must lie within cr - 1 of it. For a cover from 0 to 100 with cr 10, (4, 4) is
    // solid (36 + 36 = 72, at most 81) and (3, 3) is not (98).
    if (!cover || px < cx0 || px > cx1 || py < cy0 || py > cy1) return false;
    int ex = px < cx0 + cr ? cx0 + cr : px > cx1 - cr ? cx1 - cr : px;
    int ey = py < cy0 + cr ? cy0 + cr : py > cy1 - cr ? cy1 - cr : py;
    double dx = px - ex, dy = py - ey, inner = std::max(0, cr - 1);
    return dx * dx + dy * dy <= inner * inner;
  };
  // A corner piece at `dst` whose inner corner (towards the middle) is at (sx, sy) = (+1 or
  // -1 per axis from the piece's origin side): the square at that inner corner that the cover
  // hides is left out, the rest drawn as two rectangles.
  auto corner = [&](SDL_Rect src, SDL_Rect dst, bool innerRight, bool innerDown) {
    int ix = innerRight ? dst.x + dst.w : dst.x, iy = innerDown ? dst.y + dst.h : dst.y;
    // The largest such square: a square inside the cover stays inside when it shrinks towards
    // the inner corner (the cover is convex), so the side can be found by halving.
    auto inside = [&](int t) {
      // Three corners of the square are tested here; the fourth, the inner corner, was tested
      // before the search. With all four inside a convex shape, the whole square is inside.
      int ox = innerRight ? ix - t : ix + t, oy = innerDown ? iy - t : iy + t;
      return solid(ox, oy) && solid(ox, iy) && solid(ix, oy);
    };
    int hidden = 0;
    if (cover && solid(ix, iy)) {
      int lo = 0, hi = k;  // inside(lo) holds
      while (lo < hi) {
        // Rounded up, so that `lo = mid` always moves on and the loop ends. With k 13 and a
        // largest square of 5, mid is 7 (no), 3 (yes), 5 (yes), 6 (no), which leaves 5.
        int mid = (lo + hi + 1) / 2;
        if (inside(mid))
          lo = mid;
        else
          hi = mid - 1;
      }
      hidden = lo;
    }
    if (hidden == 0) {
      copy(corners, src, dst);
      return;
    }
    // The rows that are not beside the hidden square, whole; then the part beside it.
    int rest = k - hidden;
    // With k 13 and 5 hidden, the two pieces are 13 x 8 and 8 x 5: 144 pixels, which is 169 less
    // the hidden 25. Source and target are cut and shifted alike, so the copies stay unscaled.
    SDL_Rect rowsSrc = src, rowsDst = dst, sideSrc = src, sideDst = dst;
    rowsSrc.h = rowsDst.h = rest;
    sideSrc.h = sideDst.h = hidden;
    sideSrc.w = sideDst.w = rest;
    // In the bottom corners the hidden square lies at the top of the piece, so the whole rows
    // start below it; in the top corners it lies at the bottom, and the part beside it moves down
    // instead.
    if (!innerDown) {
      rowsSrc.y += hidden;
      rowsDst.y += hidden;
    } else {
      sideSrc.y += rest;
      sideDst.y += rest;
    }
    // In the right-hand corners the hidden square is on the left, so the part beside it starts to
    // its right.
    if (!innerRight) {
      sideSrc.x += hidden;
      sideDst.x += hidden;
    }
    copy(corners, rowsSrc, rowsDst);
    copy(corners, sideSrc, sideDst);
  };
  corner({0, 0, k, k}, {x0, y0, k, k}, true, true);
  // The right and lower quarters start at k + 1, which skips the middle row and column kept for
  // the edges.
  corner({k + 1, 0, k, k}, {x1 - k, y0, k, k}, false, true);
  corner({0, k + 1, k, k}, {x0, y1 - k, k, k}, true, false);
  corner({k + 1, k + 1, k, k}, {x1 - k, y1 - k, k, k}, false, false);

  if (grow > 0) {
    // Soft edges: strips of the edge profile along the sides, less what the cover hides.
    int topRows = k, bottomFrom = 0, leftCols = k, rightFrom = 0;
    // Only rows above the cover's top are kept. The cover must also reach the strip's inner end;
    // if it stopped earlier, rows below it would show too, and one range could not describe both
    // parts. With y0 0, k 13 and the cover's top at 4, the first 4 rows remain.
    if (inBand(x0 + k, x1 - k) && cy1 >= y0 + k) topRows = std::clamp(cy0 - y0, 0, k);
    // The mirror case: hidden rows are counted from the strip's inner end. With the strip starting
    // at 33 and the cover ending at 40, the first 7 rows are skipped.
    if (inBand(x0 + k, x1 - k) && cy0 <= y1 - k) bottomFrom = std::clamp(cy1 - (y1 - k), 0, k);
    if (inSides(y0 + k, y1 - k) && cx1 >= x0 + k) leftCols = std::clamp(cx0 - x0, 0, k);
    if (inSides(y0 + k, y1 - k) && cx0 <= x1 - k) rightFrom = std::clamp(cx1 - (x1 - k), 0, k);
    constexpr int kStrip = 64;
    struct Side {
      int index;
      SDL_Rect area;  // where the strip goes
      SDL_Rect keep;  // the part of the strip (in its own rows or columns) that shows
    };
    const Side sides[] = {
        {0, {x0 + k, y0, midW, k}, {0, 0, kStrip, topRows}},
        {1, {x0 + k, y1 - k, midW, k}, {0, bottomFrom, kStrip, k - bottomFrom}},
        {2, {x0, y0 + k, k, midH}, {0, 0, leftCols, kStrip}},
        {3, {x1 - k, y0 + k, k, midH}, {rightFrom, 0, k - rightFrom, kStrip}},
    };
    for (const Side& side : sides) {
      if (side.area.w <= 0 || side.area.h <= 0 || side.keep.w <= 0 || side.keep.h <= 0) continue;
      const bool along = side.index < 2;  // runs along x
      // The strip is painted at its full depth even when part of it is hidden, so a moving cover
      // needs no new picture. Strips are asked for only once the corners are ready, so they arrive
      // at least one frame after them.
      SDL_Texture* strip =
          slow ? nullptr
               : Prepared(context, key(4 + static_cast<uint64_t>(side.index)), along ? kStrip : k,
                          along ? k : kStrip, [&](platform::Image& out) {
                            PaintEdge(out, side.index, k, r, profileFade, color);
                          });
      if (!strip) {
        // The slow way: the picture's middle row or column stretched along the side.
        SDL_Rect src =
            along
                ? SDL_Rect{k, side.index == 0 ? side.keep.y : k + 1 + side.keep.y, 1, side.keep.h}
                : SDL_Rect{side.index == 2 ? side.keep.x : k + 1 + side.keep.x, k, side.keep.w, 1};
        SDL_Rect dst =
            along ? SDL_Rect{side.area.x, side.area.y + side.keep.y, side.area.w, side.keep.h}
                  : SDL_Rect{side.area.x + side.keep.x, side.area.y, side.keep.w, side.area.h};
        copy(corners, src, dst);
        continue;
      }
      const int length = along ? side.area.w : side.area.h;
      // The strip is laid end to end at its own size, with the last copy cut short: a side of 80
      // takes 64 and 16.
      for (int at = 0; at < length; at += kStrip) {
        int piece = std::min(kStrip, length - at);
        SDL_Rect src = along ? SDL_Rect{0, side.keep.y, piece, side.keep.h}
                             : SDL_Rect{side.keep.x, 0, side.keep.w, piece};
        SDL_Rect dst =
            along ? SDL_Rect{side.area.x + at, side.area.y + side.keep.y, piece, side.keep.h}
                  : SDL_Rect{side.area.x + side.keep.x, side.area.y + at, side.keep.w, piece};
        copy(strip, src, dst);
      }
    }
    SDL_Rect centre{x0 + k, y0 + k, midW, midH};
    // The centre is dropped only if it lies wholly in the cover's middle band or wholly in its
    // side bands; when partly hidden it is drawn in full.
    bool hidden =
        inBand(centre.x, centre.x + centre.w) && centre.y >= cy0 && centre.y + centre.h <= cy1;
    hidden = hidden || (inSides(centre.y, centre.y + centre.h) && centre.x >= cx0 &&
                        centre.x + centre.w <= cx1);
    if (!hidden) fill(centre);
  } else {
    // Crisp edges are solid up to the rectangle: three fills around the corners.
    fill({x0 + k, y0, midW, h});
    // With k 8, a 100 x 40 rectangle is filled by 84 x 40 in the middle and 8 x 24 on each side,
    // which together with the four corners covers each pixel once.
    fill({x0, y0 + k, k, midH});
    fill({x1 - k, y0 + k, k, midH});
  }
  if (slow) {
    // The white picture is shared by shapes of every colour, so the tint must not stay on it.
    SDL_SetTextureColorMod(corners, 255, 255, 255);
    SDL_SetTextureAlphaMod(corners, 255);
  }
}

// Returns the text as a white picture, which is tinted when drawn, so a change of colour needs no
// new rendering. The result is kept in the text itself together with a key of what shapes its
// pixels.
std::shared_ptr<Texture> UiRenderer::TextPicture(const Text& text, int pixelSize, int wrapPixels) {
  int horizontal = static_cast<int>(text.alignment) % 3;
  std::string key = std::to_string(pixelSize) + "/" + std::to_string(wrapPixels) + "/" +
                    std::to_string(static_cast<int>(text.fontStyle)) + "/" +
                    std::to_string(horizontal) + "/" + regular_ + "/" + text.text;
  if (key == text.renderedKey_) return text.rendered_;
  // Set before rendering, so a text that fails is remembered with its null result and not rendered
  // again until its key changes.
  text.renderedKey_ = key;
  text.rendered_.reset();
  if (text.text.empty() || !FontsReady()) return nullptr;
  TTF_Font* font = Font(text.fontStyle, pixelSize);
  if (!font) return nullptr;
  // Set each time, as the font is shared by texts of the same style and size that may be aligned
  // differently.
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
  // An empty picture or one over the size limit is not turned into a texture; rendered_ stays null
  // and the text is not drawn.
  if (surface->w > 0 && surface->h > 0 && surface->w <= kMaxImageSide &&
      surface->h <= kMaxImageSide) {
    platform::Image picture(surface->w, surface->h);
    // The surface's rows may be padded, so its own pitch is used for reading, while the picture's
    // rows are packed at 4 bytes per pixel.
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
  // The next steps divide by the width and height, so an empty rectangle has to leave here.
  if (full.w <= 0 || full.h <= 0 || !context.renderer) return;
  Color c = DrawColor();
  if (c.a <= 0) return;
  // The second argument is where the local origin lies as a fraction of the rectangle: x -50 with
  // width 100 gives 0.5.
  Rect r = DrawRect(full, {-full.x / full.w, -full.y / full.h});
  std::shared_ptr<Texture> tex = sprite ? sprite->texture : texture;
  const Affine& m = placement.toScreen;
  // No rotation, shear or mirroring: only then is the image still an axis-aligned rectangle on the
  // screen, as the pixel-snapped drawing below requires.
  const bool upright = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
  const float scale = placement.PixelScale();
  // A filled image that is completely full can take the simple ways too; the isfinite test sends a
  // NaN or infinite amount to FillTriangles instead.
  const bool whole = type == ImageType::Simple || (std::isfinite(fillAmount) && fillAmount >= 1);
  if (upright && shadowColor.a > 0) {
    // The shadow is drawn before the image, so that it lies beneath it.
    Vector2 lo = placement.ScreenPoint({r.x + shadowOffset.x, r.y + shadowOffset.y});
    Vector2 hi = placement.ScreenPoint({r.x + r.w + shadowOffset.x, r.y + r.h + shadowOffset.y});
    Color sc = shadowColor;
    sc.a *= stateTint.a * color.a;  // a fading image takes its shadow along
    // An opaque plain image hides most of its shadow: that part is not drawn.
    UiRenderer::Cover cover;
    Vector2 clo = placement.ScreenPoint({r.x, r.y}),
            chi = placement.ScreenPoint({r.x + r.w, r.y + r.h});
    cover.screen = {clo.x, clo.y, chi.x - clo.x, chi.y - clo.y};
    cover.radius = cornerRadius * scale;
    // The cover is used only if the image really hides what is under it. A texture may have
    // transparent pixels, and with a partial fill or a lower alpha the shadow shows through.
    bool opaque = !tex && whole && c.a >= 1;
    // The blur is at least one pixel, so the shadow has a soft edge even when shadowBlur is 0.
    context.renderer->DrawRoundedRect(*context.render, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y},
                                      cornerRadius * scale, std::max(shadowBlur * scale, 1.0f), sc,
                                      opaque ? &cover : nullptr);
  }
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
    // The sprite's pixel rectangle as fractions of its texture: 64 pixels from 128 on in a texture
    // 256 wide become x 0.5 and width 0.25.
    uvRect = {sprite->rect.x / tw, sprite->rect.y / th, sprite->rect.w / tw, sprite->rect.h / th};
  }
  // DrawPicture and DrawRect round the source to whole texels. A sprite with fractional edges
  // would shift there, so it goes through the triangles, which keep the exact coordinates.
  bool wholePixels = !sprite || (sprite->rect.x == std::floor(sprite->rect.x) &&
                                 sprite->rect.y == std::floor(sprite->rect.y) &&
                                 sprite->rect.w == std::floor(sprite->rect.w) &&
                                 sprite->rect.h == std::floor(sprite->rect.h));
  if (whole && wholePixels && upright) {
    Vector2 lo = placement.ScreenPoint({r.x, r.y}),
            hi = placement.ScreenPoint({r.x + r.w, r.y + r.h});
    Rect at{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    if (tex)
      context.renderer->DrawPicture(*context.render, tex, at, uvRect, c);
    else
      context.renderer->DrawRect(*context.render, tex, at, uvRect, c);
    return;
  }
  // The triangles lie in a unit square with y up. An image that is not of the Filled type, for
  // example a rotated one, gets a complete horizontal fill, which is the whole square.
  std::vector<Vector2> unit =
      type == ImageType::Filled ? FillTriangles(fillMethod, fillOrigin, fillAmount, fillClockwise)
                                : FillTriangles(FillMethod::Horizontal, FillOrigin::Left, 1, true);
  if (unit.empty()) return;
  std::vector<Vector2> screen(unit.size()), uv(unit.size());
  for (size_t i = 0; i < unit.size(); ++i) {
    Vector2 n = unit[i];
    screen[i] = placement.ScreenPoint({r.x + n.x * r.w, r.y + n.y * r.h});
    // Texture rows run downwards, so y is turned over: the top of the square, n.y = 1, takes the
    // first row of the sprite.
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
  // The glyphs are rendered at their final pixel size instead of being scaled afterwards: size 14
  // at scale 1.5 is rendered at 21.
  int pixelSize = std::clamp(static_cast<int>(std::lround(fontSize * scale)), 1, 1024);
  // A wrap width that rounds to 0 is raised to 1, because 0 would turn wrapping off.
  int wrap = horizontalOverflow == HorizontalWrapMode::Wrap
                 ? std::max(1, static_cast<int>(std::lround(r.w * scale)))
                 : 0;
  std::shared_ptr<Texture> picture = context.renderer->TextPicture(*this, pixelSize, wrap);
  if (!picture) return;
  // The picture is measured in pixels; dividing by the scale brings it back to the units of the
  // placement's rectangle for aligning.
  float w = static_cast<float>(picture->width()) / scale;
  float h = static_cast<float>(picture->height()) / scale;
  // The alignment counts row by row from the top left: 7 gives horizontal 1 and vertical 2, so
  // bottom centre.
  int horizontal = static_cast<int>(alignment) % 3, vertical = static_cast<int>(alignment) / 3;
  float x = horizontal == 0 ? r.x : horizontal == 1 ? r.x + 0.5f * (r.w - w) : r.x + r.w - w;
  // y points up here, so the top alignment adds the free height and the bottom one starts at r.y.
  float y = vertical == 0 ? r.y + r.h - h : vertical == 1 ? r.y + 0.5f * (r.h - h) : r.y;

  Vector2 p0 = placement.ScreenPoint({x, y});
  Vector2 p1 = placement.ScreenPoint({x + w, y});
  Vector2 p2 = placement.ScreenPoint({x + w, y + h});
  Vector2 p3 = placement.ScreenPoint({x, y + h});
  const Affine& m = placement.toScreen;
  if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
    // Unrotated: put the picture's pixels on whole screen pixels, so the text stays crisp.
    float left = std::round(p0.x), top = std::round(p3.y);
    // The picture's own size is used and not the distance between the transformed corners, so its
    // pixels are copied one to one.
    float pw = static_cast<float>(picture->width()), ph = static_cast<float>(picture->height());
    p0 = {left, top - ph};
    p1 = {left + pw, top - ph};
    p2 = {left + pw, top};
    context.renderer->DrawPicture(*context.render, picture, {left, top - ph, pw, ph}, {0, 0, 1, 1},
                                  c);
    return;
  }
  // Rotated or mirrored texts are drawn as two triangles that share the diagonal from p0 to p2.
  // The lower corners get v = 1, the picture's last row.
  std::vector<Vector2> screen{p0, p1, p2, p0, p2, p3};
  std::vector<Vector2> uv{{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
  context.renderer->DrawTriangles(*context.render, picture, screen, uv, c);
}

}  // namespace plimsy::platform::ui
