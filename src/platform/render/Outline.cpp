#include "platform/render/Outline.h"

void Outline::Reflect(TypeBuilder<Outline>& t) {
  t.Field("color", &Outline::_color).Field("width", &Outline::_width).MoreThan(0);
}
REGISTER_COMPONENT(Outline, "Outline");
