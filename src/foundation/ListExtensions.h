#pragma once
// Random and distance-based selection over lists. Items of the distance operations are
// components (raw pointers or Refs); missing items are never picked and sort last.

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Sequence.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"

class ListExtensions {
 public:
  // The first `elementsCount` items in an order drawn from a fresh random GUID per item.
  template <class T>
  static std::vector<T> GetRandomElements(const std::vector<T>& list, int elementsCount) {
    std::vector<T> shuffled = Shuffle(list);
    if (elementsCount < 0) elementsCount = 0;
    if (shuffled.size() > static_cast<size_t>(elementsCount)) shuffled.resize(static_cast<size_t>(elementsCount));
    return shuffled;
  }
  // The item at a random index in [0, count); the type's default for an empty list.
  template <class T>
  static T GetRandomElement(const std::vector<T>& list) {
    if (list.empty()) return T{};
    return list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
  }
  // All items, ordered by a fresh random GUID per item.
  template <class T>
  static std::vector<T> Shuffle(const std::vector<T>& list) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) keys.emplace_back(Random::NewGuid(), i);
    std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<T> out;
    out.reserve(list.size());
    for (auto& k : keys) out.push_back(list[k.second]);
    return out;
  }

  // The item nearest to the position (squared distance; the first of equals), or none.
  template <class T>
  static T GetClosest(const std::vector<T>& list, Vector3 toPosition) {
    T best{};
    float bestDist = std::numeric_limits<float>::infinity();
    bool found = false;
    for (const T& item : list) {
      if (!Present(item)) continue;
      float d = (PositionOf(item) - toPosition).SqrMagnitude();
      if (!found || d < bestDist) {
        best = item;
        bestDist = d;
        found = true;
      }
    }
    return best;
  }
  // The `count` nearest items, nearest first, ties in list order; evaluated when enumerated.
  template <class T>
  static Enumerable<T> GetClosest(const std::vector<T>& list, Vector3 toPosition, int count) {
    const std::vector<T>* src = &list;
    return Enumerable<T>([src, toPosition, count] {
      std::vector<T> sorted = SortedBy(*src, toPosition, true);
      if (sorted.size() > static_cast<size_t>(std::max(count, 0)))
        sorted.resize(static_cast<size_t>(std::max(count, 0)));
      return sorted;
    });
  }
  // Items active in the hierarchy strictly within `maxDistance`, in list order.
  template <class T>
  static std::vector<T> GetAllInRange(const std::vector<T>& list, Vector3 toPosition,
                                      float maxDistance = std::numeric_limits<float>::infinity()) {
    std::vector<T> out;
    float max2 = maxDistance * maxDistance;
    for (const T& item : list)
      if (Present(item) && item->GetObject()->ActiveInHierarchy() &&
          (PositionOf(item) - toPosition).SqrMagnitude() < max2)
        out.push_back(item);
    return out;
  }
  // All items by distance from `from`, nearest first, ties in list order; evaluated when
  // enumerated.
  template <class T>
  static Enumerable<T> OrderByDistance(const std::vector<T>& list, Vector3 from) {
    const std::vector<T>* src = &list;
    return Enumerable<T>([src, from] { return SortedBy(*src, from, false); });
  }
  // Deactivates / activates every present item's object; count and items read at each step.
  template <class T>
  static void DisableAll(const std::vector<T>& collection) {
    for (size_t i = 0; i < collection.size(); ++i)
      if (Present(collection[i])) collection[i]->GetObject()->SetActive(false);
  }
  template <class T>
  static void EnableAll(const std::vector<T>& collection) {
    for (size_t i = 0; i < collection.size(); ++i)
      if (Present(collection[i])) collection[i]->GetObject()->SetActive(true);
  }

 private:
  template <class T>
  static bool Present(const T& item) {
    return static_cast<bool>(item);
  }
  template <class T>
  static Vector3 PositionOf(const T& item) {
    return item->GetTransform()->Position();
  }
  template <class T>
  static std::vector<T> SortedBy(const std::vector<T>& list, Vector3 p, bool squared) {
    std::vector<std::pair<float, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      float d = std::numeric_limits<float>::infinity();
      if (Present(list[i])) {
        float d2 = (PositionOf(list[i]) - p).SqrMagnitude();
        d = squared ? d2 : std::sqrt(d2);
      }
      keys.emplace_back(d, i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<T> out;
    out.reserve(list.size());
    for (auto& k : keys) out.push_back(list[k.second]);
    return out;
  }
};
