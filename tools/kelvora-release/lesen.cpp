#include "lesen.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kern/aufschub.hpp"
#include "kern/format.hpp"

namespace kelvora::release {

kern::Fehler lesefehler(std::string_view art, const std::string& pfad, const kern::Fehler& ursache) {
  if (kern::istNichtGefunden(ursache)) return kern::fehler("%s %s gibt es nicht (%w)", art, pfad, ursache);
  return kern::fehler("%s %s kann nicht gelesen werden: %w", art, pfad, ursache);
}

kern::Resultat<std::string> leseAnfang(const std::string& pfad, std::size_t hoechstens) {
  int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return lesefehler("Datei", pfad, kern::ausSystemaufruf("open", pfad));
  kern::Aufschub schliessen([fd] { close(fd); });
  std::string daten(hoechstens, '\0');
  std::size_t gelesen = 0;
  while (gelesen < hoechstens) {
    ssize_t n = read(fd, daten.data() + gelesen, hoechstens - gelesen);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lesefehler("Datei", pfad, kern::ausSystemaufruf("read", pfad));
    if (n == 0) break;
    gelesen += static_cast<std::size_t>(n);
  }
  daten.resize(gelesen);
  return daten;
}

kern::Resultat<std::string> leseGanz(const std::string& pfad, std::size_t hoechstens) {
  std::string daten = KELVORA_TRY(leseAnfang(pfad, hoechstens + 1));
  if (daten.size() > hoechstens) return kern::fehler("Datei %s ist größer als %d Bytes", pfad, hoechstens);
  return daten;
}

}  // namespace kelvora::release
