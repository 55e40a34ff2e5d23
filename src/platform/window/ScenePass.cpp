/*
 * Draws the sky, toon-lit surfaces with optional outlines, and flat outlines pushed out by a
 * width. Init builds the light program in two variants, without and with the outline shell. Draw
 * sorts visible items into opaque and see-through lists, SetFrameUniforms loads view and light
 * into both variants, and DrawRuns streams one instance per item and issues an instanced draw for
 * each run of equal neighbours. The plain variant is the resting state: DrawRuns counts on it
 * being current at the start and puts it back at the end. DrawOutlines borrows that program and
 * resets the uniforms it changes.
 */
#include "platform/window/ScenePass.h"

#include "platform/window/GlApi.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "platform/window/ShadowPass.h"

namespace {
// Smooth value noise, one octave, for the ground's variation and the clouds.
const char* kNoise = R"(
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
)";
// aNormal is divided by the squared scale and then multiplied by the model, which leaves one
// division by the scale: a scale of 2 gives 2 / 4 = 1/2, so normals stay perpendicular on
// stretched objects. For the shell, clip space is 2 units wide over the viewport, so n pixels are
// 2n / width, and multiplying by clip.w cancels the later perspective divide: 4 pixels on a width
// of 1000 are 0.008. In indexed draws gl_VertexID is the index value itself, which is why
// comparing it with uShellFrom picks out the shell.
const char* kLitVs = R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uPush;
#ifdef SHELL
// Vertices from uShellFrom on are the outline shell: pushed out across the screen by
// uOutlinePx pixels along their smoothed normals, for instances with a rim only.
uniform int uShellFrom;
uniform float uOutlinePx;
uniform vec2 uViewport;
out float vShell;
#endif
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec3 vTileP;
out vec3 vTileN;
out vec4 vColor;
out vec4 vParams;
out vec4 vShadow;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec3 p = aPos + aNormal * uPush;
  vec4 world = model * vec4(p, 1.0);
  // For a model of translation, rotation and scale the normal matrix is model * scale^-2.
  vec3 s2 = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz), dot(iModel2.xyz, iModel2.xyz));
  vNormal = mat3(model) * (aNormal / max(s2, vec3(1e-8)));
  vWorld = world.xyz;
  vUv = aUv;
  // Tiled textures are laid on the object's own surface in metres, so they stay put on
  // moving items and keep their grain on stretched ground and walls.
  vTileP = aPos * sqrt(s2);
  vTileN = aNormal;
  vColor = iColor;
  vParams = iParams;
  vShadow = uLightViewProj * world;
  vec4 clip = uViewProj * world;
#ifdef SHELL
  vShell = 0.0;
  if (gl_VertexID >= uShellFrom) {
    vShell = 1.0;
    // Outside the view on every side: the triangle is clipped away whole.
    if (iParams.z <= 0.0 || uOutlinePx <= 0.0) {
      gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
      return;
    }
    vec2 d = (uViewProj * vec4(vNormal, 0.0)).xy * uViewport;
    float len = length(d);
    if (len > 1e-6) clip.xy += d / len * (2.0 * uOutlinePx / uViewport) * clip.w;
  }
#endif
  gl_Position = clip;
}
)";
// Works in linear values and converts with the power 1/2.2 only on output. The steps depend on
// their order: the normal is turned to the visible side before any light, shadows are looked up
// only where the face is towards the sun, and fog is the last change of colour, so far surfaces
// fade fully into it. A flash falls off with the square of the remaining reach: at half its range
// that is 0.5 * 0.5 = 0.25. The arrays of 4 must match LightState::kMaxPointLights, and
// uPointPos.w must be above 0 because it divides.
const char* kLitFs = R"(
#ifdef SHELL
in float vShell;
#endif
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec3 vTileP;
in vec3 vTileN;
in vec4 vColor;
in vec4 vParams;
in vec4 vShadow;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uShadows;
uniform int uFlat;
uniform vec3 uRimColor;
uniform vec3 uOutlineColor;
uniform float uSaturation;
// Flashes: position and reach (w) of each, and their colour times strength.
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
out vec4 oColor;


vec4 Surface() {
  float tiling = vParams.x;
  if (tiling <= 0.0) return texture(uTex, vUv);
  // Laid along the surface's main direction (one lookup: boxes are most of the world).
  vec3 w = abs(vTileN);
  vec3 q = vTileP / tiling;
  vec2 uv = w.x >= w.y && w.x >= w.z ? q.zy : (w.y >= w.z ? q.xz : q.xy);
  // Large surfaces would show the texture's repeat: a second lookup, turned and at another
  // scale, fades in and out over a few repeats, and the brightness drifts over tens of
  // metres, so no two stretches look the same.
  vec2 m = uv * tiling;
  float blend = smoothstep(0.3, 0.7, Noise(m * 0.11 + 3.7));
  vec2 turned = mat2(0.8, -0.6, 0.6, 0.8) * uv * 0.63 + vec2(0.31, 0.57);
  vec4 t = mix(texture(uTex, uv), texture(uTex, turned), blend);
  float drift = 0.86 + 0.28 * Noise(m * 0.035 + 11.0);
  return vec4(t.rgb * drift, t.a);
}

float Sunlit(vec3 n) {
  if (uShadows == 0) return 1.0;
  vec3 c = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
  // Surfaces turned from the sun need a larger offset against self-shadowing.
  float slope = 1.0 - max(dot(n, -uSunDir), 0.0);
  c.z -= 0.0008 + 0.002 * slope;
  // One lookup with the comparison filtered over the four nearest texels: soft edges.
  return texture(uShadowMap, c);
}

void main() {
#ifdef SHELL
  if (vShell > 0.5) {
    // The shell's far side, seen around the figure: its near side would cover the figure.
    // Told by the normal, not the winding, which mirrored and authored meshes do not agree on.
    vec3 toEye = uEye - vWorld;
    if (dot(vNormal, toEye) > 0.0) discard;
    vec3 line = mix(uOutlineColor, uFogColor, smoothstep(uFogRange.x, uFogRange.y, length(toEye)));
    oColor = vec4(pow(line, vec3(1.0 / 2.2)), 1.0);
    return;
  }
#endif
  vec4 tex = Surface();
  // Textures are sampled as sRGB, so they arrive linear.
  vec4 base = vColor * tex;
  if (uFlat == 1) {
    oColor = vec4(pow(base.rgb, vec3(1.0 / 2.2)), base.a);
    return;
  }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = dot(n, -uSunDir);
  float lit = ndl > 0.0 ? Sunlit(n) : 0.0;
  // Toon light: the sunlit side is one tone with a narrow soft step into the shade, and only
  // a little shading across it.
  float diff = smoothstep(0.0, 0.14, ndl) * (0.82 + 0.18 * max(ndl, 0.0));
  vec3 ambient = mix(uAmbientGround, uAmbientSky, 0.5 + 0.5 * n.y);
  vec3 toEye = uEye - vWorld;
  float dist = length(toEye);
  vec3 v = toEye / max(dist, 1e-4);
  vec3 h = normalize(-uSunDir + v);
  float shine = vParams.y;
  // The highlight in toon style too: a spot with a soft edge.
  float specular = shine > 0.0 ? shine * smoothstep(0.5, 0.62, pow(max(dot(n, h), 0.0), 8.0 + 56.0 * shine)) : 0.0;
  // Figures stand in a little more light than the world around them, so their colour reads
  // in the shade too, and a bright rim just inside the outline.
  float rim = vParams.z;
  ambient *= 1.0 + 0.6 * rim;
  vec3 flash = vec3(0.0);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
    float reach = clamp(1.0 - length(d) / uPointPos[i].w, 0.0, 1.0);
    // In two tones like the sun, so the flash reads as the same world's light.
    flash += uPointColor[i] * reach * reach * (0.35 + 0.65 * smoothstep(0.0, 0.2, dot(n, normalize(d))));
  }
  vec3 color = base.rgb * (ambient + uSunColor * diff * lit + flash) + uSunColor * specular * lit;
  if (rim > 0.0) {
    float edge = 1.0 - max(dot(n, v), 0.0);
    float band = smoothstep(0.55, 0.75, edge) * (0.5 + 0.5 * clamp(n.y + 0.6, 0.0, 1.0));
    color += uRimColor * base.rgb * band * rim * 0.9 + uRimColor * band * rim * 0.12;
  }
  color = mix(color, base.rgb * 1.4, clamp(vParams.w, 0.0, 1.0));
  float grey = dot(color, vec3(0.2126, 0.7152, 0.0722));
  color = max(mix(vec3(grey), color, uSaturation), 0.0);
  float fog = smoothstep(uFogRange.x, uFogRange.y, dist);
  color = mix(color, uFogColor, fog);
  // See-through surfaces show more of themselves where the highlight falls.
  float alpha = clamp(base.a + specular * lit, 0.0, 1.0);
  oColor = vec4(pow(color, vec3(1.0 / 2.2)), alpha);
}
)";
// The sky: a triangle over the whole screen, coloured by the height of the view ray.
const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.999999, 1.0);
}
)";
// The view ray is the difference between the pixel's points on the near and far planes, taken back
// to the world through the inverse matrix. The four noise weights add up to 0.9375, so dividing by
// that brings the clouds back to 0..1. uClouds lowers the threshold: 0.4 starts cover at 0.6 and
// completes it at 0.72. The 0.12 added to `up` keeps the cloud layer from stretching without end
// at the horizon.
const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFog;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunCos;
uniform float uClouds;
out vec4 oColor;

float Clouds(vec2 p) {
  float v = 0.5 * Noise(p) + 0.25 * Noise(p * 2.03 + 7.1) + 0.125 * Noise(p * 4.01 + 3.3) + 0.0625 * Noise(p * 8.1);
  return v / 0.9375;
}

void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float up = dir.y;
  vec3 c = up > 0.0 ? mix(uSkyHorizon, uSkyTop, pow(up, 0.6)) : mix(uSkyHorizon, uFog, clamp(-up * 4.0, 0.0, 1.0));
  vec3 toSun = -uSunDir;
  float sunCos = dot(dir, toSun);
  // A glow around the sun, then its disc with a crisp edge.
  c += uSunColor * 0.35 * pow(max(sunCos, 0.0), 24.0);
  if (uSunCos < 1.0) c = mix(c, uSunColor * 1.6 + 0.3, smoothstep(uSunCos - 0.00025, uSunCos + 0.00015, sunCos));
  if (uClouds > 0.0 && up > 0.0) {
    // Clouds on a flat layer overhead, drawn in two tones: lit tops and shaded bellies.
    vec2 p = dir.xz / (up + 0.12) * 1.6;
    float d = Clouds(p);
    float cover = smoothstep(1.0 - uClouds, 1.0 - uClouds + 0.12, d);
    float belly = smoothstep(1.0 - uClouds + 0.1, 1.0 - uClouds + 0.35, Clouds(p + toSun.xz * 0.08));
    vec3 cloud = mix(vec3(1.0) * 0.95 + uSunColor * 0.1, mix(uSkyHorizon, uSkyTop, 0.35) * 0.9, belly * 0.6);
    c = mix(c, cloud, cover * smoothstep(0.0, 0.12, up));
  }
  oColor = vec4(pow(c, vec3(1.0 / 2.2)), 1.0);
}
)";

void Set3(int loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }
}  // namespace

ScenePass::~ScenePass() {
  if (!_lit) return;
  glDeleteProgram(_lit);
  glDeleteProgram(_litShell);
  glDeleteProgram(_sky);
  glDeleteVertexArrays(1, &_skyVao);
}

bool ScenePass::Init(std::string& error) {
  // The same light twice: the second also draws the outline shell. Its discard costs the
  // early depth test, so only the runs that carry a shell pay for it.
  auto build = [&](unsigned& program, LitUniforms& u, const char* defines) {
    // `defines` has to come before the bodies that test it, and kNoise before kLitFs, which calls
    // Noise; Compile puts the version line in front of it all.
    program = LinkProgram(defines + std::string(kMeshInputs) + kLitVs, defines + std::string(kNoise) + kLitFs, error);
    if (!program) return false;
    // The shell's uniforms do not exist in the plain variant; their location is then -1, which
    // glUniform calls ignore, so one SetFrameUniforms serves both.
    auto U = [&](const char* n) { return UniformLocation(program, n); };
    u.viewProj = U("uViewProj");
    u.lightViewProj = U("uLightViewProj");
    u.push = U("uPush");
    u.flat = U("uFlat");
    u.sunDir = U("uSunDir");
    u.sunColor = U("uSunColor");
    u.ambientSky = U("uAmbientSky");
    u.ambientGround = U("uAmbientGround");
    u.eye = U("uEye");
    u.fogColor = U("uFogColor");
    u.fogRange = U("uFogRange");
    u.shadows = U("uShadows");
    u.rimColor = U("uRimColor");
    u.saturation = U("uSaturation");
    u.outlineColor = U("uOutlineColor");
    u.outlinePx = U("uOutlinePx");
    u.viewport = U("uViewport");
    u.shellFrom = U("uShellFrom");
    u.pointCount = U("uPointCount");
    u.pointPos = U("uPointPos");
    u.pointColor = U("uPointColor");
    u.tex = U("uTex");
    u.shadowMap = U("uShadowMap");
    // Samplers stay on their units for the program's life.
    glUseProgram(program);
    // Unit 0 holds the surface texture and unit 1 the shadow map. They must differ, as GL refuses
    // to draw when samplers of different types share a unit.
    glUniform1i(u.tex, 0);
    glUniform1i(u.shadowMap, 1);
    return true;
  };
  if (!build(_lit, _u, "") || !build(_litShell, _us, "#define SHELL 1\n")) return false;
  _sky = LinkProgram(kSkyVs, std::string(kNoise) + kSkyFs, error);
  if (!_sky) return false;
  _uSkyInvViewProj = UniformLocation(_sky, "uInvViewProj");
  _uSkyTop = UniformLocation(_sky, "uSkyTop");
  _uSkyHorizon = UniformLocation(_sky, "uSkyHorizon");
  _uSkyFog = UniformLocation(_sky, "uFog");
  _uSkySunDir = UniformLocation(_sky, "uSunDir");
  _uSkySunColor = UniformLocation(_sky, "uSunColor");
  _uSkySunCos = UniformLocation(_sky, "uSunCos");
  _uSkyClouds = UniformLocation(_sky, "uClouds");
  glGenVertexArrays(1, &_skyVao);
  return true;
}

// Paints over the whole target without a depth test, so it has to come before the surfaces. Depth
// contents are left alone, and blending is off afterwards.
void ScenePass::DrawSky(GlResources& res, const ViewState& view, const LightState& light) {
  glUseProgram(_sky);
  Matrix4x4 inv = view.viewProjection.Inverse();
  glUniformMatrix4fv(_uSkyInvViewProj, 1, GL_FALSE, inv.m);
  Set3(_uSkyTop, ToLinear(light.skyTop));
  Set3(_uSkyHorizon, ToLinear(light.skyHorizon));
  Set3(_uSkyFog, ToLinear(light.fog));
  Vector3 d = light.sunDirection.Normalized();
  glUniform3f(_uSkySunDir, d.x, d.y, d.z);
  Set3(_uSkySunColor, ToLinear(light.sunColor));
  // Cosine of half the sun's width: 2 degrees across gives cos(1 degree), about 0.99985. A size of
  // 0 gives exactly 1, which the shader's `uSunCos < 1.0` test reads as no disc.
  glUniform1f(_uSkySunCos, light.sunSize > 0 ? std::cos(light.sunSize * 0.5f * Mathf::Deg2Rad) : 1.0f);
  glUniform1f(_uSkyClouds, light.clouds);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(_skyVao);
  // No attributes are read: gl_VertexID 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), one
  // triangle that covers the screen with no seam.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++res.drawCalls;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

// The plain variant goes last so that it is the current program afterwards, as DrawRuns expects.
void ScenePass::SetFrameUniforms(const ViewState& view, const LightState& light, const ShadowPass* shadow) {
  SetFrameUniforms(_litShell, _us, view, light, shadow);
  SetFrameUniforms(_lit, _u, view, light, shadow);
}

void ScenePass::SetFrameUniforms(unsigned program, const LitUniforms& u, const ViewState& view, const LightState& light,
                                 const ShadowPass* shadow) {
  glUseProgram(program);
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, view.viewProjection.m);
  Vector3 d = light.sunDirection.Normalized();
  glUniform3f(u.sunDir, d.x, d.y, d.z);
  Set3(u.sunColor, ToLinear(light.sunColor));
  Set3(u.ambientSky, ToLinear(light.ambientSky));
  Set3(u.ambientGround, ToLinear(light.ambientGround));
  glUniform3f(u.eye, view.eye.x, view.eye.y, view.eye.z);
  Set3(u.fogColor, ToLinear(light.fog));
  glUniform2f(u.fogRange, light.fogStart, light.fogEnd);
  Set3(u.rimColor, ToLinear(light.rimColor));
  glUniform1f(u.saturation, light.saturation);
  Set3(u.outlineColor, ToLinear(light.outlineColor));
  GLint vp[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, vp);
  glUniform2f(u.viewport, static_cast<float>(std::max(1, vp[2])), static_cast<float>(std::max(1, vp[3])));
  // The width is scaled by the height of the viewport, which must therefore be set before this
  // runs: 4 on a height of 960 gives 4 * 960 / 1920 = 2 pixels.
  glUniform1f(u.outlinePx, light.outlineWidth * static_cast<float>(vp[3]) / 1920.0f);
  // Takes the first four as listed; which lights are shown when there are more rests on the order
  // of the list.
  const int points = std::min(static_cast<int>(light.points.size()), LightState::kMaxPointLights);
  float pos[4 * LightState::kMaxPointLights] = {}, col[3 * LightState::kMaxPointLights] = {};
  for (int i = 0; i < points; ++i) {
    const LightState::Point& q = light.points[static_cast<size_t>(i)];
    // Point colours are already linear and multiplied by strength, so ToLinear is not applied here
    // as it is to the sun.
    const Color c = q.color;
    // The shader divides by the range, so a range of 0 is raised to 0.001.
    const float p4[4] = {q.position.x, q.position.y, q.position.z, std::max(q.range, 1e-3f)};
    const float c3[3] = {c.r, c.g, c.b};
    std::copy(p4, p4 + 4, pos + 4 * i);
    std::copy(c3, c3 + 3, col + 3 * i);
  }
  glUniform1i(u.pointCount, points);
  if (points > 0) {
    glUniform4fv(u.pointPos, points, pos);
    glUniform3fv(u.pointColor, points, col);
  }
  glUniform1f(u.push, 0);
  glUniform1i(u.flat, 0);
  glUniform1i(u.shadows, shadow ? 1 : 0);
  if (shadow) {
    glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, shadow->LightViewProjection().m);
    // Leaves unit 1 active; DrawRuns selects unit 0 before it touches surface textures, so the
    // shadow map stays bound.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow->DepthTexture());
  }
}

void ScenePass::DrawRuns(GlResources& res, const std::vector<const DrawItem*>& order, bool outlines) {
  // Instance i belongs to order[i], so a run from i to j is drawn from the one upload with first =
  // i and count = j - i.
  _instances.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const DrawItem& it = *order[i];
    InstanceData& d = _instances[i];
    std::copy(it.model.m, it.model.m + 16, d.model);
    Color c = ToLinear(it.color);
    d.color[0] = c.r;
    d.color[1] = c.g;
    d.color[2] = c.b;
    d.color[3] = c.a;
    d.params[0] = it.tiling;
    d.params[1] = it.shine;
    d.params[2] = it.rim;
    d.params[3] = it.glow;
  }
  if (order.empty()) return;
  res.StreamInstances(_instances.data(), _instances.size() * sizeof(InstanceData));
  glActiveTexture(GL_TEXTURE0);
  unsigned boundTex = 0;
  for (size_t i = 0; i < order.size();) {
    const DrawItem& first = *order[i];
    size_t j = i + 1;
    // Neighbours of one mesh and texture share a draw (see-through runs keep their order).
    bool shell = false;
    // Only adjacent items join, so the caller's sorting decides the number of draws: meshes A, A,
    // B, A with equal textures and sub-meshes make three runs, of 2, 1 and 1 instances.
    while (j < order.size() && order[j]->mesh == first.mesh && order[j]->subMesh == first.subMesh &&
           order[j]->texture == first.texture)
      ++j;
    // One item with a rim brings the shell in for the whole run; the vertex shader throws away the
    // shell of instances whose rim is 0.
    for (size_t k = i; k < j && outlines; ++k) shell = shell || order[k]->rim > 0;
    // The outline rides in the run's own draw: figures cost no extra draw call for it.
    shell = shell && first.subMesh <= 0;
    GpuMesh& g = res.Mesh(*first.mesh, shell);
    if (shell != _shellSet) glUseProgram(shell ? _litShell : _lit);
    // Follows glUseProgram because it writes to the current program, and is set for each shell run
    // since shellFrom is the mesh's own vertex count.
    if (shell) glUniform1i(_us.shellFrom, g.shellFrom);
    _shellSet = shell;
    unsigned tex = res.Texture(first.texture, true);
    if (tex != boundTex) {
      glBindTexture(GL_TEXTURE_2D, tex);
      boundTex = tex;
    }
    res.DrawInstances(g, first.subMesh, i, j - i, shell);
    i = j;
  }
  // Puts the plain variant back, so the next call can start from _shellSet = false.
  if (_shellSet) glUseProgram(_lit);
  _shellSet = false;
}

void ScenePass::Draw(GlResources& res, std::vector<DrawItem>& items, const ViewState& view, const LightState& light,
                     const ShadowPass* shadow) {
  _opaque.clear();
  _transparent.clear();
  for (DrawItem& it : items) {
    if (!it.visible || !it.mesh || it.mesh->Vertices().empty()) continue;
    if (it.color.a < 0.999f) {
      it.distance = (it.bounds.center - view.eye).SqrMagnitude();
      _transparent.push_back(&it);
    } else {
      _opaque.push_back(&it);
    }
  }
  // Opaque: grouped by mesh and texture (one instanced draw per group).
  auto key = [](const DrawItem* d) {
    // Covers the same three things DrawRuns compares, so items with equal keys become neighbours
    // and share a run; no texture counts as id 0.
    return std::make_tuple(d->mesh->InstanceId(), d->subMesh, d->texture ? d->texture->InstanceId() : 0ull);
  };
  std::stable_sort(_opaque.begin(), _opaque.end(),
                   [&](const DrawItem* a, const DrawItem* b) { return key(a) < key(b); });
  // Farthest first, because blending lays each surface over what is already drawn. This order
  // takes priority over grouping, so see-through items may need more draws.
  std::stable_sort(_transparent.begin(), _transparent.end(),
                   [](const DrawItem* a, const DrawItem* b) { return a->distance > b->distance; });
  SetFrameUniforms(view, light, shadow);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  DrawRuns(res, _opaque, light.outlineWidth > 0);
  if (!_transparent.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // See-through surfaces are still tested against the opaque depth but write none, so one does
    // not hide another.
    glDepthMask(GL_FALSE);
    DrawRuns(res, _transparent, false);
    glDepthMask(GL_TRUE);
  }
}

void ScenePass::DrawOutlines(GlResources& res, const std::vector<OutlineItem>& outlines, const ViewState& view) {
  if (outlines.empty()) return;
  // Uses the plain variant with uFlat, which returns the colour before any light, shadow or fog is
  // worked out.
  glUseProgram(_lit);
  glUniformMatrix4fv(_u.viewProj, 1, GL_FALSE, view.viewProjection.m);
  glUniform1i(_u.flat, 1);
  glEnable(GL_CULL_FACE);
  // Culling front faces leaves only the far side of the enlarged copy, which shows around the
  // figure instead of covering it.
  glCullFace(GL_FRONT);
  glEnable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, res.WhiteTexture());
  _instances.resize(1);
  for (const OutlineItem& o : outlines) {
    if (!o.mesh || o.mesh->Vertices().empty()) continue;
    GpuMesh& g = res.Mesh(*o.mesh);
    InstanceData& d = _instances[0];
    std::copy(o.model.m, o.model.m + 16, d.model);
    Color c = ToLinear(o.color);
    const float col[4] = {c.r, c.g, c.b, c.a}, params[4] = {0, 0, 0, 0};
    std::copy(col, col + 4, d.color);
    std::copy(params, params + 4, d.params);
    // Each upload replaces the last, so an item must be drawn before the next one is streamed. Its
    // single instance sits at index 0.
    res.StreamInstances(_instances.data(), sizeof(InstanceData));
    glUniform1f(_u.push, o.width);
    res.DrawInstances(g, -1, 0, 1);
  }
  // Surfaces use the same program, so a push or flat flag left set would swell them or strip their
  // light.
  glUniform1f(_u.push, 0);
  glUniform1i(_u.flat, 0);
  glCullFace(GL_BACK);
  glDisable(GL_CULL_FACE);
}
