#pragma once
// The cap that closes a cut: the segments where the plane crossed the surface, joined into
// loops, nested into outer boundaries and holes, and each region triangulated.

#include <cstddef>
#include <vector>

#include "platform/math/Math.h"

namespace slicing {

// Where the plane crossed one triangle, directed as the boundary of the cap runs: the cap
// lies to the left of it, seen from the side the cap faces. Neighbouring segments meet in
// bit-identical points.
struct CutSegment {
  Vector3 from, to;
  Vector2 uvFrom;  // texture coordinate at `from`
  int subMesh;     // of the triangle it crossed
};

// The triangulated cap: corners index `points`; every triangle faces the cap's normal.
struct Cap {
  struct Point {
    Vector3 position;
    Vector2 uv;
  };
  std::vector<Point> points;
  std::vector<int> corners;    // three per triangle
  std::vector<int> subMeshes;  // one per triangle
  // Whether two segments started at one point: only then may two points be alike.
  bool touching = false;

  size_t TriangleCount() const { return subMeshes.size(); }
  void Clear() {
    points.clear();
    corners.clear();
    subMeshes.clear();
    touching = false;
  }
};

// Working arrays kept between cuts.
struct CapScratch {
  // The segments' start points: per slot, a point and the first of its segments (-1: free).
  struct Slot {
    Vector3 point;
    int head;
  };
  std::vector<Slot> table;
  std::vector<int> sameStart, chain, loopStart, loopSubMesh, owner, holes, holeFirst, holeList;
  std::vector<unsigned char> used;
  std::vector<double> px, py, area;  // per point, per loop
  std::vector<double> x, y;          // per node of the ring being triangulated
  std::vector<int> prev, next, point, reflex;
  std::vector<int> cellStart, cellNodes;  // the reflex corners by cell of a grid
};

// Builds the cap of `segments` facing `normal`. Chains that do not close (an open mesh) get
// no cap. Each region's triangles go to the sub-mesh of the first segment of its outer
// boundary (segments count in the order given, which is the cut's triangle order).
// A hole in no boundary (a surface facing inwards) is fanned with triangles of no area, which
// pair its edges so that the part stays closed, unless `fillBareHoles` is false.
void BuildCap(const std::vector<CutSegment>& segments, Vector3 normal, Cap& out, CapScratch& scratch,
              bool fillBareHoles = true);

}  // namespace slicing
