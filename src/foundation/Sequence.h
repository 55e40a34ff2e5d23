#pragma once
// Lazily evaluated sequences for the collection helpers.
//
// Enumerable<V>: computed when enumeration begins, and again at every enumeration.
// LiveSequence<V>: reads the count and the element at each index anew at every step.
// Both read their source when enumerated, so the source must outlive them.

#include <functional>
#include <memory>
#include <vector>

template <class V>
class Enumerable {
 public:
  explicit Enumerable(std::function<std::vector<V>()> produce) : _produce(std::move(produce)) {}
  class Iterator {
   public:
    Iterator(std::shared_ptr<const std::vector<V>> items, size_t i) : _items(std::move(items)), _i(i) {}
    const V& operator*() const { return (*_items)[_i]; }
    Iterator& operator++() {
      ++_i;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return _i != o._i; }
    bool operator==(const Iterator& o) const { return _i == o._i; }

   private:
    std::shared_ptr<const std::vector<V>> _items;
    size_t _i;
  };
  // begin() evaluates; end() is only a position, so compare an iterator from one begin().
  Iterator begin() const {
    _last = std::make_shared<const std::vector<V>>(_produce());
    return Iterator(_last, 0);
  }
  Iterator end() const { return Iterator(_last, _last ? _last->size() : 0); }
  std::vector<V> ToList() const { return _produce(); }

 private:
  std::function<std::vector<V>()> _produce;
  mutable std::shared_ptr<const std::vector<V>> _last;
};

template <class V>
class LiveSequence {
 public:
  LiveSequence(std::function<size_t()> count, std::function<V(size_t)> at)
      : _count(std::move(count)), _at(std::move(at)) {}
  struct End {};
  class Iterator {
   public:
    Iterator(const LiveSequence* s, size_t i) : _s(s), _i(i) {}
    V operator*() const { return _s->_at(_i); }
    Iterator& operator++() {
      ++_i;
      return *this;
    }
    bool operator!=(End) const { return _i < _s->_count(); }
    bool operator==(End e) const { return !(*this != e); }

   private:
    const LiveSequence* _s;
    size_t _i;
  };
  Iterator begin() const { return Iterator(this, 0); }
  End end() const { return {}; }
  std::vector<V> ToList() const {
    std::vector<V> out;
    for (size_t i = 0; i < _count(); ++i) out.push_back(_at(i));
    return out;
  }

 private:
  std::function<size_t()> _count;
  std::function<V(size_t)> _at;
};
