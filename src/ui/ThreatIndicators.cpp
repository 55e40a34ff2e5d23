#include "ui/ThreatIndicators.h"

#include <algorithm>
#include <cmath>

#include "enemies/Enemy.h"
#include "enemies/RagdollEntity.h"
#include "grab/CameraRotator.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {
// The enemy's middle, where a player looks for it.
constexpr float BodyHeight = 1.0f;

bool Standing(Enemy* e) {
  if (!e->GetObject()->ActiveInHierarchy()) return false;
  RagdollEntity* r = e->Ragdoll();
  return !(r && r->IsEnabled());
}

// Where a ray from the centre along `d` (normalised device units) leaves a box of half sizes
// `half` around the centre.
Vector2 OnEdge(Vector2 d, Vector2 half) {
  const float sx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e9f;
  const float sy = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e9f;
  return d * std::min(sx, sy);
}
}  // namespace

float ThreatIndicators::UrgencyAt(float distance) const {
  const float span = std::max(1e-3f, _farDistance - _nearDistance);
  return Mathf::Clamp01((_farDistance - distance) / span);
}

void ThreatIndicators::PostUpdate() {
  _marks.clear();
  Camera* camera = Camera::Main();
  if (!camera) {
    HideFrom(0);
    return;
  }
  const Rect screen = camera->PixelRect();
  const float scale = RectTransform::ScaleOf(GetObject());
  const float margin = _margin * scale;
  const Vector2 centre = screen.center();
  const Vector2 half(std::max(1.0f, screen.width * 0.5f - margin), std::max(1.0f, screen.height * 0.5f - margin));
  const Transform* eye = camera->GetTransform();
  const Vector2 angles = camera->HalfAnglesAt(screen.width, screen.height);
  const CameraRotator* rotator = camera->GetComponent<CameraRotator>();
  const float tanUp = std::tan(angles.x * Mathf::Deg2Rad), tanAcross = std::tan(angles.y * Mathf::Deg2Rad);

  for (Enemy* e : Engine::Current().FindAllActive<Enemy>()) {
    if (!Standing(e)) continue;
    const Vector3 at = e->GetTransform()->Position() + Vector3(0, BodyHeight, 0);
    const Vector3 vp = camera->WorldToViewportPoint(at);
    if (vp.z > 0 && vp.x >= 0 && vp.x <= 1 && vp.y >= 0 && vp.y <= 1) continue;
    // In the camera's frame: x right, y up, z ahead.
    const Vector3 local = Quaternion::Inverse(eye->Rotation()) * (at - eye->Position());
    Vector2 d;
    if (local.z > 0.1f) {
      // Ahead but outside: the way from the centre to where it would show.
      d = Vector2(local.x / (local.z * tanAcross), local.y / (local.z * tanUp));
    } else {
      // Beside or behind: turning is sideways, towards the nearer side.
      d = Vector2(local.x >= 0 ? 1.0f : -1.0f, 0);
    }
    // The view's yaw is limited: where the nearer way runs into a limit, the mark points the
    // way round that the view can actually turn.
    if (rotator) {
      const float turn = rotator->ReachableYaw(rotator->HeadingOf(at)) - rotator->EulerAngles().y;
      if (std::fabs(turn) > 1e-3f && (turn > 0) != (d.x > 0)) d = Vector2(turn > 0 ? 1.0f : -1.0f, 0);
    }
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    d = len > 1e-6f ? d / len : Vector2(1, 0);
    Vector3 flat = at - eye->Position();
    flat.y = 0;
    const float distance = flat.Magnitude();
    ThreatMark mark;
    mark.direction = d;
    mark.screenPos = centre + OnEdge(d, half);
    mark.urgency = UrgencyAt(distance);
    mark.enemy.Reset(e);
    _marks.push_back(mark);
  }
  // The nearest last, so that it is drawn on top where marks meet.
  std::stable_sort(_marks.begin(), _marks.end(),
                   [](const ThreatMark& a, const ThreatMark& b) { return a.urgency < b.urgency; });
  for (size_t i = 0; i < _marks.size(); ++i) Place(i, _marks[i]);
  HideFrom(_marks.size());
}

void ThreatIndicators::Place(size_t index, const ThreatMark& mark) {
  while (_shown.size() <= index) {
    auto make = [&](const char* name, const std::shared_ptr<Sprite>& sprite) {
      SceneObject* o = SceneObject::Create(name, GetTransform());
      o->SetLayer(GetObject()->Layer());
      auto* rect = o->AddComponent<RectTransform>();
      rect->SetAnchorMin({0, 0});
      rect->SetAnchorMax({0, 0});
      auto* image = o->AddComponent<Image>();
      image->SetSprite(sprite);
      // Marks inform; they never take a touch meant for the view.
      image->SetRaycastTarget(false);
      return image;
    };
    Shown s;
    s.marker.Reset(make("Threat", _marker));
    s.arrow.Reset(make("ThreatArrow", _arrows.empty() ? nullptr : _arrows[0]));
    _shown.push_back(s);
  }
  Shown& s = _shown[index];
  if (!s.marker || !s.arrow) return;
  const float scale = RectTransform::ScaleOf(GetObject());
  const Rect area = RectTransform::ScreenRectOf(GetObject());
  const float size = _farSize + (_nearSize - _farSize) * mark.urgency;
  const Color color = Color::Lerp(_farColor, _nearColor, mark.urgency);
  // Canvas units from this object's bottom-left corner.
  const Vector2 at((mark.screenPos.x - area.x) / scale, (mark.screenPos.y - area.y) / scale);
  auto put = [&](Image* image, Vector2 position, float side) {
    image->GetObject()->SetActive(true);
    image->SetColor(color);
    RectTransform* rect = image->GetRectTransform();
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta({side, side});
  };
  put(s.marker.Get(), at, size);
  // The arrow sits between the marker and the edge, pointing out.
  const float arrowSide = size * 0.6f;
  put(s.arrow.Get(), at + mark.direction * (size * 0.5f + arrowSide * 0.45f), arrowSide);
  if (!_arrows.empty()) {
    float angle = std::atan2(mark.direction.y, mark.direction.x) * Mathf::Rad2Deg;
    int octant = static_cast<int>(std::lround(angle / 45.0f));
    octant = ((octant % 8) + 8) % 8;
    s.arrow->SetSprite(_arrows[static_cast<size_t>(octant) % _arrows.size()]);
  }
}

void ThreatIndicators::HideFrom(size_t index) {
  for (size_t i = index; i < _shown.size(); ++i) {
    if (_shown[i].marker) _shown[i].marker->GetObject()->SetActive(false);
    if (_shown[i].arrow) _shown[i].arrow->GetObject()->SetActive(false);
  }
}

void ThreatIndicators::OnDisable() {
  _marks.clear();
  HideFrom(0);
}

void ThreatIndicators::Reflect(TypeBuilder<ThreatIndicators>& t) {
  t.Field("_marker", &ThreatIndicators::_marker)
      .Field("_arrows", &ThreatIndicators::_arrows)
      .Field("_farSize", &ThreatIndicators::_farSize)
      .Field("_nearSize", &ThreatIndicators::_nearSize)
      .Field("_margin", &ThreatIndicators::_margin)
      .Field("_nearDistance", &ThreatIndicators::_nearDistance)
      .Field("_farDistance", &ThreatIndicators::_farDistance)
      .Field("_farColor", &ThreatIndicators::_farColor)
      .Field("_nearColor", &ThreatIndicators::_nearColor);
}
