#pragma once
// Events: ordered lists of callbacks raised synchronously. Subscribing and unsubscribing is
// by identity: a callback bound to (object, member function) equals another bound to the same
// pair, so a handler can unsubscribe itself with the same expression it subscribed with.

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class... Args>
class Callback {
 public:
  Callback() = default;
  Callback(std::nullptr_t) {}
  // A free function or a lambda. Lambdas have no identity: they compare equal only to a
  // copy of the same Callback.
  template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                              !std::is_same_v<std::decay_t<F>, Callback>>>
  Callback(F f) : _fn(std::move(f)), _id(NextId()) {}
  // Bound to an object and one of its member functions.
  template <class C, class R>
  Callback(C* obj, R (C::*method)(Args...))
      : _fn([obj, method](Args... a) { (obj->*method)(std::forward<Args>(a)...); }), _obj(obj) {
    static_assert(sizeof(method) <= sizeof(_method));
    std::memcpy(_method, &method, sizeof(method));
    _methodSize = sizeof(method);
  }

  void operator()(Args... a) const {
    if (_fn) _fn(std::forward<Args>(a)...);
  }
  explicit operator bool() const { return static_cast<bool>(_fn); }
  bool operator==(const Callback& o) const {
    if (_obj || o._obj)
      return _obj == o._obj && _methodSize == o._methodSize && std::memcmp(_method, o._method, _methodSize) == 0;
    return _id != 0 && _id == o._id;
  }

 private:
  static unsigned long long NextId() {
    static unsigned long long next = 0;
    return ++next;
  }
  std::function<void(Args...)> _fn;
  const void* _obj = nullptr;
  alignas(void*) unsigned char _method[2 * sizeof(void*) + sizeof(void*)] = {};
  unsigned _methodSize = 0;
  unsigned long long _id = 0;
};

template <class... Args>
class Event {
 public:
  using Handler = Callback<Args...>;

  void Subscribe(Handler h) { _handlers.push_back(std::move(h)); }
  template <class C, class R>
  void Subscribe(C* obj, R (C::*m)(Args...)) {
    Subscribe(Handler(obj, m));
  }
  // Removes the last subscription equal to h, like a multicast delegate does.
  void Unsubscribe(const Handler& h) {
    for (size_t i = _handlers.size(); i-- > 0;)
      if (_handlers[i] == h) {
        _handlers.erase(_handlers.begin() + static_cast<long>(i));
        return;
      }
  }
  template <class C, class R>
  void Unsubscribe(C* obj, R (C::*m)(Args...)) {
    Unsubscribe(Handler(obj, m));
  }
  Event& operator+=(Handler h) {
    Subscribe(std::move(h));
    return *this;
  }
  Event& operator-=(const Handler& h) {
    Unsubscribe(h);
    return *this;
  }

  // Calls the subscribers present now, in subscription order; a handler may unsubscribe.
  void Invoke(Args... a) const {
    if (_handlers.empty()) return;
    std::vector<Handler> snapshot = _handlers;
    for (const Handler& h : snapshot) h(a...);
  }
  void operator()(Args... a) const { Invoke(a...); }
  bool HasSubscribers() const { return !_handlers.empty(); }
  size_t Count() const { return _handlers.size(); }
  void Clear() { _handlers.clear(); }

 private:
  std::vector<Handler> _handlers;
};
