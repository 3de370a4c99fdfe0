// COM on the window thread without WRL: a pointer that releases its object,
// and one template that turns a std::function into a COM handler, so each of
// the web view's callbacks is a lambda rather than a class of its own.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <unknwn.h>

#include "fenster/com_objekt_windows.hpp"

#include <functional>
#include <utility>

namespace kelvora::fenster {

// Owns one reference to a COM object and releases it on every way out.
template <class T>
class ComZeiger {
 public:
  ComZeiger() = default;
  ComZeiger(const ComZeiger&) = delete;
  ComZeiger& operator=(const ComZeiger&) = delete;
  ComZeiger(ComZeiger&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComZeiger& operator=(ComZeiger&& o) noexcept {
    if (this != &o) {
      freigeben();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~ComZeiger() { freigeben(); }

  // For calls that hand out a new reference; drops any held one first.
  T** aus() {
    freigeben();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Another interface of the same object, or an empty pointer.
  template <class U>
  ComZeiger<U> als(const IID& iid) const {
    ComZeiger<U> anderer;
    if (p_ != nullptr && FAILED(p_->QueryInterface(iid, reinterpret_cast<void**>(anderer.aus())))) {
      return ComZeiger<U>();
    }
    return anderer;
  }

 private:
  void freigeben() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  T* p_ = nullptr;
};

// A COM handler of interface `Schnittstelle` (identifier `iid`) whose Invoke
// calls a std::function with the same arguments.
template <class Schnittstelle, const IID& iid, class Methode = decltype(&Schnittstelle::Invoke)>
class Rueckruf;

template <class Schnittstelle, const IID& iid, class Klasse, class... Argumente>
class Rueckruf<Schnittstelle, iid, HRESULT (Klasse::*)(Argumente...)> final
    : public ComObjekt<Schnittstelle, iid> {
 public:
  using Funktion = std::function<HRESULT(Argumente...)>;

  // A new handler holding one reference, which the pointer releases.
  static ComZeiger<Schnittstelle> neu(Funktion fn) {
    ComZeiger<Schnittstelle> z;
    *z.aus() = new Rueckruf(std::move(fn));
    return z;
  }

  HRESULT STDMETHODCALLTYPE Invoke(Argumente... argumente) override { return fn_(argumente...); }

 private:
  explicit Rueckruf(Funktion fn) : fn_(std::move(fn)) {}
  ~Rueckruf() = default;

  Funktion fn_;
};

}  // namespace kelvora::fenster
