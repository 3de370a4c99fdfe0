// The stream of one large download that survives a broken connection: after
// a break it pauses a little, asks for the rest with a range request that is
// valid only for the same version of the file, and reads on. A server that
// ignores the range sends the whole file again; its beginning is then read
// past and compared with what was already taken, so every byte that reaches
// the caller still belongs to one and the same file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/netz/laden.hpp"
#include "kern/netz/oeffnen.hpp"

namespace kelvora::kern {

// Pauses before the second, third and fourth try: short, and growing.
inline constexpr std::chrono::milliseconds FortsetzungsPausen[] = {
    std::chrono::milliseconds(500), std::chrono::milliseconds(1500), std::chrono::milliseconds(4000)};

class FortsetzbarerDownload {
 public:
  struct Auftrag {
    const kern::Lader* Quelle = nullptr;  // whose client settings the requests use
    Kontext Ctx = Kontext::hintergrund();
    std::string Adresse;
    Warteschritt BeiWarten;
    std::int64_t Groesse = 0;              // the file's size after the manifest
    const Sentinel* Abweichung = nullptr;  // raised when the file changed on the server
    // The SHA-256 of the bytes handed out so far (the caller hashes them).
    std::function<std::string()> Zwischenstand;
    // Data came, also data that was read past: the idle time starts again.
    std::function<void()> Lebenszeichen;
  };

  // Sends the first request.
  static Resultat<FortsetzbarerDownload> oeffne(Auftrag auftrag);

  // The length the first answer declared, -1 when unknown.
  std::int64_t laenge() const { return laenge_; }
  // New bytes of the file; 0 at its end. After a break the error of the last
  // try; a changed file is an error that wraps the `Abweichung` sentinel.
  Resultat<std::size_t> lies(std::span<char> ziel);

 private:
  FortsetzbarerDownload(Auftrag auftrag, Lesestrom strom);
  // Opens the rest after a break; false when no try is left for `bruch`.
  Status setzeFort(const Fehler& bruch);
  Status nimmAn(Lesestrom strom);
  Resultat<std::size_t> ueberspringe(std::span<char> puffer, std::size_t n);

  Auftrag auftrag_;
  Lesestrom strom_;
  std::int64_t laenge_ = -1;
  std::string validator_;
  std::int64_t gegeben_ = 0;        // bytes handed out
  std::size_t versuche_ = 0;        // tries after the first
  std::int64_t ueberspringen_ = 0;  // bytes of a whole-file answer still to read past
  std::unique_ptr<Sha256> wiederholt_;
  std::string soll_;  // the digest the skipped bytes must have
};

}  // namespace kelvora::kern
