// The stand-in's objects count their references as the window's own do; a
// holder gives one back at the end.
#pragma once

#include "fenster/com_objekt_windows.hpp"
#include "webview2_stummel.hpp"

namespace kelvora::attrappe {

using fenster::ComObjekt;

// Holds one reference to a COM object and gives it back at the end.
template <class T>
class Halter {
 public:
  Halter() = default;
  explicit Halter(T* p, bool neuerVerweis = true) : p_(p) {
    if (p_ && neuerVerweis) p_->AddRef();
  }
  Halter(const Halter& h) : Halter(h.p_) {}
  Halter& operator=(Halter h) {
    std::swap(p_, h.p_);
    return *this;
  }
  ~Halter() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands out a new reference, as a COM getter does.
  T* weitergeben() const {
    if (p_) p_->AddRef();
    return p_;
  }

 private:
  T* p_ = nullptr;
};

// Takes over an object made with `new` (its first reference).
template <class T>
Halter<T> uebernimm(T* neu) {
  return Halter<T>(neu, false);
}

}  // namespace kelvora::attrappe
