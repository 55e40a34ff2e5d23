/*
 * Ends the run when an empty Ref is followed, telling a destroyed target from one never set.
 */
#include "platform/core/Ref.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"

void detail::FollowedEmptyRef(const std::type_info& type, bool wasDestroyed) {
  Log::Stop("a Ref<" + Registry::DemangledName(type) + "> was followed but " +
             (wasDestroyed ? "its object has been destroyed" : "it was never set"));
}
