// render/lines/shape_mesh.h: the curve of a sprite shape: a spline through the shape's
// points, sampled. (Its fill is worked out on the CPU, render/lines/shape_fill.h; its outline
// is a ribbon, render/lines/polyline_mesh.h.)
// Plain code with no SDL in it; main thread. Backends: [x] any
//
// The curve is a centripetal Catmull-Rom spline, so it runs smoothly through every point and
// makes no cusps or loops where points are unevenly spaced.
#pragma once

#include <span>
#include <vector>

#include "render/lines/mesh.h"
#include "util/math.h"

namespace plimsy::platform {

// Samples the spline through `points` (closed: back to the first point) about every `spacing`
// units, into `out` (cleared first). Non-finite points are skipped; coincident ones merged.
void SampleCatmullRom(std::span<const Vector2> points, bool closed, float spacing,
                      std::vector<Vector2>& out);
// The same, one span (the curve from one point to the next) at a time: `spanStarts` receives
// the index in out where each span's samples begin. A span's samples depend only on the four
// points around it, so a point added at the end of a closed outline changes only the first
// span and the last three.
void SampleCatmullRom(std::span<const Vector2> points, bool closed, float spacing,
                      std::vector<Vector2>& out, std::vector<uint32_t>* spanStarts);

// The outline of a round dab about the first and last of `points`: a circle of `radius` for one
// point (or points that coincide), a capsule for two or more, with vertices about `spacing`
// apart, counter-clockwise. Empty when there is no finite point or the radius is not positive.
void RoundDabOutline(std::span<const Vector2> points, float radius, float spacing,
                     std::vector<Vector2>& out);

// The points a spline goes through: non-finite ones skipped, coincident ones merged (closed:
// also the last ones that coincide with the first).
void SplinePoints(std::span<const Vector2> points, bool closed, std::vector<Vector2>& out);
// The samples of one span, from q[1] to q[2] (q[0] and q[3] are its neighbours): q[1] and the
// points between, appended to out.
void SampleSpan(const Vector2 q[4], float spacing, std::vector<Vector2>& out);

}  // namespace plimsy::platform
