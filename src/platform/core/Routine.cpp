/*
 * Gives a Routine shared ownership of its state, which a RoutineHandle watches without keeping it
 * alive.
 */
#include "platform/core/Routine.h"

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/core/RoutineScheduler.h"

Routine::Routine(Handle h) : _state(std::make_shared<detail::RoutineState>()) { _state->handle = h; }
Routine::Routine(Routine&& o) noexcept = default;
Routine& Routine::operator=(Routine&& o) noexcept = default;
Routine::~Routine() = default;
std::shared_ptr<detail::RoutineState> Routine::TakeState() { return std::move(_state); }
void Routine::promise_type::unhandled_exception() {
  Log::Error("a timed routine threw an exception");
  std::abort();
}
// A state that has already been released reads as not running, like a stopped or finished one.
bool RoutineHandle::IsRunning() const {
  auto s = _state.lock();
  return s && !s->stopped && !s->finished;
}
