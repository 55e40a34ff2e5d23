#include "ui/BaseGameOverPanel.h"

#include "foundation/AnimationExtensions.h"
#include "foundation/BehaviourExtensions.h"
#include "foundation/CoroutineHelper.h"
#include "platform/core/Engine.h"
#include "services/AudioService.h"
#include "ui/SettingsPanel.h"

void BaseGameOverPanel::Show() {
  if (Engine::Current().FindFirstActive<BaseGameOverPanel>()) return;
  // Not under the settings panel: the panel comes up once the player has closed it.
  if (SettingsPanel* settings = Engine::Current().FindFirstActive<SettingsPanel>()) {
    Ref<BaseGameOverPanel> self(this);
    settings->AfterClose([self] {
      if (self) self->Show();
    });
    return;
  }
  _skipUI->SetAlpha(0);
  GetObject()->SetActive(true);
  if (AudioService* audio = AudioService::Instance()) audio->PlaySound(_showSound);
  _canBeClosed = false;
  AnimationExtensions::Play(&*_animation, "Show", this, [this] {
    BehaviourExtensions::DelayedAction(this, 1.0f, [this] {
      _canBeClosed = true;
      StartRoutine(CoroutineHelper::SmoothAlpha(_skipUI, 1.0f, 1.0f));
    });
    OnShowCompleted();
  });
}

void BaseGameOverPanel::Hide() {
  if (!_canBeClosed) return;
  // A second Hide during the close clip schedules a second completion, but deactivating
  // the panel ends it: the completion runs once.
  AnimationExtensions::Play(&*_animation, "Close", this, [this] {
    GetObject()->SetActive(false);
    OnHideCompleted();
  });
}
