// Opening a source: a local file for file://, a GET for https.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "kern/dateisystem.hpp"
#include "kern/format.hpp"
#include "kern/laden.hpp"
#include "kern/pfad.hpp"
#include "kern/weiterleitung.hpp"

namespace kelvora::kern {

namespace {

Resultat<Lesestrom> oeffneLokal(const Adresse& u) {
  // "//server/x" is no network share here but the local /server/x.
  if (!u.Host.empty() && u.Host != "localhost") {
    return fehler("Datei-Adresse %q abgelehnt: Freigaben anderer Rechner (%s) werden nicht unterstützt",
                  u.verdeckt(), u.Host);
  }
  const std::string pfad = dateiPfad(u);
  // A decoded %00 would silently cut the path short.
  if (hatNul(pfad)) return systemFehler("open", pfad, EINVAL);
  // Without O_NONBLOCK, opening a FIFO would wait for a writer forever.
  const int fd = ::open(pfad.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ausSystemaufruf("open", pfad);
  auto datei = std::make_shared<OffeneDatei>(fd, pfad);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return ausSystemaufruf("stat", pfad);
  // Directories, devices and FIFOs are refused after the open, because only a regular file gives a
  // meaningful st_size for the stream length.
  if (!S_ISREG(info.st_mode)) return fehler("%s ist keine normale Datei", pfad);
  // O_NONBLOCK was needed only for the open; it is cleared so that read blocks normally rather
  // than failing with EAGAIN.
  const int schalter = ::fcntl(fd, F_GETFL);
  if (schalter < 0 || ::fcntl(fd, F_SETFL, schalter & ~O_NONBLOCK) != 0)
    return ausSystemaufruf("fcntl", pfad);
  return Lesestrom{static_cast<std::int64_t>(info.st_size),
                   [datei](std::span<char> ziel) -> Resultat<std::size_t> {
                     // Retries only when a signal interrupted read; 0 means end of file and is
                     // passed on to the caller.
                     for (;;) {
                       const ssize_t n = ::read(datei->fd(), ziel.data(), ziel.size());
                       if (n >= 0) return static_cast<std::size_t>(n);
                       if (errno != EINTR) return ausSystemaufruf("read", datei->pfad());
                     }
                   }};
}

}  // namespace

// A Lader without HTTP set uses a default-constructed client.
HttpKlient Lader::klient() const { return HTTP ? *HTTP : HttpKlient{}; }

Resultat<Lesestrom> Lader::oeffne(const Kontext& ctx, std::string_view adresse,
                                  const Warteschritt& beiWarten) const {
  const Adresse u = KELVORA_TRY(leseQuelle(adresse));
  // Local files bypass the redirect rule entirely; every other scheme goes through sendeGet.
  if (u.Schema == "file") return oeffneLokal(u);
  auto gesendet = sendeGet(ctx, u, klient(), beiWarten);
  if (!gesendet) return fehler("Verbindung zu %s fehlgeschlagen: %w", u.Host, gesendet.error());
  // Moved into a shared_ptr so that the read lambda below can be copied while every copy shares
  // one response.
  std::shared_ptr<HttpAbruf> abruf = std::move(*gesendet);
  // Any final status other than 200, such as 206 or 404, becomes a status error.
  if (abruf->code() != 200) return statusFehler({u.verdeckt(), abruf->status(), abruf->code()});
  return Lesestrom{abruf->laenge(), [abruf](std::span<char> ziel) { return abruf->lies(ziel); }};
}

}  // namespace kelvora::kern
