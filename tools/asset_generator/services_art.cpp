// The pictures of the services' screens (the rating question, the feedback form, the terms
// panel, the parental gate): soft white cards and buttons with rounded corners and a gentle
// shadow, a friendly star and a close button. White shapes are tinted by the interface.
#include "asset_generator/pictures.h"
#include "asset_generator/shapes.h"

namespace plimsy::assetgen {
namespace {

constexpr Rgba kShadow{0.16f, 0.12f, 0.30f, 0.30f};

// A white rounded box of the given inner size, centred in a canvas with room for its shadow.
Canvas ShadowedBox(int width, int height, float radius, int margin, int blur, float drop) {
  Canvas shape(width + 2 * margin, height + 2 * margin);
  const Vec2 centre{shape.width() / 2.0f, shape.height() / 2.0f};
  Fill(shape, RoundedBox{centre, {width / 2.0f, height / 2.0f}, radius}, 1.5f, kWhite);
  Canvas out = DropShadow(shape, blur, {0, drop}, kShadow);
  out.Draw(shape, 0, 0);
  BleedColour(out);
  return out;
}

}  // namespace

Canvas DrawServicesPanel() {
  return ShadowedBox(680, 480, 48, 28, 14, 8);
}

Canvas DrawServicesButton() {
  return ShadowedBox(300, 96, 48, 14, 6, 4);
}

Canvas DrawServicesKey() {
  return ShadowedBox(104, 104, 30, 12, 5, 4);
}

Canvas DrawServicesStar() {
  Canvas shape(128, 128);
  Fill(shape, Star({64, 62}, 56, 26, 5, 0, 9), 1.5f, kWhite);
  Canvas out = DropShadow(shape, 4, {0, 3}, kShadow);
  out.Draw(shape, 0, 0);
  BleedColour(out);
  return out;
}

Canvas DrawServicesClose() {
  Canvas shape(96, 96);
  Fill(shape, Circle{{48, 46}, 38}, 1.5f, kWhite);
  const Rgba ink{0.36f, 0.32f, 0.52f, 1};
  Fill(shape, Capsule{{34, 32}, {62, 60}, 5}, 1.5f, ink);
  Fill(shape, Capsule{{62, 32}, {34, 60}, 5}, 1.5f, ink);
  Canvas out = DropShadow(shape, 4, {0, 3}, kShadow);
  out.Draw(shape, 0, 0);
  BleedColour(out);
  return out;
}

Canvas DrawServicesErase() {
  // A key with a left point and a cross: "take the last digit back".
  Canvas out(64, 64);
  const Rgba ink{0.29f, 0.25f, 0.55f, 1};
  Polygon key{{{6, 32}, {22, 14}, {56, 14}, {56, 50}, {22, 50}}, 3};
  Fill(out, key, 1.5f, ink);
  Fill(out, Capsule{{30, 24}, {46, 40}, 3.5f}, 1.5f, kWhite);
  Fill(out, Capsule{{46, 24}, {30, 40}, 3.5f}, 1.5f, kWhite);
  BleedColour(out);
  return out;
}

}  // namespace plimsy::assetgen
