// Slice's passes, done per point rather than per copied triangle.
//
// A point of the source lies in exactly one part after each pass (a corner goes with its own
// side), so its part is a number that each pass doubles and adds the side to. A source
// triangle whose three corners carry the same number is still whole and lies in that part;
// it is never copied between passes. Only triangles that a plane crosses turn into pieces,
// kept in a small pool with the caps, in the order the parts' lists would hold them; later
// planes cut those again. The last pass writes each piece's arrays once, through the ids of
// its corners, each point once (the triangles on both sides of an edge share its crossing).
// The source's points are copied once to the front of the arrays the cut points grow in, so
// that an id reads one array without asking where its point lives. Every number is computed
// with the same operations as a split of a written-out part, so the pieces are bit for bit
// those of splitting each part anew. A point lying on its part's plane (within rounding) goes
// on with the negative side and a copy of it with the positive one; a triangle with two or
// three such corners (an edge or a face in the plane) leaves its pass to the plain split.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/core/Assert.h"
#include "slicing/MeshCut.h"
#include "slicing/MeshCutInternal.h"
#include "slicing/SectionCap.h"

namespace slicing {
namespace {

constexpr uint32_t kNoPart = 0xFFFFFFFFu;     // a point no triangle uses
constexpr uint32_t kCapOrigin = 0xFFFFFFFFu;  // a pool triangle that comes from a cap
// Marks on the part of a point that lies on its part's plane (within rounding), for the pass
// under way: it goes with the negative side, and a positive copy of it with the positive one;
// kZeroUsed once a negative triangle has it. No triangle with all its corners whole takes it.
constexpr uint32_t kZero = 0x80000000u;
constexpr uint32_t kZeroUsed = 0x40000000u;
// Part numbers double each pass: beyond this many passes they would not fit.
constexpr int kMostPasses = 24;

// A triangle a cut or a cap made. Corners are point ids: the source's points first, then those
// the cuts and caps made. Pool triangles keep the order of the parts' lists: by sub-mesh, then
// by the source triangle they come from, then those that come from caps, oldest first.
struct PoolTriangle {
  uint32_t corner[3];
  uint32_t subMesh;
  uint32_t origin;  // source triangle within its sub-mesh, or kCapOrigin
};

// A growable array of plain values whose new room is left unwritten (a vector would fill it
// first): the cascade's pool and leaves grow often and are written just after.
template <class T>
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  Buffer(Buffer&& o) noexcept : _data(o._data), _capacity(o._capacity) {
    o._data = nullptr;
    o._capacity = 0;
  }
  Buffer& operator=(Buffer&& o) noexcept {
    std::swap(_data, o._data);
    std::swap(_capacity, o._capacity);
    return *this;
  }
  ~Buffer() {
    if (_data) std::allocator<T>().deallocate(_data, _capacity + 1);
  }

  T* data() { return _data; }
  const T* data() const { return _data; }
  size_t capacity() const { return _capacity; }
  const T& operator[](size_t i) const { return _data[i]; }
  void Set(size_t i, const T& value) { new (_data + i) T(value); }
  // Room for `capacity` values, the first `keep` kept. One more is allocated and never used,
  // so that a wide read of the last value stays inside the allocation.
  void Grow(size_t capacity, size_t keep) {
    T* fresh = std::allocator<T>().allocate(capacity + 1);
    if (keep) std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(_data), keep * sizeof(T));
    if (_data) std::allocator<T>().deallocate(_data, _capacity + 1);
    _data = fresh;
    _capacity = capacity;
  }

 private:
  T* _data = nullptr;
  size_t _capacity = 0;
};

class Cascade {
 public:
  explicit Cascade(const MeshPart& source);
  // Whether the source suits the cascade: every index names a point that has a normal and a
  // texture coordinate, and point ids fit in 32 bits.
  bool Usable() const { return _usable; }
  // `planes` holds every pass's planes, pass p's 2^p from 2^p - 1 on. Returns the passes
  // made: all of them, with the parts in `out`, or the first pass in which a triangle has
  // two or three corners on its plane (within rounding), with nothing in `out`: the passes
  // leave edges and faces in the plane to the plain split.
  int Run(int cascades, const Plane* planes, std::vector<MeshPart>& out);

 private:
  // A final part as its corners' ids: per sub-mesh its triangles, then the last pass's caps.
  struct Leaf {
    Buffer<uint32_t> corners;  // the first `count` are used
    size_t count = 0;
    std::vector<uint32_t> subMeshEnd;  // end of each sub-mesh's corners
    std::vector<uint32_t> capSubMesh;  // per cap triangle of the last pass

    void Grow() { corners.Grow(corners.capacity() < 96 ? 96 : corners.capacity() * 2, count); }
    void Add(uint32_t a, uint32_t b, uint32_t c) {
      if (count + 3 > corners.capacity()) Grow();
      uint32_t* at = corners.data() + count;
      at[0] = a;
      at[1] = b;
      at[2] = c;
      count += 3;
    }
  };

  void FirstDistances();
  // Kept out of line: inlined into the pass loop, its loop ran short of registers.
  template <bool kLast>
  [[gnu::noinline]] void Sides(size_t n);
  void NewPointDistances(size_t first);
  void Triangles(bool last);
  template <bool kLast>
  size_t Scan(size_t subMesh, size_t at);
  void Caps(uint32_t parts, bool last);
  MeshPart Write(const Leaf& leaf);

  uint32_t CodeOf(uint32_t id) const { return _code[id]; }
  float SnappedDistance(uint32_t id) const { return _distance[id]; }
  Vector3 Position(uint32_t id) const { return _V[id]; }
  Vector3 Normal(uint32_t id) const { return _N[id]; }
  Vector2 Uv(uint32_t id) const { return _T[id]; }
  uint32_t NewPoint(Vector3 position, Vector3 normal, Vector2 uv, uint32_t part) {
    if (_points == _code.capacity()) GrowPoints(_points * 2);
    _V.Set(_points, position);
    _N.Set(_points, normal);
    _T.Set(_points, uv);
    _code.Set(_points, part);
    return static_cast<uint32_t>(_points++);
  }
  void GrowPoints(size_t size) {
    size = size < 256 ? 256 : size;
    _V.Grow(size, _points);
    _N.Grow(size, _points);
    _T.Grow(size, _points);
    _code.Grow(size, _points);
  }
  // A triangle of `part` (of the next pass): into the pool, or in the last pass into its leaf.
  void Place(uint32_t part, uint32_t a, uint32_t b, uint32_t c, uint32_t subMesh, uint32_t origin, bool last) {
    if (last) {
      _leaves[part].Add(a, b, c);
    } else {
      _nextPool.push_back({{a, b, c}, subMesh, origin});
    }
  }
  // The point where the plane crosses the edge between points a and b, for the side of
  // `part` (the triangles on both sides of an edge share its crossing, so that the parts stay
  // indexed; after the last pass both sides share it too: `side` picks the slot).
  uint32_t CrossingPoint(uint32_t a, uint32_t b, const Crossing& c, uint32_t part, uint32_t side);
  void Visit(const PoolTriangle& t, bool last);
  // A triangle with a corner on the plane: whole to one side, or split through that corner.
  void Touch(const uint32_t corner[3], uint32_t subMesh, uint32_t origin, bool last);
  // After the pass: the points on the planes go on as negative points, counted in their
  // part's bound where a negative triangle has them.
  void ZerosDone(bool last);
  void Straddle(const uint32_t corner[3], uint32_t subMesh, uint32_t origin, bool last);

  const MeshPart& _source;
  uint32_t _sourcePoints;
  bool _usable = true;

  // Per point, the source's first: where it is, its part in the pass under way (kNoPart for a
  // source point no triangle uses), its distance from that part's plane (as the cut reads it
  // once the pass's sides are known), and its distance in the next pass.
  Buffer<Vector3> _V, _N;
  Buffer<Vector2> _T;
  Buffer<uint32_t> _code;
  size_t _points = 0;  // points in use (the arrays above grow ahead of it)
  std::vector<float> _distance, _nextDistance;
  // Source triangles that crossings have turned into pieces in the pool, in order, numbered
  // over all sub-meshes: between two of them every triangle is still whole, so a pass walks
  // those runs without asking each triangle whether it was cut.
  std::vector<uint32_t> _cutList, _nextCutList;
  size_t _cutAt = 0;                     // the next of _cutList the pass comes to
  size_t _triangles = 0;                 // in the source
  std::vector<uint32_t> _firstTriangle;  // per sub-mesh, in that numbering

  std::vector<PoolTriangle> _pool, _nextPool;
  std::vector<size_t> _nextPoolEnd;  // per sub-mesh
  std::vector<std::vector<PoolTriangle>> _capsBySubMesh;

  // Per part of the pass under way.
  const Plane* _planes = nullptr;  // of every pass, pass p's from 2^p - 1 on
  const Plane* _passPlanes = nullptr;
  const Plane* _nextPlanes = nullptr;
  std::vector<float> _largest, _nextLargest;
  // The points of the pass under way on their parts' planes; whether a triangle has two or
  // three of them (then the pass is left to the plain split).
  std::vector<uint32_t> _zeros;
  bool _inPlane = false;
  // Points on the planes that cut segments end in, with their parts: a cap point there with
  // the point's normal (the surface there faces along the plane's normal) is that point.
  std::vector<std::pair<uint32_t, uint32_t>> _zeroEnds;
  std::vector<std::vector<CutSegment>> _segments;

  std::vector<Leaf> _leaves;
  Cap _cap;
  CapScratch _capScratch;
  std::vector<uint32_t> _capPoint;
  std::vector<int> _capTwin;  // per point of the cap, the first alike to it
  VertexWelder _capWelder;
  MeshPart _capPoints;  // the cap's points without twins

  // The crossings of the pass under way by edge: an open-addressed table whose slots count as
  // empty unless stamped with the pass.
  struct EdgeSlot {
    uint64_t key;
    uint32_t id[2];  // per side, kNoPart until made
    uint32_t stamp;
  };
  std::vector<EdgeSlot> _edges;
  size_t _edgeCount = 0;
  uint32_t _edgeStamp = 0;
  // Per point, its index in the part being written (kNoPart: not yet there).
  std::vector<uint32_t> _local, _touched;
  VertexWelder _welder;
};

Cascade::Cascade(const MeshPart& source)
    : _source(source), _sourcePoints(static_cast<uint32_t>(source.Vertices.size())) {
  if (source.Vertices.size() >= (size_t(1) << 31) || source.Normals.size() < source.Vertices.size() ||
      source.UV.size() < source.Vertices.size()) {
    _usable = false;
    return;
  }
  size_t triangles = 0;
  for (auto& list : source.Triangles) triangles += list.size() / 3;
  // Triangles are numbered in 32 bits.
  if (triangles >= (size_t(1) << 31)) {
    _usable = false;
    return;
  }
  // Cut points and caps grow with the planes' crossings: on a 10k-triangle sphere three passes
  // make about one per triangle. Room that is never used costs nothing (it is not written),
  // and arrays that have to grow copy every point they have.
  GrowPoints(_sourcePoints + triangles);
  uint32_t* code = _code.data();
  for (uint32_t v = 0; v < _sourcePoints; ++v) code[v] = kNoPart;
  for (auto& list : source.Triangles) {
    _firstTriangle.push_back(static_cast<uint32_t>(_triangles));
    const size_t n = list.size() / 3;
    const int* t = list.data();
#pragma GCC unroll 4
    for (size_t k = 0; k < n * 3; ++k) {
      const uint32_t v = static_cast<uint32_t>(t[k]);
      if (v >= _sourcePoints) {
        _usable = false;
        return;
      }
      code[v] = 0;
    }
    _triangles += n;
  }
  if (_sourcePoints) {
    std::memcpy(static_cast<void*>(_V.data()), source.Vertices.data(), _sourcePoints * sizeof(Vector3));
    std::memcpy(static_cast<void*>(_N.data()), source.Normals.data(), _sourcePoints * sizeof(Vector3));
    std::memcpy(static_cast<void*>(_T.data()), source.UV.data(), _sourcePoints * sizeof(Vector2));
  }
  _points = _sourcePoints;
  _distance.resize(_sourcePoints);
}

// The first pass's distances, and the largest: over every point of the source, as a split
// of the source reads them, those no triangle uses too.
void Cascade::FirstDistances() {
  const Vector3 n = _planes[0].normal;
  const float d = _planes[0].distance;
  const Vector3* at = _V.data();
  float* out = _distance.data();
  const size_t count = _sourcePoints;
  // Two running maxima, so that neighbouring points do not wait on each other.
  float even = 0, odd = 0;
  size_t v = 0;
  for (; v + 1 < count; v += 2) {
    const float x = PlaneDistance(n, d, at[v]), y = PlaneDistance(n, d, at[v + 1]);
    out[v] = x;
    out[v + 1] = y;
    const float a = std::fabs(x), b = std::fabs(y);
    even = a > even ? a : even;
    odd = b > odd ? b : odd;
  }
  if (v < count) {
    const float x = PlaneDistance(n, d, at[v]);
    out[v] = x;
    const float a = std::fabs(x);
    even = a > even ? a : even;
  }
  _largest.assign(1, even > odd ? even : odd);
}

// Each point's side, read within a few units of rounding of the plane as on it (the negative
// side), as a split does; the point's part becomes its part in the next pass, where its
// distance is measured at once. Points of one part mostly follow each other, so the work goes
// a run of one part at a time, with the run's planes and sums at hand; the side picks between
// the two next planes' distances, each computed as a split of the part would (same bits).
template <bool kLast>
void Cascade::Sides(size_t n) {
  const Vector3* at = _V.data();
  uint32_t* code = _code.data();
  float* distance = _distance.data();
  float* nextDistance = _nextDistance.data();
  const float* largest = _largest.data();
  float* nextLargest = _nextLargest.data();
  size_t v = 0;
  while (v < n) {
    const uint32_t p = code[v];
    if (p == kNoPart) {
      ++v;
      continue;
    }
    const float onPlane = largest[p] * 1e-6f;
    const uint32_t positiveCode = p * 2, negativeCode = p * 2 + 1;
    Plane plane0, plane1;
    if (!kLast) {
      plane0 = _nextPlanes[positiveCode];
      plane1 = _nextPlanes[negativeCode];
    }
    float most0 = 0, most1 = 0;
    for (; v < n && code[v] == p; ++v) {
      const float x = distance[v];
      const bool positive = x > onPlane;
      const bool on = std::fabs(x) <= onPlane;
      distance[v] = on ? 0.0f : x;
      code[v] = positive ? positiveCode : (on ? negativeCode | kZero : negativeCode);
      if (on) _zeros.push_back(static_cast<uint32_t>(v));
      if (!kLast) {
        const Vector3 q = at[v];
        const float y0 = PlaneDistance(plane0.normal, plane0.distance, q);
        const float y1 = PlaneDistance(plane1.normal, plane1.distance, q);
        const float y = positive ? y0 : y1;
        nextDistance[v] = y;
        // A point on the plane counts on the negative side only where a triangle there has
        // it (ZerosDone), as a written part holds only the points its triangles use.
        const float a = std::fabs(y);
        const float a0 = positive ? a : 0.0f, a1 = positive || on ? 0.0f : a;
        most0 = a0 > most0 ? a0 : most0;
        most1 = a1 > most1 ? a1 : most1;
      }
    }
    if (!kLast) {
      float& m0 = nextLargest[positiveCode];
      float& m1 = nextLargest[negativeCode];
      m0 = most0 > m0 ? most0 : m0;
      m1 = most1 > m1 ? most1 : m1;
    }
  }
}

// The next pass's distances of the points this pass made.
void Cascade::NewPointDistances(size_t first) {
  _nextDistance.resize(_points);
  float* nextLargest = _nextLargest.data();
  for (size_t k = first; k < _points; ++k) {
    const uint32_t p = _code[k];
    const Plane& plane = _nextPlanes[p];
    const float y = PlaneDistance(plane.normal, plane.distance, _V[k]);
    _nextDistance[k] = y;
    const float a = std::fabs(y);
    nextLargest[p] = a > nextLargest[p] ? a : nextLargest[p];
  }
}

// A triangle the plane crosses: its cut segment for the part's cap, and its pieces on both
// sides, as a split makes them.
void Cascade::Straddle(const uint32_t corner[3], uint32_t subMesh, uint32_t origin, bool last) {
  if ((CodeOf(corner[0]) | CodeOf(corner[1]) | CodeOf(corner[2])) & kZero) {
    Touch(corner, subMesh, origin, last);
    return;
  }
  const uint32_t part = CodeOf(corner[0]) >> 1;
  const unsigned m =
      ((CodeOf(corner[0]) & 1) ? 0u : 1u) | ((CodeOf(corner[1]) & 1) ? 0u : 2u) | ((CodeOf(corner[2]) & 1) ? 0u : 4u);
  const int s = kPatterns[m].lone;
  const uint32_t a = corner[s], b = corner[kNextCorner[s]], c = corner[kLastCorner[s]];
  const float da = SnappedDistance(a), db = SnappedDistance(b), dc = SnappedDistance(c);
  const Vector3 pa = Position(a), na = Normal(a);
  const Vector2 ta = Uv(a);
  const Crossing p1 = Cross(pa, na, ta, da, Position(b), Normal(b), Uv(b), db);
  const Crossing p2 = Cross(pa, na, ta, da, Position(c), Normal(c), Uv(c), dc);
  const bool loneIsPositive = da > 0;
  // The positive side's surface ends in p1 -> p2 where it keeps the lone corner, else in
  // p2 -> p1; its cap runs the other way.
  if (loneIsPositive)
    _segments[part].push_back({p2.position, p1.position, p2.uv, static_cast<int>(subMesh)});
  else
    _segments[part].push_back({p1.position, p2.position, p1.uv, static_cast<int>(subMesh)});
  // Each side its own cut points, which lie in its part in the next pass; after the last pass
  // parts no longer matter and both sides share them.
  uint32_t q1, q2;
  for (uint32_t side = 0; side < 2; ++side) {
    const uint32_t child = part * 2 + side;
    q1 = CrossingPoint(a, b, p1, child, last ? 0 : side);
    q2 = CrossingPoint(a, c, p2, child, last ? 0 : side);
    if ((side == 0) == loneIsPositive) {
      Place(child, a, q1, q2, subMesh, origin, last);
    } else {
      Place(child, q1, b, c, subMesh, origin, last);
      Place(child, q1, c, q2, subMesh, origin, last);
    }
  }
}

uint32_t Cascade::CrossingPoint(uint32_t a, uint32_t b, const Crossing& c, uint32_t part, uint32_t side) {
  // Close to an end, the crossing may round to that end's every bit: then it is that point
  // on the end's side (as a split welds it there).
  for (uint32_t end : {a, b})
    if (CodeOf(end) == part && VertexWelder::Alike(c.position, c.normal, c.uv, Position(end), Normal(end), Uv(end)))
      return end;
  if (2 * (_edgeCount + 1) > _edges.size()) {
    // Twice the room, the slots of this pass moved over.
    std::vector<EdgeSlot> old;
    old.swap(_edges);
    _edges.assign(old.empty() ? 1024 : old.size() * 2, EdgeSlot{0, {kNoPart, kNoPart}, 0});
    for (const EdgeSlot& e : old)
      if (e.stamp == _edgeStamp) {
        size_t h = static_cast<size_t>((e.key * 0x9E3779B97F4A7C15ull) >> 32) & (_edges.size() - 1);
        while (_edges[h].stamp == _edgeStamp) h = (h + 1) & (_edges.size() - 1);
        _edges[h] = e;
      }
  }
  const uint64_t key = a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
  size_t h = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (_edges.size() - 1);
  while (_edges[h].stamp == _edgeStamp && _edges[h].key != key) h = (h + 1) & (_edges.size() - 1);
  EdgeSlot& slot = _edges[h];
  if (slot.stamp != _edgeStamp) {
    slot = EdgeSlot{key, {kNoPart, kNoPart}, _edgeStamp};
    ++_edgeCount;
  }
  if (slot.id[side] == kNoPart) slot.id[side] = NewPoint(c.position, c.normal, c.uv, part);
  return slot.id[side];
}

void Cascade::Touch(const uint32_t corner[3], uint32_t subMesh, uint32_t origin, bool last) {
  int zeros = 0, s = 0;
  for (int k = 0; k < 3; ++k)
    if (CodeOf(corner[k]) & kZero) ++zeros, s = k;
  if (zeros > 1) {
    _inPlane = true;
    return;
  }
  const uint32_t z = corner[s], u = corner[kNextCorner[s]], w = corner[kLastCorner[s]];
  const uint32_t part = (CodeOf(z) & ~(kZero | kZeroUsed)) >> 1;
  const uint32_t positive = part * 2, negative = part * 2 + 1;
  const bool uAbove = (CodeOf(u) & 1) == 0, wAbove = (CodeOf(w) & 1) == 0;
  // On the positive side the point's copy there (after the last pass the point itself).
  auto above = [&] { return last ? z : CrossingPoint(z, z, Crossing{Position(z), Normal(z), Uv(z)}, positive, 0); };
  auto below = [&] {
    _code.data()[z] |= kZeroUsed;
    return z;
  };
  uint32_t c[3] = {corner[0], corner[1], corner[2]};
  if (uAbove == wAbove) {
    c[s] = uAbove ? above() : below();
    Place(uAbove ? positive : negative, c[0], c[1], c[2], subMesh, origin, last);
    return;
  }
  // Split through the point on the plane, as a split does: (z, u, x) on u's side, (z, x, w)
  // on w's; the cut segment runs from z on the positive side's cap.
  const Crossing x =
      Cross(Position(u), Normal(u), Uv(u), SnappedDistance(u), Position(w), Normal(w), Uv(w), SnappedDistance(w));
  if (uAbove)
    _segments[part].push_back({Position(z), x.position, Uv(z), static_cast<int>(subMesh)});
  else
    _segments[part].push_back({x.position, Position(z), x.uv, static_cast<int>(subMesh)});
  _zeroEnds.push_back({part, z});
  const uint32_t xAbove = CrossingPoint(u, w, x, positive, 0), xBelow = CrossingPoint(u, w, x, negative, last ? 0 : 1);
  const uint32_t zAbove = above(), zBelow = below();
  if (uAbove) {
    Place(positive, zAbove, u, xAbove, subMesh, origin, last);
    Place(negative, zBelow, xBelow, w, subMesh, origin, last);
  } else {
    Place(negative, zBelow, u, xBelow, subMesh, origin, last);
    Place(positive, zAbove, xAbove, w, subMesh, origin, last);
  }
}

void Cascade::ZerosDone(bool last) {
  uint32_t* code = _code.data();
  for (uint32_t z : _zeros) {
    const uint32_t c = code[z];
    code[z] = c & ~(kZero | kZeroUsed);
    if (last || !(c & kZeroUsed)) continue;
    const float a = std::fabs(_nextDistance[z]);
    float& m = _nextLargest[code[z]];
    m = a > m ? a : m;
  }
  _zeros.clear();
  _zeroEnds.clear();
}

void Cascade::Visit(const PoolTriangle& t, bool last) {
  const uint32_t c0 = CodeOf(t.corner[0]);
  if (c0 == CodeOf(t.corner[1]) && c0 == CodeOf(t.corner[2])) {
    if (c0 & kZero) {
      _inPlane = true;
      return;
    }
    Place(c0, t.corner[0], t.corner[1], t.corner[2], t.subMesh, t.origin, last);
    return;
  }
  Straddle(t.corner, t.subMesh, t.origin, last);
}

// The parts' triangles in their lists' order: whole source triangles stay where they are (or
// go to their leaf in the last pass), crossed ones become pieces, the pool is renewed.
void Cascade::Triangles(bool last) {
  _nextPool.clear();
  _nextPoolEnd.clear();
  _nextCutList.clear();
  _cutAt = 0;
  size_t at = 0;
  for (size_t i = 0; i < _source.Triangles.size(); ++i) {
    at = last ? Scan<true>(i, at) : Scan<false>(i, at);
    if (last) {
      for (Leaf& leaf : _leaves) leaf.subMeshEnd.push_back(static_cast<uint32_t>(leaf.count));
    } else {
      _nextPoolEnd.push_back(_nextPool.size());
    }
  }
  _cutList.swap(_nextCutList);
}

// One sub-mesh's triangles from the source and the pool (from `at` on); returns where the
// next sub-mesh's pool triangles start. In the last pass the leaf that takes whole triangles
// is kept at hand while they follow each other into it.
template <bool kLast>
size_t Cascade::Scan(size_t i, size_t at) {
  const std::vector<int>& list = _source.Triangles[i];
  const size_t n = list.size() / 3;
  const int* tris = list.data();
  // The points' arrays may move when a crossing adds points: read again after each.
  const uint32_t* code = _code.data();
  const uint32_t base = _firstTriangle[i];
  const uint32_t subMesh = static_cast<uint32_t>(i);
  uint32_t run = kNoPart;
  uint32_t* write = nullptr;
  uint32_t* end = nullptr;
  auto flush = [&] {
    if (run == kNoPart) return;
    Leaf& leaf = _leaves[run];
    leaf.count = static_cast<size_t>(write - leaf.corners.data());
    run = kNoPart;
  };
  size_t j = 0;
  for (;;) {
    // Up to the next triangle that is in pieces already, every one is whole until now.
    const size_t stop = _cutAt < _cutList.size() && _cutList[_cutAt] < base + n ? _cutList[_cutAt] - base : n;
#pragma GCC unroll 4
    for (; j < stop; ++j) {
      const int* t = tris + j * 3;
      const uint32_t i0 = static_cast<uint32_t>(t[0]), i1 = static_cast<uint32_t>(t[1]),
                     i2 = static_cast<uint32_t>(t[2]);
      const uint32_t c0 = code[i0];
      if (((c0 ^ code[i1]) | (c0 ^ code[i2])) == 0) {
        if (c0 & kZero) {
          _inPlane = true;
          continue;
        }
        if (kLast) {
          if (c0 != run) {
            flush();
            run = c0;
            Leaf& leaf = _leaves[c0];
            write = leaf.corners.data() + leaf.count;
            end = leaf.corners.data() + leaf.corners.capacity();
          }
          if (end - write < 3) {
            Leaf& leaf = _leaves[run];
            leaf.count = static_cast<size_t>(write - leaf.corners.data());
            leaf.Grow();
            write = leaf.corners.data() + leaf.count;
            end = leaf.corners.data() + leaf.corners.capacity();
          }
          write[0] = i0;
          write[1] = i1;
          write[2] = i2;
          write += 3;
        }
        continue;
      }
      if (kLast) flush();
      if (!kLast) _nextCutList.push_back(base + static_cast<uint32_t>(j));
      const uint32_t corner[3] = {i0, i1, i2};
      Straddle(corner, subMesh, static_cast<uint32_t>(j), kLast);
      code = _code.data();
    }
    if (stop == n) break;
    // Its pieces, in the order the part's list holds them.
    if (kLast) flush();
    if (!kLast) _nextCutList.push_back(base + static_cast<uint32_t>(stop));
    ++_cutAt;
    while (at < _pool.size() && _pool[at].subMesh == subMesh && _pool[at].origin == stop) Visit(_pool[at++], kLast);
    code = _code.data();
    j = stop + 1;
  }
  if (kLast) flush();
  while (at < _pool.size() && _pool[at].subMesh == subMesh) Visit(_pool[at++], kLast);
  return at;
}

// Each part's cap, from its segments in list order: facing out of the positive side, turned
// for the negative; appended to each sub-mesh's list (in the last pass, after all of them).
void Cascade::Caps(uint32_t parts, bool last) {
  if (!last) {
    _capsBySubMesh.resize(_source.Triangles.size());
    for (auto& caps : _capsBySubMesh) caps.clear();
  }
  for (uint32_t p = 0; p < parts; ++p) {
    if (_segments[p].empty()) continue;
    const Vector3 n = _passPlanes[p].normal;
    BuildCap(_segments[p], -n, _cap, _capScratch);
    // A cap passes twice through a point where two of its regions touch: one point of the
    // part where both times it has the same texture coordinate.
    _capTwin.resize(_cap.points.size());
    size_t distinct = _cap.points.size();
    if (_cap.touching) {
      _capWelder.Begin(_cap.points.size());
      _capPoints.Vertices.clear();
      _capPoints.Normals.clear();
      _capPoints.UV.clear();
      for (size_t k = 0; k < _cap.points.size(); ++k)
        _capTwin[k] = _capWelder.Find(_capPoints, _cap.points[k].position, Vector3(), _cap.points[k].uv);
      distinct = _capPoints.Vertices.size();
    } else {
      for (size_t k = 0; k < _cap.points.size(); ++k) _capTwin[k] = static_cast<int>(k);
    }
    for (uint32_t side = 0; side < 2; ++side) {
      const uint32_t child = p * 2 + side;
      const Vector3 normal = side == 0 ? -n : n;
      _capPoint.assign(distinct, kNoPart);
      auto point = [&](int k) {
        uint32_t& id = _capPoint[static_cast<size_t>(_capTwin[static_cast<size_t>(k)])];
        if (id == kNoPart) {
          const Cap::Point& q = _cap.points[static_cast<size_t>(k)];
          for (const auto& [zeroPart, z] : _zeroEnds)
            if (zeroPart == p && VertexWelder::Alike(q.position, normal, q.uv, Position(z), Normal(z), Uv(z))) {
              id = side == 1 || last ? z : CrossingPoint(z, z, Crossing{Position(z), Normal(z), Uv(z)}, child, 0);
              if (side == 1) _code.data()[z] |= kZeroUsed;
              break;
            }
          if (id == kNoPart) id = NewPoint(q.position, normal, q.uv, child);
        }
        return id;
      };
      for (size_t k = 0; k < _cap.TriangleCount(); ++k) {
        const uint32_t a = point(_cap.corners[k * 3]);
        const uint32_t b = point(_cap.corners[k * 3 + side + 1]);
        const uint32_t c = point(_cap.corners[k * 3 + 2 - side]);
        const uint32_t subMesh = static_cast<uint32_t>(_cap.subMeshes[k]);
        if (last) {
          Leaf& leaf = _leaves[child];
          leaf.Add(a, b, c);
          leaf.capSubMesh.push_back(subMesh);
        } else {
          _capsBySubMesh[subMesh].push_back({{a, b, c}, subMesh, kCapOrigin});
        }
      }
    }
  }
  if (last) return;
  // The next pool: per sub-mesh, its pieces in order, then this pass's caps. Where only the
  // last sub-mesh has caps (one material), the pieces stay where they are.
  bool capsOnlyLast = true;
  for (size_t i = 0; i + 1 < _capsBySubMesh.size(); ++i) capsOnlyLast &= _capsBySubMesh[i].empty();
  if (capsOnlyLast && !_capsBySubMesh.empty()) {
    _pool.swap(_nextPool);
    _pool.insert(_pool.end(), _capsBySubMesh.back().begin(), _capsBySubMesh.back().end());
    return;
  }
  _pool.clear();
  size_t begin = 0;
  for (size_t i = 0; i < _nextPoolEnd.size(); ++i) {
    _pool.insert(_pool.end(), _nextPool.begin() + static_cast<std::ptrdiff_t>(begin),
                 _nextPool.begin() + static_cast<std::ptrdiff_t>(_nextPoolEnd[i]));
    _pool.insert(_pool.end(), _capsBySubMesh[i].begin(), _capsBySubMesh[i].end());
    begin = _nextPoolEnd[i];
  }
}

MeshPart Cascade::Write(const Leaf& leaf) {
  MeshPart part;
  if (leaf.count == 0) return part;
  const uint32_t* ids = leaf.corners.data();
  GAME_ASSERT(_local.size() == _points, "every point has its place in the part being written");
  // Sub-meshes up to the last that has a triangle; each lists its triangles, then its caps.
  const size_t subMeshes = leaf.subMeshEnd.size();
  std::vector<size_t> caps(subMeshes, 0);
  for (uint32_t s : leaf.capSubMesh) ++caps[s];
  size_t used = 0;
  for (size_t i = 0; i < subMeshes; ++i) {
    const uint32_t begin = i == 0 ? 0 : leaf.subMeshEnd[i - 1];
    if (leaf.subMeshEnd[i] > begin || caps[i] > 0) used = i + 1;
  }
  part.Triangles.resize(used);
  // A closed surface has about half as many points as triangles.
  part.Vertices.reserve(leaf.count / 5 + 16);
  part.Normals.reserve(leaf.count / 5 + 16);
  part.UV.reserve(leaf.count / 5 + 16);
  const size_t capBase = subMeshes ? leaf.subMeshEnd[subMeshes - 1] : 0;
  uint32_t* local = _local.data();
  const Vector3* V = _V.data();
  const Vector3* N = _N.data();
  const Vector2* T = _T.data();
  // Each point once per sub-mesh, in the order its triangles first name it, and one with
  // another alike in every bit (as a split welds its part). From a source without such twins
  // the points are twins of none: the edges' crossings are shared already, and so are a
  // cap's points.
  const bool weld = !_source.distinctVertices;
  // The first time a point is named (about one corner in six): kept out of the loop.
  auto first = [&](uint32_t id) {
    uint32_t k;
    if (weld) {
      k = static_cast<uint32_t>(_welder.Find(part, V[id], N[id], T[id]));
    } else {
      k = static_cast<uint32_t>(part.Vertices.size());
      part.Vertices.push_back(V[id]);
      part.Normals.push_back(N[id]);
      part.UV.push_back(T[id]);
    }
    local[id] = k;
    _touched.push_back(id);
    return static_cast<int>(k);
  };
  auto add = [&](uint32_t id) {
    const uint32_t k = local[id];
    return k != kNoPart ? static_cast<int>(k) : first(id);
  };
  for (size_t i = 0; i < used; ++i) {
    const size_t begin = i == 0 ? 0 : leaf.subMeshEnd[i - 1];
    const size_t stop = leaf.subMeshEnd[i];
    std::vector<int>& list = part.Triangles[i];
    list.resize(stop - begin + caps[i] * 3);
    if (weld) _welder.Begin(list.size());
    int* out = list.data();
    for (size_t k = begin; k < stop; ++k) *out++ = add(ids[k]);
    if (caps[i] > 0)
      for (size_t k = 0; k < leaf.capSubMesh.size(); ++k)
        if (leaf.capSubMesh[k] == i) {
          const size_t c = capBase + k * 3;
          out[0] = add(ids[c]);
          out[1] = add(ids[c + 1]);
          out[2] = add(ids[c + 2]);
          out += 3;
        }
    for (uint32_t id : _touched) local[id] = kNoPart;
    _touched.clear();
  }
  return part;
}

int Cascade::Run(int cascades, const Plane* planes, std::vector<MeshPart>& out) {
  GAME_ASSERT(_usable && cascades >= 1 && cascades <= kMostPasses,
              "the passes run on a source they can follow, as many as part numbers hold");
  _planes = planes;
  out.clear();
  FirstDistances();
  for (int pass = 0; pass < cascades; ++pass) {
    const uint32_t parts = 1u << pass;
    const bool last = pass + 1 == cascades;
    _passPlanes = _planes + (parts - 1);
    _nextPlanes = last ? nullptr : _planes + (parts * 2 - 1);
    _nextLargest.assign(last ? 0 : static_cast<size_t>(parts) * 2, 0.0f);
    const size_t points = _points;
    if (last) {
      Sides<true>(points);
    } else {
      _nextDistance.resize(points);
      Sides<false>(points);
    }
    _inPlane = false;
    _segments.resize(parts);
    for (auto& s : _segments) s.clear();
    if (last) {
      _leaves.clear();
      _leaves.resize(static_cast<size_t>(parts) * 2);
      // Room for three times a fair share of the corners at first: pieces and caps make the
      // parts uneven, and a leaf that grows copies its corners.
      const size_t share = 9 * _triangles / _leaves.size() + 96;
      for (Leaf& leaf : _leaves) leaf.corners.Grow(share, 0);
    }
    ++_edgeStamp;
    _edgeCount = 0;
    Triangles(last);
    if (_inPlane) return pass;
    Caps(parts, last);
    ZerosDone(last);
    if (!last) {
      NewPointDistances(points);
      _distance.swap(_nextDistance);
      _largest.swap(_nextLargest);
    }
  }
  out.reserve(_leaves.size());
  _local.assign(_points, kNoPart);
  for (const Leaf& leaf : _leaves) out.push_back(Write(leaf));
  return cascades;
}

// `cascades` passes over `source` by `planes` (as Cascade::Run takes them). Where a pass
// finds an edge or a face in its plane, the passes before it run again on their own, that pass splits
// each of their parts the plain way, and each of its two sides goes on by the planes of its
// own descendants: only the parts that meet such points leave the passes.
std::vector<MeshPart> Passes(const MeshPart& source, int cascades, const Plane* planes) {
  std::vector<MeshPart> parts;
  int done = 0;
  {
    Cascade cascade(source);
    if (!cascade.Usable()) {
      size_t next = 0;
      return SlicePartByPart(source, cascades, [&] { return planes[next++]; });
    }
    done = cascade.Run(cascades, planes, parts);
  }
  if (done == cascades) return parts;
  if (done > 0) {
    Cascade before(source);
    const int again = before.Run(done, planes, parts);
    GAME_ASSERT(again == done, "the passes before a point on a plane run again as they ran");
  } else {
    parts.emplace_back(source);
  }
  // Pass `done` the plain way, part by part.
  std::vector<MeshPart> split(parts.size() * 2);
  CutScratch scratch;
  const Plane* pass = planes + ((size_t(1) << done) - 1);
  for (size_t k = 0; k < parts.size(); ++k) Split(parts[k], pass[k], &split[k * 2], &split[k * 2 + 1], scratch);
  const int rest = cascades - done - 1;
  if (rest == 0) return split;
  // The rest, each part by the planes of its descendants: pass done + 1 + q cuts the
  // descendants of part k (of pass done + 1) by its planes from (k << q) on.
  std::vector<MeshPart> out;
  out.reserve(split.size() << rest);
  std::vector<Plane> own;
  for (size_t k = 0; k < split.size(); ++k) {
    own.clear();
    for (int q = 0; q < rest; ++q) {
      const Plane* at = planes + ((size_t(1) << (done + 1 + q)) - 1) + (k << q);
      own.insert(own.end(), at, at + (size_t(1) << q));
    }
    std::vector<MeshPart> leaves = Passes(split[k], rest, own.data());
    for (auto& leaf : leaves) out.push_back(std::move(leaf));
  }
  return out;
}

}  // namespace

std::vector<MeshPart> Slice(MeshPart source, int cascades, const std::function<Plane()>& nextPlane) {
  if (cascades < 1 || cascades > kMostPasses) return SlicePartByPart(std::move(source), cascades, nextPlane);
  // Every pass draws one plane per part, in the parts' order: drawn here all at once.
  std::vector<Plane> planes;
  planes.reserve((size_t(1) << cascades) - 1);
  for (size_t k = 0; k + 1 < (size_t(1) << cascades); ++k) planes.push_back(nextPlane());
  return Passes(source, cascades, planes.data());
}

}  // namespace slicing
