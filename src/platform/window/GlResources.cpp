/*
 * Keeps GL copies of meshes and textures in step with their CPU sources, and supplies the
 * shader-building and vertex-streaming helpers that draws rest on. Mesh and Texture look an asset
 * up by instance id, upload it again when its version differs, and stamp it with the current
 * frame; BeginFrame uses that stamp to free what has gone unused. Instanced draws go in a fixed
 * order: StreamInstances replaces the shared instance buffer, then DrawInstances points a mesh's
 * attributes into it. FlatBatcher streams loose triangles the same way with its own buffer and
 * program. A GL context has to be current throughout, destructors included.
 */
#include "platform/window/GlResources.h"

#include "platform/window/GlApi.h"

#include <cstring>
#include <map>
#include <tuple>

#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace {
// GL ES 3.0 (and WebGL 2) read the same bodies after their own first lines.
bool IsEs() {
  const GLubyte* v = glGetString(GL_VERSION);
  return v && std::strstr(reinterpret_cast<const char*>(v), "OpenGL ES") != nullptr;
}

// The first failure's log, if none was kept yet.
template <class GetLog>
void KeepLog(std::string& error, const char* what, GetLog getLog) {
  if (!error.empty()) return;
  char log[1024];
  getLog(log, static_cast<GLsizei>(sizeof log));
  error = std::string(what) + log;
}

// Returns the shader's name even when compiling failed; the failure shows only in `error`, and the
// caller deletes the shader either way. The body must not carry a #version line, since the header
// in front of it already does.
GLuint Compile(GLenum type, const std::string& body, std::string& error) {
  std::string src = std::string(GlslHeader()) + body;
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) KeepLog(error, "shader: ", [&](char* log, GLsizei n) { glGetShaderInfoLog(s, n, nullptr, log); });
  return s;
}

// Meshes and textures unused for this many frames are freed.
constexpr long long kEvictAfterFrames = 120;
}  // namespace

const char* GlslHeader() {
  // Asked of the current context each time (a process may make both kinds).
  return IsEs() ? "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n" : "#version 330 core\n";
}

// The locations must agree with the pointers set in GlResources::Mesh (0 to 2) and DrawInstances
// (3 to 8). iModel0 to iModel3 are the four columns of the model matrix.
const char* const kMeshInputs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
)";

unsigned LinkProgram(const std::string& vs, const std::string& fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error), f = Compile(GL_FRAGMENT_SHADER, fs, error);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) KeepLog(error, "shader link: ", [&](char* log, GLsizei n) { glGetProgramInfoLog(p, n, nullptr, log); });
  // Tests the text rather than `ok`, so a compile failure counts too. `error` therefore has to be
  // empty on entry: text left from an earlier call would discard a program that linked.
  if (!error.empty()) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

int UniformLocation(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

GlResources::~GlResources() {
  if (!_ready) return;
  for (auto& [k, g] : _meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  for (auto& [k, t] : _textures) glDeleteTextures(1, &t.name);
  glDeleteTextures(1, &_white);
  glDeleteBuffers(1, &_instanceVbo);
}

unsigned MakeClampedTexture(int internalFormat, int width, int height, unsigned format, unsigned type,
                            const void* pixels) {
  unsigned name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

// The white texel leaves a colour unchanged when multiplied by it, so untextured draws need no
// program of their own. The destructor frees nothing unless this has run, so it comes before any
// caching.
void GlResources::Init() {
  if (_ready) return;
  _ready = true;
  const unsigned char white[4] = {255, 255, 255, 255};
  glGenTextures(1, &_white);
  glBindTexture(GL_TEXTURE_2D, _white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenBuffers(1, &_instanceVbo);
}

void GlResources::BeginFrame() {
  ++_frame;
  drawCalls = 0;
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    // An entry last used in frame 10 survives frame 130 (120 is not above 120) and goes in frame
    // 131. References from Mesh and names from Texture should be asked for again each frame, not
    // kept.
    if (_frame - it->second.lastUse > kEvictAfterFrames) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = _meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (_frame - it->second.lastUse > kEvictAfterFrames) {
      glDeleteTextures(1, &it->second.name);
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
}

GpuMesh& GlResources::Mesh(const ::Mesh& m, bool shell) {
  GpuMesh& g = _meshes[m.InstanceId()];
  g.lastUse = _frame;
  // A cached shell also serves callers that want none, because DrawInstances skips it unless
  // asked. Only a request for a missing shell, or changed data, leads to an upload.
  if (g.vao && g.version == m.Version() && g.vertexCount == m.Vertices().size() && (g.shell || !shell)) return g;
  g.shell = g.shell || shell;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  const auto& v = m.Vertices();
  const auto& n = m.Normals();
  const auto& uv = m.UV();
  std::vector<float> data;
  data.reserve(v.size() * 8);
  for (size_t i = 0; i < v.size(); ++i) {
    Vector3 nn = i < n.size() ? n[i] : Vector3(0, 1, 0);
    Vector2 t = i < uv.size() ? uv[i] : Vector2(0, 0);
    float row[8] = {v[i].x, v[i].y, v[i].z, nn.x, nn.y, nn.z, t.x, t.y};
    data.insert(data.end(), row, row + 8);
  }
  std::vector<unsigned> idx;
  g.ranges.clear();
  g.shellFrom = static_cast<int>(v.size());
  g.shellCount = 0;
  if (g.shell) {
    // Corners split for flat shading share one pushing direction, the sum of their normals.
    std::map<std::tuple<float, float, float>, Vector3> sums;
    // Positions are matched by exact float equality. A box corner split three ways with normals
    // (1,0,0), (0,1,0) and (0,0,1) sums to (1,1,1), about 0.577 on each axis once normalised, so
    // its three copies move together. A position without a normal gets a zero direction.
    for (size_t i = 0; i < v.size() && i < n.size(); ++i) sums[{v[i].x, v[i].y, v[i].z}] += n[i];
    for (size_t i = 0; i < v.size(); ++i) {
      Vector3 d = sums.count({v[i].x, v[i].y, v[i].z}) ? sums[{v[i].x, v[i].y, v[i].z}].Normalized() : Vector3();
      float row[8] = {v[i].x, v[i].y, v[i].z, d.x, d.y, d.z, 0, 0};
      data.insert(data.end(), row, row + 8);
    }
    for (int s = 0; s < m.SubMeshCount(); ++s)
      for (int i : m.GetTriangles(s)) idx.push_back(static_cast<unsigned>(i + g.shellFrom));
    g.shellCount = static_cast<int>(idx.size());
  }
  for (int s = 0; s < m.SubMeshCount(); ++s) {
    const auto& tris = m.GetTriangles(s);
    // Taken before the indices are appended, so it is the sub-mesh's start. With a 36-index shell
    // in front, sub-meshes of 12 and 24 indices give (36, 12) and (48, 24).
    g.ranges.emplace_back(static_cast<int>(idx.size()), static_cast<int>(tris.size()));
    for (int i : tris) idx.push_back(static_cast<unsigned>(i));
  }
  // The vertex array must be bound first, since it records the index buffer binding and the
  // attribute pointers set below.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
  // Per-instance values come from the shared instance buffer: a model matrix (3..6), a colour
  // (7) and the surface settings (8).
  for (GLuint a = 0; a < 6; ++a) {
    // Only switched on here; DrawInstances sets where they read from. A divisor of 1 moves them on
    // once per instance instead of once per vertex.
    glEnableVertexAttribArray(3 + a);
    glVertexAttribDivisor(3 + a, 1);
  }
  g.version = m.Version();
  g.vertexCount = v.size();
  return g;
}

namespace {
// A fresh store for each upload, so the driver never waits for draws still reading the last.
void Orphan(size_t& capacity, size_t bytes, const void* data) {
  // Grows to twice the need and never shrinks: 1000 bytes against a capacity of 800 makes it 2000,
  // and a later 1500 keeps that size. The buffer to fill must already be bound to GL_ARRAY_BUFFER.
  if (bytes > capacity) capacity = bytes * 2;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}
}  // namespace

// Replaces the whole contents, so instances uploaded before can no longer be drawn; upload a list
// once and select from it with `first`.
void GlResources::StreamInstances(const void* data, size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
  Orphan(_instanceCapacity, bytes, data);
}

void GlResources::DrawInstances(const GpuMesh& g, int subMesh, size_t first, size_t count, bool shell) {
  glBindVertexArray(g.vao);
  // No base instance in GL ES 3.0: the attributes are pointed at the first instance instead.
  glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
  const size_t stride = sizeof(InstanceData);
  // The stride is 96 bytes, six vec4s. For first = 2 the colour (a = 4) starts at 2 * 96 + 4 * 16
  // = 256.
  for (GLuint a = 0; a < 6; ++a)
    glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<void*>(first * stride + a * 4 * sizeof(float)));
  // The whole mesh: its sub-meshes lie one after another in the index buffer, so one draw
  // covers them all.
  if (subMesh < 0 && !g.ranges.empty()) {
    bool joined = true;
    // Ranges (36, 12) and (48, 24) join because 36 + 12 = 48, giving one draw of indices 36 to 71,
    // or 0 to 71 with the shell. If they do not join, or hold no indices, the loop below takes
    // over.
    for (size_t s = 1; s < g.ranges.size(); ++s)
      joined = joined && g.ranges[s].first == g.ranges[s - 1].first + g.ranges[s - 1].second;
    auto [start, last] = std::pair(g.ranges.front().first, g.ranges.back().first + g.ranges.back().second);
    if (shell && g.shellCount > 0) start = 0;
    if (joined && last > start) {
      glDrawElementsInstanced(GL_TRIANGLES, last - start, GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(static_cast<size_t>(start) * sizeof(unsigned)),
                              static_cast<GLsizei>(count));
      ++drawCalls;
      return;
    }
  }
  for (size_t s = 0; s < g.ranges.size(); ++s) {
    if (subMesh >= 0 && static_cast<int>(s) != subMesh) continue;
    auto [start, n] = g.ranges[s];
    // The shell lies directly before sub-mesh 0, so that range is widened over it: (36, 12)
    // becomes (0, 48).
    if (s == 0 && shell && g.shellCount > 0) {
      n += start;
      start = 0;
    }
    if (n <= 0) continue;
    glDrawElementsInstanced(GL_TRIANGLES, n, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(start) * sizeof(unsigned)),
                            static_cast<GLsizei>(count));
    ++drawCalls;
  }
}

unsigned GlResources::Texture(const Texture2D* t, bool srgb) {
  if (!t || t->Pixels().empty() || t->Width() <= 0 || t->Height() <= 0) return _white;
  // One image can be cached twice, plain and sRGB: id 7 uses keys 14 and 15.
  GpuTexture& g = _textures[t->InstanceId() * 2 + (srgb ? 1 : 0)];
  g.lastUse = _frame;
  if (g.name && g.version == t->Version()) return g.name;
  if (!g.name) glGenTextures(1, &g.name);
  // An upload leaves the texture bound on the active unit, while a cache hit binds nothing, so
  // callers bind the returned name themselves.
  glBindTexture(GL_TEXTURE_2D, g.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, t->Pixels().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Surfaces repeat their textures; interface images use the clamped edge of their rectangle.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  g.version = t->Version();
  return g.name;
}

// ---------------------------------------------------------------------------------------------

namespace {
const char* kFlatVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";
const char* kFlatFs = R"(
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUv); }
)";
}  // namespace

FlatBatcher::~FlatBatcher() {
  // Init makes the vertex array and buffer only after the program has linked, so no program means
  // nothing to free.
  if (!_program) return;
  glDeleteProgram(_program);
  glDeleteVertexArrays(1, &_vao);
  glDeleteBuffers(1, &_vbo);
}

bool FlatBatcher::Init(std::string& error) {
  _program = LinkProgram(kFlatVs, kFlatFs, error);
  if (!_program) return false;
  _uMvp = UniformLocation(_program, "uMvp");
  _uTex = UniformLocation(_program, "uTex");
  glGenVertexArrays(1, &_vao);
  glGenBuffers(1, &_vbo);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  glEnableVertexAttribArray(0);
  // A FlatVertex is 9 floats, 36 bytes: position at 0, colour at 12, texture coordinates at 28, in
  // the order of the struct's fields.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(7 * sizeof(float)));
  return true;
}

void FlatBatcher::Upload(const std::vector<FlatVertex>& verts) {
  if (verts.empty()) return;
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  Orphan(_capacity, verts.size() * sizeof(FlatVertex), verts.data());
}

// `first` and `count` are in vertices, three to a triangle, and must lie within the last Upload.
// Blending and depth state are left as the caller set them.
void FlatBatcher::DrawRange(GlResources& res, size_t first, size_t count, const Matrix4x4& mvp, unsigned texture) {
  if (count == 0) return;
  glUseProgram(_program);
  glUniformMatrix4fv(_uMvp, 1, GL_FALSE, mvp.m);
  glUniform1i(_uTex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : res.WhiteTexture());
  glBindVertexArray(_vao);
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
  ++res.drawCalls;
}

void FlatBatcher::Draw(GlResources& res, const std::vector<FlatVertex>& verts, const Matrix4x4& mvp, unsigned texture) {
  Upload(verts);
  DrawRange(res, 0, verts.size(), mvp, texture);
}
