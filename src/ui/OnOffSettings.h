#pragma once
// An on/off switch: a button with a background and a sliding handle whose colours and
// position follow the state with a short slide.

#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

class OnOffSettings : public Behaviour {
 public:
  // The look of one state. The other state's handle sits at the mirror image, -_xPos.
  class StateComponents {
   public:
    // The routine that turns `back` and `handle` to this look; with `force` at once,
    // inside the start call.
    Routine Enable(Ref<Image> back, Ref<Image> handle, bool force = false) const;
    void ForceEnable(Image* back, Image* handle) const;

    static void Reflect(RecordBuilder<StateComponents>& r);

    Color _background = Color::white();
    Color _handle = Color::white();
    float _xPos = 0;

   private:
    static Routine Slide(StateComponents state, Ref<Image> back, Ref<Image> handle, bool force);
  };

  // A full slide from one end to the other takes this long.
  static constexpr float SwitchTime = 0.1f;

  // Sets the state and its look at once, without raising ChangeStateEvent.
  void SetState(bool state);
  bool IsEnabled() const { return _isEnabled; }

  // Raised with the new state when the user toggles the switch.
  Event<bool> ChangeStateEvent;

  void Start() override;
  static void Reflect(TypeBuilder<OnOffSettings>& t);

 private:
  void UpdateContent(bool force = false);
  void OnClickChangeState();

  StateComponents _on;
  StateComponents _off;
  Ref<Button> _button;
  Ref<Image> _background;
  Ref<Image> _handle;
  bool _isEnabled = false;
  RoutineHandle _switchCor;
};
