/*
 * Turns a press or drag along the track into a value from 0 to 1 and draws it. Pointer input goes
 * through MoveTo, which stores the value, redraws and raises ValueChanged; the release raises
 * ValueCommitted. SetValue only clamps and redraws.
 */
#include "ui/SettingSlider.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

void SettingSlider::SetValue(float value) {
  _value = std::clamp(value, 0.0f, 1.0f);
  UpdateLook();
}

void SettingSlider::SetLabel(const std::string& text) {
  if (_label) _label->SetText(text);
}

void SettingSlider::UpdateLook() {
  if (_fill) _fill->SetFillAmount(_value);
  if (!_handle || !_track) return;
  RectTransform* handle = _handle->GetRectTransform();
  RectTransform* track = _track->GetRectTransform();
  if (!handle || !track) return;
  // The handle is a child of the track, anchored at its middle.
  const float width = track->GetRect().width;
  Vector2 p = handle->AnchoredPosition();
  // On a track 200 wide, 0.75 puts the handle at 50, and 0 puts it at -100, the left end.
  p.x = (_value - 0.5f) * width;
  handle->SetAnchoredPosition(p);
}

void SettingSlider::MoveTo(Vector2 screenPoint) {
  if (!_track) return;
  const Rect r = _track->ScreenRect();
  // Keeps the division below away from a zero width.
  if (r.width <= 0) return;
  const float v = std::clamp((screenPoint.x - r.x) / r.width, 0.0f, 1.0f);
  // A finger dragged on past the end stays clamped to the same value and raises no further event.
  if (v == _value) return;
  _value = v;
  UpdateLook();
  ValueChanged.Invoke(_value);
}

void SettingSlider::OnPointerDown(PointerEventData& e) {
  _pressed = true;
  MoveTo(e.position);
}

void SettingSlider::OnDrag(PointerEventData& e) {
  if (_pressed) MoveTo(e.position);
}

void SettingSlider::OnPointerUp(PointerEventData& e) {
  if (!_pressed) return;
  _pressed = false;
  ValueCommitted.Invoke(_value);
}

void SettingSlider::Reflect(TypeBuilder<SettingSlider>& t) {
  t.Field("_track", &SettingSlider::_track)
      .Field("_fill", &SettingSlider::_fill)
      .Field("_handle", &SettingSlider::_handle)
      .Field("_label", &SettingSlider::_label)
      .Field("_value", &SettingSlider::_value);
}
