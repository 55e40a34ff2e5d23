#include "slicing/SectionCap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/core/Assert.h"

namespace slicing {
namespace {

bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
size_t Hash(const Vector3& p) {
  uint32_t k[3];
  const float f[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};  // -0 and +0 alike
  std::memcpy(k, f, sizeof k);
  uint64_t h = k[0] * 0x9E3779B97F4A7C15ull;
  h ^= (h >> 29) ^ (k[1] * 0xC2B2AE3D27D4EB4Full);
  h ^= (h >> 31) ^ (k[2] * 0x165667B19E3779F9ull);
  return static_cast<size_t>(h ^ (h >> 32));
}

// The regions of one cap as rings of nodes in the plane's own 2D coordinates, and their
// triangulation: a fan where a region is one convex loop, else ear clipping with the holes
// bridged into their outer boundary.
class Triangulator {
 public:
  Triangulator(CapScratch& s, Cap& out)
      : X(s.x),
        Y(s.y),
        point(s.point),
        prev(s.prev),
        next(s.next),
        reflex(s.reflex),
        cellStart(s.cellStart),
        cellNodes(s.cellNodes),
        out(out) {}

  // A ring of the loop's points; returns its first node.
  int AddRing(int firstPoint, int endPoint, const std::vector<double>& px, const std::vector<double>& py) {
    const int first = static_cast<int>(X.size());
    for (int k = firstPoint; k < endPoint; ++k) {
      X.push_back(px[static_cast<size_t>(k)]);
      Y.push_back(py[static_cast<size_t>(k)]);
      point.push_back(k);
      const int node = static_cast<int>(X.size()) - 1;
      prev.push_back(k == firstPoint ? endPoint - firstPoint - 1 + first : node - 1);
      next.push_back(k + 1 == endPoint ? first : node + 1);
    }
    return first;
  }
  void Clear() {
    X.clear();
    Y.clear();
    point.clear();
    prev.clear();
    next.clear();
  }

  // Whether the ring turns left at every corner by more than `flat` (twice a corner's area):
  // a fan then covers it with no triangle of no area. Points in line (a plane through a row of
  // corners, cuts through earlier caps) would each give the fan one.
  bool IsStrictlyConvex(int start) const {
    int i = start;
    do {
      const int p = prev[Index(i)], q = next[Index(i)];
      if (Flat(p, i, q)) return false;
      i = q;
    } while (i != start);
    return true;
  }
  // Corners that pass within this distance of the chord of their neighbours, or turn right,
  // count as straight or reflex: no ear there. Rounding of the cut points' floats puts points
  // in line a few hundred-millionths of the cap's size off it.
  void SetFlat(double f) { flat = f; }

  // Whether the ring turns right nowhere by more than `flat`: convex, with points in line.
  bool IsConvexWithin(int start) const {
    int i = start;
    do {
      const int p = prev[Index(i)], q = next[Index(i)];
      const double cx = X[Index(q)] - X[Index(p)], cy = Y[Index(q)] - Y[Index(p)];
      if (Turn(p, i, q) < -flat * std::sqrt(cx * cx + cy * cy)) return false;
      i = q;
    } while (i != start);
    return true;
  }

  // A fan from a new point in the middle of a convex ring (the mean of its points), which
  // sees every edge, those between points in line too: a fan from one of its corners would
  // give those triangles of no area. False, with nothing made, where the middle lies within
  // `flat` of an edge's line (a sliver of a ring).
  bool CentreFan(int start, int subMesh) {
    double cx = 0, cy = 0, px = 0, py = 0, pz = 0, u = 0, v = 0;
    int count = 0;
    int i = start;
    do {
      cx += X[Index(i)], cy += Y[Index(i)];
      const Cap::Point& q = out.points[Index(point[Index(i)])];
      px += q.position.x, py += q.position.y, pz += q.position.z, u += q.uv.x, v += q.uv.y;
      ++count;
      i = next[Index(i)];
    } while (i != start);
    cx /= count, cy /= count;
    i = start;
    do {
      const int q = next[Index(i)];
      const double ex = X[Index(q)] - X[Index(i)], ey = Y[Index(q)] - Y[Index(i)];
      if (Turn(X[Index(i)], Y[Index(i)], X[Index(q)], Y[Index(q)], cx, cy) <= flat * std::sqrt(ex * ex + ey * ey))
        return false;
      i = q;
    } while (i != start);
    const int centre = static_cast<int>(out.points.size());
    out.points.push_back(
        {Vector3(static_cast<float>(px / count), static_cast<float>(py / count), static_cast<float>(pz / count)),
         Vector2(static_cast<float>(u / count), static_cast<float>(v / count))});
    i = start;
    do {
      const int q = next[Index(i)];
      out.corners.push_back(centre);
      out.corners.push_back(point[Index(i)]);
      out.corners.push_back(point[Index(q)]);
      out.subMeshes.push_back(subMesh);
      i = q;
    } while (i != start);
    return true;
  }

  // A fan around the ring's first point, exact for a convex region.
  void Fan(int start, int subMesh) {
    for (int i = next[Index(start)]; next[Index(i)] != start; i = next[Index(i)])
      Emit(start, i, next[Index(i)], subMesh);
  }

  // Joins a hole (wound clockwise) into the outer ring at a point visible from its rightmost
  // point, by two coincident seams.
  void Bridge(int outer, int hole) {
    int m = hole;
    for (int i = next[Index(hole)]; i != hole; i = next[Index(i)])
      if (X[Index(i)] > X[Index(m)]) m = i;
    const double mx = X[Index(m)], my = Y[Index(m)];
    // The nearest edge of the outer ring that a ray from m along +x meets.
    double best = std::numeric_limits<double>::infinity();
    int hit = -1;
    int a = outer;
    do {
      const int b = next[Index(a)];
      const double ya = Y[Index(a)], yb = Y[Index(b)];
      if (ya == my && X[Index(a)] >= mx && X[Index(a)] <= best) {
        best = X[Index(a)];
        hit = a;
      } else if (ya != yb && ((ya < my && yb > my) || (yb < my && ya > my))) {
        const double xi = X[Index(a)] + (my - ya) * (X[Index(b)] - X[Index(a)]) / (yb - ya);
        if (xi >= mx && xi < best) {
          best = xi;
          hit = X[Index(a)] > X[Index(b)] ? a : b;
        }
      }
      a = b;
    } while (a != outer);
    int p = hit;
    if (p < 0) {
      // Rounding left no edge to the right: the nearest point serves.
      double nearest = std::numeric_limits<double>::infinity();
      a = outer;
      do {
        const double d = Dist2(a, mx, my);
        if (d < nearest) nearest = d, p = a;
        a = next[Index(a)];
      } while (a != outer);
    } else if (!(X[Index(p)] == best && Y[Index(p)] == my)) {
      // Points inside the triangle (m, hit point, p) may hide p: the one seen at the
      // smallest angle from the ray is visible.
      const double ix = best, iy = my, px = X[Index(p)], py = Y[Index(p)];
      const bool up = py > my;
      double bestTan = std::numeric_limits<double>::infinity(), bestDist = 0;
      int chosen = p;
      a = outer;
      do {
        if (a != p) {
          const double rx = X[Index(a)], ry = Y[Index(a)];
          const bool inside =
              up ? InTriangle(mx, my, ix, iy, px, py, rx, ry) : InTriangle(mx, my, px, py, ix, iy, rx, ry);
          if (inside && rx > mx) {
            const double t = std::fabs(ry - my) / (rx - mx), d = Dist2(a, mx, my);
            if (t < bestTan || (t == bestTan && d < bestDist)) bestTan = t, bestDist = d, chosen = a;
          }
        }
        a = next[Index(a)];
      } while (a != outer);
      p = chosen;
    }
    // Of several nodes on p's point (earlier seams), the one whose corner opens towards m.
    a = outer;
    do {
      if (a != p && X[Index(a)] == X[Index(p)] && Y[Index(a)] == Y[Index(p)] && OpensTowards(a, mx, my) &&
          !OpensTowards(p, mx, my))
        p = a;
      a = next[Index(a)];
    } while (a != outer);

    const int m2 = Copy(m), p2 = Copy(p);
    const int pn = next[Index(p)], mp = prev[Index(m)];
    Link(p, m);
    Link(mp, m2);
    Link(m2, p2);
    Link(p2, pn);
  }

  // Ear clipping of a ring wound counter-clockwise.
  void EarClip(int start, int subMesh) {
    int count = 0;
    reflex.clear();
    int i = start;
    do {
      ++count;
      if (Flat(prev[Index(i)], i, next[Index(i)])) reflex.push_back(i);
      i = next[Index(i)];
    } while (i != start);
    BuildGrid();
    int cur = start, stall = 0;
    while (count > 3) {
      const int p = prev[Index(cur)], q = next[Index(cur)];
      if (IsEar(p, cur, q)) {
        Clip(cur, subMesh);
        --count;
        cur = q;
        stall = 0;
        continue;
      }
      cur = q;
      if (++stall >= count) {
        // No clean ear on a whole round (points that coincide to rounding): clip the corner
        // that turns left most, which keeps the cap closed.
        int bestNode = cur;
        double bestTurn = -std::numeric_limits<double>::infinity();
        int k = cur;
        do {
          const double t = Turn(prev[Index(k)], k, next[Index(k)]);
          if (t > bestTurn) bestTurn = t, bestNode = k;
          k = next[Index(k)];
        } while (k != cur);
        cur = next[Index(bestNode)];
        Clip(bestNode, subMesh);
        --count;
        stall = 0;
      }
    }
    if (count == 3) Emit(prev[Index(cur)], cur, next[Index(cur)], subMesh);
  }

 private:
  static size_t Index(int i) { return static_cast<size_t>(i); }
  double Turn(int a, int b, int c) const {
    return (X[Index(b)] - X[Index(a)]) * (Y[Index(c)] - Y[Index(a)]) -
           (Y[Index(b)] - Y[Index(a)]) * (X[Index(c)] - X[Index(a)]);
  }
  // Twice the corner's area is its chord times its distance from the chord.
  bool Flat(int p, int i, int q) const {
    const double cx = X[Index(q)] - X[Index(p)], cy = Y[Index(q)] - Y[Index(p)];
    return Turn(p, i, q) <= flat * std::sqrt(cx * cx + cy * cy);
  }
  double Dist2(int a, double x, double y) const {
    const double dx = X[Index(a)] - x, dy = Y[Index(a)] - y;
    return dx * dx + dy * dy;
  }
  static double Turn(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  }
  // Inside or on a counter-clockwise triangle.
  static bool InTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    return Turn(ax, ay, bx, by, px, py) >= 0 && Turn(bx, by, cx, cy, px, py) >= 0 && Turn(cx, cy, ax, ay, px, py) >= 0;
  }
  bool OpensTowards(int q, double x, double y) const {
    const int a = prev[Index(q)], b = next[Index(q)];
    const bool leftOfIn = Turn(X[Index(a)], Y[Index(a)], X[Index(q)], Y[Index(q)], x, y) > 0;
    const bool leftOfOut = Turn(X[Index(q)], Y[Index(q)], X[Index(b)], Y[Index(b)], x, y) > 0;
    return Turn(a, q, b) >= 0 ? leftOfIn && leftOfOut : leftOfIn || leftOfOut;
  }
  int Copy(int i) {
    X.push_back(X[Index(i)]);
    Y.push_back(Y[Index(i)]);
    point.push_back(point[Index(i)]);
    prev.push_back(-1);
    next.push_back(-1);
    return static_cast<int>(X.size()) - 1;
  }
  void Link(int a, int b) {
    next[Index(a)] = b;
    prev[Index(b)] = a;
  }
  bool SameAs(int r, int i) const { return X[Index(r)] == X[Index(i)] && Y[Index(r)] == Y[Index(i)]; }
  // The reflex corners in a grid of cells over their bounds, so that a candidate ear looks only
  // at those near it: checking every one made large non-convex caps quadratic. Below a few
  // dozen, or with coordinates that are not finite, the plain list serves.
  void BuildGrid() {
    cells = 0;
    if (reflex.size() < 32) return;
    double x0 = X[Index(reflex[0])], x1 = x0, y0 = Y[Index(reflex[0])], y1 = y0;
    for (int r : reflex) {
      const double x = X[Index(r)], y = Y[Index(r)];
      if (!std::isfinite(x) || !std::isfinite(y)) return;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // About two corners per cell.
    cells = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(reflex.size()) * 0.5)), 1, 1024);
    gridX0 = x0, gridX1 = x1, gridY0 = y0, gridY1 = y1;
    gridInvX = x1 > x0 ? cells / (x1 - x0) : 0.0;
    gridInvY = y1 > y0 ? cells / (y1 - y0) : 0.0;
    if (!std::isfinite(gridInvX)) gridInvX = 0;  // bounds a hair apart
    if (!std::isfinite(gridInvY)) gridInvY = 0;
    cellStart.assign(Index(cells * cells + 1), 0);
    for (int r : reflex) ++cellStart[Index(CellOf(r) + 1)];
    for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
    cellNodes.resize(reflex.size());
    // Each cell's start moves to its end as it fills; shifted back by one cell after.
    for (int r : reflex) cellNodes[Index(cellStart[Index(CellOf(r))]++)] = r;
    for (int c = cells * cells - 1; c > 0; --c) cellStart[Index(c)] = cellStart[Index(c - 1)];
    cellStart[0] = 0;
  }
  // The column or row of a coordinate: never decreasing with it, so that a corner within a
  // triangle's bounds is in a cell within the cells of those bounds.
  static int Cell(double v, double v0, double v1, double inv, int cells) {
    if (v <= v0) return 0;
    if (v >= v1) return cells - 1;
    return std::min(cells - 1, static_cast<int>((v - v0) * inv));
  }
  int CellOf(int r) const {
    return Cell(Y[Index(r)], gridY0, gridY1, gridInvY, cells) * cells +
           Cell(X[Index(r)], gridX0, gridX1, gridInvX, cells);
  }
  // Whether reflex corner r lies in the triangle (p, i, q) with the bounds given, and counts
  // against the ear.
  bool Blocks(int r, int p, int i, int q, double minX, double maxX, double minY, double maxY) const {
    if (prev[Index(r)] < 0 || r == p || r == i || r == q) return false;  // clipped, or a corner
    const double rx = X[Index(r)], ry = Y[Index(r)];
    if (rx < minX || rx > maxX || ry < minY || ry > maxY) return false;
    if (SameAs(r, p) || SameAs(r, i) || SameAs(r, q)) return false;  // the other side of a seam
    if (!Flat(prev[Index(r)], r, next[Index(r)])) return false;      // no longer reflex
    return InTriangle(X[Index(p)], Y[Index(p)], X[Index(i)], Y[Index(i)], X[Index(q)], Y[Index(q)], rx, ry);
  }
  bool IsEar(int p, int i, int q) const {
    if (Flat(p, i, q)) return false;
    const double minX = std::min({X[Index(p)], X[Index(i)], X[Index(q)]});
    const double maxX = std::max({X[Index(p)], X[Index(i)], X[Index(q)]});
    const double minY = std::min({Y[Index(p)], Y[Index(i)], Y[Index(q)]});
    const double maxY = std::max({Y[Index(p)], Y[Index(i)], Y[Index(q)]});
    if (cells > 0 && std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY)) {
      const int cx0 = Cell(minX, gridX0, gridX1, gridInvX, cells), cx1 = Cell(maxX, gridX0, gridX1, gridInvX, cells);
      const int cy0 = Cell(minY, gridY0, gridY1, gridInvY, cells), cy1 = Cell(maxY, gridY0, gridY1, gridInvY, cells);
      for (int cy = cy0; cy <= cy1; ++cy)
        for (int c = cy * cells + cx0, end = cy * cells + cx1; c <= end; ++c)
          for (int k = cellStart[Index(c)]; k < cellStart[Index(c + 1)]; ++k)
            if (Blocks(cellNodes[Index(k)], p, i, q, minX, maxX, minY, maxY)) return false;
      return true;
    }
    for (int r : reflex)
      if (Blocks(r, p, i, q, minX, maxX, minY, maxY)) return false;
    return true;
  }
  void Clip(int i, int subMesh) {
    const int p = prev[Index(i)], q = next[Index(i)];
    Emit(p, i, q, subMesh);
    Link(p, q);
    prev[Index(i)] = -1;
  }
  void Emit(int a, int b, int c, int subMesh) {
    out.corners.push_back(point[Index(a)]);
    out.corners.push_back(point[Index(b)]);
    out.corners.push_back(point[Index(c)]);
    out.subMeshes.push_back(subMesh);
  }

  std::vector<double>& X;
  std::vector<double>& Y;
  std::vector<int>& point;
  std::vector<int>& prev;
  std::vector<int>& next;
  std::vector<int>& reflex;
  std::vector<int>& cellStart;  // per cell of the grid, where its corners begin in cellNodes
  std::vector<int>& cellNodes;
  double flat = 0;
  int cells = 0;  // per side of the grid; none below a few reflex corners
  double gridX0 = 0, gridX1 = 0, gridY0 = 0, gridY1 = 0, gridInvX = 0, gridInvY = 0;
  Cap& out;
};

// Crossing number of (x, y) against one loop.
bool InsideLoop(const std::vector<double>& px, const std::vector<double>& py, int first, int end, double x, double y) {
  bool inside = false;
  for (int i = first, j = end - 1; i < end; j = i++) {
    const double yi = py[static_cast<size_t>(i)], yj = py[static_cast<size_t>(j)];
    if ((yi > y) != (yj > y)) {
      const double xi = px[static_cast<size_t>(i)], xj = px[static_cast<size_t>(j)];
      if (x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

void BuildCap(const std::vector<CutSegment>& segments, Vector3 normal, Cap& out, CapScratch& s, bool fillBareHoles) {
  out.Clear();
  const size_t n = segments.size();
  if (n < 3) return;

  // Join the segments into loops: each continues with a segment that starts where it ends,
  // found through a hash of the start points. Segments shrunk to a point (a triangle touching
  // the plane at a corner) join nothing and are left out.
  s.used.assign(n, 0);
  size_t size = 16;
  while (size < n * 2) size *= 2;
  const size_t mask = size - 1;
  // A slot keeps its point beside the list's head, so that probing reads no segment. The
  // point is the first segment's start; the others from it are equal to it (==).
  s.table.assign(size, CapScratch::Slot{Vector3(), -1});
  s.sameStart.assign(n, -1);
  auto slot = [&](const Vector3& p) {
    size_t h = Hash(p) & mask;
    while (s.table[h].head >= 0 && !Same(s.table[h].point, p)) h = (h + 1) & mask;
    return h;
  };
  for (size_t i = n; i-- > 0;) {  // backwards, so that each point's list runs in cut order
    if (Same(segments[i].from, segments[i].to)) {
      s.used[i] = 1;
      continue;
    }
    const size_t h = slot(segments[i].from);
    out.touching |= s.table[h].head >= 0;
    s.sameStart[i] = s.table[h].head;
    if (s.table[h].head < 0) s.table[h].point = segments[i].from;
    s.table[h].head = static_cast<int>(i);
  }
  // The first unused segment from p. The list's head moves past the used ones, so that each
  // is passed over once; its last entry stays, so that the slot stays taken.
  auto following = [&](const Vector3& p) {
    const size_t h = slot(p);
    int i = s.table[h].head;
    if (i < 0) return -1;
    while (s.used[static_cast<size_t>(i)] && s.sameStart[static_cast<size_t>(i)] >= 0)
      i = s.sameStart[static_cast<size_t>(i)];
    s.table[h].head = i;
    return s.used[static_cast<size_t>(i)] ? -1 : i;
  };
  s.loopStart.clear();
  std::vector<int>& loopSubMesh = s.loopSubMesh;
  std::vector<int>& chain = s.chain;
  loopSubMesh.clear();
  for (size_t first = 0; first < n; ++first) {
    if (s.used[first]) continue;
    chain.clear();
    int cur = static_cast<int>(first);
    bool closed = false;
    for (;;) {
      s.used[static_cast<size_t>(cur)] = 1;
      chain.push_back(cur);
      if (Same(segments[static_cast<size_t>(cur)].to, segments[first].from)) {
        closed = true;
        break;
      }
      cur = following(segments[static_cast<size_t>(cur)].to);
      if (cur < 0) break;
    }
    if (!closed || chain.size() < 3) continue;  // an open mesh's edge, or nothing to cover
    s.loopStart.push_back(static_cast<int>(out.points.size()));
    loopSubMesh.push_back(segments[first].subMesh);
    for (int c : chain)
      out.points.push_back({segments[static_cast<size_t>(c)].from, segments[static_cast<size_t>(c)].uvFrom});
  }
  const size_t loops = loopSubMesh.size();
  if (loops == 0) return;
  s.loopStart.push_back(static_cast<int>(out.points.size()));

  // Plane coordinates (u, v) with u x v along the normal: loops that bound the cap run
  // counter-clockwise, holes clockwise.
  const Vector3 c = normal.Normalized();
  const Vector3 axis = std::fabs(c.x) <= std::fabs(c.y) && std::fabs(c.x) <= std::fabs(c.z)
                           ? Vector3(1, 0, 0)
                           : (std::fabs(c.y) <= std::fabs(c.z) ? Vector3(0, 1, 0) : Vector3(0, 0, 1));
  const Vector3 u = Vector3::Cross(c, axis).Normalized(), v = Vector3::Cross(c, u);
  const Vector3 o = out.points[0].position;
  std::vector<double>& px = s.px;
  std::vector<double>& py = s.py;
  px.resize(out.points.size());
  py.resize(out.points.size());
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (size_t i = 0; i < out.points.size(); ++i) {
    const Vector3& p = out.points[i].position;
    const double dx = static_cast<double>(p.x) - o.x, dy = static_cast<double>(p.y) - o.y,
                 dz = static_cast<double>(p.z) - o.z;
    px[i] = dx * u.x + dy * u.y + dz * u.z;
    py[i] = dx * v.x + dy * v.y + dz * v.z;
    minX = std::min(minX, px[i]);
    maxX = std::max(maxX, px[i]);
    minY = std::min(minY, py[i]);
    maxY = std::max(maxY, py[i]);
  }
  const double extent = std::max(maxX - minX, maxY - minY);
  const double noArea = 1e-12 * extent * extent;

  s.area.assign(loops, 0);
  for (size_t k = 0; k < loops; ++k) {
    double a = 0;
    const int first = s.loopStart[k], end = s.loopStart[k + 1];
    for (int i = first, j = end - 1; i < end; j = i++)
      a += px[static_cast<size_t>(j)] * py[static_cast<size_t>(i)] -
           px[static_cast<size_t>(i)] * py[static_cast<size_t>(j)];
    s.area[k] = a * 0.5;
  }
  // Each hole belongs to the smallest outer boundary around it.
  std::vector<int>& owner = s.owner;
  owner.assign(loops, -1);
  for (size_t h = 0; h < loops; ++h) {
    if (s.area[h] >= -noArea) continue;
    const size_t q = static_cast<size_t>(s.loopStart[h]);
    double smallest = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < loops; ++k)
      if (s.area[k] > noArea && s.area[k] < smallest &&
          InsideLoop(px, py, s.loopStart[k], s.loopStart[k + 1], px[q], py[q])) {
        smallest = s.area[k];
        owner[h] = static_cast<int>(k);
      }
  }

  // The holes of each outer boundary, listed by owner in one pass (a scan of every loop per
  // boundary would be quadratic in the number of loops).
  s.holeFirst.assign(loops + 1, 0);
  for (size_t h = 0; h < loops; ++h)
    if (owner[h] >= 0) ++s.holeFirst[static_cast<size_t>(owner[h]) + 1];
  for (size_t k = 0; k < loops; ++k) s.holeFirst[k + 1] += s.holeFirst[k];
  s.holeList.resize(static_cast<size_t>(s.holeFirst[loops]));
  s.chain.assign(s.holeFirst.begin(), s.holeFirst.end() - 1);  // next free place per owner
  for (size_t h = 0; h < loops; ++h)
    if (owner[h] >= 0) s.holeList[static_cast<size_t>(s.chain[static_cast<size_t>(owner[h])]++)] = static_cast<int>(h);
  Triangulator tri(s, out);
  tri.SetFlat(1e-6 * extent);
  std::vector<int>& holes = s.holes;
  for (size_t k = 0; k < loops; ++k) {
    const bool hole = s.area[k] < -noArea;
    if (hole && owner[k] >= 0) continue;  // triangulated with its outer boundary
    tri.Clear();
    const int ring = tri.AddRing(s.loopStart[k], s.loopStart[k + 1], px, py);
    if (hole && !fillBareHoles) continue;
    if (hole || s.area[k] <= noArea) {
      // A loop of no area (points in line, to rounding), or a hole in nothing (a surface
      // facing inwards): a fan covers nothing, but pairs every edge of the loop, so that
      // the part stays closed.
      tri.Fan(ring, loopSubMesh[k]);
      continue;
    }
    holes.assign(s.holeList.begin() + s.holeFirst[k], s.holeList.begin() + s.holeFirst[k + 1]);
    const int subMesh = loopSubMesh[k];
    if (holes.empty() && tri.IsStrictlyConvex(ring)) {
      tri.Fan(ring, subMesh);
      continue;
    }
    // Convex with points in line: cuts through earlier caps leave long runs of them.
    if (holes.empty() && tri.IsConvexWithin(ring) && tri.CentreFan(ring, subMesh)) continue;
    // Holes from the rightmost in, so that each seam runs clear of the holes still to come.
    auto rightmost = [&](int h) {
      double m = -std::numeric_limits<double>::infinity();
      for (int i = s.loopStart[static_cast<size_t>(h)]; i < s.loopStart[static_cast<size_t>(h) + 1]; ++i)
        m = std::max(m, px[static_cast<size_t>(i)]);
      return m;
    };
    std::sort(holes.begin(), holes.end(), [&](int a, int b) { return rightmost(a) > rightmost(b); });
    for (int h : holes)
      tri.Bridge(ring,
                 tri.AddRing(s.loopStart[static_cast<size_t>(h)], s.loopStart[static_cast<size_t>(h) + 1], px, py));
    tri.EarClip(ring, subMesh);
  }
  GAME_ASSERT(out.corners.size() == out.subMeshes.size() * 3, "a cap triangle has three corners and a material");
}

}  // namespace slicing
