// A Linux program's machine from its ELF header, and its version and record
// from the notes its build writes (cmake/versionsnotiz.cpp.in,
// cmake/baukonstanten.cpp.in). The file may be anything a publisher was given,
// so every read is bounded: the section table is read once, and the note
// sections together are read up to a fixed amount, however many sections
// name the same bytes.
#include "linux_programm.hpp"

#include <optional>

#include "kern/grundlagen/format.hpp"
#include "notiz.hpp"
#include "programmdatei.hpp"

namespace kelvora::release {

namespace {

constexpr std::uint32_t ShtNote = 7;
constexpr std::uint64_t EmX8664 = 62;
// One note section of a real build holds a few hundred bytes; all of them
// together stay far below this.
constexpr std::uint64_t MaxNotizen = 64 << 10;
constexpr std::uint64_t MaxNotizenGesamt = 1 << 20;

// The machine as e_machine names it, for messages.
std::string maschine(std::uint64_t nummer, bool breit) {
  struct Name {
    std::uint64_t Nummer;
    std::string_view Text;
  };
  constexpr Name namen[] = {{3, "i386"}, {40, "ARM"}, {EmX8664, "x86-64"}, {183, "AArch64"}, {243, "RISC-V"}};
  std::string text = kern::format("Maschine %d", static_cast<std::int64_t>(nummer));
  for (const Name& n : namen) {
    if (n.Nummer == nummer) text = n.Text;
  }
  return breit ? text : text + " (32 Bit)";
}

struct Elfkopf {
  bool Breit = false;  // ELFCLASS64
  bool Gross = false;  // big-endian
  std::uint64_t Tabelle = 0;
  std::size_t Anzahl = 0;
};

// The notes the build writes, from every note section, within the bounds above.
void liesNotizen(Programmdatei& datei, const Elfkopf& k, Programmangaben& p) {
  const std::size_t eintrag = k.Breit ? 0x40 : 0x28;
  const std::string tabelle = datei.lies(k.Tabelle, k.Anzahl * eintrag).value_or("");
  std::uint64_t gelesen = 0;
  for (std::size_t a = 0; a + eintrag <= tabelle.size() && !(p.Version && p.Eintrag); a += eintrag) {
    if (zahl(tabelle, a + 4, 4, k.Gross) != ShtNote) continue;
    const std::uint64_t stelle = zahl(tabelle, a + (k.Breit ? 0x18 : 0x10), k.Breit ? 8 : 4, k.Gross);
    const std::uint64_t groesse = zahl(tabelle, a + (k.Breit ? 0x20 : 0x14), k.Breit ? 8 : 4, k.Gross);
    if (groesse > MaxNotizen) continue;
    if (gelesen + groesse > MaxNotizenGesamt) break;
    gelesen += groesse;
    const auto notizen = datei.lies(stelle, groesse);
    if (!notizen) continue;
    if (!p.Version) {
      if (auto text = findeNotiz(*notizen, k.Gross, VersionsnotizTyp))
        p.Version = text->substr(0, text->find('\0'));
    }
    if (!p.Eintrag) {
      if (auto text = findeNotiz(*notizen, k.Gross, EintragsnotizTyp)) p.Eintrag = leseEintrag(*text);
    }
  }
}

}  // namespace

kern::Resultat<Programmangaben> liesLinuxProgramm(Programmdatei& datei) {
  Programmangaben p;
  p.Art = Programmart::Linux;
  const std::string kopf = datei.lies(0, 64).value_or("");
  // A header of another class or byte order than ELF knows is no program (a stand-in).
  if (kopf.size() < 52 || (kopf[4] != 1 && kopf[4] != 2) || (kopf[5] != 1 && kopf[5] != 2)) return p;
  Elfkopf k;
  k.Breit = kopf[4] == 2;
  k.Gross = kopf[5] == 2;
  p.Maschine = maschine(zahl(kopf, 0x12, 2, k.Gross), k.Breit);
  k.Tabelle = k.Breit ? zahl(kopf, 0x28, 8, k.Gross) : zahl(kopf, 0x20, 4, k.Gross);
  k.Anzahl = zahl(kopf, k.Breit ? 0x3c : 0x30, 2, k.Gross);
  // Entries of another size than the format's own are not read.
  if (zahl(kopf, k.Breit ? 0x3a : 0x2e, 2, k.Gross) == (k.Breit ? 0x40u : 0x28u)) liesNotizen(datei, k, p);
  return p;
}

}  // namespace kelvora::release
