// The font rasteriser trusts every offset and count in a font file. Before a font reaches it,
// every read it makes for the baked characters is checked here against the file's bounds:
// the table directory, the character map, the metrics, and each glyph's outline (compound
// glyphs included, to a small depth). What could make it read or write outside its buffers,
// recurse without end, or convert an out-of-range float is refused.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Font.h"

namespace {
// Big-endian reads over the file's bytes. The readers check nothing, so a successful Has must come
// before each of them. Has compares n with the space left instead of adding, so huge values cannot
// wrap: with size 12, Has(10, 4) compares 4 with 2 and fails.
struct Bytes {
  const uint8_t* d;
  size_t size;
  bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>((d[at] << 8) | d[at + 1]); }
  int16_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(uint64_t at) const {
    return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | uint32_t(d[at + 3]);
  }
};

// One check of one font. Run finds the tables and the character map first, because GlyphIndex,
// Metrics and Glyph rely on the offsets and counts it stores. It stops at the first failure.
class FontCheck {
 public:
  FontCheck(const uint8_t* data, size_t size, std::string& why) : _b{data, size}, _why(why) {}

  bool Run() {
    if (!_b.Has(0, 12)) return Fail("too short for a font header");
    const uint32_t tables = _b.U16(4);
    // Twelve header bytes, then 16 per table. Table reads the entries without further checks
    // because of this line.
    if (!_b.Has(12, 16ull * tables)) return Fail("the table directory runs past the end");
    _cmap = Table(tables, "cmap");
    _loca = Table(tables, "loca");
    _head = Table(tables, "head");
    _glyf = Table(tables, "glyf");
    _hhea = Table(tables, "hhea");
    _hmtx = Table(tables, "hmtx");
    const uint32_t maxp = Table(tables, "maxp");
    // Offset 0 stands for a missing table; the file header lies there, so no real table can.
    if (!_cmap || !_head || !_hhea || !_hmtx) return Fail("a required table (cmap, head, hhea, hmtx) is missing");
    if (!_glyf || !_loca) return Fail("no TrueType outlines (glyf and loca tables)");
    // These sizes cover the fields read below without another check, the last being at head + 50
    // and hhea + 34.
    if (!_b.Has(_head, 54) || !_b.Has(_hhea, 36)) return Fail("the head or hhea table runs past the end");
    _locFormat = _b.U16(_head + 50);
    if (_locFormat > 1) return Fail("unknown glyph location format");
    if (maxp) {
      if (!_b.Has(maxp, 6)) return Fail("the maxp table runs past the end");
      _glyphs = _b.U16(maxp + 4);
    } else {
      // With no maxp table to give the glyph count, the largest 16-bit value is used, and the
      // reads in Location do the limiting.
      _glyphs = 0xffff;
    }
    // Glyphs past the long entries share the last long entry's advance, so there must be at least
    // one.
    _longMetrics = _b.U16(_hhea + 34);
    if (_longMetrics == 0) return Fail("no horizontal metrics");
    // The descent is normally negative, so 800 and -200 give 1000. Glyph uses this height to limit
    // the size of bounding boxes.
    _height = _b.S16(_hhea + 4) - _b.S16(_hhea + 6);
    if (_height <= 0) return Fail("the ascent is not above the descent");
    if (!FindIndexMap()) return false;
    // Codes 32 to 127. A character the map lacks comes back as glyph 0, which is then checked like
    // any other.
    for (int c = Font::kFirstBakedChar; c < Font::kFirstBakedChar + Font::kBakedChars; ++c) {
      uint32_t glyph = 0;
      if (!GlyphIndex(static_cast<uint32_t>(c), glyph)) return false;
      if (!Metrics(glyph)) return false;
      Range r;
      if (!Glyph(glyph, 0, r)) return false;
    }
    return true;
  }

 private:
  // The extent of the points really decoded, as opposed to the box stated in the glyph's header.
  // With points at 0 the four limits mean nothing and must not be merged.
  struct Range {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    long points = 0;
  };

  bool Fail(const std::string& what) {
    _why = what;
    return false;
  }

  // The first entry of the tag, as the rasteriser finds it; 0 when there is none.
  uint32_t Table(uint32_t tables, const char* tag) const {
    for (uint32_t i = 0; i < tables; ++i) {
      uint64_t loc = 12 + 16ull * i;
      if (_b.d[loc] == tag[0] && _b.d[loc + 1] == tag[1] && _b.d[loc + 2] == tag[2] && _b.d[loc + 3] == tag[3])
        return _b.U32(loc + 8);
    }
    return 0;
  }

  // The same choice of character map as the rasteriser: the last Unicode one.
  bool FindIndexMap() {
    if (!_b.Has(_cmap, 4)) return Fail("the cmap table runs past the end");
    const uint32_t n = _b.U16(_cmap + 2);
    if (!_b.Has(_cmap + 4ull, 8ull * n)) return Fail("the cmap table runs past the end");
    _map = 0;
    // There is no break, so a later match replaces an earlier one. The offset in a record counts
    // from the start of cmap and is added in 64 bits so that it cannot wrap.
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t rec = _cmap + 4ull + 8ull * i;
      uint16_t platform = _b.U16(rec), encoding = _b.U16(rec + 2);
      if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
        _map = _cmap + uint64_t(_b.U32(rec + 4));
    }
    if (_map == 0) return Fail("no Unicode character map");
    if (!_b.Has(_map, 2)) return Fail("the character map runs past the end");
    _mapFormat = _b.U16(_map);
    if (_mapFormat != 0 && _mapFormat != 4 && _mapFormat != 6 && _mapFormat != 12 && _mapFormat != 13)
      return Fail("unsupported character map format " + std::to_string(_mapFormat));
    return true;
  }

  bool Need(uint64_t at, uint64_t n) {
    if (_b.Has(at, n)) return true;
    return Fail("the character map runs past the end");
  }

  // False means a broken map. A character that is merely unmapped returns true with glyph 0.
  bool GlyphIndex(uint32_t c, uint32_t& glyph) {
    glyph = 0;
    const uint64_t m = _map;
    if (_mapFormat == 0) {
      if (!Need(m, 6)) return false;
      // The length includes the 6 header bytes, so 262 covers 256 codes. The subtraction is
      // signed: a length below 6 gives a negative limit and maps nothing.
      int32_t bytes = _b.U16(m + 2);
      if (static_cast<int32_t>(c) < bytes - 6) {
        if (!Need(m + 6 + c, 1)) return false;
        glyph = _b.d[m + 6 + c];
      }
      return true;
    }
    if (_mapFormat == 6) {
      if (!Need(m, 10)) return false;
      uint32_t first = _b.U16(m + 6), count = _b.U16(m + 8);
      // A dense run of glyph ids: with first 32, character 65 reads entry 33, at m + 76.
      if (c >= first && c < first + count) {
        if (!Need(m + 10 + 2ull * (c - first), 2)) return false;
        glyph = _b.U16(m + 10 + 2ull * (c - first));
      }
      return true;
    }
    if (_mapFormat == 4) {
      if (!Need(m, 14)) return false;
      // The file stores these values doubled, as byte counts; halving gives numbers of entries.
      const uint16_t segcount = static_cast<uint16_t>(_b.U16(m + 6) >> 1);
      uint16_t searchRange = static_cast<uint16_t>(_b.U16(m + 8) >> 1);
      uint16_t entrySelector = _b.U16(m + 10);
      const uint16_t rangeShift = static_cast<uint16_t>(_b.U16(m + 12) >> 1);
      if (entrySelector > 16) return Fail("a broken character map search header");
      // The arrays the search and the lookup read: end codes, pad, start codes, deltas,
      // range offsets.
      const uint64_t endCount = m + 14;
      // Four arrays of two bytes per segment, plus the two bytes of padding.
      if (!Need(endCount, 8ull * segcount + 2)) return false;
      // The search runs in 32 bits, as the rasteriser's does.
      uint32_t search = static_cast<uint32_t>(endCount);
      // The jump and the step sizes come from the file and need not agree with segcount, so each
      // probe is checked before it is read.
      if (!Need(search + rangeShift * 2ull, 2)) return false;
      if (c >= _b.U16(search + rangeShift * 2ull)) search += rangeShift * 2u;
      // Stepping back one entry lets the loop keep search just before the first end code not below
      // c. With end codes 64, 90, 65535, searchRange 2, entrySelector 1, rangeShift 1 and c 65,
      // the jump is not taken, the loop passes 64, and item becomes 1.
      search -= 2;
      while (entrySelector) {
        searchRange >>= 1;
        if (!Need(uint64_t(search) + searchRange * 2ull, 2)) return false;
        uint16_t end = _b.U16(uint64_t(search) + searchRange * 2ull);
        if (c > end) search += searchRange * 2u;
        --entrySelector;
      }
      search += 2;
      const uint16_t item = static_cast<uint16_t>((search - static_cast<uint32_t>(endCount)) >> 1);
      const uint64_t startAt = m + 14 + segcount * 2ull + 2 + 2ull * item, lastAt = endCount + 2ull * item;
      const uint64_t deltaAt = m + 14 + segcount * 4ull + 2 + 2ull * item,
                     offsetAt = m + 14 + segcount * 6ull + 2 + 2ull * item;
      // item results from a search steered by file values, so it is not assumed to be below
      // segcount.
      if (!Need(startAt, 2) || !Need(lastAt, 2) || !Need(offsetAt, 2) || !Need(deltaAt, 2)) return false;
      uint16_t start = _b.U16(startAt), last = _b.U16(lastAt);
      // c lies in a gap between segments, so the glyph stays 0.
      if (c < start || c > last) return true;
      uint16_t offset = _b.U16(offsetAt);
      if (offset == 0) {
        // The sum wraps at 16 bits: character 65 with delta -36 gives glyph 29.
        glyph = static_cast<uint16_t>(c + static_cast<uint32_t>(_b.S16(deltaAt)));
        return true;
      }
      // The offset counts from the position of its own entry: offset 8 for the third character of
      // a segment reads 12 bytes past offsetAt.
      uint64_t at = uint64_t(offset) + (c - start) * 2ull + offsetAt;
      if (!Need(at, 2)) return false;
      glyph = _b.U16(at);
      return true;
    }
    // Formats 12 and 13: sorted groups of 12 bytes.
    if (!Need(m, 16)) return false;
    const uint32_t groups = _b.U32(m + 12);
    if (groups > 0x7fffffffu / 12 || !Need(m + 16, 12ull * groups)) return false;
    int64_t low = 0, high = groups;
    // Binary search over the half-open range [low, high). If it runs empty, the glyph stays 0.
    while (low < high) {
      int64_t mid = low + ((high - low) >> 1);
      uint64_t g = m + 16 + static_cast<uint64_t>(mid) * 12;
      uint32_t startChar = _b.U32(g), endChar = _b.U32(g + 4);
      if (c < startChar) {
        high = mid;
      } else if (c > endChar) {
        low = mid + 1;
      } else {
        uint32_t startGlyph = _b.U32(g + 8);
        // Format 12 counts up through the group, so a group from 65 with start glyph 36 maps 67 to
        // 38. Format 13 gives the whole group one glyph.
        glyph = _mapFormat == 12 ? startGlyph + c - startChar : startGlyph;
        break;
      }
    }
    // The rasteriser takes glyph indices as int.
    if (glyph > 0x7fffffffu) return Fail("a glyph index out of range");
    return true;
  }

  bool Metrics(uint32_t glyph) {
    // Long entries take 4 bytes, and the glyphs after them have 2 bytes each. With 3 long entries,
    // glyph 2 needs 12 bytes and glyph 5 needs 12 + 4 + 2 = 18.
    uint64_t need = glyph < _longMetrics ? 4ull * glyph + 4 : 4ull * _longMetrics + 2ull * (glyph - _longMetrics) + 2;
    if (!_b.Has(_hmtx, need)) return Fail("the horizontal metrics run past the end");
    return true;
  }

  // The glyph's data [start, end) from the location table; false on a broken entry, and
  // start == end for an empty glyph.
  bool Location(uint32_t glyph, uint64_t& start, uint64_t& end) {
    start = end = 0;
    if (glyph >= _glyphs) return true;  // the rasteriser draws nothing for it
    if (_locFormat == 0) {
      // A glyph ends where the next one starts, so two neighbouring entries are read. This short
      // format stores half the offset: an entry of 100 means byte 200.
      if (!_b.Has(_loca + 2ull * glyph, 4)) return Fail("the glyph locations run past the end");
      start = _glyf + 2ull * _b.U16(_loca + 2ull * glyph);
      end = _glyf + 2ull * _b.U16(_loca + 2ull * glyph + 2);
    } else {
      if (!_b.Has(_loca + 4ull * glyph, 8)) return Fail("the glyph locations run past the end");
      start = _glyf + uint64_t(_b.U32(_loca + 4ull * glyph));
      end = _glyf + uint64_t(_b.U32(_loca + 4ull * glyph + 4));
    }
    // Offsets are ints inside the rasteriser.
    if (start > 0x7fffffffu || end > 0x7fffffffu) return Fail("a glyph offset out of range");
    if (start == end) return true;
    // Ten bytes hold the contour count and the bounding box, which Glyph reads unchecked. The test
    // also refuses an end that lies before the start.
    if (end < start + 10 || !_b.Has(start, end - start))
      return Fail("glyph " + std::to_string(glyph) + " runs past its end");
    return true;
  }

  // Checks one glyph and reports its extent. Compound calls back here for each part with depth +
  // 1. An empty glyph succeeds with zero points.
  bool Glyph(uint32_t glyph, int depth, Range& out) {
    uint64_t g, end;
    if (!Location(glyph, g, end)) return false;
    out = Range();
    if (g == end) return true;
    const std::string name = "glyph " + std::to_string(glyph);
    const int x0 = _b.S16(g + 2), y0 = _b.S16(g + 4), x1 = _b.S16(g + 6), y1 = _b.S16(g + 8);
    if (x0 > x1 || y0 > y1) return Fail(name + ": an inverted bounding box");
    // Far larger than the line height cannot fit the atlas.
    if (x1 - x0 > 2 * _height || y1 - y0 > 2 * _height) return Fail(name + ": larger than twice the line height");
    const int contours = _b.S16(g);
    Range r;
    if (contours > 0) {
      // Each level puts its own name in front, so a fault in a part reads "glyph 5: glyph 9: ...".
      if (!Simple(g, end, contours, r)) return Fail(name + ": " + _why);
    } else if (contours < 0) {
      if (!Compound(g, end, depth, r)) return Fail(name + ": " + _why);
    } else {
      return true;
    }
    // The size limit above was applied to the stated box, so it holds for the outline only if the
    // points stay inside that box.
    if (r.points > 0 && (r.minX < x0 || r.maxX > x1 || r.minY < y0 || r.maxY > y1))
      return Fail(name + ": points outside its bounding box");
    out = r;
    return true;
  }

  bool Simple(uint64_t g, uint64_t end, int contours, Range& r) {
    uint64_t p = g + 10;
    if (!_b.Has(p, 2ull * contours + 2) || p + 2ull * contours + 2 > end)
      return Fail("the contour ends run past its end");
    int previous = -1;
    for (int j = 0; j < contours; ++j) {
      int e = _b.U16(p + 2ull * j);
      // Starting from -1, strictly rising ends mean every contour has a point and n is at least 1,
      // which px[0] and py[0] below depend on.
      if (e <= previous) return Fail("contour ends out of order");
      previous = e;
    }
    const int n = previous + 1;
    const uint64_t ins = _b.U16(p + 2ull * contours);
    // The instruction length is not checked here; since n is at least 1, the first flag read
    // catches a p beyond the end.
    p += 2ull * contours + 2 + ins;
    // Flags, with repeats.
    std::string flags(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n;) {
      if (p >= end) return Fail("the point flags run past its end");
      uint8_t f = _b.d[p++];
      int repeat = 0;
      // Bit 8 says a repeat count follows: flag 9 and then 3 covers four points. A run longer than
      // the points left is cut off at n.
      if (f & 8) {
        if (p >= end) return Fail("the point flags run past its end");
        repeat = _b.d[p++];
      }
      for (int k = 0; k <= repeat && i < n; ++k) flags[static_cast<size_t>(i++)] = static_cast<char>(f);
    }
    // A contour that starts off the curve with one point borrows the next contour's point;
    // the last one would borrow past the end.
    for (int j = 0, first = 0; j < contours; ++j) {
      int last = _b.U16(g + 10 + 2ull * j);
      if (last == first && !(flags[static_cast<size_t>(first)] & 1))
        return Fail("a contour of one point off the curve");
      first = last + 1;
    }
    // X then Y: a short (unsigned byte, sign in `same`) or a long delta, or none.
    std::vector<int> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
    // All x deltas come before all y deltas, so p carries on from one pass to the next. Without
    // the short bit, `same` means no bytes are stored and the coordinate repeats.
    for (int axis = 0; axis < 2; ++axis) {
      const uint8_t shortBit = axis == 0 ? 2 : 4, same = axis == 0 ? 16 : 32;
      std::vector<int>& out = axis == 0 ? px : py;
      int32_t v = 0;
      for (int i = 0; i < n; ++i) {
        uint8_t f = static_cast<uint8_t>(flags[static_cast<size_t>(i)]);
        if (f & shortBit) {
          if (p + 1 > end) return Fail("the coordinates run past its end");
          int d = _b.d[p++];
          v += (f & same) ? d : -d;
        } else if (!(f & same)) {
          if (p + 2 > end) return Fail("the coordinates run past its end");
          v += _b.S16(p);
          p += 2;
        }
        // The stored value is cut to 16 bits while v keeps the full sum: 32770 is stored as
        // -32766.
        out[static_cast<size_t>(i)] = static_cast<int16_t>(v);
      }
    }
    r.minX = r.maxX = px[0];
    r.minY = r.maxY = py[0];
    for (int i = 0; i < n; ++i) {
      r.minX = std::min(r.minX, px[static_cast<size_t>(i)]);
      r.maxX = std::max(r.maxX, px[static_cast<size_t>(i)]);
      r.minY = std::min(r.minY, py[static_cast<size_t>(i)]);
      r.maxY = std::max(r.maxY, py[static_cast<size_t>(i)]);
    }
    r.points = n;
    return true;
  }

  bool Compound(uint64_t g, uint64_t end, int depth, Range& r) {
    // The outermost glyph has depth 0, so four compound levels are allowed. This also ends the
    // recursion when a glyph contains itself.
    if (depth >= 4) return Fail("compound glyphs nested too deep");
    uint64_t p = g + 10;
    bool first = true;
    for (int parts = 0;; ++parts) {
      if (parts >= 64) return Fail("too many parts");
      if (p + 4 > end) return Fail("a part runs past its end");
      const uint16_t flags = _b.U16(p), part = _b.U16(p + 2);
      p += 4;
      // Parts placed by matching points, and scaled parts, are not drawn faithfully (nor
      // safely) by the rasteriser.
      if (!(flags & 2)) return Fail("a part placed by matching points");
      if (flags & (8 | 64 | 128)) return Fail("a scaled part");
      int dx, dy;
      // Bit 1 selects 16-bit offsets; otherwise each is one signed byte, so 0xFE moves the part by
      // -2.
      if (flags & 1) {
        if (p + 4 > end) return Fail("a part runs past its end");
        dx = _b.S16(p);
        dy = _b.S16(p + 2);
        p += 4;
      } else {
        if (p + 2 > end) return Fail("a part runs past its end");
        dx = static_cast<int8_t>(_b.d[p]);
        dy = static_cast<int8_t>(_b.d[p + 1]);
        p += 2;
      }
      Range pr;
      if (!Glyph(part, depth + 1, pr)) return false;
      // An empty part is skipped, as its zero box would wrongly stretch the result to the origin.
      if (pr.points > 0) {
        pr.minX += dx;
        pr.maxX += dx;
        pr.minY += dy;
        pr.maxY += dy;
        // The moved points must still be 16-bit coordinates.
        if (pr.minX < -32768 || pr.maxX > 32767 || pr.minY < -32768 || pr.maxY > 32767)
          return Fail("a part moved out of range");
        if (first) {
          r = pr;
          first = false;
        } else {
          r.minX = std::min(r.minX, pr.minX);
          r.maxX = std::max(r.maxX, pr.maxX);
          r.minY = std::min(r.minY, pr.minY);
          r.maxY = std::max(r.maxY, pr.maxY);
          r.points += pr.points;
        }
        // pr.points already includes nested parts, so this limits the whole expansion, which a
        // small file could otherwise multiply by 64 at each level.
        if (r.points > 100000) return Fail("too many points");
      }
      // Bit 32 means another part follows.
      if (!(flags & 32)) break;
    }
    return true;
  }

  Bytes _b;
  std::string& _why;
  // Offsets from the start of the file, set by Run before any other method uses them.
  uint32_t _cmap = 0, _loca = 0, _head = 0, _glyf = 0, _hhea = 0, _hmtx = 0;
  uint64_t _map = 0;
  uint16_t _mapFormat = 0;
  uint32_t _glyphs = 0, _longMetrics = 0;
  int _locFormat = 0, _height = 0;
};
}  // namespace

// The text in why is replaced only on failure; a font that passes leaves it as it was.
bool Font::CheckBakeable(const uint8_t* data, size_t size, std::string& why) {
  return FontCheck(data, size, why).Run();
}
