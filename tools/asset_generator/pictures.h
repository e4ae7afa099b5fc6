// pictures.h: every picture the generator makes, each drawn into a canvas of its final size.
// Every picture uses its own fixed seed, so the same inputs always give the same pixels.
// Build-time code; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <functional>

#include "asset_generator/motifs.h"
#include "asset_generator/raster.h"

namespace plimsy::assetgen {

// Textures (textures.cpp).
Canvas DrawPageTexture();                          // 256 x 256, opaque near-white paper
Canvas DrawCrayonTexture(Rgba colour, int index);  // 256 x 64, tiles along x
Canvas DrawChalkTexture(Rgba colour, int index);   // 256 x 64, tiles along x
Canvas DrawWebChordTexture();                      // 128 x 32, tiles along x
Canvas DrawBlobFillTexture();                      // 128 x 128, tiles both ways

// Dot atlases (atlases.cpp).
inline constexpr int kAtlasCell = 128;
Canvas DrawConfettiAtlas();                               // 4 x 2 cells, white
Canvas DrawBubbleAtlas();                                 // 1 cell, white
Canvas DrawStarsAtlas(const std::vector<Rgba>& colours);  // 1 row, one cell per colour
Canvas DrawFlowersAtlas();                                // 1 row of 4 cells

// Stamps and debug markers (stamps.cpp).
inline constexpr Rgba kPawBrown{0.45f, 0.28f, 0.18f, 1};
Canvas DrawPawStamp();     // 128 x 128
Canvas DrawEraserStamp();  // 128 x 128
enum class Marker { InputPoint, AddedPoint, DebugPoint };
Canvas DrawMarker(Marker marker);  // 32 x 32

// Brush icons (icons.cpp), 128 x 128, one per brush name of BrushIconNames().
std::span<const std::string_view> BrushIconNames();
// Throws std::invalid_argument for a name that has no icon.
Canvas DrawBrushIcon(std::string_view brush);

// Interface pictures (ui_art.cpp): tiles, swatches, the loader's spinner and sky, stars and one
// round button per shell action, named "ui/..." and "ui/buttons/...".
std::vector<std::string> UiPictureNames();
// Throws std::invalid_argument for a name that is not one of UiPictureNames().
Canvas DrawUiPicture(std::string_view name);
// A round button of `colour` (192 x 192, its shadow included) with a glyph that `glyph` paints
// in white on its own layer, designed in a 128 x 128 frame; `accent` is the button's colour, for
// cut-outs (ui_art.cpp).
using GlyphPainter = std::function<void(Canvas&, const Frame&, Rgba accent)>;
Canvas DrawRoundButton(Rgba colour, const GlyphPainter& glyph);
// The application's own screens (shell_art.cpp): the buttons the main menu, the drawing screen
// and the friendly messages add to the set above, and the main menu's picture.
std::vector<std::string> ShellPictureNames();
// Throws std::invalid_argument for a name that is not one of ShellPictureNames().
Canvas DrawShellPicture(std::string_view name);
// The services' screens (services_art.cpp): white, tinted by the interface; each picture
// holds its shadow around the shape.
Canvas DrawServicesPanel();   // 736 x 536: a 680 x 480 card
Canvas DrawServicesButton();  // 328 x 124: a 300 x 96 pill
Canvas DrawServicesKey();     // 128 x 128: a 104 x 104 key
Canvas DrawServicesStar();    // 128 x 128
Canvas DrawServicesClose();   // 96 x 96
Canvas DrawServicesErase();   // 64 x 64, in the keys' ink colour
// The gallery and the debug window (gallery_art.cpp).
Canvas DrawGalleryBackground();   // 640 x 400, opaque
Canvas DrawGalleryPlaceholder();  // 160 x 160, a quiet picture sign
Canvas DrawGalleryEmpty();        // 520 x 440, an easel waiting for a drawing
Canvas DrawDebugButton();         // 192 x 192, a round button like the interface's

}  // namespace plimsy::assetgen
