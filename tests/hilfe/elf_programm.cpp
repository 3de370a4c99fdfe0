#include "hilfe/elf_programm.hpp"

namespace kelvora::test {

namespace {

constexpr std::uint32_t ShtNote = 7;
constexpr std::size_t KopfBytes = 64, AbschnittBytes = 64;

void setze(std::string& d, std::size_t stelle, std::uint64_t wert, std::size_t breite) {
  for (std::size_t i = 0; i < breite; ++i) d[stelle + i] = static_cast<char>((wert >> (8 * i)) & 0xff);
}

// Header, `notizen` right after it, then `anzahl` section headers: a null one
// and notes sections that all name those bytes.
std::string elf(std::uint16_t maschine, const std::string& notizen, std::size_t anzahl) {
  std::string d(KopfBytes, '\0');
  d.replace(0, 4,
            "\x7f"
            "ELF");
  d[4] = 2;              // ELFCLASS64
  d[5] = 1;              // little-endian
  d[6] = 1;              // EV_CURRENT
  setze(d, 0x10, 2, 2);  // ET_EXEC
  setze(d, 0x12, maschine, 2);
  setze(d, 0x14, 1, 4);
  d += notizen;
  d.resize((d.size() + 7) & ~std::size_t{7}, '\0');
  const std::size_t tabelle = d.size();
  setze(d, 0x28, tabelle, 8);
  setze(d, 0x34, KopfBytes, 2);
  setze(d, 0x3a, AbschnittBytes, 2);
  setze(d, 0x3c, anzahl, 2);
  d.resize(tabelle + anzahl * AbschnittBytes, '\0');
  for (std::size_t i = 1; i < anzahl; ++i) {
    const std::size_t a = tabelle + i * AbschnittBytes;
    setze(d, a + 4, ShtNote, 4);
    setze(d, a + 0x18, KopfBytes, 8);
    setze(d, a + 0x20, notizen.size(), 8);
    setze(d, a + 0x30, 4, 8);
  }
  return d;
}

}  // namespace

std::string elfProgramm(std::uint16_t maschine, const std::string& notizen) {
  return elf(maschine, notizen, 2);
}

std::string elfMitUeberlappendenNotizen() {
  // Empty notes of another name: a reader walks all of them, twelve bytes each.
  std::string fremde;
  while (fremde.size() + 12 <= (64 << 10)) fremde += std::string(12, '\0');
  return elf(EmX8664, fremde, 65535);
}

}  // namespace kelvora::test
