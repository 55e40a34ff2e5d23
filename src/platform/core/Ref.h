#pragma once
// Weak handles to engine objects. A destroyed object reads as none through every Ref that
// pointed at it, which is what "exists" and "or destroyed" tests in game code rely on.

#include <memory>
#include <type_traits>
#include <typeinfo>

#include "platform/core/Assert.h"

class Object;

namespace detail {
struct Life {
  Object* target = nullptr;
};
// Following a Ref that reads as none ends the run with one line naming the type and exit
// status 1 (a level file that left it out and slipped past the checks), never a crash.
[[noreturn]] void FollowedEmptyRef(const std::type_info& type, bool wasDestroyed);
}  // namespace detail

// Base of everything a Ref can point at: scene objects, components and assets that are
// tracked for destruction.
class Object {
 public:
  Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  const std::shared_ptr<detail::Life>& LifeToken() const { return _life; }
  // Unique per run, never reused; handy as a stable identity in logs and maps.
  unsigned long long InstanceId() const { return _instanceId; }

 private:
  std::shared_ptr<detail::Life> _life;
  unsigned long long _instanceId;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) {
    Reset(o.Get());
  }

  T* Get() const { return (_life && _life->target) ? _ptr : nullptr; }
  T* operator->() const { return Followed(); }
  T& operator*() const { return *Followed(); }
  explicit operator bool() const { return Get() != nullptr; }
  // True when the Ref was set to an object that has since been destroyed.
  bool WasDestroyed() const { return _life && !_life->target; }
  void Reset(T* p = nullptr) {
    _ptr = p;
    if (p) {
      _life = static_cast<const Object*>(p)->LifeToken();
      GAME_ASSERT(_life->target == static_cast<const Object*>(p), "a Ref is set only to a live object");
    } else
      _life.reset();
  }
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return Get() == o.Get();
  }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

 private:
  T* Followed() const {
    T* p = Get();
    if (!p) detail::FollowedEmptyRef(typeid(T), WasDestroyed());
    return p;
  }
  T* _ptr = nullptr;
  std::shared_ptr<detail::Life> _life;
};

// "exists": the pointer is set and not destroyed.
template <class T>
bool Exists(const Ref<T>& r) {
  return r.Get() != nullptr;
}
