// Downloads from the publisher's server (https) or a local folder (file://):
// the downloader's settings, and the large files streamed into a destination
// while their size and SHA-256 are checked against the manifest.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/netz/http_abruf.hpp"
#include "kern/netz/schreibziel.hpp"

namespace kelvora::kern {

inline constexpr std::chrono::seconds StandardLeerlauf{60};
inline constexpr std::chrono::hours StandardGesamt{1};

// Bytes received so far and the expected total; called after every chunk.
using FortschrittFn = std::function<void(std::int64_t, std::int64_t)>;

// An HTTP answer other than 200.
struct StatusFehler {
  std::string Adresse;  // password hidden
  std::string Status;   // as received: "404 Not Found"
  int Code = 0;
  std::int64_t WiederholenNach = -1;  // Retry-After in seconds; -1 when none
};
Fehler statusFehler(StatusFehler s);

// True when `err` says that the file is not there: a missing local file or a 404.
bool fehlt(const Fehler& err);

// The downloader. Never changed after it is made, so several runs may share one.
struct Lader {
  // Client settings; absent means the standard client.
  std::shared_ptr<const HttpKlient> HTTP;
  // Idle time-out of a large download; zero or negative means StandardLeerlauf.
  std::chrono::nanoseconds Leerlauf{0};
  // Overall time-out of a large download; zero or negative means StandardGesamt.
  std::chrono::nanoseconds Gesamt{0};
  // Keyring; absent means the built-in one.
  std::shared_ptr<const Schluesselbund> Schluessel;

  std::chrono::nanoseconds leerlauf() const;
  std::chrono::nanoseconds gesamt() const;
  // The own keyring when set, else the built-in one, built anew.
  Resultat<Schluesselbund> schluessel() const;

  Status LadeZip(const Kontext& ctx, std::string_view adresse, const Datei& zip, const Schreibziel& ziel,
                 const FortschrittFn& fortschritt) const;
  Status LadePatcher(const Kontext& ctx, std::string_view adresse, const PatcherDatei& patcher,
                     const Schreibziel& ziel, const FortschrittFn& fortschritt) const;

  // ---- used inside the core --------------------------------------------------

  HttpKlient klient() const;
  // Reads at most limit + 1 bytes, so a file that is too long shows as limit + 1 bytes.
  Resultat<std::string> ladeKlein(const Kontext& ctx, std::string_view adresse, std::size_t limit) const;
  // Streams `adresse` into `ziel`, checking size and SHA-256 against `erwartet`.
  Status ladeDatei(const Kontext& ctx, std::string_view adresse, const Datei& erwartet,
                   const Schreibziel& ziel, const FortschrittFn& fortschritt, std::string_view art,
                   const Sentinel& abweichung) const;
};

}  // namespace kelvora::kern
