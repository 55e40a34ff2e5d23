#pragma once
// What the one-plane split and the cascade of passes share, so that both compute every cut
// point with the same operations and their pieces agree bit for bit.

#include <functional>
#include <utility>
#include <vector>

#include "platform/math/Math.h"
#include "slicing/MeshCut.h"

namespace slicing {

// The signed distance the cuts use: the same operations in the same order everywhere.
inline float PlaneDistance(Vector3 n, float d, Vector3 p) { return n.x * p.x + n.y * p.y + n.z * p.z + d; }

// A point where an edge crosses the plane, with its interpolated attributes.
struct Crossing {
  Vector3 position, normal;
  Vector2 uv;
};

// Always measured from the endpoint on the positive side, so that the two triangles sharing
// an edge (and both parts of a cut) get bit-identical points: the pieces stay watertight.
inline Crossing Cross(Vector3 pa, Vector3 na, Vector2 ta, float da, Vector3 pb, Vector3 nb, Vector2 tb, float db) {
  if (da <= 0) {
    std::swap(pa, pb);
    std::swap(na, nb);
    std::swap(ta, tb);
    std::swap(da, db);
  }
  // da > 0 >= db, so t is in (0, 1].
  float t = da / (da - db);
  Crossing c;
  if (t >= 1) {
    c.position = pb;
    c.normal = nb;
    c.uv = tb;
  } else {
    c.position = Vector3::LerpUnclamped(pa, pb, t);
    c.normal = Vector3::LerpUnclamped(na, nb, t);
    c.uv = Vector2(ta.x + (tb.x - ta.x) * t, ta.y + (tb.y - ta.y) * t);
  }
  return c;
}

// By side pattern (bit i set: vertex i on the positive side): triangles each side receives
// of the surface, and the vertex alone on its side.
struct Pattern {
  unsigned char positive, negative, lone;
};
constexpr Pattern kPatterns[8] = {
    {0, 1, 0},  // all negative
    {1, 2, 0},  // 0 alone positive
    {1, 2, 1},  // 1 alone positive
    {2, 1, 2},  // 2 alone negative
    {1, 2, 2},  // 2 alone positive
    {2, 1, 1},  // 1 alone negative
    {2, 1, 0},  // 0 alone negative
    {1, 0, 0},  // all positive
};

// The corners after corner s in winding order, read from tables (a modulo is a division).
constexpr int kNextCorner[3] = {1, 2, 0};
constexpr int kLastCorner[3] = {2, 0, 1};

// Slice's passes done the plain way, every part split and written out in turn: the cascade
// falls back on it where its part numbers would not fit or the source has indices or arrays
// it cannot follow.
std::vector<MeshPart> SlicePartByPart(MeshPart source, int cascades, const std::function<Plane()>& nextPlane);

}  // namespace slicing
