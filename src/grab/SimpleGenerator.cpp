#include "grab/SimpleGenerator.h"

#include <cstdio>
#include <string>

#include "foundation/ListExtensions.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

void SimpleGenerator::Start() {
  Transform* own = GetTransform();
  float count = _count;
  if (count > static_cast<float>(MaxCount)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g is more than %d", static_cast<double>(count), MaxCount);
    Log::Error("SimpleGenerator on " + GetObject()->Path() + ": _count: " + buf + "; makes " +
               std::to_string(MaxCount));
    count = static_cast<float>(MaxCount);
  }
  for (int i = 0; static_cast<float>(i) < count; ++i) {
    // One draw each of template, position and rotation per item, in that order.
    Ref<TakeableObject> item = ListExtensions::GetRandomElement(_templates);
    Vector3 position = own->Position() + Random::InsideUnitSphere() * Radius;
    Quaternion rotation = Random::RotationUniform();
    if (!item) {
      Log::Error("SimpleGenerator on " + GetObject()->Path() + ": _templates: no item template to copy");
      return;
    }
    Engine::Current().Instantiate(item->GetObject(), position, rotation, own);
  }
}

void SimpleGenerator::Reflect(TypeBuilder<SimpleGenerator>& t) {
  // A count past the most is refused with the file's other faults, where the checker sees it;
  // Start still caps one set from code.
  t.Field("_templates", &SimpleGenerator::_templates)
      .Field("_count", &SimpleGenerator::_count)
      .AtLeast(0)
      .AtMost(static_cast<float>(MaxCount));
}

