#pragma once
// Engine-internal: the started routines and the rules for resuming them (see Routine.h).
// Included only by the core's own units.

#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Routine.h"

namespace detail {
struct RoutineState {
  Routine::Handle handle;
  Behaviour* host = nullptr;
  unsigned long long seq = 0;
  long long waitFrame = 0;
  double waitUntil = 0;
  bool started = false;
  bool running = false;
  bool stopped = false;
  bool finished = false;
  ~RoutineState() {
    if (handle) handle.destroy();
  }
};
}  // namespace detail

class RoutineScheduler {
 public:
  // Reads the frame and game time from the engine's clocks.
  explicit RoutineScheduler(const Engine::TimeState& time) : _time(time) {}
  RoutineHandle Start(Behaviour* host, Routine routine);
  void Stop(Behaviour* host, const RoutineHandle& h);
  void StopAllOf(Behaviour* host);
  // Frame step 6: resumes what is due, in start order.
  void RunDue();
  void Clear() { _routines.clear(); }

 private:
  void Resume(const std::shared_ptr<detail::RoutineState>& r);

  const Engine::TimeState& _time;
  std::vector<std::shared_ptr<detail::RoutineState>> _routines;
  unsigned long long _seq = 0;
};
