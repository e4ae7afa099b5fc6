// platform/lines/shape_mesh.h: meshes of sprite shapes: a spline through the shape's points,
// its fill (triangulated with the GLU tessellator) and its outline.
// Plain code with no SDL in it; main thread (the GLU tessellator is not reentrant).
// Backends: [x] GLU (libGLU's tessellator)
//
// The curve is a centripetal Catmull-Rom spline, so it runs smoothly through every point and
// makes no cusps or loops where points are unevenly spaced. The fill uses the non-zero winding
// rule: a finger outline that crosses itself or goes round twice is filled everywhere it
// encloses, with no holes where it overlaps itself (the even-odd rule would punch those out).
#pragma once

#include <span>
#include <vector>

#include "platform/lines/mesh.h"
#include "platform/math.h"

namespace plimsy::platform {

// Samples the spline through `points` (closed: back to the first point) about every `spacing`
// units, into `out` (cleared first). Non-finite points are skipped; coincident ones merged.
void SampleCatmullRom(std::span<const Vector2> points, bool closed, float spacing,
                      std::vector<Vector2>& out);

// The outline of a round dab about the first and last of `points`: a circle of `radius` for one
// point (or points that coincide), a capsule for two or more, with vertices about `spacing`
// apart, counter-clockwise. Empty when there is no finite point or the radius is not positive.
void RoundDabOutline(std::span<const Vector2> points, float radius, float spacing,
                     std::vector<Vector2>& out);

// Fills the closed outline with `color`. With tileSize > 0 the fill carries texture
// coordinates of a texture repeating every tileSize units, split where it repeats. Triangles
// smaller than minArea are dropped. False when the tessellator failed (nothing added).
bool FillOutline(std::span<const Vector2> outline, MeshColor color, float tileSize, float minArea,
                 Mesh& out);

// Reorders the triangles of out from index `firstIndex` on so that two consecutive ones share
// at most one index wherever possible (see platform/lines/mesh.h).
void SeparateNeighbours(Mesh& out, size_t firstIndex);

}  // namespace plimsy::platform
