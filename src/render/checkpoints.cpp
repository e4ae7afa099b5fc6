// The canvas's checkpoints (render/checkpoints.h).
#include "render/checkpoints.h"

#include <algorithm>

namespace plimsy::platform {

// Hands back a picture without a texture when no target can be made, so callers test the texture
// before keeping it. The canvas is the target again on success.
Checkpoint Checkpoints::Snapshot(size_t count, const PixelRect& rect, bool full) {
  Checkpoint c;
  c.full = full;
  c.rect = full ? f_.Screen() : rect;
  // A group without pixels still gets a one-pixel picture, so its item count keeps a place in the
  // patch list.
  if (c.rect.Empty()) c.rect = {0, 0, 1, 1};
  c.texture = full ? f_.MakeScreenTarget() : f_.MakeTarget(c.rect.Width(), c.rect.Height());
  if (!c.texture) return Checkpoint{};
  c.count = count;
  c.triangles = canvasTriangles;
  f_.SetTarget(c.texture);
  PixelRect dst{0, 0, c.rect.Width(), c.rect.Height()};
  f_.surface->Copy(f_.canvas, &c.rect, &dst);
  f_.SetTarget(f_.canvas);
  return c;
}

// The region is clipped to the picture and shifted by its corner, as the texture starts at (0, 0):
// with a picture from (100, 50), canvas pixels from (120, 60) are read at (20, 10).
void Checkpoints::Apply(const Checkpoint& c, const PixelRect& region) {
  PixelRect r = region.Intersect(c.rect);
  if (r.Empty()) return;
  PixelRect src{r.x0 - c.rect.x0, r.y0 - c.rect.y0, r.x1 - c.rect.x0, r.y1 - c.rect.y0};
  f_.SetTarget(f_.canvas);
  f_.surface->Copy(c.texture, &src, &r);
}

void Checkpoints::Release(Checkpoint& c) {
  if (c.texture) {
    if (c.full)
      f_.spare.push_back(c.texture);
    else
      f_.Destroy(c.texture);
  }
  // Clearing the record makes a second release do nothing.
  c = Checkpoint{};
}

void Checkpoints::AddCheckpointIfDue(size_t count) {
  size_t lastMark = checkpoints_.empty() ? 0 : checkpoints_.back().triangles;
  // Counted from the newest full picture: with one at 30000, the next falls due at 60000. The
  // subtraction is unsigned, so that mark must not exceed canvasTriangles; Restore keeps to this
  // by dropping pictures with more items.
  if (canvasTriangles - lastMark >= kCheckpointTriangles) AddCheckpoint(count);
}

void Checkpoints::AddCheckpoint(size_t count) {
  Checkpoint c = Snapshot(count, f_.Screen(), true);
  if (!c.texture) return;
  checkpoints_.push_back(c);
  if (checkpoints_.size() > kMaxCheckpoints) DropOneCheckpoint();
  LimitCheckpoints();
}

// Drops the full checkpoint whose neighbours are closest together, keeping them evenly spread.
void Checkpoints::DropOneCheckpoint() {
  size_t drop = 0, best = SIZE_MAX;
  // The newest picture is not a candidate while there are two or more. With marks 30000, 70000,
  // 100000 and 130000 the gaps are 70000, 70000 and 60000, so the one at 100000 goes.
  for (size_t i = 0; i + 1 < checkpoints_.size(); ++i) {
    size_t before = i > 0 ? checkpoints_[i - 1].triangles : 0;
    size_t gap = checkpoints_[i + 1].triangles - before;
    if (gap < best) best = gap, drop = i;
  }
  Release(checkpoints_[drop]);
  checkpoints_.erase(checkpoints_.begin() + static_cast<long>(drop));
}

size_t Checkpoints::Bytes() const {
  size_t bytes = tail ? tail->Bytes() : 0;
  for (const auto* list : {&checkpoints_, &patches_})
    for (const Checkpoint& c : *list) bytes += c.Bytes();
  return bytes;
}

// All checkpoints together hold at most kCheckpointScreens screens of pixels. The patches of
// the newest strokes (what undo needs first) keep theirs; full checkpoints give way first,
// down to one, then the oldest patches.
void Checkpoints::LimitCheckpoints() {
  size_t limit =
      kCheckpointScreens * 4 * static_cast<size_t>(f_.width) * static_cast<size_t>(f_.height);
  // The tail counts here but is not dropped, and neither is the newest patch, so the loop can end
  // above the limit.
  while (Bytes() > limit) {
    if (checkpoints_.size() > 1) {
      DropOneCheckpoint();
    } else if (patches_.size() > 1) {
      Release(patches_.front());
      patches_.erase(patches_.begin());
    } else if (!checkpoints_.empty()) {
      Release(checkpoints_.front());
      checkpoints_.clear();
    } else {
      break;
    }
  }
}

void Checkpoints::AddPatch(size_t g, bool whole, const PixelRect& bounds) {
  // Keeps the counts strictly ascending and makes a repeated call for the same group harmless to
  // the list.
  if (!patches_.empty() && patches_.back().count >= g) return;
  Checkpoint c = Snapshot(g, bounds, whole);
  if (!c.texture) {
    // Each patch undoes only its own group's pixels, so a missing one would leave a gap that the
    // older patches cannot bridge.
    DropPatches();
    return;
  }
  patches_.push_back(c);
  while (patches_.size() > kRecentPatches) {
    Release(patches_.front());
    patches_.erase(patches_.begin());
  }
  LimitCheckpoints();
}

void Checkpoints::DropPatchesBefore(size_t g) {
  // Counts ascend, so the last patch decides for the whole list: if it lies before g, so do the
  // others.
  if (g > 0 && !patches_.empty() && patches_.back().count < g) DropPatches();
}

void Checkpoints::DropPatches() {
  for (auto& c : patches_) Release(c);
  patches_.clear();
}

bool Checkpoints::HasWholePatch(size_t g) const {
  for (const Checkpoint& c : patches_)
    if (c.count == g && c.full) return true;
  return false;
}

void Checkpoints::ShrinkPatch(size_t g, const PixelRect& bounds) {
  for (Checkpoint& c : patches_) {
    if (c.count != g || !c.full) continue;
    Checkpoint small;
    small.rect = bounds.Empty() ? PixelRect{0, 0, 1, 1} : bounds;
    small.texture = f_.MakeTarget(small.rect.Width(), small.rect.Height());
    // Without a new target the whole-screen patch stays, which restores the same pixels at a
    // higher cost in memory.
    if (!small.texture) return;
    small.count = c.count;
    small.triangles = c.triangles;
    f_.SetTarget(small.texture);
    PixelRect dst{0, 0, small.rect.Width(), small.rect.Height()};
    f_.surface->Copy(c.texture, &small.rect, &dst);
    f_.SetTarget(f_.canvas);
    // Release clears the record, so the count and triangles are copied out before it.
    Release(c);
    c = small;
    return;
  }
}

// Only the newest patch is looked at; if it was not taken before g, the canvas stays as it is.
void Checkpoints::CopyBefore(size_t g, const PixelRect& r) {
  if (g == 0) {
    f_.surface->Copy(f_.Page(), &r, &r);
  } else if (!patches_.empty() && patches_.back().count == g) {
    Apply(patches_.back(), r);
  }
}

void Checkpoints::RestoreBefore(size_t g, const PixelRect& r) {
  if (r.Empty()) return;
  f_.SetTarget(f_.canvas);
  f_.surface->Flush();
  CopyBefore(g, r);
}

void Checkpoints::Restore(const RestoreChoice& choice) {
  size_t count = choice.count;
  if (choice.from == RestoreChoice::From::Patches) {
    size_t first = choice.index;
    // Newest first, so that where patches overlap the older picture ends on top. With counts 5, 6,
    // 7 and index 1, patch 7 is put back, then 6, and the canvas holds 6 items.
    for (size_t i = patches_.size(); i-- > first;) Apply(patches_[i], patches_[i].rect);
    // Read before the releases below, which reset the record.
    canvasTriangles = patches_[first].triangles;
    for (size_t i = first; i < patches_.size(); ++i) Release(patches_[i]);
    patches_.resize(first);
  } else {
    const Checkpoint* full =
        choice.from == RestoreChoice::From::Checkpoint ? &checkpoints_[choice.index] : nullptr;
    f_.Copy(full ? full->texture : f_.Page(), f_.canvas);
    canvasTriangles = full ? full->triangles : 0;
    DropPatches();
  }
  auto drop = [&](Checkpoint& c) {
    // A picture with exactly this many items stays, including the one just copied from.
    if (c.count <= count) return false;
    Release(c);
    return true;
  };
  std::erase_if(checkpoints_, drop);
}

void Checkpoints::Clear() {
  canvasTriangles = 0;
  for (auto& c : checkpoints_) Release(c);
  checkpoints_.clear();
  DropPatches();
}

// Positions match patches_, so an index chosen from this list fits Restore only while the patches
// are unchanged.
std::vector<size_t> Checkpoints::PatchCounts() const {
  std::vector<size_t> v;
  for (const Checkpoint& c : patches_) v.push_back(c.count);
  return v;
}

std::vector<size_t> Checkpoints::CheckpointCounts() const {
  std::vector<size_t> v;
  for (const Checkpoint& c : checkpoints_) v.push_back(c.count);
  return v;
}

}  // namespace plimsy::platform
