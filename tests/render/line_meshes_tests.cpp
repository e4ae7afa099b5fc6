// Mesh building for line sets, dot sets, sprites and sprite shapes, without a renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/lines.h"
#include "render/lines/background_image.h"
#include "render/lines/eraser_mask.h"
#include "render/lines/line_mesh_cache.h"
#include "render/lines/shape_fill.h"
#include "render/lines/shape_mesh.h"
#include "render/lines/sprite_mesh.h"
#include "render/mesh_checks.h"

namespace plimsy::platform {
namespace {

using testing::MeshIsWellFormed;

// 10 / 800 = 0.0125 world units a pixel. Expected widths below add one of these for the fade of a
// hard edge, half a pixel on each side.
constexpr float kUpp = 10.0f / 800.0f;
const LineMeshParams kParams{kUpp};

std::shared_ptr<Texture> Solid(int w, int h, Color c = Color::White()) {
  return Texture::Create(Image(w, h, c));
}

// Joins a cache's pieces into one mesh, so that the checks also look at the seam between the last
// triangle of one piece and the first of the next.
Mesh Concatenated(const LineMeshCache& c) {
  Mesh all;
  for (const Mesh* m : c.pieces) {
    // Each piece numbers its vertices from 0, so its indices move up by the vertices already
    // collected: after a piece of 10, index 0 becomes 10. The count must be taken before the
    // insert.
    auto base = static_cast<int32_t>(all.vertices.size());
    all.vertices.insert(all.vertices.end(), m->vertices.begin(), m->vertices.end());
    for (int32_t i : m->indices) all.indices.push_back(base + i);
  }
  return all;
}

// ---- Polylines through the cache ----

TEST(LineMeshCache, AppendingToAPolylineKeepsEverythingBeforeItsLastJoint) {
  auto line = Polyline::Create();
  line->SetFeather(0.3f);
  for (int i = 0; i < 20; ++i)
    line->AddVertex({0.1f * i, std::sin(0.3f * i), 0}, Color::White(), 0.1f);
  LineMeshCache* c = UpdateLineMesh(*line, kParams);
  ASSERT_NE(c, nullptr);
  // A copy, because the next update may rewrite the very mesh that c points to.
  std::vector<MeshVertex> before = c->mesh.vertices;
  line->AddVertex({2.1f, 0.2f, 0}, Color::White(), 0.1f);
  c = UpdateLineMesh(*line, kParams);
  // Everything up to the previous joint is the same; only the tail was rebuilt.
  size_t same = 0;
  // Measures the common prefix: it stops at the first vertex that differs or at the end of the
  // shorter mesh.
  while (same < before.size() && same < c->mesh.vertices.size() &&
         before[same] == c->mesh.vertices[same])
    ++same;
  // With 20 points, only the part after the last joint may change when one is added, so well over
  // three quarters of the old vertices must survive. A full rebuild with other vertices near the
  // start would fail here.
  EXPECT_GT(same, before.size() * 3 / 4);
  EXPECT_TRUE(MeshIsWellFormed(c->mesh, kUpp));
}

TEST(LineMeshCache, ChangingAnEarlierVertexOrAPropertyRebuildsTheSameAsFromScratch) {
  // Draws once before the edit, so that the second update starts from a filled cache and has to
  // notice what changed. The mesh is returned by value, as the line ends with the lambda.
  auto build = [](auto edit) {
    auto line = Polyline::Create();
    for (int i = 0; i < 10; ++i)
      line->AddVertex({0.2f * i, 0.1f * (i % 3), 0}, Color::White(), 0.1f);
    // Without this first update there would be nothing stale to rebuild, and build and fresh would
    // do the same work.
    UpdateLineMesh(*line, kParams);
    edit(*line);
    return UpdateLineMesh(*line, kParams)->mesh;
  };
  // The reference: the same points and the same edit, but the first update comes after the edit,
  // so no earlier mesh can influence the result.
  auto fresh = [](auto edit) {
    auto line = Polyline::Create();
    for (int i = 0; i < 10; ++i)
      line->AddVertex({0.2f * i, 0.1f * (i % 3), 0}, Color::White(), 0.1f);
    edit(*line);
    return UpdateLineMesh(*line, kParams)->mesh;
  };
  // Changes both the position and the width of a vertex well before the end, which an update that
  // only looks for appended points would miss.
  auto moveThird = [](Polyline& l) { l.SetVertex(2, {{0.4f, 0.5f, 0}, Color::White(), 0.2f}); };
  auto feather = [](Polyline& l) { l.SetFeather(0.5f); };
  auto pixels = [](Polyline& l) { l.SetWidthMode(LineWidthMode::Pixels); };
  auto texture = [](Polyline& l) { l.SetTexture(Solid(8, 4)); };
  EXPECT_EQ(build(moveThird), fresh(moveThird));
  EXPECT_EQ(build(feather), fresh(feather));
  EXPECT_EQ(build(pixels), fresh(pixels));
  EXPECT_EQ(build(texture), fresh(texture));
}

TEST(LineMeshCache, WidthsFollowTheWidthModeAndMultiplier) {
  // Draws a horizontal line about y = 0 and doubles the highest vertex near its middle. The line
  // is symmetric, so that is the full width, fade included.
  auto widthOf = [](LineWidthMode mode, float multiplier) {
    auto line = Polyline::Create();
    line->SetWidthMode(mode);
    line->SetWidthMultiplier(multiplier);
    for (float x : {-1.0f, 0.0f, 1.0f}) line->AddVertex({x, 0, 0}, Color::White(), 8);
    const Mesh& m = UpdateLineMesh(*line, kParams)->mesh;
    float top = 0;
    // Only the joint at x = 0 counts; the caps at x = -1 and x = 1 are left out.
    for (const MeshVertex& v : m.vertices)
      if (v.x > -0.5f && v.x < 0.5f) top = std::fmax(top, v.y);
    return 2 * top;  // outer width
  };
  // A world width is multiplied only: 8 x 0.5 = 4 units, plus the pixel of fade. A pixel width is
  // also scaled by kUpp: 8 x 0.0125 = 0.1, which gives 0.1125 with the fade.
  EXPECT_NEAR(widthOf(LineWidthMode::WorldXY, 0.5f), 4 + kUpp, 1e-4f);     // 8 world x 0.5
  EXPECT_NEAR(widthOf(LineWidthMode::Pixels, 1), 8 * kUpp + kUpp, 1e-5f);  // 8 px
  EXPECT_NEAR(widthOf(LineWidthMode::Pixels, 2), 16 * kUpp + kUpp, 1e-5f);
}

TEST(LineMeshCache, OpaqueLinesIgnoreTheirColoursAlpha) {
  auto line = Polyline::Create();
  line->SetTransparent(false);
  line->AddVertex({0, 0, 0}, {1, 0, 0, 0.3f}, 0.2f);
  line->AddVertex({1, 0, 0}, {1, 0, 0, 0.3f}, 0.2f);
  // The largest alpha is what matters, since the edges fade to 0 in any case. Had the colour's 0.3
  // been kept, it would be about 77.
  uint8_t most = 0;
  for (const MeshVertex& v : UpdateLineMesh(*line, kParams)->mesh.vertices)
    most = std::max(most, v.color.a);
  EXPECT_EQ(most, 255);
}

// ---- Line sets ----

TEST(LineMeshCache, ALineSetDrawsOnlyItsSetSlotsAndRebuildsOnlyTheOneChanged) {
  auto set = LineSet::Create(5);
  set->SetFeather(0.2f);
  LineMeshCache* c = UpdateLineMesh(*set, kParams);
  EXPECT_TRUE(c->pieces.empty());  // nothing set, nothing drawn
  set->SetLine(1, {0, 0, 0}, {1, 0, 0}, Color::White(), 0.1f);
  set->SetLine(3, {0, 1, 0}, {1, 2, 0}, {1, 0, 0, 1}, 0.05f);
  c = UpdateLineMesh(*set, kParams);
  // slotMeshes is indexed by slot, while pieces lists just the slots that have something to draw,
  // in slot order: here slots 1 and 3 become pieces 0 and 1.
  ASSERT_EQ(c->pieces.size(), 2u);
  EXPECT_TRUE(MeshIsWellFormed(Concatenated(*c), kUpp));
  // Copied before slot 3 changes, to compare by value afterwards.
  Mesh slot1 = c->slotMeshes[1];
  set->SetLine(3, {0, 1, 0}, {2, 2, 0}, {1, 0, 0, 1}, 0.05f);
  c = UpdateLineMesh(*set, kParams);
  EXPECT_EQ(c->slotMeshes[1], slot1);  // untouched
  // The pieces are addresses inside slotMeshes, not copies, so take them from the cache again
  // after each update instead of holding on to them.
  EXPECT_EQ(c->pieces[0], &c->slotMeshes[1]);
  EXPECT_EQ(c->pieces[1], &c->slotMeshes[3]);
  // A slot from a point to itself is a round dot.
  set->SetLine(4, {3, 3, 0}, {3, 3, 0}, Color::White(), 0.2f);
  c = UpdateLineMesh(*set, kParams);
  EXPECT_FALSE(c->slotMeshes[4].Empty());
  EXPECT_TRUE(MeshIsWellFormed(c->slotMeshes[4], kUpp));
}

// ---- Dot sets ----

TEST(LineMeshCache, DotsAreSquaresOfTheirSizeWithTheirAtlasRectangle) {
  auto atlas = std::make_shared<DotAtlas>();
  atlas->texture = Solid(64, 32);
  // Two squares of 32 pixels in a picture 64 wide: u runs from 0 to 0.5 in the first and from 0.5
  // to 1 in the second.
  atlas->rectangles = {{0, 0, 32, 32}, {32, 0, 32, 32}};
  auto dots = DotSet::Create();
  dots->SetAtlas(atlas);
  dots->SetDotCount(3);
  // The position is the dot's centre and the size its full side: 0.5 about (1, 2) spans x 0.75 to
  // 1.25 and y 1.75 to 2.25.
  dots->SetDot(0, {{1, 2, 0}, 0.5f, 0, {1, 0, 0, 1}});
  dots->SetDot(1, {{-1, 0, 0}, 1, 1, Color::White()});
  dots->SetDot(2, {{0, 0, 0}, 1, -1, Color::White()});  // wraps to the last rectangle
  const Mesh& m = UpdateLineMesh(*dots, kParams)->mesh;
  // Four vertices a dot, so dot i starts at vertex 4i. Within a dot, vertex 0 is the lower left
  // corner and vertex 2 the upper right.
  ASSERT_EQ(m.vertices.size(), 12u);
  // The two halves of a quad share two indices, which the check refuses unless it is told that
  // these are quads.
  EXPECT_TRUE(MeshIsWellFormed(m, kUpp, 1e-4f, /*quads=*/true));
  EXPECT_FLOAT_EQ(m.vertices[0].x, 0.75f);
  EXPECT_FLOAT_EQ(m.vertices[0].y, 1.75f);
  EXPECT_FLOAT_EQ(m.vertices[2].x, 1.25f);
  EXPECT_FLOAT_EQ(m.vertices[2].y, 2.25f);
  EXPECT_EQ(m.vertices[0].color, (MeshColor{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(m.vertices[0].u, 0);  // rectangle 0: left half
  EXPECT_FLOAT_EQ(m.vertices[2].u, 0.5f);
  EXPECT_FLOAT_EQ(m.vertices[4].u, 0.5f);  // rectangle 1: right half
  EXPECT_FLOAT_EQ(m.vertices[6].u, 1);
  EXPECT_FLOAT_EQ(m.vertices[8].u, 0.5f);  // -1: the last rectangle
  EXPECT_FLOAT_EQ(m.vertices[2].v, 0);     // the top of the quad is the top of the picture
  EXPECT_FLOAT_EQ(m.vertices[0].v, 1);
}

// Draws after each added dot, then changes a dot in the middle, then shrinks the set. Each time
// the mesh must equal that of a set filled without any drawing in between.
TEST(LineMeshCache, AGrowingDotSetGivesTheSameMeshAsOneBuiltAtOnce) {
  auto grown = DotSet::Create(), atOnce = DotSet::Create();
  auto dot = [](int i) {
    return Dot{{0.1f * i, 0.05f * (i % 7), 0}, 0.2f + 0.01f * i, i, Color::White()};
  };
  for (int i = 0; i < 30; ++i) {
    grown->SetDotCount(i + 1);
    grown->SetDot(i, dot(i));
    UpdateLineMesh(*grown, kParams);
  }
  // Dot 5 was drawn long ago and the count stays at 30, so an update that compared counts alone
  // would keep the old dot.
  grown->SetDot(5, dot(50));  // an earlier dot changes
  atOnce->SetDotCount(30);
  for (int i = 0; i < 30; ++i) atOnce->SetDot(i, i == 5 ? dot(50) : dot(i));
  EXPECT_EQ(UpdateLineMesh(*grown, kParams)->mesh, UpdateLineMesh(*atOnce, kParams)->mesh);
  // Going from 30 dots to 10 must also drop the vertices and indices of the last 20. Dot 5,
  // changed above, is among those that stay.
  grown->SetDotCount(10);
  atOnce->SetDotCount(10);
  EXPECT_EQ(UpdateLineMesh(*grown, kParams)->mesh, UpdateLineMesh(*atOnce, kParams)->mesh);
}

// The line has a vertex, so the null comes from the disposal and not from having nothing to draw:
// an empty line set still returns a cache, with no pieces. Callers must check for null before
// using the result.
TEST(LineMeshCache, ADisposedDrawableHasNoMesh) {
  auto line = Polyline::Create();
  line->AddVertex({0, 0, 0}, Color::White(), 1);
  line->Dispose();
  EXPECT_EQ(UpdateLineMesh(*line, kParams), nullptr);
}

// ---- Sprites ----

TEST(SpriteMesh, AQuadFollowsItsRectanglePivotScaleAndRotation) {
  auto sprite = Sprite::Create(Solid(40, 20), 20, {0, 0});  // 2 x 1 units from its corner
  // Texels 10 to 30 of 40 give u from 0.25 to 0.75. At 20 texels a unit the quad is 1 x 1.
  sprite->rect = {10, 0, 20, 20};                           // the middle square: 1 x 1
  TransformData t;
  t.localPosition = {3, 4, 0};
  t.localScale = {2, 2, 1};
  t.localRotationZ = 90;
  Mesh m;
  // The corner one unit along x is scaled to (2, 0), turned to (0, 2) and moved to (3, 6). Scaling
  // or turning after the move would also shift the pivot corner away from (3, 4).
  ASSERT_TRUE(BuildSpriteQuad(*sprite, Affine::FromTRS(t), {1, 1, 1, 0.5f}, m));
  ASSERT_EQ(m.vertices.size(), 4u);
  EXPECT_NEAR(m.vertices[0].x, 3, 1e-5f);  // the pivot corner stays at the position
  EXPECT_NEAR(m.vertices[0].y, 4, 1e-5f);
  EXPECT_NEAR(m.vertices[1].x, 3, 1e-5f);  // +x turned to +y, scaled by 2
  EXPECT_NEAR(m.vertices[1].y, 6, 1e-5f);
  EXPECT_FLOAT_EQ(m.vertices[0].u, 0.25f);
  EXPECT_FLOAT_EQ(m.vertices[1].u, 0.75f);
  // 0.5 x 255 = 127.5, rounded up to 128.
  EXPECT_EQ(m.vertices[0].color.a, 128);
  TransformData flat;
  // A scale of 0 in x flattens the quad to a line without area. The builder reports false and adds
  // nothing, so no degenerate triangles reach the mesh.
  flat.localScale = {0, 1, 1};
  Mesh none;
  EXPECT_FALSE(BuildSpriteQuad(*sprite, Affine::FromTRS(flat), Color::White(), none));
  EXPECT_TRUE(none.Empty());
}

// ---- The eraser's coverage ----

// A sprite of 16 x 16 texels, one world unit, mapped 16 pixels a unit with (0, 0) at pixel
// (cx, cy) (y down).
Affine ToPixels(float cx, float cy, float pixelsPerUnit = 16) {
  // The negative d turns y round, because world y goes up and pixel y down: with (20, 16) as
  // centre, the point (0.5, 0.5) lands on pixel (28, 8).
  Affine m;
  m.a = pixelsPerUnit;
  m.d = -pixelsPerUnit;
  m.tx = cx;
  m.ty = cy;
  return m;
}

TEST(CoverageMask, AnOpaqueStampCoversItsPixelsFullyAndNothingElse) {
  Image img(16, 16, Color::Clear());
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) img.SetPixel(x, y, Color::White());
  auto sprite = Sprite::Create(Texture::Create(img), 16);
  CoverageMask mask;
  mask.Reset({0, 0, 64, 32});
  PixelRect touched = mask.AddStamp(*sprite, ToPixels(20, 16), 1);
  // The touched area is that of the whole picture, 16 pixels about x = 20, with its clear border.
  // The opaque texels 4 to 11 cover just pixels 16 to 23.
  EXPECT_EQ(touched.x0, 12);
  EXPECT_EQ(touched.x1, 28);
  EXPECT_EQ(mask.Coverage(20, 16), 255);  // the opaque middle
  EXPECT_EQ(mask.Coverage(14, 16), 0);    // the clear border of the picture
  EXPECT_EQ(mask.Coverage(40, 16), 0);    // outside the stamp
  // A stamp's alpha scales its coverage.
  mask.Reset({0, 0, 64, 32});
  mask.AddStamp(*sprite, ToPixels(20, 16), 0.5f);
  // 0.5 x 255 = 127.5. The reset before it matters: coverage left from the opaque stamp would
  // still read 255 here.
  EXPECT_NEAR(mask.Coverage(20, 16), 128, 1);
}

TEST(CoverageMask, OverlappingSoftStampsReachFullCoverageWhereTheyShould) {
  // Stamps combine by multiplying what each leaves uncovered, here 0.4 a stamp. Ten of them also
  // show up a mask that rounds down at each step, which can stick just short of 255.
  auto soft = Sprite::Create(Texture::Create(Image(8, 8, {1, 1, 1, 0.6f})), 8);
  CoverageMask mask;
  mask.Reset({0, 0, 40, 40});
  // Ten stamps of 0.6 over one pixel leave 0.4^10 of it uncovered: full coverage in 8 bits.
  for (int i = 0; i < 10; ++i) mask.AddStamp(*soft, ToPixels(20, 20, 8), 1);
  EXPECT_EQ(mask.Coverage(20, 20), 255);
  // Two leave 0.16: 84 % covered.
  mask.Reset({0, 0, 40, 40});
  for (int i = 0; i < 2; ++i) mask.AddStamp(*soft, ToPixels(20, 20, 8), 1);
  // 0.84 x 255 = 214.2.
  EXPECT_NEAR(mask.Coverage(20, 20), 214, 1);
}

TEST(CoverageMask, ThePageIsComposedUnderTheCoverage) {
  auto stamp = Sprite::Create(Texture::Create(Image(4, 4, Color::White())), 4);
  Image page(32, 16, {0.2f, 0.4f, 0.6f, 1});
  page.SetPixel(10, 8, {1, 0, 0, 1});
  CoverageMask mask;
  mask.Reset({8, 4, 24, 12});  // a part of the target
  PixelRect touched = mask.AddStamp(*stamp, ToPixels(10, 8, 4), 1);
  std::vector<uint8_t> rgba;
  // The output holds only the touched rectangle, row by row with four bytes a pixel, not the whole
  // mask or page.
  mask.Compose(page, touched, rgba);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(touched.Width() * touched.Height() * 4));
  // Takes target coordinates and subtracts the corner of the touched rectangle to find the byte.
  // There is no bounds check, so (x, y) must lie inside that rectangle.
  auto at = [&](int x, int y) {
    return rgba.data() +
           (static_cast<size_t>(y - touched.y0) * touched.Width() + (x - touched.x0)) * 4;
  };
  EXPECT_EQ(at(10, 8)[0], 255);  // the page's own pixel
  EXPECT_EQ(at(10, 8)[3], 255);  // fully covered
  // The page's blue, 0.6 x 255 = 153. The stamp is white, so this also shows that its colour does
  // not get into the result.
  EXPECT_EQ(at(9, 7)[2], 153);
  // The area ends at x = 24, so x = 30 is a question about a pixel the mask does not hold.
  EXPECT_EQ(mask.Coverage(30, 8), 0) << "outside the area nothing is covered";
}

// ---- Chunks ----

TEST(LineMeshCache, ChunksOfAGrowingLineAreTheSameAsOfOneBuiltAtOnceAndStayPut) {
  std::vector<PolylineVertex> verts;
  for (int i = 0; i < 100; ++i) {
    float t = i * 0.07f;
    // Some points so close together that they do not shape the line.
    float step = i % 7 == 3 ? 0.0005f : 0.04f;
    verts.push_back({{t * 3 + step, std::sin(t * 2.5f), 0}, {1, 0.5f, 0.2f, 1}, 0.08f});
  }
  auto grown = Polyline::Create(), whole = Polyline::Create();
  std::vector<uint32_t> seen;
  std::vector<MeshVertex> firstChunk;
  for (const PolylineVertex& v : verts) {
    grown->AddVertex(v);
    LineMeshCache* c = UpdateLineMesh(*grown, kParams);
    // chunkEnds holds positions in the index list where complete chunks end. As the line grows,
    // ends may be added, but those already reported must neither move nor vanish.
    ASSERT_GE(c->chunkEnds.size(), seen.size());
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(c->chunkEnds[k], seen[k]) << "chunk " << k;
    seen = c->chunkEnds;
    if (!seen.empty()) {
      // Looks the vertices up through the indices, so that what is compared is the triangles as
      // drawn and not their numbering.
      std::vector<MeshVertex> now;
      for (size_t i = 0; i < seen[0]; ++i)
        now.push_back(c->mesh.vertices[static_cast<size_t>(c->mesh.indices[i])]);
      // Taken once, when the first chunk completes, then compared after every later point.
      if (firstChunk.empty()) firstChunk = now;
      EXPECT_EQ(now, firstChunk) << "a complete chunk's triangles stay as they are";
    }
  }
  for (const PolylineVertex& v : verts) whole->AddVertex(v);
  LineMeshCache* w = UpdateLineMesh(*whole, kParams);
  EXPECT_EQ(w->chunkEnds, seen);
  // 100 points make 99 spans. The division drops the remainder, because a chunk that is not yet
  // full has no end listed.
  EXPECT_EQ(seen.size(), (verts.size() - 1) / kChunkElements);
  uint64_t generation = UpdateLineMesh(*grown, kParams)->generation;
  // Vertex 3 lies in a chunk that was already complete. The ends alone need not show such a
  // change; the new generation number tells whoever kept the drawn chunks that they may be out of
  // date.
  grown->SetVertex(3, verts[4]);  // an earlier change: drawn triangles may differ now
  EXPECT_NE(UpdateLineMesh(*grown, kParams)->generation, generation);
}

TEST(LineMeshCache, ALineSetTakesMemoryOnlyUpToItsHighestSlot) {
  auto set = LineSet::Create(1000);
  EXPECT_EQ(set->LineCount(), 1000);
  EXPECT_EQ(set->UsedLineCount(), 0);
  // A slot above the highest one used can still be read; it reports itself as not set.
  EXPECT_FALSE(set->Line(999).set);
  set->SetLine(2, {0, 0, 0}, {1, 0, 0}, Color::White(), 0.1f);
  // The used count is the highest set slot plus one, so slot 2 alone gives 3, with slots 0 and 1
  // included though empty.
  EXPECT_EQ(set->UsedLineCount(), 3);
  LineMeshCache* c = UpdateLineMesh(*set, kParams);
  EXPECT_EQ(c->slotMeshes.size(), 3u);
  EXPECT_EQ(c->pieces.size(), 1u);
  for (int i = 3; i < 40; ++i)
    set->SetLine(i, {0, 0.1f * i, 0}, {1, 0.1f * i, 0}, Color::White(), 0.1f);
  c = UpdateLineMesh(*set, kParams);
  // Slots 2 to 39 are set, which makes 38 pieces; the empty slots 0 and 1 add none.
  EXPECT_EQ(c->pieces.size(), 38u);
  EXPECT_EQ(c->chunkEnds.size(), 2u);  // slots 0-15 and 16-31 are complete
  // Valid slots run from 0 to 999, so 1000 is the first one past the end.
  set->SetLine(1000, {0, 0, 0}, {1, 0, 0}, Color::White(), 0.1f);  // out of range: ignored
  EXPECT_EQ(set->UsedLineCount(), 40);
}

TEST(BackgroundImage, ThePageIsResampledForTheScreenOverBlack) {
  Image pic(2, 1);
  pic.SetPixel(0, 0, {1, 0, 0, 1});
  pic.SetPixel(1, 0, {0, 0, 1, 1});
  auto sprite = Sprite::Create(Texture::Create(pic), 1);  // 2 x 1 world units, centred
  Image out;
  // At 10 pixels a unit on a 40 x 20 screen the sprite covers x 10 to 30 and y 5 to 15. Its texel
  // centres fall at x = 15 and x = 25, so pixels 11 and 28 lie beyond them and show a pure colour,
  // while pixel 20 lies between.
  RenderBackgroundImage(sprite.get(), Affine{}, Color::White(), {0, 0, 10, 40, 20}, out);
  ASSERT_EQ(out.width, 40);
  EXPECT_EQ(out.GetPixel(0, 0), Color::Black());  // outside the sprite: the clear colour
  EXPECT_EQ(out.GetPixel(11, 10), (Color{1, 0, 0, 1}));
  EXPECT_EQ(out.GetPixel(28, 10), (Color{0, 0, 1, 1}));
  Color middle = out.GetPixel(20, 10);  // filtered between the two texels
  EXPECT_GT(middle.r, 0.3f);
  EXPECT_GT(middle.b, 0.3f);
  RenderBackgroundImage(sprite.get(), Affine{}, {1, 1, 1, 0.5f}, {0, 0, 10, 40, 20}, out);
  EXPECT_NEAR(out.GetPixel(11, 10).r, 0.5f, 0.01f);  // a half-transparent tint over black
}

// ---- Sprite shapes ----

TEST(ShapeMesh, TheSplineRunsThroughEveryPoint) {
  std::vector<Vector2> pts{{0, 0}, {2, 0.1f}, {2.1f, 2}, {0.05f, 2.2f}, {1, 1}};
  for (bool closed : {true, false}) {
    std::vector<Vector2> samples;
    SampleCatmullRom(pts, closed, 0.05f, samples);
    // Returning just the given points would satisfy the distance check below, so the number of
    // samples is checked too.
    EXPECT_GT(samples.size(), pts.size() * 5);
    for (Vector2 p : pts) {
      // Finds the sample nearest to each point. The bound of 1e-5 is far below the spacing of the
      // samples, so the point itself has to be one of them.
      float best = 1e9f;
      for (Vector2 s : samples) best = std::fmin(best, (s - p).Length());
      EXPECT_LT(best, 1e-5f);
    }
  }
}

// ---- Shape fills ----

// Pixels of a 200 x 200 target whose winding is not 0.
int FilledPixels(const WindingBuffer& w, int x0 = 0, int x1 = 200) {
  // Counts over all 200 rows; x0 and x1 limit the columns, x1 excluded, so that the two halves of
  // a figure can be compared.
  int n = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = x0; x < x1; ++x) n += w.Filled(x, y);
  return n;
}

TEST(ShapeFill, ASelfCrossingOutlineIsFilledEverywhereItEncloses) {
  // A loop that goes round twice: even-odd would leave the doubly wound middle empty.
  std::vector<Vector2> twice;
  for (int i = 0; i < 160; ++i) {
    float a = static_cast<float>(i) / 160.0f * 4 * 3.14159265f;
    // The comparison counts as 0 or 1: the radius is 60 for the first turn and 78 for the second,
    // so the turns do not lie on top of each other.
    float r = 60 + 18.0f * (i >= 80);
    twice.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
  }
  WindingBuffer w;
  w.Reset({0, 0, 200, 200});
  w.AddLoop(twice, 1);
  EXPECT_EQ(w.Winding(100, 100), 2) << "the middle is wound twice";
  // The tolerance is two pixels along the whole circumference of the outer circle.
  EXPECT_NEAR(FilledPixels(w), 3.14159f * 78 * 78, 3.14159f * 78 * 4) << "the whole outer disc";
  // A figure eight: both lobes are filled, with windings of opposite signs.
  std::vector<Vector2> eight;
  for (int i = 0; i < 120; ++i) {
    float t = static_cast<float>(i) / 120.0f * 2 * 3.14159265f;
    eight.push_back({100 + 90 * std::sin(t), 100 + 45 * std::sin(2 * t)});
  }
  w.Reset({0, 0, 200, 200});
  w.AddLoop(eight, 1);
  // The two points mirror each other through the crossing at (100, 100). The outline runs round
  // the lobes in opposite directions, so the windings differ only in sign.
  EXPECT_EQ(w.Winding(55, 100 + 5), -w.Winding(145, 100 - 5));
  EXPECT_NE(w.Winding(55, 100 + 5), 0);
  EXPECT_GT(FilledPixels(w, 0, 100), 3000);
  EXPECT_NEAR(FilledPixels(w, 0, 100), FilledPixels(w, 100, 200), 60);
  EXPECT_FALSE(w.Filled(100, 20));
}

TEST(ShapeFill, AnOutlineChangedInPartGivesTheWindingsOfTheNewOutlineExactly) {
  // An outline, and the same with its last points replaced: adding the winding of the loop
  // between the changed parts to the old windings gives the new outline's, pixel for pixel.
  std::vector<Vector2> before, after;
  for (int i = 0; i < 50; ++i) {
    float t = static_cast<float>(i) * 0.21f;
    before.push_back({100 + 70 * std::sin(t * 1.1f), 100 + 60 * std::cos(t * 1.7f)});
  }
  // Keeps points 0 to 46 of the 50; the six added next replace points 47 to 49.
  after.assign(before.begin(), before.end() - 3);
  for (int i = 0; i < 6; ++i) after.push_back({30.0f + 25 * i, 190.0f - 30 * (i % 2)});
  // The loop: the new part (from the last shared point on, round to the first), then the old
  // part back.
  std::vector<Vector2> loop(after.begin() + 46, after.end());
  // Going back over the old points 49, 48 and 47 to 46 subtracts the old part's winding while the
  // new part adds its own. The shared edges are not in the loop, since their contribution does not
  // change.
  loop.push_back(after.front());
  for (size_t k = before.size() - 1; k > 46; --k) loop.push_back(before[k]);
  WindingBuffer grown, fresh;
  grown.Reset({0, 0, 200, 200});
  fresh.Reset({0, 0, 200, 200});
  grown.AddLoop(before, 1);
  int changed = 0;
  // The callback gets a row and a run of columns, x1 excluded; the summed lengths show how much of
  // the buffer was touched.
  grown.AddLoop(loop, 1, [&](int, int x0, int x1) { changed += x1 - x0; });
  fresh.AddLoop(after, 1);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(grown.Winding(x, y), fresh.Winding(x, y)) << x << ", " << y;
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, 200 * 200 / 2) << "only where the outline changed";
}

TEST(ShapeFill, TheTextureRepeatsEveryTileAndIsTinted) {
  Image tex(2, 2);
  tex.SetPixel(0, 0, {1, 0, 0, 1});
  tex.SetPixel(1, 0, {0, 1, 0, 1});
  tex.SetPixel(0, 1, {0, 0, 1, 1});
  tex.SetPixel(1, 1, {1, 1, 1, 1});
  FillLook look;
  look.texture = &tex;
  look.tile = 20;  // world units: one pixel a unit below
  FillPattern pattern;
  // The pattern is prepared once and used with two tints below: the tint belongs to ComposeFill,
  // not to the pattern.
  pattern.Prepare(look, 100, 60);
  WindingBuffer w;
  w.Reset({0, 0, 100, 60});
  std::vector<Vector2> square{{5, 5}, {95, 5}, {95, 55}, {5, 55}};
  w.AddLoop(square, 1);
  std::vector<uint8_t> rgba;
  ComposeFill(w, pattern, {1, 1, 1, 0.5f}, {0, 0, 100, 60}, rgba);
  auto at = [&](int x, int y) { return rgba.data() + (static_cast<size_t>(y) * 100 + x) * 4; };
  EXPECT_EQ(at(2, 2)[3], 0) << "outside the outline";
  // (50, 50) is one tile of 20 pixels further in both directions, so all four channels must agree.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(at(30, 30)[k], at(50, 50)[k]) << "a tile on";
  EXPECT_EQ(at(30, 30)[3], 128) << "the tint's alpha";
  // The tint multiplies, so a red factor of 0 removes red even from the red and white texels. The
  // loops stay a pixel inside the outline.
  ComposeFill(w, pattern, {0, 1, 1, 1}, {0, 0, 100, 60}, rgba);
  for (int y = 6; y < 54; ++y)
    for (int x = 6; x < 94; ++x) ASSERT_EQ(at(x, y)[0], 0) << "no red under a cyan tint";
}

TEST(ShapeMesh, ARoundDabIsACircleOrACapsuleAboutItsEnds) {
  std::vector<Vector2> out;
  const std::vector<Vector2> one{{1, 1}};
  RoundDabOutline(one, 0.5f, 0.05f, out);
  ASSERT_GE(out.size(), 16u);
  for (Vector2 p : out) EXPECT_NEAR((p - Vector2{1, 1}).Length(), 0.5f, 1e-4f);
  // The middle point lies off the straight line and must not bend the dab: only the first and the
  // last point shape it.
  const std::vector<Vector2> two{{0, 0}, {0.5f, 0.2f}, {2, 0}};
  RoundDabOutline(two, 0.5f, 0.05f, out);
  float twice = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    Vector2 p = out[i];
    // Within the radius of the segment between the first and last point, on its boundary.
    float t = std::clamp(p.x / 2, 0.0f, 1.0f);
    EXPECT_NEAR((p - Vector2{2 * t, 0}).Length(), 0.5f, 1e-3f);
    Vector2 q = out[(i + 1) % out.size()];
    // The shoelace sum: twice the signed area, positive for counter-clockwise with y up. The
    // modulo above closes the outline from the last point to the first.
    twice += p.x * q.y - q.x * p.y;
  }
  EXPECT_GT(twice, 0);  // counter-clockwise
  const float nan = std::nanf("");
  const std::vector<Vector2> bad{{nan, 0}};
  // out still holds the capsule here, so the function has to empty it for a point that is not a
  // number, not merely return early.
  RoundDabOutline(bad, 0.5f, 0.05f, out);
  EXPECT_TRUE(out.empty());
  RoundDabOutline(one, -1, 0.05f, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace plimsy::platform
