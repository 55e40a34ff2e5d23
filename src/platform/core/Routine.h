#pragma once
// Timed routines: C++20 coroutines run in steps by the frame loop, bound to a host behaviour.
//
//   Routine Blink(Ref<Image> img) {           // arguments by value: they live in the frame
//     for (;;) { co_await WaitSeconds(0.5f); img->SetEnabled(!img->Enabled()); }
//   }
//   RoutineHandle h = host->StartRoutine(Blink(img));
//
// Building a routine runs nothing. Starting it runs its first step inside the start call.
// Each step ends with a wait (next frame, scaled seconds, a predicate) or finishes. A routine
// ends when it finishes, is stopped through its handle or with all of its host's routines,
// or when the host's object is deactivated or the host destroyed; a stopped routine never
// resumes. Routines of one host due in the same frame resume in the order they were started.
//
// Do not write routines as capturing lambdas: captures live in the lambda object, which is
// gone once the lambda returns. Use functions whose parameters are taken by value.

#include <functional>
#include <memory>

#include "platform/core/Coroutine.h"

class Behaviour;

namespace detail {
struct RoutineState;
}

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h);
  Routine(Routine&& o) noexcept;
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool Valid() const { return static_cast<bool>(_state); }
  std::shared_ptr<detail::RoutineState> TakeState();

 private:
  std::shared_ptr<detail::RoutineState> _state;
};

// What a step waits for before the next.
struct RoutineWait {
  enum class Kind { None, NextFrame, Seconds, Until } kind = Kind::None;
  double seconds = 0;
  std::function<bool()> done;  // for Until
};

struct Routine::promise_type {
  RoutineWait wait;
  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception();
};

namespace detail {
struct RoutineAwait {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Wait for the next frame.
inline detail::RoutineAwait NextFrame() { return {{RoutineWait::Kind::NextFrame, 0, {}}}; }
// Wait this many seconds of scaled game time (0 waits until the next frame).
inline detail::RoutineAwait WaitSeconds(double s) { return {{RoutineWait::Kind::Seconds, s, {}}}; }
// Checked every frame from the next on; resumes in the first frame where it holds.
inline detail::RoutineAwait WaitUntil(std::function<bool()> pred) { return {{RoutineWait::Kind::Until, 0, std::move(pred)}}; }
inline detail::RoutineAwait WaitWhile(std::function<bool()> pred) {
  return WaitUntil([p = std::move(pred)] { return !p(); });
}

// Opaque reference to a started routine; its only use is to stop it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : _state(std::move(s)) {}
  bool IsRunning() const;
  explicit operator bool() const { return !_state.expired(); }
  const std::weak_ptr<detail::RoutineState>& State() const { return _state; }
  void Reset() { _state.reset(); }

 private:
  std::weak_ptr<detail::RoutineState> _state;
};
