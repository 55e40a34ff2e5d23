#include "ui/OnOffSettings.h"

#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace {
RectTransform* RectOf(Image* img) { return img ? img->GetRectTransform() : nullptr; }

void SetHandleX(Image* handle, float x) {
  if (RectTransform* rt = RectOf(handle)) rt->SetAnchoredPosition({x, rt->AnchoredPosition().y});
}
}  // namespace

void OnOffSettings::StateComponents::ForceEnable(Image* back, Image* handle) const {
  back->SetColor(_background);
  handle->SetColor(_handle);
  SetHandleX(handle, _xPos);
}

Routine OnOffSettings::StateComponents::Enable(Ref<Image> back, Ref<Image> handle, bool force) const {
  // The routine keeps its own copy of the look, so it does not depend on this record.
  return Slide(*this, std::move(back), std::move(handle), force);
}

Routine OnOffSettings::StateComponents::Slide(StateComponents state, Ref<Image> back, Ref<Image> handle, bool force) {
  if (force) {
    state.ForceEnable(back.Get(), handle.Get());
    co_return;
  }
  RectTransform* rt = RectOf(handle.Get());
  float startX = rt ? rt->AnchoredPosition().x : 0;
  // The share of the way still to go: from the other end (-_xPos) it is all of it.
  float duration = SwitchTime * Mathf::InverseLerp(state._xPos, -state._xPos, startX);
  Color startBack = back->GetColor();
  Color startHandle = handle->GetColor();
  float elapsed = 0;
  while (elapsed < duration) {
    // Real time: the switches sit on the settings panel, which stops game time while open.
    elapsed += Time::UnscaledDeltaTime();
    float t = elapsed / duration;
    if (back) back->SetColor(Color::Lerp(startBack, state._background, t));
    if (handle) {
      handle->SetColor(Color::Lerp(startHandle, state._handle, t));
      SetHandleX(handle.Get(), Mathf::Lerp(startX, state._xPos, t));
    }
    co_await NextFrame();
  }
}

void OnOffSettings::StateComponents::Reflect(RecordBuilder<StateComponents>& r) {
  r.Field("_background", &StateComponents::_background)
      .Field("_handle", &StateComponents::_handle)
      .Field("_xPos", &StateComponents::_xPos);
}

void OnOffSettings::Start() { _button->onClick.Subscribe(this, &OnOffSettings::OnClickChangeState); }

void OnOffSettings::SetState(bool state) {
  _isEnabled = state;
  UpdateContent(true);
}

void OnOffSettings::OnClickChangeState() {
  _isEnabled = !_isEnabled;
  // Subscribers run before the look starts to change.
  ChangeStateEvent.Invoke(_isEnabled);
  UpdateContent(false);
}

void OnOffSettings::UpdateContent(bool force) {
  if (_switchCor) StopRoutine(_switchCor);
  const StateComponents& state = _isEnabled ? _on : _off;
  // An inactive switch runs no routines; it takes its look at once and shows it when it
  // appears.
  if (!GetObject()->ActiveInHierarchy()) {
    state.ForceEnable(_background.Get(), _handle.Get());
    return;
  }
  _switchCor = StartRoutine(state.Enable(_background, _handle, force));
}

void OnOffSettings::Reflect(TypeBuilder<OnOffSettings>& t) {
  t.Field("_on", &OnOffSettings::_on)
      .Field("_off", &OnOffSettings::_off)
      .Field("_button", &OnOffSettings::_button)
      .Field("_background", &OnOffSettings::_background)
      .Field("_handle", &OnOffSettings::_handle)
      .Field("_isEnabled", &OnOffSettings::_isEnabled)
      .Method("SetState", &OnOffSettings::SetState);
}
