#include "platform/ui/Text.h"

void Text::Reflect(TypeBuilder<Text>& t) {
  t.Field("text", &Text::_text).Field("fontSize", &Text::_fontSize);
  ReflectGraphic(t);
}
REGISTER_COMPONENT(Text, "Text");
