/*
 * Implements the file primitives as five std::function globals, initialised with the system calls,
 * which can be read and replaced as one set. synchronOrdner and legeTempAn go through these
 * globals, so a replaced set governs them too. schreibeAlles, leseInhalt and OffeneDatei call sys
 * directly. OffeneDatei owns its descriptor, and -1 means none.
 */
#include "kern/system/dateisystem.hpp"

#include <algorithm>
#include <memory>
#include <random>

#include "kern/grundlagen/format.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

Status schreibeAlles(int fd, std::span<const char> daten, const std::string& pfad) {
  while (!daten.empty()) daten = daten.subspan(KELVORA_TRY(sys::schreibe(fd, daten, pfad)));
  return ok();
}

Resultat<std::string> leseInhalt(const std::string& pfad, std::size_t hoechstens) {
  OffeneDatei datei(KELVORA_TRY(sys::oeffne(pfad, O_RDONLY | O_NOCTTY)), pfad);
  std::string inhalt;
  char puffer[16384];
  // Each read asks for at most min(16384, remaining), so the result never exceeds hoechstens. For
  // example, with 20000 it reads 16384, then 3616. The default npos reads to end of file.
  while (inhalt.size() < hoechstens) {
    const std::size_t n = KELVORA_TRY(sys::lies(
        datei.fd(), std::span<char>(puffer, std::min(sizeof puffer, hoechstens - inhalt.size())), pfad));
    if (n == 0) break;
    inhalt.append(puffer, n);
  }
  return inhalt;
}

OffeneDatei::~OffeneDatei() {
  if (fd_ >= 0) (void)sys::schliesse(fd_, pfad_);
}

// The moved-from object is left with -1, so its destructor closes nothing.
OffeneDatei::OffeneDatei(OffeneDatei&& andere) noexcept
    : fd_(std::exchange(andere.fd_, -1)), pfad_(std::move(andere.pfad_)) {}

OffeneDatei& OffeneDatei::operator=(OffeneDatei&& andere) noexcept {
  if (this != &andere) {
    // The object's own descriptor is closed before it takes the other's; the self-move guard keeps
    // it from closing what it keeps.
    if (fd_ >= 0) (void)sys::schliesse(fd_, pfad_);
    fd_ = std::exchange(andere.fd_, -1);
    pfad_ = std::move(andere.pfad_);
  }
  return *this;
}

// fd_ is set to -1 before the close result comes back, so the destructor never closes it a second
// time, even after a failed close.
Status OffeneDatei::schliessen() { return sys::schliesse(std::exchange(fd_, -1), pfad_); }

namespace {

Resultat<OffeneDatei> systemOeffneDatei(const std::string& pfad, int flags, int rechte) {
  return OffeneDatei(KELVORA_TRY(sys::oeffne(pfad, flags, rechte)), pfad);
}

Status systemSynchron(OffeneDatei& datei) { return sys::synchronisiere(datei.fd(), datei.pfad()); }

Resultat<DateiInfo> systemDateiInfo(const std::string& pfad) { return sys::inspiziere(pfad); }

}  // namespace

UmbenennenFn umbenennen = sys::benenneUm;
EntfernenFn entfernen = sys::loesche;
OeffneDateiFn oeffneDatei = systemOeffneDatei;
DateiInfoFn dateiInfo = systemDateiInfo;
SynchronFn synchron = systemSynchron;

Dateiprimitive systemPrimitive() {
  return {sys::benenneUm, sys::loesche, systemOeffneDatei, systemDateiInfo, systemSynchron};
}

Dateiprimitive aktuellePrimitive() { return {umbenennen, entfernen, oeffneDatei, dateiInfo, synchron}; }

void setzePrimitive(Dateiprimitive p) {
  umbenennen = std::move(p.Umbenennen);
  entfernen = std::move(p.Entfernen);
  oeffneDatei = std::move(p.OeffneDatei);
  dateiInfo = std::move(p.DateiInfo);
  synchron = std::move(p.Synchron);
}

Status synchronOrdner(const std::string& ordner) {
  OffeneDatei verzeichnis = KELVORA_TRY(oeffneDatei(ordner, O_RDONLY | O_DIRECTORY, 0));
  return synchron(verzeichnis);
}

Resultat<OffeneDatei> legeTempAn(const std::string& ordner, std::string_view praefix,
                                 std::string_view endung) {
  // Each thread seeds its generator once, on its first call.
  static thread_local std::mt19937 zufall{std::random_device{}()};
  // Like a unique temporary name anywhere: a clash with an existing file just means another draw.
  for (int versuch = 0;; ++versuch) {
    std::string pfad =
        verbinde(ordner, std::string(praefix) + std::to_string(zufall()) + std::string(endung));
    auto datei = oeffneDatei(pfad, O_RDWR | O_CREAT | O_EXCL, 0600);
    // After 10001 attempts the last failure is returned.
    if (datei.has_value() || versuch >= 10000) return datei;
    // Only "already exists" leads to another draw; any other failure is returned at once.
    if (!istVorhanden(datei.error())) return datei;
  }
}

}  // namespace kelvora::kern
