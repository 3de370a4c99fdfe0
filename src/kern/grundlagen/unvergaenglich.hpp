// An object that is never destroyed, for what the process itself uses until
// its very end, after every owner is gone (the standard streams' buffers:
// the runtime still flushes them while static objects are destroyed). Made
// in place; its destructor never runs. Everything else has an owner.
#pragma once

#include <new>
#include <utility>

namespace kelvora::kern {

template <class T>
class Unvergaenglich {
 public:
  template <class... Argumente>
  explicit Unvergaenglich(Argumente&&... argumente) {
    new (speicher_) T(std::forward<Argumente>(argumente)...);
  }
  ~Unvergaenglich() = default;
  Unvergaenglich(const Unvergaenglich&) = delete;
  Unvergaenglich& operator=(const Unvergaenglich&) = delete;

  T& operator*() { return *std::launder(reinterpret_cast<T*>(speicher_)); }
  T* operator->() { return &**this; }

 private:
  alignas(T) unsigned char speicher_[sizeof(T)];
};

}  // namespace kelvora::kern
