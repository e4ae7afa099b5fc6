// The canvas's checkpoints (render/checkpoints.h), their bookkeeping only: drawn on a surface
// that records what it is asked and hands out names for targets, without a renderer.
#include "render/checkpoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace plimsy::platform {
namespace {

// A surface without pixels: targets are names, copies are counted.
class CountingSurface final : public WorldSurface {
 public:
  void BeginFrame(SDL_Renderer*) override {}
  SDL_Texture* Screen() const override { return nullptr; }
  bool Software() const override { return true; }
  bool TargetsSupported() override { return true; }
  void BeginMeshes(const ScreenMapping&) override {}
  SDL_Texture* MakeTarget(int w, int h) override {
    made.push_back(static_cast<size_t>(w) * static_cast<size_t>(h));
    return reinterpret_cast<SDL_Texture*>(static_cast<uintptr_t>(made.size()));
  }
  void Destroy(SDL_Texture*) override {}
  void SetTarget(SDL_Texture* t) override { target = t; }
  SDL_Texture* Target() const override { return target; }
  void Copy(SDL_Texture* from, const PixelRect*, const PixelRect* to) override {
    copies.push_back({from, target, to ? *to : PixelRect{}});
  }
  void LayOn(SDL_Texture*, std::span<const PixelRect>, uint8_t) override {}
  void Clear(const PixelRect*, MeshColor) override {}
  void LayPixels(const std::vector<uint8_t>&, const PixelRect&) override {}
  size_t PixelsBytes() const override { return 0; }
  void ReleasePixels(bool) override {}
  void Clip(const PixelRect*) override {}
  void AddMesh(const Mesh&, SDL_Texture*, float) override {}
  void AddMeshRange(const Mesh&, size_t, size_t, SDL_Texture*, float) override {}
  void Flush() override {}
  size_t TrianglesDrawn() const override { return 0; }

  struct CopyCall {
    SDL_Texture* from;
    SDL_Texture* onto;
    PixelRect to;
  };
  std::vector<size_t> made;  // pixels of each target made
  std::vector<CopyCall> copies;
  SDL_Texture* target = nullptr;
};

class CheckpointsTest : public testing::Test {
 protected:
  CheckpointsTest() {
    frame.surface = &surface;
    frame.width = 100;
    frame.height = 50;
    frame.canvas = surface.MakeTarget(100, 50);
  }
  size_t Screen() const { return 4u * 100u * 50u; }
  CountingSurface surface;
  WorldFrame frame;
  Checkpoints kept{frame};
};

TEST_F(CheckpointsTest, FullPicturesComeEveryThirtyThousandTrianglesAndStayEvenlySpread) {
  // Groups of 10,000 triangles: a picture before every third, at most three kept; the one
  // whose neighbours are closest goes, so the kept ones stay spread over the drawing.
  for (size_t g = 1; g <= 15; ++g) {
    kept.canvasTriangles = 10000 * g;
    kept.AddCheckpointIfDue(g);
  }
  EXPECT_EQ(kept.CheckpointCounts(), (std::vector<size_t>{6, 12, 15}));
  EXPECT_EQ(kept.Bytes(), 3 * Screen());
  // Not due: fewer than 30,000 triangles since the last.
  kept.canvasTriangles += 29999;
  kept.AddCheckpointIfDue(16);
  EXPECT_EQ(kept.CheckpointCounts(), (std::vector<size_t>{6, 12, 15}));
}

TEST_F(CheckpointsTest, PatchesAreKeptForTheThreeNewestGroupsInOrder) {
  for (size_t g : {3, 4, 4, 2, 5, 6})  // a group already behind the newest patch is ignored
    kept.AddPatch(g, false, {0, 0, 10, 10});
  EXPECT_EQ(kept.PatchCounts(), (std::vector<size_t>{4, 5, 6}));
  kept.DropPatchesBefore(6);  // the newest patch is before group 6: still a chain
  EXPECT_EQ(kept.PatchCounts().size(), 3u);
  kept.DropPatchesBefore(7);
  EXPECT_TRUE(kept.PatchCounts().empty());
}

TEST_F(CheckpointsTest, TheNewestGroupsWholeScreenPatchShrinksToItsPixels) {
  kept.AddPatch(2, true, {});
  EXPECT_TRUE(kept.HasWholePatch(2));
  EXPECT_EQ(kept.Bytes(), Screen());
  kept.ShrinkPatch(2, {10, 10, 30, 20});
  EXPECT_FALSE(kept.HasWholePatch(2));
  EXPECT_EQ(kept.Bytes(), 4u * 20u * 10u);
  // The shrunk patch holds the canvas under those pixels as the whole one did.
  const auto& last = surface.copies.back();
  EXPECT_EQ(last.to.Width(), 20);
  EXPECT_EQ(last.to.Height(), 10);
}

TEST_F(CheckpointsTest, AllTogetherHoldAtMostFourScreensAndFullPicturesGiveWayFirst) {
  kept.canvasTriangles = 30000;
  kept.AddCheckpointIfDue(1);
  kept.canvasTriangles = 60000;
  kept.AddCheckpointIfDue(2);
  kept.AddPatch(3, true, {});
  kept.AddPatch(4, true, {});
  EXPECT_EQ(kept.Bytes(), 4 * Screen());
  kept.AddPatch(5, true, {});  // a fifth screen: a full picture goes, the patches stay
  EXPECT_EQ(kept.Bytes(), 4 * Screen());
  EXPECT_EQ(kept.CheckpointCounts().size(), 1u);
  EXPECT_EQ(kept.PatchCounts(), (std::vector<size_t>{3, 4, 5}));
  Checkpoint tail;
  tail.rect = frame.Screen();
  kept.tail = &tail;  // the growing group's tail counts too
  kept.AddPatch(6, true, {});  // the last full picture stays; the oldest patch goes
  EXPECT_EQ(kept.Bytes(), 4 * Screen());
  EXPECT_EQ(kept.CheckpointCounts(), (std::vector<size_t>{2}));
  EXPECT_EQ(kept.PatchCounts(), (std::vector<size_t>{5, 6}));
  kept.tail = nullptr;
}

TEST_F(CheckpointsTest, ARestoreTakesPatchesBackNewestFirstAndDropsWhatHoldsMore) {
  kept.canvasTriangles = 30000;
  kept.AddCheckpointIfDue(1);
  kept.canvasTriangles = 40000;
  kept.AddPatch(3, false, {0, 0, 10, 10});
  kept.canvasTriangles = 50000;
  kept.AddPatch(4, false, {20, 0, 30, 10});
  kept.canvasTriangles = 70000;
  kept.AddCheckpointIfDue(5);  // 40,000 since the last full picture
  kept.canvasTriangles = 80000;
  RestoreChoice choice = ChooseRestore(3, kept.PatchCounts(), kept.CheckpointCounts());
  ASSERT_EQ(choice.from, RestoreChoice::From::Patches);
  size_t copiesBefore = surface.copies.size();
  kept.Restore(choice);
  // Both patches went back into the canvas, the newest first.
  ASSERT_EQ(surface.copies.size(), copiesBefore + 2);
  EXPECT_EQ(surface.copies[copiesBefore].to.x0, 20);
  EXPECT_EQ(surface.copies[copiesBefore + 1].to.x0, 0);
  EXPECT_EQ(surface.copies.back().onto, frame.canvas);
  EXPECT_EQ(kept.canvasTriangles, 40000u);
  EXPECT_TRUE(kept.PatchCounts().empty());
  EXPECT_EQ(kept.CheckpointCounts(), (std::vector<size_t>{1}));
}

}  // namespace
}  // namespace plimsy::platform
