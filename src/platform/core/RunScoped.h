#pragma once
// Per-run static state: reads as its initial value again in every new engine, so each test
// begins from a fresh run without hand-written resets.

#include <cstdint>

// Counts engines made in this process; 0 before the first.
uint64_t CurrentRunId();

template <class T>
class RunScoped {
 public:
  explicit RunScoped(T initial = T()) : _initial(initial), _value(initial) {}
  T& Get() {
    if (_run != CurrentRunId()) {
      _value = _initial;
      _run = CurrentRunId();
    }
    return _value;
  }
  operator T&() { return Get(); }
  T* operator->() { return &Get(); }
  T& operator=(const T& v) { return Get() = v; }

 private:
  T _initial;
  T _value;
  uint64_t _run = 0;
};
