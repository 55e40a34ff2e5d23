#pragma once
// A horizontal slider of the settings: press or drag anywhere on its track to set a value
// between 0 and 1. The fill and the handle follow at once; ValueChanged is raised at each
// move (the setting applies live) and ValueCommitted once the finger lets go (the setting is
// stored then, not at every move).

#include <string>

#include "platform/core/Event.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"

class SettingSlider : public Behaviour, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
 public:
  float Value() const { return _value; }
  // Sets the value and its look without raising an event.
  void SetValue(float value);
  // The text beside it (a percent, a factor); a slider without a label ignores it.
  void SetLabel(const std::string& text);

  Event<float> ValueChanged;
  Event<float> ValueCommitted;

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  static void Reflect(TypeBuilder<SettingSlider>& t);

 private:
  void MoveTo(Vector2 screenPoint);
  void UpdateLook();

  Ref<Image> _track;   // the area that takes the finger
  Ref<Image> _fill;    // filled horizontally up to the value
  Ref<Image> _handle;  // centred on the value along the track
  Ref<Text> _label;    // optional
  float _value = 1;
  bool _pressed = false;
};
