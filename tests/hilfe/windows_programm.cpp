/*
 * Builds, in memory, a minimal PE image that carries a version resource, for tests that read such
 * files. setze writes little-endian integers and grows the string with zeros where needed. block
 * and versionsangabe assemble the nested version-info tree with four-byte alignment.
 * windowsProgramm lays out the headers, a resource directory tree, one or two sections and,
 * optionally, a data directory entry that points past the end of the file.
 */
#include "hilfe/windows_programm.hpp"

#include <cstdint>

namespace kelvora::test {

namespace {

void setze(std::string& d, std::size_t stelle, std::uint64_t wert, std::size_t breite) {
  if (d.size() < stelle + breite) d.resize(stelle + breite, '\0');
  // Bytes are written least significant first; for example, value 0x1234 with width 2 becomes
  // 0x34, 0x12.
  for (std::size_t i = 0; i < breite; ++i) d[stelle + i] = static_cast<char>((wert >> (8 * i)) & 0xff);
}

// Rounds the length up to a multiple of four by padding with zeros; for example, 13 becomes 16 and
// 16 stays 16.
void auf4(std::string& d) { d.resize((d.size() + 3) & ~std::size_t{3}, '\0'); }

std::string utf16(std::string_view text) {
  std::string aus;
  // Each input byte becomes one two-byte code unit with a zero high byte, followed by a two-byte
  // terminator.
  for (char c : text) aus += {c, '\0'};
  return aus + std::string(2, '\0');
}

// One VS_VERSIONINFO block: lengths, type, key, value, children.
std::string block(std::string_view schluessel, const std::string& wert, std::uint16_t wertLaenge, bool text,
                  const std::string& kinder = {}) {
  std::string b(6, '\0');
  b += utf16(schluessel);
  auf4(b);
  b += wert;
  if (!kinder.empty()) {
    auf4(b);
    b += kinder;
  }
  // The length field is written last, once the key, value and children are all in place, so it
  // covers the whole block.
  setze(b, 0, b.size(), 2);
  setze(b, 2, wertLaenge, 2);
  setze(b, 4, text ? 1 : 0, 2);
  return b;
}

std::string versionsangabe(std::string_view version) {
  std::string fest(52, '\0');
  setze(fest, 0, 0xfeef04bd, 4);
  setze(fest, 4, 0x10000, 4);
  // The value length counts characters including the terminator: "1.2.3" gives 6, just as
  // "Kelvora-Patcher" gives the 16 used above.
  const auto zeichen = static_cast<std::uint16_t>(version.size() + 1);
  std::string texte = block("FileDescription", utf16("Kelvora-Patcher"), 16, true);
  auf4(texte);
  texte += block("ProductVersion", utf16(version), zeichen, true);
  const std::string tabelle = block("040704B0", "", 0, true, texte);
  return block("VS_VERSION_INFO", fest, 52, false, block("StringFileInfo", "", 0, true, tabelle));
}

}  // namespace

std::string windowsProgramm(std::string_view version, std::uint16_t maschine, std::string_view eintrag,
                            Zertifikatsverweis verweis) {
  // The PE signature sits at 0x40, the optional header 24 bytes later at 0x58, and the section
  // headers 240 bytes after that at 0x148.
  constexpr std::uint32_t pe = 0x40, optional = pe + 24, abschnitte = optional + 240;
  constexpr std::uint32_t ressourcenStelle = 0x200, ressourcenAdresse = 0x1000;

  // Resource tree: type 16 (RT_VERSION) → name 1 → language 0x407 → data.
  std::string baum;
  // Each directory has a 16-byte header whose count at +14 is set to one entry; that entry holds
  // the ID at +16 and the target at +20, so each directory takes 24 bytes.
  const auto verzeichnis = [&baum](std::size_t stelle, std::uint32_t id, std::uint32_t ziel) {
    setze(baum, stelle + 14, 1, 2);
    setze(baum, stelle + 16, id, 4);
    setze(baum, stelle + 20, ziel, 4);
  };
  // The low bits of each target give the offset of the next directory: 0x18, then 0x30. The last
  // target, 0x48, has no high bit set and names the data entry at 0x48.
  verzeichnis(0x00, 16, 0x80000018);
  verzeichnis(0x18, 1, 0x80000030);
  verzeichnis(0x30, 0x407, 0x48);
  const std::string angabe = versionsangabe(version);
  // The version data is appended at offset 0x58 of the tree, and the tree is loaded at
  // ressourcenAdresse, so the data's address is 0x1000 + 0x58 = 0x1058.
  setze(baum, 0x48, ressourcenAdresse + 0x58, 4);
  setze(baum, 0x4c, angabe.size(), 4);
  baum.resize(0x58, '\0');
  baum += angabe;

  // The headers fill the first 0x200 bytes; the sections are appended after them.
  std::string d(ressourcenStelle, '\0');
  d.replace(0, 2, "MZ");
  setze(d, 0x3c, pe, 4);
  d.replace(pe, 4, std::string("PE\0\0", 4));
  setze(d, pe + 4, maschine, 2);
  setze(d, pe + 20, 240, 2);
  setze(d, pe + 22, 0x22, 2);
  setze(d, optional, 0x20b, 2);
  // 16 data directory entries of 8 bytes each, starting at offset 112, fill exactly the 240-byte
  // optional header: 112 + 16 × 8 = 240.
  setze(d, optional + 108, 16, 4);
  // Entry 2 of the data directory receives the address and size of the resource tree.
  setze(d, optional + 112 + 8 * 2, ressourcenAdresse, 4);
  setze(d, optional + 112 + 8 * 2 + 4, baum.size(), 4);
  std::uint16_t anzahl = 0;
  // One section header: name, image size and address, file size and position.
  const auto abschnitt = [&](std::string_view name, std::string_view inhalt, std::uint32_t adresse) {
    // Section headers are 40 bytes each, placed one after another by the running count anzahl.
    const std::size_t kopf = abschnitte + 40 * anzahl++;
    d.replace(kopf, 8, std::string(name) + std::string(8 - name.size(), '\0'));
    setze(d, kopf + 8, inhalt.size(), 4);
    setze(d, kopf + 12, adresse, 4);
    setze(d, kopf + 16, inhalt.size(), 4);
    // Each section's file position is the current end of the file, so the first one lands at
    // 0x200.
    setze(d, kopf + 20, d.size(), 4);
    d += inhalt;
    // Each section is padded to a multiple of 0x200 bytes, so the next section starts on that
    // boundary.
    d.resize((d.size() + 0x1ff) & ~std::size_t{0x1ff}, '\0');
  };
  abschnitt(".rsrc", baum, ressourcenAdresse);
  if (!eintrag.empty()) abschnitt(".kelvora", eintrag, ressourcenAdresse + 0x10000);
  setze(d, pe + 6, anzahl, 2);
  if (verweis == Zertifikatsverweis::InsLeere) {
    // Entry 4 of the data directory gets an offset 0x1000 bytes beyond the file's current end and
    // a size of 0x800: for a 0x400-byte file, the range 0x1400 to 0x1C00 lies entirely outside it.
    setze(d, optional + 112 + 8 * 4, d.size() + 0x1000, 4);
    setze(d, optional + 112 + 8 * 4 + 4, 0x800, 4);
  }
  return d;
}

}  // namespace kelvora::test
