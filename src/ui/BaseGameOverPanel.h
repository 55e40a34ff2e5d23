#pragma once
// Base of the panels that end or suspend a level. A panel animates in and out with its
// "Show" and "Close" clips, keeps its closing controls invisible and inert until a second
// after it has appeared, and only one panel of any kind is up at a time: a panel counts as
// shown while its object is active.

#include <memory>

#include "foundation/IGameOverPresenter.h"
#include "platform/animation/Animation.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/CanvasGroup.h"

class BaseGameOverPanel : public Behaviour, public IGameOverPresenter {
 public:
  void Show() override;
  void Hide() override;
  bool CanBeClosed() const { return _canBeClosed; }

 protected:
  virtual void OnShowCompleted() = 0;
  virtual void OnHideCompleted() = 0;

  template <class T>
  static void ReflectPanel(TypeBuilder<T>& t) {
    t.Field("_animation", static_cast<Ref<Animation> T::*>(&BaseGameOverPanel::_animation))
        .Required()
        .Field("_skipUI", static_cast<Ref<CanvasGroup> T::*>(&BaseGameOverPanel::_skipUI))
        .Required()
        .Field("_showSound", static_cast<std::shared_ptr<AudioClip> T::*>(&BaseGameOverPanel::_showSound))
        .Method("Show", static_cast<void (T::*)()>(&BaseGameOverPanel::Show))
        .Method("Hide", static_cast<void (T::*)()>(&BaseGameOverPanel::Hide));
  }

  Ref<Animation> _animation;
  Ref<CanvasGroup> _skipUI;
  // Played through the audio service as the panel comes up (the win and lose jingles).
  std::shared_ptr<AudioClip> _showSound;
  bool _canBeClosed = false;
};
