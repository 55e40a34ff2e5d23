#include "grab/SlowableObject.h"

void SlowableObject::Reflect(TypeBuilder<SlowableObject>& t) {
  t.Base<TakeableObject>()
      .Field("_speedMultiplier", &SlowableObject::_speedMultiplier)
      .Field("_time", &SlowableObject::_time);
}
REGISTER_COMPONENT(SlowableObject, "SlowableObject");
