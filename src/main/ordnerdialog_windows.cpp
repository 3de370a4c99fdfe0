// The folder picker of a console run on Windows: the system's file dialog in
// folder mode, without an owner window. It runs on the calling thread, which
// joins a single-threaded COM apartment for it.
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

#include <cstdint>

#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/utf16_windows.hpp"
#include "main/plattform.hpp"

namespace kelvora {

namespace {

// Releases a COM object on every way out.
template <typename T>
struct ComZeiger {
  T* p = nullptr;
  ~ComZeiger() {
    if (p != nullptr) p->Release();
  }
};

std::uint32_t code(HRESULT hr) { return static_cast<std::uint32_t>(hr); }

kern::Resultat<std::string> waehleOrdner() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  struct ComEnde {
    bool aktiv;
    ~ComEnde() {
      if (aktiv) CoUninitialize();
    }
  } comEnde{SUCCEEDED(com)};

  ComZeiger<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p));
  if (FAILED(hr) || dialog.p == nullptr)
    return kern::fehler("Ordnerdialog nicht verfügbar (0x%08X)", code(hr));
  FILEOPENDIALOGOPTIONS optionen = 0;
  if (FAILED(dialog.p->GetOptions(&optionen))) optionen = 0;
  (void)dialog.p->SetOptions(optionen | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  (void)dialog.p->SetTitle(L"Orvandel-Ordner w\u00e4hlen (Ordner mit ovgame.exe)");
  (void)dialog.p->SetOkButtonLabel(L"Ordner w\u00e4hlen");

  hr = dialog.p->Show(nullptr);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::string();
  if (FAILED(hr)) return kern::fehler("Ordnerdialog fehlgeschlagen (0x%08X)", code(hr));
  ComZeiger<IShellItem> gewaehlt;
  hr = dialog.p->GetResult(&gewaehlt.p);
  if (FAILED(hr) || gewaehlt.p == nullptr)
    return kern::fehler("Ordnerdialog ohne Ergebnis (0x%08X)", code(hr));
  PWSTR pfad = nullptr;
  hr = gewaehlt.p->GetDisplayName(SIGDN_FILESYSPATH, &pfad);
  if (FAILED(hr) || pfad == nullptr) {
    if (pfad != nullptr) CoTaskMemFree(pfad);
    return kern::fehler("gewählter Ordner ist kein Dateisystemordner (0x%08X)", code(hr));
  }
  std::string ergebnis = kern::schmal(pfad);
  CoTaskMemFree(pfad);
  return ergebnis;
}

}  // namespace

std::function<kern::Resultat<std::string>()> konsolenOrdnerdialog() { return waehleOrdner; }

}  // namespace kelvora
