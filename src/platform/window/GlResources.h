#pragma once
// The GPU side of assets and the programs that draw them: shader programs with their uniform
// locations looked up once at link time, mesh buffers and textures cached by asset identity
// and version, and a streaming buffer for vertices made each frame. Private to the window
// module (its .cpp files include OpenGL; this header does not).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/RenderTypes.h"

// The GLSL first lines: desktop GL 3.3 core, or GL ES 3.0 / WebGL 2 with the same bodies.
const char* GlslHeader();
// Compiles and links; 0 with `error` set on failure.
unsigned LinkProgram(const std::string& vertexBody, const std::string& fragmentBody, std::string& error);
// The vertex inputs of mesh draws: the mesh's attributes and the per-instance values.
extern const char* const kMeshInputs;
int UniformLocation(unsigned program, const char* name);
// A new 2D texture, left bound: `internalFormat` storage of width x height, filled from
// `pixels` (of `format` and `type`, rows 4-byte aligned) unless they are null, filtered
// linearly and clamped at its edges. Render targets, the shadow map and made-up images.
unsigned MakeClampedTexture(int internalFormat, int width, int height, unsigned format, unsigned type,
                            const void* pixels);

// Per-instance values of a mesh draw: the model matrix, the colour in linear values and the
// surface settings (tiling, shine).
struct InstanceData {
  float model[16];
  float color[4];
  float params[4];
};

struct GpuMesh {
  unsigned vao = 0, vbo = 0, ibo = 0;
  unsigned version = ~0u;
  size_t vertexCount = 0;
  std::vector<std::pair<int, int>> ranges;  // first index, count per sub-mesh
  // The outline shell: a copy of every triangle on vertices of their own (from `shellFrom`
  // on), whose normals are smoothed over shared corners so the pushed-out copy stays closed.
  // Its indices come first in the index buffer, just before the first sub-mesh's.
  bool shell = false;
  int shellFrom = 0, shellCount = 0;
  long long lastUse = 0;
};

class GlResources {
 public:
  GlResources() = default;
  GlResources(const GlResources&) = delete;
  GlResources& operator=(const GlResources&) = delete;
  ~GlResources();
  void Init();
  // Once per frame: meshes not drawn for a while (destroyed pieces) give their buffers back.
  void BeginFrame();
  // The mesh's buffers, uploaded on first use and again after a change. Vertex attributes:
  // 0 position, 1 normal, 2 texture coordinates; 3..8 are left for per-instance values.
  // With `shell`, the outline shell too (kept from then on).
  GpuMesh& Mesh(const ::Mesh& m, bool shell = false);
  // The texture's GL name, uploaded on first use and again after a change; none: white.
  // Surfaces sample theirs as sRGB (so shading gets linear values); the interface, which
  // draws authored colours as they are, samples plain.
  unsigned Texture(const Texture2D* t, bool srgb = false);
  unsigned WhiteTexture() const { return _white; }
  // The buffer that per-instance values and per-frame vertices are streamed through.
  unsigned InstanceBuffer() const { return _instanceVbo; }
  // Uploads `bytes` into the instance buffer (orphaning the last contents).
  void StreamInstances(const void* data, size_t bytes);
  // Draws `count` instances of the mesh's sub-mesh (-1: all) from instance `first` on; with
  // `shell`, the outline shell in the same draw (with the whole mesh or its first sub-mesh).
  void DrawInstances(const GpuMesh& mesh, int subMesh, size_t first, size_t count, bool shell = false);
  long long Frame() const { return _frame; }
  int drawCalls = 0;

 private:
  struct GpuTexture {
    unsigned name = 0;
    unsigned version = ~0u;
    long long lastUse = 0;
  };
  std::map<uint64_t, GpuMesh> _meshes;
  std::map<uint64_t, GpuTexture> _textures;
  unsigned _white = 0;
  unsigned _instanceVbo = 0;
  size_t _instanceCapacity = 0;
  long long _frame = 0;
  bool _ready = false;
};

// Vertices made on the CPU each frame (lines, particles, interface quads), drawn in batches
// through one program that multiplies a colour by a texture.
class FlatBatcher {
 public:
  ~FlatBatcher();
  bool Init(std::string& error);
  // Draws `verts` as triangles with `texture` (0: white), through the matrix.
  void Draw(GlResources& res, const std::vector<FlatVertex>& verts, const Matrix4x4& mvp, unsigned texture);
  // The same in steps: one upload, then draws of ranges of it.
  void Upload(const std::vector<FlatVertex>& verts);
  void DrawRange(GlResources& res, size_t first, size_t count, const Matrix4x4& mvp, unsigned texture);

 private:
  unsigned _program = 0, _vao = 0, _vbo = 0;
  int _uMvp = -1, _uTex = -1;
  size_t _capacity = 0;
};
