// Reference counting and QueryInterface for the stand-in's objects: each one
// answers for IUnknown and the interfaces listed, all served by one vtable
// (an interface and the older versions it derives from).
#pragma once

#include <atomic>

#include "webview2_stummel.hpp"

namespace kelvora::attrappe {

template <class Basis, const IID&... schnittstellen>
class ComObjekt : public Basis {
 public:
  ComObjekt() = default;
  ComObjekt(const ComObjekt&) = delete;
  ComObjekt& operator=(const ComObjekt&) = delete;
  virtual ~ComObjekt() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** aus) override {
    if (aus == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || (IsEqualIID(iid, schnittstellen) || ...)) {
      *aus = static_cast<Basis*>(this);
      AddRef();
      return S_OK;
    }
    *aus = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++zaehler_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG rest = --zaehler_;
    if (rest == 0) delete this;
    return rest;
  }

 private:
  std::atomic<ULONG> zaehler_{1};
};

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
