#include "platform/window/GlRenderer.h"

#include <epoxy/gl.h>
#include <stb/stb_truetype.h>

#include <cstdio>
#include <map>

#include "platform/render/Mesh.h"
#include "platform/ui/Font.h"

namespace {
const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform float uPush;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
  vec3 p = aPos + aNormal * uPush;
  vWorld = (uModel * vec4(p, 1.0)).xyz;
  vNormal = mat3(transpose(inverse(uModel))) * aNormal;
  vUv = aUv;
  gl_Position = uMvp * vec4(p, 1.0);
}
)";
const char* kLitFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform int uUseTex;
uniform int uFlat;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
  vec4 base = uColor;
  if (uUseTex == 1) base *= texture(uTex, vUv);
  if (uFlat == 1) { oColor = base; return; }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diff = max(dot(n, -uLightDir), 0.0);
  // A soft sky/ground fill so shadowed sides still read.
  float hemi = 0.5 + 0.5 * n.y;
  vec3 lit = base.rgb * (uAmbient * (0.6 + 0.4 * hemi) + uLightColor * diff);
  float dist = length(vWorld - uEye);
  float fog = clamp((dist - 40.0) / 80.0, 0.0, 0.6);
  oColor = vec4(mix(lit, vec3(0.62, 0.75, 0.88), fog), base.a);
}
)";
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
uniform int uMode;  // 0 colour, 1 rgba texture, 2 alpha texture (text)
uniform sampler2D uTex;
out vec4 oColor;
void main() {
  if (uMode == 1) oColor = vColor * texture(uTex, vUv);
  else if (uMode == 2) oColor = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r);
  else oColor = vColor;
}
)";

GLuint Compile(GLenum type, const char* body, std::string& error) {
  std::string src = std::string("#version 330 core\n") + body;
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader: ") + log;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error), f = Compile(GL_FRAGMENT_SHADER, fs, error);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok && error.empty()) {
    char log[1024];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
  }
  return p;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  unsigned version = ~0u;
  size_t vertexCount = 0;
  std::vector<std::pair<int, int>> ranges;  // offset, count per sub-mesh
  long long lastUse = 0;
};

struct FlatVertex {
  float x, y, z, r, g, b, a, u, v;
};
}  // namespace

struct GlRenderer::Impl {
  GLuint lit = 0, flat = 0;
  GLuint flatVao = 0, flatVbo = 0;
  std::map<const Mesh*, GpuMesh> meshes;
  std::map<const void*, GLuint> textures;
  GLuint fontTex = 0;
  stbtt_bakedchar glyphs[Font::kBakedChars];
  float fontBakeHeight = 48.0f;
  bool fontOk = false;
  int width = 0, height = 0;
  Matrix4x4 view, proj, viewProj;
  Vector3 eye;
  Vector3 lightDir{0.3f, -0.8f, 0.5f};
  Color lightColor{0.95f, 0.92f, 0.85f, 1};
  Color ambient{0.45f, 0.48f, 0.55f, 1};
  long long frame = 0;
  int drawCalls = 0;

  GLint U(GLuint prog, const char* name) { return glGetUniformLocation(prog, name); }

  GpuMesh& Upload(const Mesh& m) {
    GpuMesh& g = meshes[&m];
    g.lastUse = frame;
    if (g.vao && g.version == m.Version() && g.vertexCount == m.Vertices().size()) return g;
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
    for (int s = 0; s < m.SubMeshCount(); ++s) {
      const auto& tris = m.GetTriangles(s);
      g.ranges.emplace_back(static_cast<int>(idx.size()), static_cast<int>(tris.size()));
      for (int i : tris) idx.push_back(static_cast<unsigned>(i));
    }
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
    g.version = m.Version();
    g.vertexCount = v.size();
    return g;
  }

  GLuint Texture(const void* key, int w, int h, const unsigned char* rgba) {
    auto it = textures.find(key);
    if (it != textures.end()) return it->second;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures[key] = t;
    return t;
  }

  void Flat(const std::vector<FlatVertex>& verts, const Matrix4x4& mvp, int mode, GLuint tex, GLenum prim) {
    if (verts.empty()) return;
    glUseProgram(flat);
    glUniformMatrix4fv(U(flat, "uMvp"), 1, GL_FALSE, mvp.m);
    glUniform1i(U(flat, "uMode"), mode);
    if (tex) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, tex);
      glUniform1i(U(flat, "uTex"), 0);
    }
    glBindVertexArray(flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(FlatVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(prim, 0, static_cast<GLsizei>(verts.size()));
    ++drawCalls;
  }

  Matrix4x4 Ortho() const {
    return Matrix4x4::Orthographic(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
  }
};

GlRenderer::GlRenderer() : _impl(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() {
  if (!_impl->lit) return;
  for (auto& [k, g] : _impl->meshes) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  for (auto& [k, t] : _impl->textures) glDeleteTextures(1, &t);
  if (_impl->fontTex) glDeleteTextures(1, &_impl->fontTex);
  glDeleteProgram(_impl->lit);
  glDeleteProgram(_impl->flat);
  glDeleteVertexArrays(1, &_impl->flatVao);
  glDeleteBuffers(1, &_impl->flatVbo);
}

bool GlRenderer::Init(const std::vector<uint8_t>& ttf, std::string& error) {
  _impl->lit = Link(kLitVs, kLitFs, error);
  if (!error.empty()) return false;
  _impl->flat = Link(kFlatVs, kFlatFs, error);
  if (!error.empty()) return false;
  glGenVertexArrays(1, &_impl->flatVao);
  glGenBuffers(1, &_impl->flatVbo);
  glBindVertexArray(_impl->flatVao);
  glBindBuffer(GL_ARRAY_BUFFER, _impl->flatVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(7 * sizeof(float)));

  // The bytes have passed Font::CheckBakeable, which the rasteriser relies on.
  if (ttf.empty()) {
    error = "no font";
    return false;
  }
  const int atlas = 1024;
  std::vector<unsigned char> bitmap(static_cast<size_t>(atlas * atlas));
  if (stbtt_BakeFontBitmap(ttf.data(), 0, _impl->fontBakeHeight, bitmap.data(), atlas, atlas, Font::kFirstBakedChar,
                           Font::kBakedChars, _impl->glyphs) <= 0) {
    error = "the font's characters do not fit the atlas";
    return false;
  }
  glGenTextures(1, &_impl->fontTex);
  glBindTexture(GL_TEXTURE_2D, _impl->fontTex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas, atlas, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  _impl->fontOk = true;
  return true;
}

void GlRenderer::BeginFrame(int width, int height, Color clear) {
  _impl->width = width;
  _impl->height = height;
  _impl->frame++;
  _impl->drawCalls = 0;
  glViewport(0, 0, width, height);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  // The world is left-handed, like the level data's meshes: their front faces wind clockwise.
  glFrontFace(GL_CW);
  // Meshes not drawn for a while (destroyed pieces) give their buffers back.
  for (auto it = _impl->meshes.begin(); it != _impl->meshes.end();) {
    if (_impl->frame - it->second.lastUse > 120) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = _impl->meshes.erase(it);
    } else {
      ++it;
    }
  }
}

void GlRenderer::SetCamera(const Matrix4x4& view, const Matrix4x4& projection, Vector3 eye) {
  _impl->view = view;
  _impl->proj = projection;
  _impl->viewProj = projection * view;
  _impl->eye = eye;
}

void GlRenderer::SetLight(Vector3 direction, Color color, Color ambient) {
  _impl->lightDir = direction.Normalized();
  _impl->lightColor = color;
  _impl->ambient = ambient;
}

void GlRenderer::ClearDepth() { glClear(GL_DEPTH_BUFFER_BIT); }

void GlRenderer::DrawMesh(const Mesh& mesh, int subMesh, const Matrix4x4& model, Color color, const void* texKey,
                          int texW, int texH, const unsigned char* rgba) {
  if (mesh.Vertices().empty()) return;
  GpuMesh& g = _impl->Upload(mesh);
  GLuint p = _impl->lit;
  glUseProgram(p);
  Matrix4x4 mvp = _impl->viewProj * model;
  glUniformMatrix4fv(_impl->U(p, "uMvp"), 1, GL_FALSE, mvp.m);
  glUniformMatrix4fv(_impl->U(p, "uModel"), 1, GL_FALSE, model.m);
  glUniform1f(_impl->U(p, "uPush"), 0.0f);
  glUniform4f(_impl->U(p, "uColor"), color.r, color.g, color.b, color.a);
  glUniform3f(_impl->U(p, "uLightDir"), _impl->lightDir.x, _impl->lightDir.y, _impl->lightDir.z);
  glUniform3f(_impl->U(p, "uLightColor"), _impl->lightColor.r, _impl->lightColor.g, _impl->lightColor.b);
  glUniform3f(_impl->U(p, "uAmbient"), _impl->ambient.r, _impl->ambient.g, _impl->ambient.b);
  glUniform3f(_impl->U(p, "uEye"), _impl->eye.x, _impl->eye.y, _impl->eye.z);
  glUniform1i(_impl->U(p, "uFlat"), 0);
  bool tex = texKey && rgba && texW > 0 && texH > 0;
  glUniform1i(_impl->U(p, "uUseTex"), tex ? 1 : 0);
  if (tex) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _impl->Texture(texKey, texW, texH, rgba));
    glUniform1i(_impl->U(p, "uTex"), 0);
  }
  glBindVertexArray(g.vao);
  for (size_t s = 0; s < g.ranges.size(); ++s) {
    if (subMesh >= 0 && static_cast<int>(s) != subMesh) continue;
    auto [off, count] = g.ranges[s];
    if (count <= 0) continue;
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(off) * 4));
    ++_impl->drawCalls;
  }
}

void GlRenderer::DrawOutline(const Mesh& mesh, const Matrix4x4& model, Color color, float width) {
  if (mesh.Vertices().empty()) return;
  GpuMesh& g = _impl->Upload(mesh);
  GLuint p = _impl->lit;
  glUseProgram(p);
  Matrix4x4 mvp = _impl->viewProj * model;
  glUniformMatrix4fv(_impl->U(p, "uMvp"), 1, GL_FALSE, mvp.m);
  glUniformMatrix4fv(_impl->U(p, "uModel"), 1, GL_FALSE, model.m);
  glUniform1f(_impl->U(p, "uPush"), width);
  glUniform4f(_impl->U(p, "uColor"), color.r, color.g, color.b, color.a);
  glUniform1i(_impl->U(p, "uFlat"), 1);
  glUniform1i(_impl->U(p, "uUseTex"), 0);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  glBindVertexArray(g.vao);
  for (auto [off, count] : g.ranges)
    if (count > 0)
      glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<size_t>(off) * 4));
  glCullFace(GL_BACK);
  glDisable(GL_CULL_FACE);
  ++_impl->drawCalls;
}

void GlRenderer::DrawLine(const std::vector<Vector3>& pts, float w0, float w1, Color c0, Color c1) {
  if (pts.size() < 2) return;
  std::vector<FlatVertex> v;
  size_t n = pts.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    float t0 = static_cast<float>(i) / static_cast<float>(n - 1),
          t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
    Vector3 a = pts[i], b = pts[i + 1];
    Vector3 dir = (b - a).Normalized();
    Vector3 toEye = (_impl->eye - (a + b) * 0.5f).Normalized();
    Vector3 side = Vector3::Cross(dir, toEye).Normalized();
    float wa = (w0 + (w1 - w0) * t0) * 0.5f, wb = (w0 + (w1 - w0) * t1) * 0.5f;
    Color ca = Color::Lerp(c0, c1, t0), cb = Color::Lerp(c0, c1, t1);
    Vector3 p0 = a - side * wa, p1 = a + side * wa, p2 = b + side * wb, p3 = b - side * wb;
    FlatVertex q[6] = {
        {p0.x, p0.y, p0.z, ca.r, ca.g, ca.b, ca.a, 0, 0}, {p1.x, p1.y, p1.z, ca.r, ca.g, ca.b, ca.a, 0, 0},
        {p2.x, p2.y, p2.z, cb.r, cb.g, cb.b, cb.a, 0, 0}, {p0.x, p0.y, p0.z, ca.r, ca.g, ca.b, ca.a, 0, 0},
        {p2.x, p2.y, p2.z, cb.r, cb.g, cb.b, cb.a, 0, 0}, {p3.x, p3.y, p3.z, cb.r, cb.g, cb.b, cb.a, 0, 0}};
    v.insert(v.end(), q, q + 6);
  }
  _impl->Flat(v, _impl->viewProj, 0, 0, GL_TRIANGLES);
}

void GlRenderer::DrawBillboard(Vector3 c, float size, Color col) {
  Vector3 toEye = (_impl->eye - c).Normalized();
  Vector3 right = Vector3::Cross(Vector3::up(), toEye).Normalized();
  if (right.SqrMagnitude() == 0) right = Vector3::right();
  Vector3 up = Vector3::Cross(toEye, right);
  float h = size * 0.5f;
  Vector3 p[4] = {c - right * h - up * h, c + right * h - up * h, c + right * h + up * h, c - right * h + up * h};
  std::vector<FlatVertex> v;
  int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) v.push_back({p[i].x, p[i].y, p[i].z, col.r, col.g, col.b, col.a, 0, 0});
  _impl->Flat(v, _impl->viewProj, 0, 0, GL_TRIANGLES);
}

static void Quad(std::vector<FlatVertex>& v, GlRect r, Color c, float u0, float v0, float u1, float v1) {
  FlatVertex a{r.x, r.y, 0, c.r, c.g, c.b, c.a, u0, v0}, b{r.x + r.w, r.y, 0, c.r, c.g, c.b, c.a, u1, v0},
      cc{r.x + r.w, r.y + r.h, 0, c.r, c.g, c.b, c.a, u1, v1}, d{r.x, r.y + r.h, 0, c.r, c.g, c.b, c.a, u0, v1};
  FlatVertex q[6] = {a, b, cc, a, cc, d};
  v.insert(v.end(), q, q + 6);
}

void GlRenderer::DrawRect(GlRect r, Color c) {
  glDisable(GL_DEPTH_TEST);
  std::vector<FlatVertex> v;
  Quad(v, r, c, 0, 0, 1, 1);
  _impl->Flat(v, _impl->Ortho(), 0, 0, GL_TRIANGLES);
}

void GlRenderer::DrawImage(GlRect r, Color c, const void* texKey, int texW, int texH, const unsigned char* rgba,
                           float u0, float v0, float u1, float v1) {
  if (!texKey || !rgba) return DrawRect(r, c);
  glDisable(GL_DEPTH_TEST);
  std::vector<FlatVertex> v;
  // Images are stored top row first: flip v.
  Quad(v, r, c, u0, 1 - v0, u1, 1 - v1);
  _impl->Flat(v, _impl->Ortho(), 1, _impl->Texture(texKey, texW, texH, rgba), GL_TRIANGLES);
}

void GlRenderer::DrawText(const std::string& text, float x, float y, float pixelHeight, Color c) {
  if (!_impl->fontOk || text.empty()) return;
  glDisable(GL_DEPTH_TEST);
  float scale = pixelHeight / _impl->fontBakeHeight;
  // stb bakes with y down from the baseline; we draw with y up from `y` (the baseline).
  float penX = 0, penY = 0;
  std::vector<FlatVertex> v;
  for (unsigned char ch : text) {
    if (ch < 32 || ch >= 128) ch = '?';
    stbtt_aligned_quad q;
    stbtt_GetBakedQuad(_impl->glyphs, 1024, 1024, ch - 32, &penX, &penY, &q, 1);
    GlRect r{x + q.x0 * scale, y - q.y1 * scale, (q.x1 - q.x0) * scale, (q.y1 - q.y0) * scale};
    FlatVertex a{r.x, r.y, 0, c.r, c.g, c.b, c.a, q.s0, q.t1}, b{r.x + r.w, r.y, 0, c.r, c.g, c.b, c.a, q.s1, q.t1},
        cc{r.x + r.w, r.y + r.h, 0, c.r, c.g, c.b, c.a, q.s1, q.t0},
        d{r.x, r.y + r.h, 0, c.r, c.g, c.b, c.a, q.s0, q.t0};
    FlatVertex quad[6] = {a, b, cc, a, cc, d};
    v.insert(v.end(), quad, quad + 6);
  }
  _impl->Flat(v, _impl->Ortho(), 2, _impl->fontTex, GL_TRIANGLES);
}

float GlRenderer::TextWidth(const std::string& text, float pixelHeight) const {
  if (!_impl->fontOk) return 0;
  float w = 0;
  for (unsigned char ch : text) {
    if (ch < 32 || ch >= 128) ch = '?';
    w += _impl->glyphs[ch - 32].xadvance;
  }
  return w * pixelHeight / _impl->fontBakeHeight;
}

int GlRenderer::Width() const { return _impl->width; }
int GlRenderer::Height() const { return _impl->height; }
int GlRenderer::DrawCalls() const { return _impl->drawCalls; }
