// The UI's fonts and the pictures of its texts: font files given, or found through fontconfig
// (FindUiFonts, ui/ui.h) when the first text is drawn, opened at each pixel size asked for, and
// a text rendered into a white picture that its colour tints when drawn.
// Main thread only. Backends: [x] sdl (fontconfig, SDL2_ttf; ui/sdl/ui_fonts.cpp)
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/texture.h"
#include "ui/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace plimsy::platform::ui {

class UiTextPictures {
 public:
  // Font files; an empty regular one is looked up through fontconfig when the first text is
  // drawn (an empty bold one makes bold texts by emboldening the regular font).
  UiTextPictures(std::string regularFont, std::string boldFont);
  ~UiTextPictures();
  UiTextPictures(const UiTextPictures&) = delete;
  UiTextPictures& operator=(const UiTextPictures&) = delete;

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
};

}  // namespace plimsy::platform::ui
