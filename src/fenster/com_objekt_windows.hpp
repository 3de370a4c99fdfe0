// Reference counting and QueryInterface for COM objects of our own: each one
// answers for IUnknown and the interfaces listed, all served by one vtable
// (an interface and the older versions it derives from).
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <unknwn.h>

#include <atomic>

namespace kelvora::fenster {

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
  // A new object holds the one reference its creator hands out.
  std::atomic<ULONG> zaehler_{1};
};

}  // namespace kelvora::fenster
