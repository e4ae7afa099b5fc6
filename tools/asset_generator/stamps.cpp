// The paw and eraser stamps and the three debug markers.
#include "asset_generator/motifs.h"
#include "asset_generator/pictures.h"
#include "asset_generator/shapes.h"

namespace plimsy::assetgen {

Canvas DrawPawStamp() {
  Canvas canvas(128, 128, WithAlpha(kPawBrown, 0));
  PaintPaw(canvas, Frame{}, kPawBrown);
  BleedColour(canvas);
  return canvas;
}

Canvas DrawEraserStamp() {
  constexpr float kRadius = 63;
  Canvas canvas(128, 128, kClearWhite);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const float r = Length(Vec2{x + 0.5f - 64, y + 0.5f - 64}) / kRadius;
      canvas.At(x, y).a = 1.0f - SmoothStep(0.45f, 1.0f, r);
    }
  }
  return canvas;
}

Canvas DrawMarker(Marker marker) {
  Canvas canvas(32, 32, kClearWhite);
  const Vec2 c{16, 16};
  switch (marker) {
    case Marker::InputPoint:
      Fill(canvas, Circle{c, 9}, 1.5f, Rgb(1, 0, 1));
      break;
    case Marker::AddedPoint:
      Fill(canvas, Ring{c, 9, 4}, 1.5f, Rgb(0, 1, 1));
      break;
    case Marker::DebugPoint:
      Fill(canvas, Circle{c, 9}, 1.5f, Rgb(1, 1, 0));
      break;
  }
  BleedColour(canvas);
  return canvas;
}

}  // namespace plimsy::assetgen
