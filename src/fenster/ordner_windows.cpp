// The folder picker: the system's file dialog in folder mode, owned by the
// window or by nobody. It runs on the calling thread, which must be in a
// single-threaded COM apartment.
#include "fenster/ordner.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

#include <cstdint>

#include "fenster/com_windows.hpp"
#include "fenster/startordner.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/utf16_windows.hpp"

namespace kelvora::fenster {

namespace {

std::uint32_t code(HRESULT hr) { return static_cast<std::uint32_t>(hr); }

// The player's profile folder, where Explorer's own windows open.
std::string profilordner() {
  wchar_t puffer[MAX_PATH + 1];
  const DWORD laenge = GetEnvironmentVariableW(L"USERPROFILE", puffer, MAX_PATH + 1);
  if (laenge == 0 || laenge > MAX_PATH) return {};
  return kern::schmal(std::wstring_view(puffer, laenge));
}

// Opens the dialog in the remembered folder `gemerkt` while it exists, else
// in the profile folder.
void oeffneIn(IFileOpenDialog* dialog, std::string_view gemerkt) {
  const std::string start = Startordner(gemerkt, profilordner());
  if (start.empty()) return;
  ComZeiger<IShellItem> ordner;
  if (SUCCEEDED(SHCreateItemFromParsingName(kern::breit(start).c_str(), nullptr, IID_IShellItem,
                                            reinterpret_cast<void**>(ordner.aus())))) {
    (void)dialog->SetFolder(ordner.get());
  }
}

}  // namespace

std::function<kern::Resultat<std::string>(Besitzer, std::string_view)> ordnerDialog = WaehleOrdner;

kern::Resultat<std::string> WaehleOrdner(Besitzer besitzer, std::string_view start) {
  ComZeiger<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.aus()));
  if (FAILED(hr) || !dialog) return kern::fehler("Ordnerdialog nicht verfügbar (0x%08X)", code(hr));
  FILEOPENDIALOGOPTIONS optionen = 0;
  if (FAILED(dialog->GetOptions(&optionen))) optionen = 0;
  (void)dialog->SetOptions(optionen | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  (void)dialog->SetTitle(L"Orvandel-Ordner w\u00e4hlen (Ordner mit ovgame.exe)");
  (void)dialog->SetOkButtonLabel(L"Ordner w\u00e4hlen");
  oeffneIn(dialog.get(), start);

  hr = dialog->Show(besitzer);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::string();
  if (FAILED(hr)) return kern::fehler("Ordnerdialog fehlgeschlagen (0x%08X)", code(hr));
  ComZeiger<IShellItem> gewaehlt;
  hr = dialog->GetResult(gewaehlt.aus());
  if (FAILED(hr) || !gewaehlt) return kern::fehler("Ordnerdialog ohne Ergebnis (0x%08X)", code(hr));
  PWSTR pfad = nullptr;
  hr = gewaehlt->GetDisplayName(SIGDN_FILESYSPATH, &pfad);
  const bool gelungen = SUCCEEDED(hr) && pfad != nullptr;
  std::string ergebnis = gelungen ? kern::schmal(pfad) : std::string();
  CoTaskMemFree(pfad);
  if (!gelungen) return kern::fehler("gewählter Ordner ist kein Dateisystemordner (0x%08X)", code(hr));
  return ergebnis;
}

}  // namespace kelvora::fenster
