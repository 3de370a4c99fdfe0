/*
 * Hooks this executable's import of MoveFileExW so that one rename can be held while a test acts.
 * halteBeimErstenErsetzen finds the import slot with importEintrag, keeps the real function and
 * writes wartendesMoveFileExW into the slot. From then on every call goes through
 * wartendesMoveFileExW. The first call whose source or target lies below haltOrdner writes
 * "<haltMarke>.angehalten" and polls every 50 ms until haltMarke exists, then continues. The flag
 * angehalten is never reset, so the wait happens at most once per process, even if
 * halteBeimErstenErsetzen is called again.
 */
#include "anhalten.hpp"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <cwctype>

namespace kelvora::attrappe {
namespace {

using MoveFileExWTyp = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

// The check before the hook is installed keeps a second call from storing wartendesMoveFileExW
// itself as the real function.
MoveFileExWTyp echtesMoveFileExW = nullptr;
std::wstring haltOrdner;
std::wstring haltMarke;
std::atomic<bool> angehalten{false};

// True only for a path strictly below haltOrdner: the prefix must match case-insensitively and be
// followed by a separator. With haltOrdner "C:\spiel", "C:\Spiel\a.dll" matches, "C:\spiele\a"
// does not ('e' follows), and "C:\spiel" itself does not (it is not longer).
bool liegtIn(LPCWSTR pfad) {
  if (pfad == nullptr) return false;
  const std::wstring_view p(pfad);
  if (p.size() <= haltOrdner.size() || (p[haltOrdner.size()] != L'\\' && p[haltOrdner.size()] != L'/'))
    return false;
  for (size_t i = 0; i < haltOrdner.size(); ++i)
    if (std::towlower(p[i]) != std::towlower(haltOrdner[i])) return false;
  return true;
}

BOOL WINAPI wartendesMoveFileExW(LPCWSTR von, LPCWSTR nach, DWORD flags) {
  // exchange(true) lets only the first matching call write the marker and wait; every later call
  // skips straight to the real function.
  if ((liegtIn(von) || liegtIn(nach)) && !angehalten.exchange(true)) {
    HANDLE datei = CreateFileW((haltMarke + L".angehalten").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (datei != INVALID_HANDLE_VALUE) CloseHandle(datei);
    while (GetFileAttributesW(haltMarke.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  }
  // Matched or not, each call ends in the real MoveFileExW with its arguments unchanged.
  return echtesMoveFileExW(von, nach, flags);
}

// The executable's import address table entry for `funktion` from `dll`.
ULONG_PTR* importEintrag(const char* dll, const char* funktion) {
  // Reads the PE headers of the main module as they lie in memory.
  auto* basis = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(basis);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(basis + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& verzeichnis = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A module without an import directory has no slot to swap.
  if (verzeichnis.VirtualAddress == 0) return nullptr;
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(basis + verzeichnis.VirtualAddress); imp->Name;
       ++imp) {
    if (lstrcmpiA(reinterpret_cast<const char*>(basis + imp->Name), dll) != 0) continue;
    // OriginalFirstThunk lists the names and FirstThunk the resolved addresses, so both are
    // stepped together to keep the same index.
    auto* namen = reinterpret_cast<IMAGE_THUNK_DATA*>(basis + imp->OriginalFirstThunk);
    auto* adressen = reinterpret_cast<IMAGE_THUNK_DATA*>(basis + imp->FirstThunk);
    for (; namen->u1.AddressOfData != 0; ++namen, ++adressen) {
      // Imports by ordinal carry no name to compare, so they are skipped.
      if (IMAGE_SNAP_BY_ORDINAL(namen->u1.Ordinal)) continue;
      const auto* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(basis + namen->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(name->Name), funktion) == 0)
        return &adressen->u1.Function;
    }
  }
  // Reached when the DLL is not imported or the function is not among its imports by name.
  return nullptr;
}

}  // namespace

bool halteBeimErstenErsetzen(std::wstring ordner, std::wstring marke) {
  ULONG_PTR* eintrag = importEintrag("kernel32.dll", "MoveFileExW");
  if (eintrag == nullptr) return false;
  haltOrdner = std::move(ordner);
  haltMarke = std::move(marke);
  DWORD schutz = 0;
  // The slot is made writable for this one write, and the old protection is restored afterwards.
  if (!VirtualProtect(eintrag, sizeof *eintrag, PAGE_READWRITE, &schutz)) return false;
  if (echtesMoveFileExW == nullptr) echtesMoveFileExW = reinterpret_cast<MoveFileExWTyp>(*eintrag);
  *eintrag = reinterpret_cast<ULONG_PTR>(&wartendesMoveFileExW);
  VirtualProtect(eintrag, sizeof *eintrag, schutz, &schutz);
  return true;
}

}  // namespace kelvora::attrappe
