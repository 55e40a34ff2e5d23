#pragma once
// The one place that reaches <coroutine>, so a toolchain without it can put a stand-in here.
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser build's libc++ lacks the header; the compiler still has the coroutine
// builtins, and it looks the library types up in std. Only what the game uses is here.
#include <cstddef>

namespace std {
template <class Ret, class... Args>
struct coroutine_traits {
  using promise_type = typename Ret::promise_type;
};

template <class Promise = void>
struct coroutine_handle;

template <>
struct coroutine_handle<void> {
  constexpr coroutine_handle() noexcept = default;
  constexpr coroutine_handle(std::nullptr_t) noexcept {}
  static coroutine_handle from_address(void* a) noexcept { return coroutine_handle(a, 0); }
  constexpr void* address() const noexcept { return _ptr; }
  constexpr explicit operator bool() const noexcept { return _ptr != nullptr; }
  bool done() const { return __builtin_coro_done(_ptr); }
  void operator()() const { resume(); }
  void resume() const { __builtin_coro_resume(_ptr); }
  void destroy() const { __builtin_coro_destroy(_ptr); }

 protected:
  constexpr coroutine_handle(void* a, int) noexcept : _ptr(a) {}
  void* _ptr = nullptr;
};

template <class Promise>
struct coroutine_handle : coroutine_handle<void> {
  constexpr coroutine_handle() noexcept = default;
  constexpr coroutine_handle(std::nullptr_t) noexcept {}
  static coroutine_handle from_address(void* a) noexcept { return coroutine_handle(a, 0); }
  static coroutine_handle from_promise(Promise& p) noexcept {
    return coroutine_handle(__builtin_coro_promise(&p, alignof(Promise), true), 0);
  }
  Promise& promise() const { return *static_cast<Promise*>(__builtin_coro_promise(_ptr, alignof(Promise), false)); }

 private:
  constexpr coroutine_handle(void* a, int) noexcept : coroutine_handle<void>(a, 0) {}
};

struct suspend_always {
  constexpr bool await_ready() const noexcept { return false; }
  constexpr void await_suspend(coroutine_handle<>) const noexcept {}
  constexpr void await_resume() const noexcept {}
};

struct suspend_never {
  constexpr bool await_ready() const noexcept { return true; }
  constexpr void await_suspend(coroutine_handle<>) const noexcept {}
  constexpr void await_resume() const noexcept {}
};
}  // namespace std
#endif
