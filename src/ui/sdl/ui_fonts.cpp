// The UI's fonts (ui/ui_fonts.h): the font files found through fontconfig, opened with SDL2_ttf
// at each pixel size, and the white pictures of texts rendered with them.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <strings.h>

#include "platform/log.h"
#include "platform/texture.h"
#include "ui/ui.h"
#include "ui/ui_fonts.h"

namespace plimsy::platform::ui {
namespace {

// ---- fontconfig ----

struct FontMatch {
  std::string file;
  // The matching name when one equals the requested family, otherwise the first name the font
  // lists.
  std::string family;
  // False when fontconfig substituted another family for the requested one.
  bool familyMatches = false;
  // Taken from the weight of the font found, not from the weight asked for.
  bool bold = false;
};

// Returns an empty file when nothing matches or the match is not scalable, so callers have to
// check the result before using it.
FontMatch MatchFont(FcConfig* config, const char* family, bool bold) {
  FontMatch out;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return out;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions have to run before FcFontMatch: the configuration's rules first, then
  // defaults for whatever is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // This yields the nearest font rather than an exact one, so asking for a family that is not
  // installed still gives a match. The name comparison below tells the two cases apart.
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return out;
  FcChar8* file = nullptr;
  FcBool scalable = FcFalse;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
      FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
    // The string belongs to the match pattern, so it is copied before that pattern is destroyed.
    out.file = reinterpret_cast<const char*>(file);
    FcChar8* name = nullptr;
    // A font may carry several family names, for example in different languages, so each one is
    // compared, ignoring case. The loop ends at the first index without a name.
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

// Opens the file to test it, since fontconfig's answer alone does not prove that the file can be
// read now.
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
  // The first family with a readable regular font wins, even if it has no usable bold; then
  // fonts.bold stays empty and Font() thickens the regular font instead.
  for (const char* family : kFamilies) {
    FontMatch regular = MatchFont(config, family, false);
    if (!regular.familyMatches || !Readable(regular.file)) continue;
    fonts.family = regular.family;
    fonts.regular = regular.file;
    FontMatch bold = MatchFont(config, family, true);
    // A bold request can come back with the regular font, hence the weight check. The same path is
    // refused too: Font() opens files by path alone, so it would get the same face again.
    if (bold.familyMatches && bold.bold && bold.file != regular.file && Readable(bold.file))
      fonts.bold = bold.file;
    break;
  }
  if (fonts.regular.empty()) {
    // familyMatches is not checked here, because "sans-serif" is a generic alias that resolves to
    // a font of another name.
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
  // lookupError is declared first because this initialiser writes to it. Both live on, so a failed
  // lookup is not repeated and later callers get the same message.
  static const UiFonts fonts = LookUpUiFonts(lookupError);
  if (error && fonts.regular.empty()) *error = lookupError;
  return fonts;
}

// ---- UiTextPictures -------------------------------------------------------------------------

UiTextPictures::UiTextPictures(std::string regularFont, std::string boldFont)
    : regular_(std::move(regularFont)), bold_(std::move(boldFont)) {}

// The fonts have to be closed before TTF_Quit. The map may also hold null entries, left by Font()
// for files that did not open.
UiTextPictures::~UiTextPictures() {
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (ttfStarted_) TTF_Quit();
}

// Starts SDL2_ttf and searches for fonts on the first call only. Later calls just report the
// outcome, so a failure is final for this object.
bool UiTextPictures::FontsReady() {
  if (!searched_) {
    searched_ = true;
    if (TTF_Init() != 0) {
      LogOnce(LogLevel::Error, "ui-ttf", std::string("cannot start SDL2_ttf: ") + TTF_GetError());
      return false;
    }
    ttfStarted_ = true;
    // A regular font given to the constructor skips the search; otherwise both paths are replaced
    // together, so that regular and bold come from one family.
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

TTF_Font* UiTextPictures::Font(FontStyle style, int pixelSize) {
  auto key = std::make_pair(static_cast<int>(style), pixelSize);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  bool bold = style == FontStyle::Bold;
  // Without a bold file, bold text uses the regular file and gets its weight from TTF_STYLE_BOLD
  // below.
  const std::string& file = bold && !bold_.empty() ? bold_ : regular_;
  TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
  if (!font) {
    LogOnce(LogLevel::Error, "ui-font-open:" + file,
            "cannot open the font " + file + ": " + TTF_GetError());
  } else {
    if (bold && bold_.empty()) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  }
  // A null font is stored as well, so a file that fails to open is not tried again for this style
  // and size.
  fonts_[key] = font;
  return font;
}

// The picture is cached in the text itself and rendered again only when the key changes. Null
// means there is nothing to draw: empty text, no font, or a failed rendering.
std::shared_ptr<Texture> UiTextPictures::TextPicture(const Text& text, int pixelSize,
                                                     int wrapPixels) {
  // The remainder keeps only the horizontal part of the alignment: 0 is left, 1 centre, 2 right. A
  // value of 5 gives 2, so right.
  int horizontal = static_cast<int>(text.alignment) % 3;
  std::string key = std::to_string(pixelSize) + "/" + std::to_string(wrapPixels) + "/" +
                    std::to_string(static_cast<int>(text.fontStyle)) + "/" +
                    std::to_string(horizontal) + "/" + regular_ + "/" + text.text;
  if (key == text.renderedKey_) return text.rendered_;
  // The key is stored before rendering, so a failure is remembered too and the same text is not
  // retried on every call.
  text.renderedKey_ = key;
  text.rendered_.reset();
  if (text.text.empty() || !FontsReady()) return nullptr;
  TTF_Font* font = Font(text.fontStyle, pixelSize);
  if (!font) return nullptr;
  // Set before each rendering because the font object is shared by all texts of the same style and
  // size, whatever their alignment.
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
  // A picture with a side beyond kMaxImageSide is dropped, leaving rendered_ empty.
  if (surface->w > 0 && surface->h > 0 && surface->w <= kMaxImageSide &&
      surface->h <= kMaxImageSide) {
    platform::Image picture(surface->w, surface->h);
    // The source rows use the surface's pitch, which may include padding, while the target rows
    // are packed at four bytes a pixel: a width of 100 gives 400 bytes.
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                          surface->pitch, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(),
                          surface->w * 4) == 0)
      text.rendered_ = Texture::Create(std::move(picture), "text");
  }
  SDL_FreeSurface(surface);
  return text.rendered_;
}

}  // namespace plimsy::platform::ui
