/*
 * Gathers a frame's meshes, outlines, lines and interface, and draws them with GL in a fixed
 * order. BeginFrame picks the scene target: a multisampled buffer, a texture for edge smoothing,
 * or the window's own buffer. The view's draw calls queue work until FlushView or ClearDepth sends
 * it to that target. EndFrame flushes what is left, has Resolve bring the picture to the window's
 * buffer and draws the interface over it. Everything lives in Impl, and Init has to succeed before
 * the first frame.
 */
#include "platform/window/GlRenderer.h"

#include "platform/window/GlApi.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/Mesh.h"
#include "platform/window/EffectsPass.h"
#include "platform/window/GlResources.h"
#include "platform/window/ScenePass.h"
#include "platform/window/ShadowPass.h"

namespace {
// The multisampled colour and depth the views draw into, resolved into the window's buffer.
// GL ES resolves a multisampled buffer only into one of the same format, which the window's
// own buffer need not have: there the picture goes through a plain buffer of ours first.
struct MsaaTarget {
  // A non-zero fbo marks the target as made. The plain pair is made on GL ES alone, and a non-zero
  // plainFbo sends Resolve through it.
  unsigned fbo = 0, color = 0, depth = 0;
  unsigned plainFbo = 0, plainColor = 0;
  int width = 0, height = 0, samples = 0;

  void Release() {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    if (plainFbo) {
      glDeleteFramebuffers(1, &plainFbo);
      glDeleteRenderbuffers(1, &plainColor);
    }
    fbo = color = depth = plainFbo = plainColor = 0;
  }
  // False when the driver offers no multisampled target of this size.
  bool Ensure(int w, int h, int wanted) {
    // Called every frame, so the buffers are made again only when the size changes.
    if (fbo && w == width && h == height) return true;
    Release();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Eight samples wanted on a driver that allows four gives four.
    samples = std::min(wanted, static_cast<int>(maxSamples));
    // Fewer than two samples is no multisampling. Nothing has been made yet at this point, and
    // BeginFrame turns to the smoothing pass instead.
    if (samples < 2) return false;
    width = w;
    height = h;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The shader header names the GL flavour; " es" means the plain buffer is needed as the step
    // between.
    if (ok && std::string(GlslHeader()).find(" es") != std::string::npos) {
      glGenRenderbuffers(1, &plainColor);
      glBindRenderbuffer(GL_RENDERBUFFER, plainColor);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
      glGenFramebuffers(1, &plainFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, plainFbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, plainColor);
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Frees a half-made target and sets fbo back to 0, so an incomplete one is not taken for
    // usable on the next call.
    if (!ok) Release();
    return ok;
  }

  void Resolve() const {
    auto blit = [&](unsigned from, unsigned to) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
      // Both rectangles are the same size, as resolving samples requires. Only colour is copied;
      // the scene's depth stays behind.
      glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    };
    if (plainFbo) {
      blit(fbo, plainFbo);
      blit(plainFbo, 0);
    } else {
      blit(fbo, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
};
// The picture in a plain texture, for the edge smoothing pass that puts it on the window.
struct PostTarget {
  // The colour is a texture, not a renderbuffer, because the smoothing shader samples it.
  unsigned fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;

  void Release() {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
  }
  bool Ensure(int w, int h) {
    if (fbo && w == width && h == height) return true;
    Release();
    width = w;
    height = h;
    color = MakeClampedTexture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) Release();
    return ok;
  }
};

// One triangle covers the whole screen without a vertex buffer. Vertices 0, 1 and 2 give p =
// (0,0), (2,0) and (0,2), hence corners at (-1,-1), (3,-1) and (-1,3); the part on screen has vUv
// from 0 to 1.
const char* kScreenVs = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Edge smoothing from the picture alone: where the brightness changes across a pixel, blend
// along the edge's direction (the well-known fast approximate method).
const char* kSmoothFs = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 oColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec3 m = texture(uScene, vUv).rgb;
  float lNW = Luma(texture(uScene, vUv + vec2(-1.0, -1.0) * uTexel).rgb);
  float lNE = Luma(texture(uScene, vUv + vec2(1.0, -1.0) * uTexel).rgb);
  float lSW = Luma(texture(uScene, vUv + vec2(-1.0, 1.0) * uTexel).rgb);
  float lSE = Luma(texture(uScene, vUv + vec2(1.0, 1.0) * uTexel).rgb);
  float lM = Luma(m);
  float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
  float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
  if (lMax - lMin < max(0.0312, lMax * 0.125)) {
    oColor = vec4(m, 1.0);
    return;
  }
  vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
  float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
  vec3 a = 0.5 * (texture(uScene, vUv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, vUv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb + texture(uScene, vUv + dir * 0.5).rgb);
  float lB = Luma(b);
  oColor = vec4(lB < lMin || lB > lMax ? a : b, 1.0);
}
)";
}  // namespace

struct GlRenderer::Impl {
  RendererOptions options;
  GlResources res;
  FlatBatcher flat;
  ShadowPass shadow;
  ScenePass scene;
  EffectsPass effects;
  UiPass ui;
  MsaaTarget msaa;
  PostTarget post;
  unsigned smooth = 0, screenVao = 0;
  int uSmoothTexel = -1, uSmoothScene = -1;
  bool usePost = false;
  // ready is set at the very end of Init. shadowsOk stays false when the shadow pass could not
  // start, and views are then drawn without shadows.
  bool ready = false, shadowsOk = false;
  // useMsaa and usePost are chosen anew by BeginFrame and are never both true. resolved tells
  // whether this frame's scene has reached the window's buffer.
  bool useMsaa = false, resolved = false;
  int width = 0, height = 0;
  ViewState view;
  LightState light;
  bool sky = false;
  // The items hold pointers to their meshes and textures, not copies.
  std::vector<DrawItem> items;
  std::vector<OutlineItem> outlines;
  int lastDrawCalls = 0, drawnItems = 0;

  // FlushView binds this for each view; 0 is the window's own buffer, drawn into directly when
  // neither kind of smoothing is in use.
  unsigned SceneTarget() const { return useMsaa ? msaa.fbo : usePost ? post.fbo : 0; }

  // The views are done: the multisampled picture goes to the window's buffer.
  void Resolve() {
    if (resolved) return;
    resolved = true;
    if (useMsaa) msaa.Resolve();
    if (!usePost) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // The window buffer's own depth was not cleared this frame, since the scene went elsewhere, so
    // a depth test could reject the triangle. BeginFrame turns the test on again.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(smooth);
    // The size of one pixel in texture coordinates, which the shader uses to reach its diagonal
    // neighbours: a width of 800 gives 0.00125.
    glUniform2f(uSmoothTexel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, post.color);
    glBindVertexArray(screenVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++res.drawCalls;
    // The interface drawn next is blended over the picture.
    glEnable(GL_BLEND);
  }
};

GlRenderer::GlRenderer() : _impl(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() {
  // Init cannot fail once the smoothing program and the vertex array exist, so without ready there
  // is nothing of these to delete. The deletes need the GL context, so the renderer has to go
  // before the window.
  if (!_impl->ready) return;
  _impl->msaa.Release();
  _impl->post.Release();
  if (_impl->smooth) glDeleteProgram(_impl->smooth);
  glDeleteVertexArrays(1, &_impl->screenVao);
}

// The options, view and lighting go back to their defaults too, so the caller has to set the
// lighting again after Init.
void GlRenderer::Forget() {
  // The deletes of the old holders name objects of the lost context, which the new one
  // ignores; nothing is made until Init.
  _impl = std::make_unique<Impl>();
}

bool GlRenderer::Init(const std::vector<uint8_t>& ttf, std::string& error, const RendererOptions& options) {
  Impl& m = *_impl;
  m.options = options;
  m.res.Init();
  m.effects.Init();
  // Stops at the first part that fails, whose message is then in error.
  if (!m.flat.Init(error) || !m.scene.Init(error) || !m.ui.Init(ttf, error)) return false;
  if (options.smoothEdges) {
    // The shader leaves a pixel alone when the brightness range over it and its four diagonal
    // neighbours is below the larger of 0.0312 and an eighth of the brightest. From 0.72 to 0.8
    // the range is 0.08, under 0.1, so that pixel stays as it is.
    m.smooth = LinkProgram(kScreenVs, kSmoothFs, error);
    if (!m.smooth) return false;
    m.uSmoothTexel = UniformLocation(m.smooth, "uTexel");
    m.uSmoothScene = UniformLocation(m.smooth, "uScene");
    // glUniform1i writes to the program in use. The sampler keeps unit 0 from here on, matching
    // the unit Resolve binds the picture to.
    glUseProgram(m.smooth);
    glUniform1i(m.uSmoothScene, 0);
  }
  // Core profile draws nothing without a bound vertex array, even though the screen triangle has
  // no attributes.
  glGenVertexArrays(1, &m.screenVao);
  if (options.shadows) {
    std::string why;
    // A failure here is not an error of Init: the reason is dropped and the game runs without
    // shadows.
    m.shadowsOk = m.shadow.Init(std::max(64, options.shadowMapSize), why);
  }
  m.ready = true;
  return true;
}

void GlRenderer::BeginFrame(int width, int height, Color clear) {
  Impl& m = *_impl;
  m.width = width;
  m.height = height;
  m.res.BeginFrame();
  m.drawnItems = 0;
  m.resolved = false;
  // Tried each frame, so the target follows the window's size. If it cannot be had, the next line
  // tries the smoothing texture, and failing that the scene goes straight to the window.
  m.useMsaa = m.options.msaaSamples > 1 && m.msaa.Ensure(width, height, m.options.msaaSamples);
  m.usePost = !m.useMsaa && m.smooth && m.post.Ensure(width, height);
  // Has to follow both Ensure calls, which leave framebuffer 0 bound when they build a target.
  glBindFramebuffer(GL_FRAMEBUFFER, m.SceneTarget());
  glViewport(0, 0, width, height);
  // glClear leaves depth untouched while depth writes are off, so last frame's depth would remain.
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  // The world is left-handed, like the level data's meshes: their front faces wind clockwise.
  glFrontFace(GL_CW);
}

void GlRenderer::SetView(const ViewState& view) {
  _impl->view = view;
  // Worked out here whatever the caller put in the field, so it cannot disagree with the two
  // matrices.
  _impl->view.viewProjection = view.projection * view.view;
}

void GlRenderer::SetCamera(const Matrix4x4& view, const Matrix4x4& projection, Vector3 eye) {
  ViewState v;
  v.view = view;
  v.projection = projection;
  v.eye = eye;
  // A perspective projection holds its field of view, aspect and clip distances.
  float p00 = projection.At(0, 0), p11 = projection.At(1, 1), p22 = projection.At(2, 2), p23 = projection.At(2, 3);
  // p11 = 1 gives 2 * atan(1) = 90 degrees, and with p00 = 0.5 the aspect is 2. Zeros would divide
  // by zero, so the defaults stay.
  if (p11 != 0 && p00 != 0) {
    v.fieldOfView = 2 * std::atan(1 / p11) * Mathf::Rad2Deg;
    v.aspect = p11 / p00;
  }
  // With near 1 and far 3, p22 is -2 and p23 is -3: 3 / 3 = 1 and 3 / 1 = 3. A p22 of 1 or -1, as
  // with an endless far plane, would divide by zero.
  if (std::fabs(p22 - 1) > 1e-6f && std::fabs(p22 + 1) > 1e-6f) {
    v.nearClip = std::fabs(p23 / (p22 - 1));
    v.farClip = std::fabs(p23 / (p22 + 1));
    // A matrix looking along the other direction has p22 = 2 for the same planes, and the two
    // results come out exchanged.
    if (v.nearClip > v.farClip) std::swap(v.nearClip, v.farClip);
  }
  SetView(v);
}

void GlRenderer::SetLighting(const LightState& light) { _impl->light = light; }

void GlRenderer::SetLight(Vector3 direction, Color color, Color ambient) {
  // Starts from the present light, so whatever else SetLighting gave is kept.
  LightState l = _impl->light;
  l.sunDirection = direction;
  l.sunColor = color;
  l.ambientSky = l.ambientGround = ambient;
  _impl->light = l;
}

void GlRenderer::DrawSky() { _impl->sky = true; }

void GlRenderer::DrawMesh(const DrawItem& item) {
  // Meshes without vertices are dropped here, so they neither reach the passes nor count as drawn.
  if (item.mesh && !item.mesh->Vertices().empty()) _impl->items.push_back(item);
}

void GlRenderer::DrawMesh(const Mesh& mesh, int subMesh, const Matrix4x4& model, Color color,
                          const Texture2D* texture) {
  DrawItem d;
  d.mesh = &mesh;
  d.subMesh = subMesh;
  d.model = model;
  d.color = color;
  d.texture = texture;
  // The world box must enclose the turned local one, so each axis adds up absolute matrix entries.
  // Extents (2,1,1) turned 90 degrees about z become (1,2,1); without the absolute values the -1
  // in the matrix would give a negative extent.
  const Bounds& lb = mesh.GetBounds();
  d.bounds.center = model.MultiplyPoint3x4(lb.center);
  Vector3 e = lb.extents;
  for (int row = 0; row < 3; ++row)
    d.bounds.extents[row] =
        std::fabs(model.At(row, 0)) * e.x + std::fabs(model.At(row, 1)) * e.y + std::fabs(model.At(row, 2)) * e.z;
  DrawMesh(d);
}

void GlRenderer::DrawOutline(const Mesh& mesh, const Matrix4x4& model, Color color, float width) {
  _impl->outlines.push_back({&mesh, model, color, width});
}

void GlRenderer::DrawLine(const std::vector<Vector3>& points, float startWidth, float endWidth, Color startColor,
                          Color endColor) {
  // Takes the view as it is now, so SetView has to come first. Meshes, in contrast, use the view
  // current at FlushView.
  _impl->effects.AddLine(_impl->view, points, startWidth, endWidth, startColor, endColor);
}

void GlRenderer::DrawBillboard(Vector3 center, float size, Color color) {
  _impl->effects.AddBillboard(_impl->view, center, size, color);
}

void GlRenderer::FlushView(bool shadows) {
  Impl& m = *_impl;
  bool withShadow = shadows && m.shadowsOk && !m.items.empty();
  if (withShadow) m.shadow.Render(m.res, m.items, m.view, m.light.sunDirection);
  // The shadow pass draws into a map of its own, so the scene's target and viewport are set again
  // before the view is drawn.
  glBindFramebuffer(GL_FRAMEBUFFER, m.SceneTarget());
  glViewport(0, 0, m.width, m.height);
  if (m.sky) m.scene.DrawSky(m.res, m.view, m.light);
  m.scene.Draw(m.res, m.items, m.view, m.light, withShadow ? &m.shadow : nullptr);
  m.scene.DrawOutlines(m.res, m.outlines, m.view);
  // Effects come last, to blend over the sky, meshes and outlines already there.
  m.effects.Flush(m.res, m.flat, m.view);
  m.drawnItems += static_cast<int>(m.items.size());
  // The queues start empty for the next view, while the view and lighting stay until set again.
  m.items.clear();
  m.outlines.clear();
  m.sky = false;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::ClearDepth(bool shadows) {
  FlushView(shadows);
  // Clears the scene target that FlushView has bound. The colour stays, so the next view lands on
  // top of this one.
  glClear(GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::DrawRect(GlRect r, Color c) { _impl->ui.AddRect(r, c); }

void GlRenderer::DrawImage(GlRect r, Color c, const Texture2D* texture, float u0, float v0, float u1, float v1) {
  // Without a texture this is a plain rectangle and the uv values are ignored.
  if (!texture) return DrawRect(r, c);
  _impl->ui.AddImage(r, c, _impl->res.Texture(texture), u0, v0, u1, v1);
}

void GlRenderer::DrawText(const std::string& text, float x, float y, float pixelHeight, Color c) {
  _impl->ui.AddText(text, x, y, pixelHeight, c);
}

float GlRenderer::TextWidth(const std::string& text, float pixelHeight) const {
  return _impl->ui.TextWidth(text, pixelHeight);
}

void GlRenderer::EndFrame() {
  Impl& m = *_impl;
  // A view left unflushed is drawn here with shadows on; an overlay that should take none has to
  // call FlushView(false) itself.
  if (!m.items.empty() || !m.outlines.empty() || !m.effects.Empty() || m.sky) FlushView();
  // Before the interface, which goes straight to the window's buffer and so is not softened by the
  // edge smoothing.
  m.Resolve();
  glViewport(0, 0, m.width, m.height);
  m.ui.Flush(m.res, m.flat, m.width, m.height);
  m.lastDrawCalls = m.res.drawCalls;
}

int GlRenderer::Width() const { return _impl->width; }
int GlRenderer::Height() const { return _impl->height; }
// resolved is true from EndFrame until the next BeginFrame, and for that time the finished frame's
// count is given; otherwise it is the running one.
int GlRenderer::DrawCalls() const { return _impl->resolved ? _impl->lastDrawCalls : _impl->res.drawCalls; }
int GlRenderer::DrawnItems() const { return _impl->drawnItems; }
