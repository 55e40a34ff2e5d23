#pragma once
// Builds user-interface trees in code for the ui tests.

#include <string>

#include "kit/TestEngine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

struct UiBuilder {
  static Canvas* MakeCanvas(const std::string& name, int sortOrder = 0) {
    SceneObject* o = SceneObject::Create(name);
    Canvas* c = o->AddComponent<Canvas>();
    c->SetSortOrder(sortOrder);
    return c;
  }
  // An element with anchors together at the parent's bottom left, the pivot at its own
  // bottom left: the rect is (x, y, w, h) in the parent's units.
  static RectTransform* Place(SceneObject* o, float x, float y, float w, float h) {
    RectTransform* rt = o->GetComponent<RectTransform>();
    if (!rt) rt = o->AddComponent<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({x, y});
    rt->SetSizeDelta({w, h});
    return rt;
  }
  static Image* MakeImage(const std::string& name, Transform* parent, float x, float y, float w, float h) {
    SceneObject* o = SceneObject::Create(name, parent);
    Place(o, x, y, w, h);
    return o->AddComponent<Image>();
  }
};
