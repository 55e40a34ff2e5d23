/*
 * Drives started routines. Start lists a routine's state and runs its first step; RunDue later
 * walks the list in start order and hands what is due to Resume, which runs one step and then
 * records the new wait or frees the coroutine frame. A finished or stopped state stays listed
 * until RunDue's closing sweep. The host's _routineCount goes up in Start and down once, when
 * finished is set, by Resume or by Stop.
 */
#include "platform/core/RoutineScheduler.h"

#include <algorithm>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"

RoutineHandle RoutineScheduler::Start(Behaviour* host, Routine routine) {
  if (!routine.Valid()) {
    Log::Error("a timed routine can be started only once");
    return {};
  }
  // Only the object's activity counts: a disabled behaviour on an active object may start
  // routines.
  if (!host || !host->GetObject() || !host->GetObject()->ActiveInHierarchy()) {
    Log::Error("a timed routine cannot start on an inactive object");
    return {};
  }
  // Its routines were stopped already; one started now would outlive it.
  if (host->_destroyNotified) {
    Log::Error("a timed routine cannot start on a component being destroyed");
    return {};
  }
  auto state = routine.TakeState();
  state->host = host;
  state->seq = ++_seq;
  state->started = true;
  host->_routineCount++;
  // Listed before the first step runs, so a step that stops all of its host's routines finds
  // itself too.
  _routines.push_back(state);
  RoutineHandle h(state);
  Resume(state);
  return h;
}

void RoutineScheduler::Resume(const std::shared_ptr<detail::RoutineState>& r) {
  GAME_ASSERT(!r->running, "a routine is not resumed from inside itself");
  GAME_ASSERT(r->handle && !r->handle.done() && !r->finished, "only an unfinished routine is resumed");
  GAME_ASSERT(!r->host->_destroyNotified, "no routine runs for a host told of its destruction");
  r->running = true;
  r->handle.resume();
  r->running = false;
  // A step that stopped its own routine falls through with finished already set, so its host is
  // not touched again.
  if (!r->stopped && !r->handle.done()) {
    auto& w = r->handle.promise().wait;
    // Puts the next step in a later frame: a wait made in frame 10 is first looked at in frame 11,
    // even WaitSeconds(0).
    r->waitFrame = _time.frame;
    if (w.kind == RoutineWait::Kind::Seconds) r->waitUntil = _time.time + w.seconds;
    return;
  }
  if (!r->finished) {
    GAME_ASSERT(r->host->_routineCount > 0, "a host counts each of its unfinished routines");
    r->finished = true;
    r->host->_routineCount--;
  }
  r->handle.destroy();
  r->handle = {};
}

void RoutineScheduler::Stop(Behaviour* host, const RoutineHandle& h) {
  auto s = h.State().lock();
  if (!s || s->host != host || s->finished) return;
  // The host may be going away: settle its count now, free the frame once it is not running.
  GAME_ASSERT(host->_routineCount > 0, "a host counts each of its unfinished routines");
  s->stopped = true;
  s->finished = true;
  host->_routineCount--;
  if (!s->running && s->handle) {
    s->handle.destroy();
    s->handle = {};
  }
}

void RoutineScheduler::StopAllOf(Behaviour* host) {
  for (size_t i = 0; i < _routines.size(); ++i) {
    auto& s = _routines[i];
    if (s->host == host && !s->finished) Stop(host, RoutineHandle(s));
  }
  GAME_ASSERT(host->_routineCount == 0, "stopping all of a host's routines leaves it none");
}

void RoutineScheduler::RunDue() {
  // Routines started during this pass land past n; their first step has already run.
  size_t n = _routines.size();
  for (size_t i = 0; i < n && i < _routines.size(); ++i) {
    // Read through a plain pointer: the list keeps every state until the sweep below, and a
    // state is held only while game code runs for it.
    detail::RoutineState* r = _routines[i].get();
    std::shared_ptr<detail::RoutineState> held;
    if (r->finished || r->stopped || r->waitFrame >= _time.frame || !r->handle) continue;
    auto& w = r->handle.promise().wait;
    bool due = false;
    switch (w.kind) {
      case RoutineWait::Kind::None:
      case RoutineWait::Kind::NextFrame:
        due = true;
        break;
      case RoutineWait::Kind::Seconds:
        // The margin absorbs rounding in the clock: 2.49999995 meets a wait until 2.5.
        due = _time.time + 1e-7 >= r->waitUntil;
        break;
      case RoutineWait::Kind::Until:
        held = _routines[i];  // the condition is game code too
        due = !w.done || w.done();
        break;
    }
    if (!due) continue;
    if (!held) held = _routines[i];
    Resume(held);
  }
  _routines.erase(std::remove_if(_routines.begin(), _routines.end(), [](auto& r) { return r->finished; }),
                  _routines.end());
}
