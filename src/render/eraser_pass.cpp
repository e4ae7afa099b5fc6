// The eraser pass (render/eraser_pass.h).
#include "render/eraser_pass.h"

namespace plimsy::platform {

void EraserPass::LayPage(const CoverageMask& mask, const PixelRect& rect) {
  // Without page pixels nothing is laid and the target stays as it was.
  if (rect.Empty() || !f_.page->Pixels()) return;
  mask.Compose(*f_.page->Pixels(), rect, pixels_);
  f_.surface->LayPixels(pixels_, rect);
}

size_t EraserPass::DrawRun(size_t from, size_t to) {
  PixelRect area = meshes_.GroupBounds(from, to);
  if (area.Empty()) return 0;
  runMask_.Reset(area);
  size_t stamps = 0;
  const std::vector<Item>& items = f_.items();
  for (size_t j = from; j < to; ++j)
    meshes_.ForEachStamp(items[j], 0, [&](const Sprite& sp, const Affine& m, float a) {
      runMask_.AddStamp(sp, m, a);
      ++stamps;
    });
  // Laid once after the whole run's stamps are gathered, so overlapping stamps do not lay the page
  // repeatedly.
  LayPage(runMask_, area);
  runMask_.Release();
  return stamps;
}

void EraserPass::BeginLive() {
  liveMask_.Reset(f_.Screen());
}

// Needs BeginLive first, since the mask carries the coverage from call to call. The result is the
// next call's `done`, so stamps already in the mask are not added again.
size_t EraserPass::AdvanceLive(size_t g, size_t done, Checkpoints& checkpoints) {
  const Item& it = f_.items()[g];
  PixelRect touched;
  size_t n = static_cast<SpriteTrailRenderer*>(it.component)->StampCount();
  meshes_.ForEachStamp(it, done, [&](const Sprite& sp, const Affine& m, float a) {
    touched.Include(liveMask_.AddStamp(sp, m, a));
  });
  if (touched.Empty()) return n;
  // The page laid on the canvas as it was before the stroke, with the coverage so far.
  checkpoints.CopyBefore(g, touched);
  // The mask holds earlier stamps too, so laying it over pixels not put back first would apply
  // their coverage twice.
  LayPage(liveMask_, touched);
  return n;
}

}  // namespace plimsy::platform
