// Telling a key met for the first time from one met before, in time linear in the
// number of keys: a listing or a plan that looked each key up among those before it
// took the square of their number, minutes for a large catalogue.
#pragma once

#include <functional>
#include <unordered_set>
#include <utility>

namespace record {

template <typename Key, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
class FirstSeen {
 public:
  explicit FirstSeen(Hash hash = Hash(), Equal equal = Equal())
      : seen_(0, std::move(hash), std::move(equal)) {}

  // True the first time key comes, false every time after.
  bool Take(const Key& key) { return seen_.insert(key).second; }
  bool Empty() const { return seen_.empty(); }

 private:
  std::unordered_set<Key, Hash, Equal> seen_;
};

}  // namespace record
