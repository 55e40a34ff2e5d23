#pragma once
// The clip player: a list of clips, one of which plays at a time, chosen by name.

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class Animation : public Behaviour {
 public:
  // The default clip (played by Play() and, when set to, on enabling).
  AnimationClip* Clip() const { return _clip.get(); }
  void SetClip(std::shared_ptr<AnimationClip> c) { _clip = std::move(c); }
  const std::vector<std::shared_ptr<AnimationClip>>& Clips() const { return _clips; }
  void AddClip(std::shared_ptr<AnimationClip> c);
  int GetClipCount() const { return static_cast<int>(_clips.size()); }
  // The clip of that name (exact comparison), or none.
  AnimationClip* GetClip(const std::string& name) const;
  bool PlayAutomatically() const { return _playAutomatically; }
  void SetPlayAutomatically(bool v) { _playAutomatically = v; }

  // Starts the clip from its beginning; false with an error in the log when it is missing.
  bool Play();
  bool Play(const std::string& name);
  void Stop();
  bool IsPlaying() const { return _playing != nullptr; }
  bool IsPlaying(const std::string& name) const { return _playing && _playing->name == name; }
  AnimationClip* PlayingClip() const { return _playing.get(); }
  float PlayingTime() const { return _time; }

  // One step: advance, fire events, apply the pose; a clip that does not loop stops at its end.
  void Tick(float dt);

  void OnEnable() override;
  void Update() override;
  static void Reflect(TypeBuilder<Animation>& t);

 private:
  std::shared_ptr<AnimationClip> _clip;
  std::vector<std::shared_ptr<AnimationClip>> _clips;
  bool _playAutomatically = false;
  std::shared_ptr<AnimationClip> _playing;
  float _time = 0;
  AnimationBinding _binding;  // the sampled clip's curves bound to transforms
  bool _fresh = false;
};
