// render/checkpoints.h: the kept pictures of the canvas and their bookkeeping. Patches are
// taken just before each of the kRecentPatches newest groups (the canvas under the group's
// pixels; a whole screen for the newest, which may still grow) and make undoing the newest
// strokes a copy each; full pictures every kCheckpointTriangles triangles, at most
// kMaxCheckpoints of them (thinned evenly as the drawing grows), bound the redraw of older
// ones. All of them together hold at most kCheckpointScreens screens of pixels: full pictures
// give way to the patches first.
// Main thread only. Draws through the frame's surface (render/world_frame.h).
#pragma once

#include <cstddef>
#include <vector>

#include "render/canvas_plan.h"
#include "render/world_frame.h"

namespace plimsy::platform {

inline constexpr size_t kCheckpointTriangles = 30000;
inline constexpr size_t kMaxCheckpoints = 3;
inline constexpr size_t kCheckpointScreens = 4;
inline constexpr size_t kRecentPatches = 3;

// A picture of the canvas (or of a part of it) before some item.
struct Checkpoint {
  SDL_Texture* texture = nullptr;
  PixelRect rect;        // the canvas pixels it holds, at (0, 0) of the texture
  bool full = false;     // a whole screen (from the pool of screen-sized targets)
  size_t count = 0;      // items in the picture
  size_t triangles = 0;  // triangles drawn into the canvas up to here
  size_t Bytes() const {
    return 4 * static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height());
  }
};

class Checkpoints {
 public:
  explicit Checkpoints(WorldFrame& frame) : f_(frame) {}

  // A copy of the canvas's pixels `rect` (the whole screen when full), holding `count` items
  // and the canvas's triangles so far.
  Checkpoint Snapshot(size_t count, const PixelRect& rect, bool full);
  // Puts a checkpoint's pixels (those of `region` within it) back into the canvas.
  void Apply(const Checkpoint& c, const PixelRect& region);
  // Gives a checkpoint's texture back (a full one to the spare targets).
  void Release(Checkpoint& c);

  // A full checkpoint before item `count`, when kCheckpointTriangles were drawn since the last.
  void AddCheckpointIfDue(size_t count);
  // The patch before group g (the newest ones only): the canvas under the group's pixels, or
  // the whole screen for the newest group, which may still grow.
  void AddPatch(size_t g, bool whole, const PixelRect& bounds);
  // The patches of groups before g are no longer a chain back from the canvas: dropped.
  void DropPatchesBefore(size_t g);
  void DropPatches();
  // The newest group's patch, a whole screen while the group could grow, becomes one of its
  // pixels once a newer group follows.
  bool HasWholePatch(size_t g) const;
  void ShrinkPatch(size_t g, const PixelRect& bounds);
  // Puts back the canvas under `r` as it was before group g, the canvas being the target: the
  // newest group, whose patch is a whole screen, or the first, before which lies the page.
  void CopyBefore(size_t g, const PixelRect& r);
  // The same, after selecting the canvas and drawing what is queued.
  void RestoreBefore(size_t g, const PixelRect& r);
  // Rebuilds the canvas as `choice` says (render/canvas_plan.h, ChooseRestore); what holds
  // more items than it then goes.
  void Restore(const RestoreChoice& choice);
  // All of them go (the canvas starts afresh).
  void Clear();

  std::vector<size_t> PatchCounts() const;
  std::vector<size_t> CheckpointCounts() const;
  size_t size() const { return checkpoints_.size() + patches_.size(); }
  size_t Bytes() const;
  const std::vector<Checkpoint>& patches() const { return patches_; }

  // Triangles drawn into the canvas so far.
  size_t canvasTriangles = 0;
  // A picture kept elsewhere that counts towards the limit (the newest group's tail).
  const Checkpoint* tail = nullptr;

 private:
  void AddCheckpoint(size_t count);
  void DropOneCheckpoint();
  void LimitCheckpoints();

  WorldFrame& f_;
  std::vector<Checkpoint> checkpoints_;  // full pictures, ascending counts
  std::vector<Checkpoint> patches_;      // just before each of the newest groups, ascending
};

}  // namespace plimsy::platform
