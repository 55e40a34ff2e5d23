#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <functional>
#include <string>

#include "platform/core/Application.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraShake.h"
#include "platform/render/Environment.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Outline.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/PointLight.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/window/GameWindow.h"
#include "platform/window/GlRenderer.h"

namespace {
// Round meshes smaller than this on screen (radius in pixels) are drawn coarse.
constexpr float kLowDetailPixels = 40;
}  // namespace

struct WindowSystem::Impl {
  GameWindow window;
  GlRenderer gl;
  WindowOptions options;
  bool open = false;
  bool drawing = true;
  bool screenshotDone = false;
  std::string screenshotError;
  bool captureNext = false;
  std::vector<unsigned char> captured;
  std::vector<ParticleEffect::Particle> particles;
  std::vector<Renderer*> outlined;
  // What the renderer was made with, to make it again after a lost GL context.
  std::vector<uint8_t> ttf;
  RendererOptions rendererOptions;

  static LightState Lighting(const EnvironmentSettings& env) {
    LightState l;
    l.sunDirection = env.sunDirection;
    l.sunColor = env.sunColor;
    l.ambientSky = env.ambientSky;
    l.ambientGround = env.ambientGround;
    l.fog = env.fog;
    l.fogStart = env.fogStart;
    l.fogEnd = env.fogEnd;
    l.skyTop = env.skyTop;
    l.skyHorizon = env.skyHorizon;
    l.rimColor = env.rimColor;
    l.outlineColor = env.outlineColor;
    l.outlineWidth = env.outlineWidth;
    l.saturation = env.saturation;
    l.sunSize = env.sunSize;
    l.clouds = env.clouds;
    return l;
  }

  // A view's world, or only what is drawn in front of it (what is held before the eye).
  enum class Pass { World, Front };

  // Whether the camera sees anything that is drawn in front.
  static bool AnyInFront(const Camera* cam) {
    const uint32_t mask = cam->CullingMask();
    for (const Renderer* r : Renderer::Active())
      if (r->DrawnInFront() && ((mask >> r->GetObject()->Layer()) & 1u) != 0) return true;
    return false;
  }

  // One camera's view: what its culling mask and frustum let through, with the level's look.
  void DrawView(Camera* cam, bool base, Pass pass = Pass::World) {
    Transform* t = cam->GetTransform();
    ViewState v;
    v.aspect = gl.Height() > 0 ? static_cast<float>(gl.Width()) / static_cast<float>(gl.Height()) : 1.0f;
    double now = Time::TimeSinceStart();
    // Shakes move the drawn eye only (views stacked on a base shake with it, as they are
    // held by the same rig); the camera's own scale must not squash the view.
    v.eye = t->Position() + CameraShake::Offset(t->Position(), now);
    v.view = Matrix4x4::TRS(v.eye, t->Rotation(), Vector3::one()).Inverse();
    v.projection = cam->ProjectionAt(static_cast<float>(gl.Width()), static_cast<float>(gl.Height()));
    v.nearClip = cam->NearClipPlane();
    v.farClip = cam->FarClipPlane();
    v.fieldOfView = cam->FieldOfViewAt(v.aspect);
    gl.SetView(v);
    const auto planes = GeometryUtility::CalculateFrustumPlanes(v.projection * v.view);
    const EnvironmentSettings& env = EnvironmentTheme::Current();
    LightState light = Lighting(env);
    // Views over the base (the gun in the hand) keep their rim without the outline: it is
    // what figures and items need at a distance, and the gun fills much of the screen.
    if (!base) light.outlineWidth = 0;
    for (PointLight* p : PointLight::Active()) {
      float strength = p->IntensityAt(now);
      if (strength <= 0.01f) continue;
      Color c = ToLinear(p->LightColor());
      light.points.push_back({p->GetTransform()->Position(), Color(c.r * strength, c.g * strength, c.b * strength, 1),
                              p->Range()});
    }
    if (light.points.size() > LightState::kMaxPointLights) {
      std::partial_sort(light.points.begin(), light.points.begin() + LightState::kMaxPointLights, light.points.end(),
                        [](const LightState::Point& a, const LightState::Point& b) {
                          return a.color.r + a.color.g + a.color.b > b.color.r + b.color.g + b.color.b;
                        });
      light.points.resize(LightState::kMaxPointLights);
    }
    gl.SetLighting(light);
    if (base && pass == Pass::World && EnvironmentTheme::AnyActive()) gl.DrawSky();
    uint32_t mask = cam->CullingMask();
    auto seen = [mask](const Component* c) { return ((mask >> c->GetObject()->Layer()) & 1u) != 0; };
    for (Renderer* r : Renderer::Active()) {
      if (!seen(r)) continue;
      if (pass == Pass::Front && !r->DrawnInFront()) continue;
      const Mesh* mesh = r->DrawnMesh();
      if (!mesh || mesh->Vertices().empty()) continue;
      DrawItem item;
      item.bounds = r->GetBounds();
      // Out of view: only its shadow may still fall into it (base views draw shadows). What is
      // drawn in front casts its shadow here and shows in its own pass.
      item.visible = GeometryUtility::TestPlanesAABB(planes, item.bounds) &&
                     (pass == Pass::Front || !r->DrawnInFront());
      if (!item.visible && !base) continue;
      item.mesh = mesh;
      item.shadowMesh = mesh->lowDetail.get();
      // Small on screen: the coarse copy, where the mesh has one.
      if (mesh->lowDetail && item.visible) {
        float dist = std::max((item.bounds.center - v.eye).Magnitude(), 0.01f);
        float pixels =
            item.bounds.extents.Magnitude() / dist * v.projection.At(1, 1) * 0.5f * static_cast<float>(gl.Height());
        if (pixels < kLowDetailPixels) item.mesh = mesh->lowDetail.get();
      }
      item.model = r->GetTransform()->LocalToWorldMatrix();
      const auto& mats = r->SharedMaterials();
      float flash = r->FlashAmount(now);
      int subs = std::max(1, mesh->SubMeshCount());
      for (int s = 0; s < subs; ++s) {
        const Material* m =
            mats.empty() ? nullptr : mats[static_cast<size_t>(std::min(s, static_cast<int>(mats.size()) - 1))].get();
        if (m) m = env.Resolve(m);
        item.subMesh = mesh->SubMeshCount() > 0 ? s : -1;
        item.color = m ? m->color : Color(0.8f, 0.8f, 0.8f, 1);
        if (r->Shade() != 1) {
          item.color.r *= r->Shade();
          item.color.g *= r->Shade();
          item.color.b *= r->Shade();
        }
        if (flash > 0) item.color = Color::Lerp(item.color, Color(1, 1, 1, item.color.a), flash);
        item.texture = m && m->texture ? m->texture.get() : nullptr;
        item.tiling = m ? m->tiling : 0;
        item.shine = m ? m->shine : 0;
        item.rim = m ? m->rim : 0;
        item.glow = m ? m->glow : 0;
        // See-through surfaces let the light through.
        item.castsShadow = item.color.a >= 0.5f && (!m || m->castsShadows);
        gl.DrawMesh(item);
      }
    }
    // Held items: their outline, drawn over the scene's depth so it reads through clutter; in
    // the pass that draws their bodies.
    for (Outline* o : Outline::Active()) {
      if (!seen(o)) continue;
      outlined = o->GetComponentsInChildren<Renderer>();
      for (Renderer* r : outlined) {
        const Mesh* mesh = r->DrawnMesh();
        if (!mesh || !r->Enabled() || r->DrawnInFront() != (pass == Pass::Front)) continue;
        gl.DrawOutline(*mesh, r->GetTransform()->LocalToWorldMatrix(), o->OutlineColor(), o->OutlineWidth() * 0.01f);
      }
    }
    // Effects and lines belong to the world.
    if (pass == Pass::Front) return;
    for (ParticleEffect* p : ParticleEffect::Active()) {
      if (!seen(p)) continue;
      particles.clear();
      p->Sample(now, particles);
      for (auto& q : particles) gl.DrawBillboard(q.position, q.size, q.color);
    }
    for (LineRenderer* l : LineRenderer::Active()) {
      if (l->PositionCount() < 2 || !seen(l)) continue;
      std::vector<Vector3> pts = l->WorldPositions();
      if (l->Loop() && !pts.empty()) pts.push_back(pts.front());
      gl.DrawLine(pts, l->StartWidth() * l->WidthMultiplier(), l->EndWidth() * l->WidthMultiplier(), l->StartColor(),
                  l->EndColor());
    }
  }

  // Walks the tree depth first, drawing a parent's graphics before its children so that children
  // land on top. An inactive object hides its whole subtree; a nearly transparent one skips only
  // its own graphics, and its children work out their own group alpha.
  void DrawUiObject(SceneObject* o, float scale) {
    if (!o->ActiveSelf()) return;
    float alpha = CanvasGroup::GroupAlpha(o);
    if (alpha > 0.001f) {
      for (auto& c : o->Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->Enabled()) continue;
        Rect r = g->ScreenRect();
        Color col = g->GetColor();
        // Group alpha multiplies the graphic's own: 0.8 in a group at 0.5 is drawn at 0.4.
        col.a *= alpha;
        if (auto* img = dynamic_cast<Image*>(g)) {
          GlRect gr{r.x, r.y, r.width, r.height};
          float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
          const Sprite* sp = img->GetSprite().get();
          if (sp && sp->texture) {
            Vector2 mn = sp->UvMin(), mx = sp->UvMax();
            u0 = mn.x;
            v0 = mn.y;
            u1 = mx.x;
            v1 = mx.y;
          }
          // The rectangle and its texture range are cut by the same fraction, so the picture is
          // cropped rather than squashed. A 200-pixel bar at 0.25 becomes 50 pixels wide and shows
          // the first quarter of its range. Vertical fills grow from the bottom, all others from
          // the left.
          if (img->GetType() == Image::Type::Filled) {
            float f = img->FillAmount();
            if (img->GetFillMethod() == Image::FillMethod::Vertical) {
              gr.h *= f;
              v1 = v0 + (v1 - v0) * f;
            } else {
              gr.w *= f;
              u1 = u0 + (u1 - u0) * f;
            }
          }
          if (gr.w <= 0 || gr.h <= 0) continue;
          // A sprite whose texture has no pixels is drawn as a plain rectangle in its colour, as
          // is an image with no sprite.
          if (sp && sp->texture && !sp->texture->Pixels().empty())
            gl.DrawImage(gr, col, sp->texture.get(), u0, v0, u1, v1);
          else
            gl.DrawRect(gr, col);
        } else if (auto* txt = dynamic_cast<Text*>(g)) {
          // `col` already includes the group alpha; it is passed again because the outline has a
          // colour of its own that still needs it.
          DrawTextLabel(*txt, r, col, alpha, scale);
        }
      }
    }
    for (auto& ch : o->Children()) DrawUiObject(ch.get(), scale);
  }

  // Centred in its rectangle, wrapped or shrunk to fit it, with its outline first.
  void DrawTextLabel(const Text& txt, const Rect& r, Color col, float alpha, float scale) {
    // Fitting measures with the same TextWidth that centres the lines below, so a line judged to
    // fit is placed by the same width.
    TextLines fit = FitText(txt.GetText(), static_cast<float>(txt.FontSize()) * scale, r.width, r.height,
                            [this](const std::string& s, float px) { return gl.TextWidth(s, px); });
    const float px = fit.pixelHeight, lh = fit.lineHeight;
    const float total = lh * static_cast<float>(fit.lines.size());
    // The rim shrinks with the text.
    const float rim = txt.OutlineWidth() * px / std::max(1.0f, static_cast<float>(txt.FontSize()));
    Color rimColor = txt.OutlineColor();
    rimColor.a *= alpha;
    for (size_t i = 0; i < fit.lines.size(); ++i) {
      const std::string& line = fit.lines[i];
      float x = r.x + (r.width - gl.TextWidth(line, px)) * 0.5f;
      // Starts from the top of the centred block, steps down one line height per line, then
      // centres a band of 0.72 of the text size within the line. With r.y 0, height 100, two lines
      // of 30 and text size 24, the baselines are 56.36 and 26.36.
      float y = r.y + (r.height + total) * 0.5f - lh * static_cast<float>(i + 1) + (lh - px * 0.72f) * 0.5f;
      // An outline of 2 on text set at 40 but fitted to 20 pixels gives a rim of 1 pixel.
      if (rim > 0 && rimColor.a > 0.001f) {
        // Eight shifted copies make the rim; 0.7 on both axes puts the diagonal ones about as far
        // out as the straight ones. They go first so the text itself covers their middle.
        static const float dirs[8][2] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                         {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
        for (const auto& d : dirs) gl.DrawText(line, x + d[0] * rim, y + d[1] * rim, px, rimColor);
      }
      gl.DrawText(line, x, y, px, col);
    }
  }

  void DrawUi() {
    std::vector<Canvas*> canvases;
    for (Canvas* c : Canvas::Active())
      if (c->Enabled() && c->IsRootCanvas()) canvases.push_back(c);
    // Lower sort orders are drawn first and so end up underneath; the stable sort keeps canvases
    // of equal order in their listed order from frame to frame. Nested canvases are left out of
    // the list because the walk reaches them as children.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->SortOrder() < b->SortOrder(); });
    for (Canvas* c : canvases) DrawUiObject(c->GetObject(), c->ScaleFactor());
  }

  // Runs after the canvases, so these labels lie on top. In a view 960 high, a label with top 10
  // and size 20 is drawn at y 930.
  void DrawOverlay() {
    for (const auto& l : Engine::Current().OverlayLabels()) {
      // Overlay rectangles are given from the top-left, like the immediate-mode GUI's.
      float y = static_cast<float>(gl.Height()) - l.top - static_cast<float>(l.fontSize);
      gl.DrawText(l.text, l.left, y, static_cast<float>(l.fontSize), l.color);
    }
  }
};

WindowSystem::WindowSystem() : _impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
WindowSystem::~WindowSystem() = default;

bool WindowSystem::Open(const WindowOptions& options, std::string& error) {
  _impl->options = options;
  if (!_impl->window.Open(options.width, options.height, "Beam Game", options.hidden, error)) return false;
  std::vector<uint8_t> ttf;
  if (options.fontAsset.empty()) {
    // The system's font, checked like one from the data folder.
    const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string bytes, why;
    if (ReadRegularFile(system, Font::kMaxFileBytes, bytes, why) != FileReadResult::Ok) {
      error = "font " + system + ": cannot be read" + (why.empty() ? "" : ": " + why);
      return false;
    }
    ttf.assign(bytes.begin(), bytes.end());
    if (!Font::CheckBakeable(ttf.data(), ttf.size(), why)) {
      error = "font " + system + ": not a usable TrueType font: " + why;
      return false;
    }
  } else {
    std::shared_ptr<Font> font = AssetStore::Load<Font>(options.fontAsset, error);
    if (!font) return false;
    ttf = font->Data();
  }
  RendererOptions ro;
  ro.msaaSamples = options.msaaSamples;
  ro.smoothEdges = options.smoothEdges;
  ro.shadows = options.shadows;
  ro.shadowMapSize = options.shadowMapSize;
  if (!_impl->gl.Init(ttf, error, ro)) return false;
  _impl->ttf = std::move(ttf);
  _impl->rendererOptions = ro;
  Screen::SetSize(_impl->window.Width(), _impl->window.Height());
  // A window fitted to a smaller display (or drawn at a display's pixel ratio) makes a picture
  // of another size than the one asked for: say so rather than leave it to be found.
  if (!options.screenshotPath.empty() &&
      (_impl->window.Width() != options.width || _impl->window.Height() != options.height))
    Log::Warning("screenshot " + options.screenshotPath + ": " + std::to_string(_impl->window.Width()) + "x" +
                 std::to_string(_impl->window.Height()) + " pixels, not the " + std::to_string(options.width) + "x" +
                 std::to_string(options.height) + " asked for: the window was fitted to the display");
  _impl->open = true;
  return true;
}

bool WindowSystem::IsOpen() const { return _impl->open; }
bool WindowSystem::ScreenshotDone() const { return _impl->screenshotDone; }
const std::string& WindowSystem::ScreenshotError() const { return _impl->screenshotError; }

void WindowSystem::ProcessInput() { ReadWindow(false); }

void WindowSystem::PausedFrame() {
  ReadWindow(true);
  Render();
}

void WindowSystem::ReadWindow(bool paused) {
  if (!_impl->open) return;
  std::vector<WindowEvent> events;
  _impl->window.Poll(events);
  for (const WindowEvent& e : events) {
    Vector2 p(e.x, e.y);
    switch (e.kind) {
      case WindowEvent::Kind::Quit:
      case WindowEvent::Kind::KeyEscape:
        Application::Quit();
        break;
      // While paused the game takes no presses or drags (the click that brings the window
      // back is not a touch); a release still ends a press, once the game goes on.
      case WindowEvent::Kind::PointerDown:
        if (!paused) Pointer::Press(p);
        break;
      case WindowEvent::Kind::PointerMove:
        if (Pointer::IsHeld() && !paused) Pointer::Move(p);
        break;
      case WindowEvent::Kind::PointerUp:
        if (Pointer::IsHeld()) Pointer::Release(p);
        break;
      case WindowEvent::Kind::FocusLost:
        Application::SetPaused(true);
        break;
      case WindowEvent::Kind::FocusGained:
        Application::SetPaused(false);
        break;
      case WindowEvent::Kind::Resized:
        Screen::SetSize(e.width, e.height);
        break;
      case WindowEvent::Kind::ContextRestored: {
        // Only the pictures were lost: the scene and its state are as they were.
        std::string error;
        _impl->gl.Forget();
        if (!_impl->gl.Init(_impl->ttf, error, _impl->rendererOptions))
          Application::Fail("the restored GL context could not be set up again: " + error);
        else
          Log::Info("the GL context was lost and has been restored");
        break;
      }
      case WindowEvent::Kind::None:
        break;
    }
  }
}

void WindowSystem::SetDrawing(bool on) { _impl->drawing = on; }

void WindowSystem::Render() {
  if (!_impl->open || !_impl->drawing) return;
  GlRenderer& gl = _impl->gl;
  std::vector<Camera*> bases;
  for (Camera* c : Camera::AllCameras())
    if (c->Enabled() && c->RenderType() == CameraRenderType::Base) bases.push_back(c);
  std::stable_sort(bases.begin(), bases.end(), [](Camera* a, Camera* b) { return a->Depth() < b->Depth(); });
  Color clear = bases.empty() ? Color(0.1f, 0.1f, 0.12f, 1) : bases.front()->BackgroundColor();
  gl.BeginFrame(_impl->window.Width(), _impl->window.Height(), clear);
  for (Camera* base : bases) {
    _impl->DrawView(base, true);
    // Overlay views (the gun before the eye) take no shadow of their own.
    bool baseGathered = true;
    // What is held before the eye goes over the world's depth, so nothing of it hides it.
    if (Impl::AnyInFront(base)) {
      gl.ClearDepth(baseGathered);
      baseGathered = false;
      _impl->DrawView(base, false, Impl::Pass::Front);
    }
    for (Camera* overlay : base->CameraStack()) {
      if (!overlay || !overlay->Enabled() || !overlay->GetObject()->ActiveInHierarchy()) continue;
      gl.ClearDepth(baseGathered);
      baseGathered = false;
      _impl->DrawView(overlay, false);
    }
    gl.FlushView(baseGathered);
  }
  _impl->DrawUi();
  _impl->DrawOverlay();
  gl.EndFrame();
  const WindowOptions& o = _impl->options;
  if (!o.screenshotPath.empty() && !_impl->screenshotDone && Time::FrameCount() >= o.screenshotFrame) {
    std::string error;
    if (_impl->window.SavePng(o.screenshotPath, error)) {
      Log::Info("screenshot saved: " + o.screenshotPath);
    } else {
      Log::Error(error);
      _impl->screenshotError = error;
    }
    _impl->screenshotDone = true;
  }
  if (_impl->captureNext) {
    _impl->captured = _impl->window.ReadPixels();
    _impl->captureNext = false;
  }
  _impl->window.Swap();
}

// Only sets the request; the pixels are there after the next Render and stay until another capture
// replaces them.
void WindowSystem::RequestCapture() { _impl->captureNext = true; }
const std::vector<unsigned char>& WindowSystem::CapturedPixels() const { return _impl->captured; }
int WindowSystem::DrawCalls() const { return _impl->gl.DrawCalls(); }
GameWindow& WindowSystem::Window() { return _impl->window; }
int WindowSystem::Width() const { return _impl->window.Width(); }
int WindowSystem::Height() const { return _impl->window.Height(); }
