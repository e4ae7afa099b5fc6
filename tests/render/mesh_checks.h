// Checks every mesh must pass before it reaches a renderer (render/lines/mesh.h).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "render/lines/mesh.h"

namespace plimsy::platform::testing {

// Finite positions, indices in range, texture coordinates in [0, 1], no triangle with less than
// `minPixelArea` square pixels of area, and no two consecutive triangles sharing two indices
// (except, with `quads`, the two halves of each quad: triangles 2k and 2k + 1).
inline ::testing::AssertionResult MeshIsWellFormed(const Mesh& mesh, float unitsPerPixel,
                                                   float minPixelArea = 1e-4f, bool quads = false) {
  if (mesh.indices.size() % 3 != 0)
    return ::testing::AssertionFailure() << "index count " << mesh.indices.size();
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const MeshVertex& v = mesh.vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) || !std::isfinite(v.v))
      return ::testing::AssertionFailure() << "vertex " << i << " is not finite";
    if (v.u < 0 || v.u > 1 || v.v < 0 || v.v > 1)
      return ::testing::AssertionFailure()
             << "vertex " << i << " has texture coordinates (" << v.u << ", " << v.v << ")";
  }
  for (int32_t idx : mesh.indices)
    if (idx < 0 || static_cast<size_t>(idx) >= mesh.vertices.size())
      return ::testing::AssertionFailure() << "index " << idx << " out of range";
  float pixelArea = unitsPerPixel * unitsPerPixel;
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    float area = std::fabs(TwiceSignedArea(mesh, t)) * 0.5f / pixelArea;
    if (!(area >= minPixelArea))
      return ::testing::AssertionFailure() << "triangle " << t << " has area " << area << " px^2";
    if (t == 0 || (quads && t % 2 == 1)) continue;
    int shared = 0;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        shared += mesh.indices[t * 3 + a] == mesh.indices[(t - 1) * 3 + b];
    if (shared >= 2)
      return ::testing::AssertionFailure()
             << "triangles " << t - 1 << " and " << t << " share " << shared << " indices";
  }
  return ::testing::AssertionSuccess();
}

// Distance from p to the polyline through pts (or to the single point).
inline float DistanceToPolyline(float px, float py, const std::vector<float>& xs,
                                const std::vector<float>& ys) {
  float best = INFINITY;
  for (size_t i = 0; i < xs.size(); ++i) {
    float ax = xs[i], ay = ys[i];
    float bx = i + 1 < xs.size() ? xs[i + 1] : ax, by = i + 1 < ys.size() ? ys[i + 1] : ay;
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    float qx = ax + t * dx - px, qy = ay + t * dy - py;
    best = std::fmin(best, std::sqrt(qx * qx + qy * qy));
  }
  return best;
}

}  // namespace plimsy::platform::testing
