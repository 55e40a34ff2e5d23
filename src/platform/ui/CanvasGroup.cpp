/*
 * Works out the alpha and input flags an object gets from the canvas groups on it and above it.
 * The three queries share one upward walk and differ in their visitor; with no enabled group they
 * give 1 or true.
 */
#include "platform/ui/CanvasGroup.h"

#include <vector>

namespace {
// Visits the groups that apply to o, nearest first; the visitor returns false to stop.
template <class F>
void ForEachGroup(const SceneObject* o, F visit) {
  std::vector<CanvasGroup*> groups;
  for (; o; o = o->ParentObject()) {
    groups.clear();
    o->GetComponents(groups);
    bool stop = false;
    for (CanvasGroup* g : groups) {
      if (!g->IsActiveAndEnabled()) continue;
      if (!visit(g)) return;
      // Only noted here, so that other groups on the same object still count before the climb
      // ends.
      if (g->IgnoreParentGroups()) stop = true;
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::GroupAlpha(const SceneObject* o) {
  float a = 1;
  ForEachGroup(o, [&](CanvasGroup* g) {
    a *= g->Alpha();
    return true;
  });
  return a;
}

bool CanvasGroup::GroupInteractable(const SceneObject* o) {
  bool v = true;
  // The assigned value is also the visitor's answer: the first false ends the walk and stays in v.
  ForEachGroup(o, [&](CanvasGroup* g) { return v = g->Interactable(); });
  return v;
}

bool CanvasGroup::GroupBlocksRaycasts(const SceneObject* o) {
  bool v = true;
  ForEachGroup(o, [&](CanvasGroup* g) { return v = g->BlocksRaycasts(); });
  return v;
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::_alpha)
      .Field("interactable", &CanvasGroup::_interactable)
      .Field("blocksRaycasts", &CanvasGroup::_blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::_ignoreParentGroups);
}
