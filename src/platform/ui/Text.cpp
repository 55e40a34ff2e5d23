/*
 * Binds the label's own fields to names, then hands the builder to ReflectGraphic.
 */
#include "platform/ui/Text.h"

void Text::Reflect(TypeBuilder<Text>& t) {
  t.Field("text", &Text::_text)
      .Field("fontSize", &Text::_fontSize)
      .Field("outlineWidth", &Text::_outlineWidth)
      .Field("outlineColor", &Text::_outlineColor);
  ReflectGraphic(t);
}
