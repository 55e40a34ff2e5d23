/*
 * Shows the level's reward as it is earned, one rising "+amount" text per felled enemy. GameFeel's
 * event leads to Pop, which works out the share, adds it to the running total and places a text
 * where the enemy was on the screen; Update animates the texts and removes them. The total returns
 * to zero when the win panel shows, so the next level starts from a full reward.
 */
#include "ui/KillPopups.h"

#include <algorithm>
#include <string>

#include "enemies/Enemy.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/CameraService.h"
#include "services/GameFeel.h"
#include "ui/YouWinPanel.h"

void KillPopups::Reflect(TypeBuilder<KillPopups>& t) {
  t.Field("_color", &KillPopups::_color)
      .Field("_fontSize", &KillPopups::_fontSize)
      .AtLeast(1)
      .Field("_rise", &KillPopups::_rise)
      .Field("_lifetime", &KillPopups::_lifetime)
      .MoreThan(0)
      .Field("_popScale", &KillPopups::_popScale)
      .AtLeast(0);
}

void KillPopups::Start() {
  if (GameFeel* feel = GameFeel::Instance()) {
    feel->FelledAt.Subscribe(this, &KillPopups::OnFelled);
    _subscribed = true;
  }
  // A new level's kills share a new reward: the count starts over once the win is shown.
  YouWinPanel::Showing->Subscribe(this, &KillPopups::OnLevelShown);
}

void KillPopups::OnDestroy() {
  // GameFeel may have been missing at Start or be gone by now, so both are checked.
  if (_subscribed)
    if (GameFeel* feel = GameFeel::Instance()) feel->FelledAt.Unsubscribe(this, &KillPopups::OnFelled);
  YouWinPanel::Showing->Unsubscribe(this, &KillPopups::OnLevelShown);
}

void KillPopups::OnLevelShown() { _shown = 0; }

void KillPopups::OnFelled(Vector3 world) { Pop(world); }

int KillPopups::Pop(Vector3 world) {
  // Enemies still standing (this one has already fallen): each gets an even share of what is
  // left, the last kill all of it.
  int standing = 0;
  for (Enemy* e : engine().FindAllActive<Enemy>())
    if (e->IsActiveAndEnabled() && e->Standing()) ++standing;
  // Never negative, even if the reward has become smaller than what was already shown.
  const int left = std::max(0, YouWinPanel::MoneyReward - _shown);
  // With a reward of 100 and three enemies, the first kill leaves two standing and gives 100 / 3 =
  // 33, the second 67 / 2 = 33, and the last the remaining 34, so rounding loses nothing.
  const int share = standing == 0 ? left : left / (standing + 1);
  // Counted before the camera checks, so a kill that shows no text still uses up its share.
  _shown += share;
  if (share <= 0) return 0;
  Camera* camera = CameraService::Instance() ? CameraService::Instance()->Main() : nullptr;
  if (!camera) return share;
  Vector3 v = camera->WorldToViewportPoint(world);
  if (v.z <= 0) return share;  // behind the eye
  SceneObject* o = SceneObject::Create("KillPopup", GetTransform());
  auto* rect = o->AddComponent<RectTransform>();
  // Kept off the screen's edges, so a kill outside the view still shows its text at the border.
  Vector2 anchor{std::clamp(v.x, 0.08f, 0.92f), std::clamp(v.y, 0.05f, 0.9f)};
  rect->SetAnchorMin(anchor);
  rect->SetAnchorMax(anchor);
  rect->SetPivot({0.5f, 0.5f});
  rect->SetSizeDelta({320, 100});
  auto* text = o->AddComponent<Text>();
  text->SetText("+" + std::to_string(share));
  text->SetFontSize(_fontSize);
  text->SetColor(_color);
  text->SetOutline(4, Color(0.25f, 0.12f, 0, 0.9f));
  text->SetRaycastTarget(false);
  _popups.push_back({Ref<Text>(text), anchor, 0});
  // Gives the new text its starting scale, position and colour at once instead of at the next
  // update.
  Update();
  return share;
}

void KillPopups::Update() {
  const float dt = Time::UnscaledDeltaTime();
  for (size_t i = 0; i < _popups.size();) {
    Popup& p = _popups[i];
    p.age += dt;
    Text* text = p.text.Get();
    if (!text || p.age >= _lifetime) {
      if (text) Engine::Current().Destroy(text->GetObject());
      // The next popup moves into this index, so i stays; p must not be used after the erase.
      _popups.erase(_popups.begin() + static_cast<long>(i));
      continue;
    }
    // The pop is over at a sixth of the lifetime; at half of it the text has risen three quarters
    // of the way and starts to fade.
    const float u = p.age / _lifetime;
    // Pops in large, settles at once, then rises and fades over the second half.
    const float pop = 1 + (_popScale - 1) * std::max(0.0f, 1 - u * 6);
    text->GetRectTransform()->SetAnchoredPosition({0, _rise * (1 - (1 - u) * (1 - u))});
    text->GetObject()->GetTransform()->SetLocalScale({pop, pop, 1});
    Color c = _color;
    c.a *= u < 0.5f ? 1 : 1 - (u - 0.5f) * 2;
    text->SetColor(c);
    ++i;
  }
}
