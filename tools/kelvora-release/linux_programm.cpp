// A Linux program's version, read from the ELF note its build writes
// (cmake/versionsnotiz.cpp.in): a note section holding a note named
// "Kelvora" whose text is the version.
#include "linux_programm.hpp"

#include <optional>

#include "programmdatei.hpp"

namespace kelvora::release {

namespace {

constexpr std::uint32_t ShtNote = 7;
constexpr std::uint64_t MaxNotizen = 64 << 10;

// The version note among the notes of one section, if it is there.
std::optional<std::string> versionsnotiz(const std::string& d, bool gross) {
  for (std::size_t n = 0; n + 12 <= d.size();) {
    const std::size_t name = zahl(d, n, 4, gross), text = zahl(d, n + 4, 4, gross);
    const std::uint64_t typ = zahl(d, n + 8, 4, gross);
    const std::size_t textStelle = n + 12 + auf4(name);
    if (name > d.size() || text > d.size() || textStelle + text > d.size()) return std::nullopt;
    if (typ == VersionsnotizTyp && name == VersionsnotizName.size() + 1 &&
        d.compare(n + 12, name, std::string(VersionsnotizName) + '\0') == 0) {
      const std::string wert = d.substr(textStelle, text);
      return wert.substr(0, wert.find('\0'));
    }
    n = textStelle + auf4(text);
  }
  return std::nullopt;
}

}  // namespace

kern::Resultat<Programmangaben> liesLinuxProgramm(Programmdatei& datei) {
  Programmangaben p;
  p.Art = Programmart::Linux;
  const std::string kopf = datei.lies(0, 64).value_or("");
  if (kopf.size() < 52) return p;
  const bool breit = kopf[4] == 2;
  const bool gross = kopf[5] == 2;
  const std::uint64_t tabelle = breit ? zahl(kopf, 0x28, 8, gross) : zahl(kopf, 0x20, 4, gross);
  const std::size_t eintragGroesse = zahl(kopf, breit ? 0x3a : 0x2e, 2, gross);
  const std::size_t anzahl = zahl(kopf, breit ? 0x3c : 0x30, 2, gross);
  if (eintragGroesse < (breit ? 0x40u : 0x28u)) return p;
  for (std::size_t i = 0; i < anzahl; ++i) {
    const std::string abschnitt = datei.lies(tabelle + i * eintragGroesse, eintragGroesse).value_or("");
    if (abschnitt.empty() || zahl(abschnitt, 4, 4, gross) != ShtNote) continue;
    const std::uint64_t stelle = breit ? zahl(abschnitt, 0x18, 8, gross) : zahl(abschnitt, 0x10, 4, gross);
    const std::uint64_t groesse = breit ? zahl(abschnitt, 0x20, 8, gross) : zahl(abschnitt, 0x14, 4, gross);
    if (groesse > MaxNotizen) continue;
    const auto notizen = datei.lies(stelle, groesse);
    if (!notizen) continue;
    if ((p.Version = versionsnotiz(*notizen, gross))) break;
  }
  return p;
}

}  // namespace kelvora::release
