/*
 * Applies a run-wide switch, off at first, to the target. SetEnabled alone changes nothing on
 * screen: the target follows at the next OnEnable.
 */
#include "flow/DebugTools.h"

#include "platform/core/Engine.h"
#include "platform/core/RunScoped.h"

namespace {
struct DebugState {
  bool enabled = false;
};
RunScoped<DebugState> g_debug;
}  // namespace

bool DebugTools::Enabled() { return g_debug.Get().enabled; }
void DebugTools::SetEnabled(bool on) { g_debug.Get().enabled = on; }

void DebugTools::OnEnable() {
  if (_target) _target->SetActive(Enabled());
}

void DebugTools::Reflect(TypeBuilder<DebugTools>& t) { t.Field("_target", &DebugTools::_target); }
