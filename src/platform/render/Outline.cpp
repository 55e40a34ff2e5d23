/*
 * Keeps the shared list of outlines in step with enabling and disabling, and exposes the look's
 * two fields for reflection.
 */
#include "platform/render/Outline.h"

#include "platform/core/ActiveList.h"

namespace {
ActiveList<Outline> s_active;
}  // namespace

void Outline::OnEnable() { s_active.Add(this); }
void Outline::OnDisable() { s_active.Remove(this); }
const std::vector<Outline*>& Outline::Active() { return s_active.Items(); }

void Outline::Reflect(TypeBuilder<Outline>& t) {
  t.Field("color", &Outline::_color).Field("width", &Outline::_width).MoreThan(0);
}
