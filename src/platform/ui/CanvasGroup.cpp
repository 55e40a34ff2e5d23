#include "platform/ui/CanvasGroup.h"

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::_alpha)
      .Field("interactable", &CanvasGroup::_interactable)
      .Field("blocksRaycasts", &CanvasGroup::_blocksRaycasts);
}
REGISTER_COMPONENT(CanvasGroup, "CanvasGroup");
