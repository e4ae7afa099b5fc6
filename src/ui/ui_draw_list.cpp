// The UI's draw list and its description (ui/ui_draw_list.h).
#include "ui/ui_draw_list.h"

#include <algorithm>

namespace plimsy::platform::ui {
namespace {

UiDrawCall PictureCall(UiDrawKind kind, const std::shared_ptr<Texture>& texture, const Rect& screen,
                       const Rect& uv, Color color) {
  UiDrawCall c;
  c.kind = kind;
  c.texture = texture;
  c.screen = screen;
  c.uv = uv;
  c.color = color;
  return c;
}

}  // namespace

// The three are reset together: calls index into points_, and described_ is a running digest of
// calls_, so clearing one alone would leave them disagreeing.
void UiDrawList::Clear() {
  calls_.clear();
  points_.clear();
  described_ = FrameDescription();
}

// Hashed as it is added, while the call is at hand, rather than in a second walk of the list.
void UiDrawList::Add(UiDrawCall call) {
  FrameDescription& d = described_;
  d.Mix(static_cast<uint64_t>(call.kind));
  if (const Texture* t = call.texture.get()) {
    // A texture's pixels are its identity and content version (Texture::Apply bumps it).
    d.Mix(t->id());
    d.Mix(t->version());
    // Width goes in the high half and height in the low half, so 64x32 and 32x64 mix different
    // values.
    d.Mix(static_cast<uint64_t>(static_cast<uint32_t>(t->width())) << 32 |
          static_cast<uint32_t>(t->height()));
    d.Mix(static_cast<uint64_t>(t->filter));
  } else {
    // An untextured call still mixes a value in the texture's place.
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
  // Mixing both counts marks where positions end and texture coordinates begin. The call's first
  // index is left out; only the points it leads to count.
  d.Mix(static_cast<uint64_t>(call.count) << 32 | call.uvCount);
  // Reads points_, so a caller with points must append them before calling Add.
  for (uint32_t i = 0; i < call.count + call.uvCount; ++i)
    d.Mix(points_[call.first + i].x, points_[call.first + i].y);
  // Comes last because the move empties the call, including the texture pointer read above.
  calls_.push_back(std::move(call));
}

void UiDrawList::DrawTriangles(const std::shared_ptr<Texture>& texture,
                               const std::vector<Vector2>& screen, const std::vector<Vector2>& uv,
                               Color color) {
  UiDrawCall c;
  c.kind = UiDrawKind::Triangles;
  c.texture = texture;
  c.color = color;
  // Taken before the inserts, so it is the index of this call's first point. With 6 points stored,
  // a textured triangle gets first = 6, positions at 6 to 8 and coordinates at 9 to 11.
  c.first = static_cast<uint32_t>(points_.size());
  c.count = static_cast<uint32_t>(screen.size());
  // Without a texture the coordinates are dropped, and extras beyond the positions are cut off.
  // Fewer are kept as given: 6 positions with 4 coordinates give uvCount 4.
  c.uvCount = static_cast<uint32_t>(texture ? std::min(uv.size(), screen.size()) : 0);
  points_.insert(points_.end(), screen.begin(), screen.end());
  points_.insert(points_.end(), uv.begin(), uv.begin() + c.uvCount);
  Add(std::move(c));
}

void UiDrawList::DrawRect(const std::shared_ptr<Texture>& texture, const Rect& screen,
                          const Rect& uv, Color color) {
  Add(PictureCall(UiDrawKind::Rect, texture, screen, uv, color));
}

void UiDrawList::DrawPicture(const std::shared_ptr<Texture>& texture, const Rect& screen,
                             const Rect& uv, Color color) {
  Add(PictureCall(UiDrawKind::Picture, texture, screen, uv, color));
}

void UiDrawList::DrawRoundedRect(const Rect& screen, float radius, float fade, Color color,
                                 const RoundedRectCover* cover) {
  UiDrawCall c;
  c.kind = UiDrawKind::RoundedRect;
  c.screen = screen;
  c.radius = radius;
  c.fade = fade;
  c.color = color;
  c.hasCover = cover != nullptr;
  // Copied by value, so the caller's cover need only last for this call.
  if (cover) c.cover = *cover;
  Add(std::move(c));
}

void UiDrawList::SetClip(const Rect* screen) {
  UiDrawCall c;
  // Clip changes are entries in the same list as the draws, which keeps their order and makes them
  // part of the description.
  c.kind = screen ? UiDrawKind::Clip : UiDrawKind::NoClip;
  if (screen) c.screen = *screen;
  Add(std::move(c));
}

void UiDrawList::Describe(FrameDescription& description) const {
  description.Mix(uint64_t{0x7569});  // the UI's part
  // Uses the digest built up by Add, so describing costs the same however long the list is.
  description.Mix(static_cast<uint64_t>(calls_.size()));
  description.Mix(described_.Value());
}

}  // namespace plimsy::platform::ui
