#pragma once
// The components of one kind that are active and enabled, in the order they became so: a
// behaviour adds itself in OnEnable and removes itself in OnDisable, so the systems that visit
// them every frame (drawing) need no walk over the scenes. Per run, like all static state.

#include <algorithm>
#include <vector>

#include "platform/core/RunScoped.h"

template <class T>
class ActiveList {
 public:
  void Add(T* item) { _items.Get().push_back(item); }
  void Remove(T* item) {
    auto& v = _items.Get();
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end()) v.erase(it);
  }
  const std::vector<T*>& Items() { return _items.Get(); }

 private:
  RunScoped<std::vector<T*>> _items;
};
