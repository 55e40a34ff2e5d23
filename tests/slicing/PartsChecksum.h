#pragma once
// A checksum of cut parts, bit for bit: the cascade tests pin the cut's output with it, and the
// slicer bench prints it so that a change to the cut can be checked against the build before.
// Header-only, as the bench does not link the tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "slicing/MeshCut.h"

namespace slicekit {

// FNV-1a over the parts' triangles, corner by corner (position, normal, texture coordinate),
// bit for bit (a -0 differs from a +0): how the parts share their vertices does not count.
struct Checksum {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  void Size(size_t n) {
    const uint64_t v = n;
    Bytes(&v, sizeof v);
  }
  void Floats(const float* f, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      uint32_t bits;
      std::memcpy(&bits, f + i, sizeof bits);
      Bytes(&bits, sizeof bits);
    }
  }
  void Parts(const std::vector<slicing::MeshPart>& parts) {
    Size(parts.size());
    for (const slicing::MeshPart& p : parts) {
      Size(p.Triangles.size());
      for (auto& list : p.Triangles) {
        Size(list.size());
        for (int i : list) {
          const size_t k = static_cast<size_t>(i);
          Floats(&p.Vertices[k].x, 3);
          Floats(&p.Normals[k].x, 3);
          Floats(&p.UV[k].x, 2);
        }
      }
    }
  }
};

}  // namespace slicekit
