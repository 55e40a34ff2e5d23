/*
 * Plays one clip at a time on its own object: Play picks the clip and rewinds, Update drives Tick,
 * and Tick fires the events passed before it samples the pose. `_playing` shares ownership of the
 * clip and doubles as the playing flag, cleared by Stop or at the end of a clip that does not
 * loop.
 */
#include "platform/animation/Animation.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"

void Animation::AddClip(std::shared_ptr<AnimationClip> c) {
  if (!c) return;
  for (auto& e : _clips)
    if (e == c) return;
  _clips.push_back(std::move(c));
}

AnimationClip* Animation::GetClip(const std::string& name) const {
  for (auto& c : _clips)
    if (c && c->name == name) return c.get();
  if (_clip && _clip->name == name) return _clip.get();
  return nullptr;
}

bool Animation::Play() {
  if (!_clip) return false;
  _playing = _clip;
  _binding = {};  // a clip gone since may have left its address to this one
  _time = 0;
  _fresh = true;
  return true;
}

bool Animation::Play(const std::string& name) {
  std::shared_ptr<AnimationClip> found;
  for (auto& c : _clips)
    if (c && c->name == name) found = c;
  if (!found && _clip && _clip->name == name) found = _clip;
  if (!found) {
    Log::Error("Animation on " + GetObject()->Path() + ": no clip named " + name);
    return false;
  }
  _playing = found;
  _binding = {};
  _time = 0;
  _fresh = true;
  return true;
}

void Animation::Stop() {
  _playing.reset();
  _fresh = false;
}

void Animation::Tick(float dt) {
  if (!_playing) return;
  // This copy keeps the clip alive while its events run; `self` tells afterwards whether one of
  // them destroyed this component.
  std::shared_ptr<AnimationClip> clip = _playing;
  Ref<Animation> self(this);
  auto fire = [&](const AnimationEvent& e) { SendAnimationEvent(GetObject(), e, clip->name); };
  // The first step after Play ignores dt and stays at time 0, so events at 0 fire and the opening
  // pose is shown.
  if (_fresh) {
    _fresh = false;
    clip->ForEachEventBetween(_time, _time, true, fire);
  } else {
    float prev = _time;
    _time += dt;
    clip->ForEachEventBetween(prev, _time, false, fire);
  }
  // An event may have stopped this clip or started another.
  if (!self || _playing != clip) return;
  clip->Sample(GetTransform(), _time, _binding);
  // Stopping comes after sampling, so an overshoot still leaves the last pose: with length 1, a
  // step from 0.95 to 1.05 samples at 1.
  if (!clip->loop && _time >= clip->length) _playing.reset();
}

void Animation::OnEnable() {
  if (_playAutomatically && _clip) Play();
}

void Animation::Update() { Tick(Time::DeltaTime()); }

void Animation::Reflect(TypeBuilder<Animation>& t) {
  t.Field("clip", &Animation::_clip)
      .Field("clips", &Animation::_clips)
      .Field("playAutomatically", &Animation::_playAutomatically);
}
