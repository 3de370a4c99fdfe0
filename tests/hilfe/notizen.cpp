/*
 * Assembles ELF-style note records in memory. Each note is three little-endian 32-bit words (name
 * size, text size, type), then the name, then the text, with the name and the text each padded
 * with zeros to a multiple of four bytes.
 */
#include "hilfe/notizen.hpp"

namespace kelvora::test {

namespace {

void zahl(std::string& d, std::uint32_t wert) {
  // Little-endian: 8 becomes the bytes 08 00 00 00.
  for (int i = 0; i < 4; ++i) d += static_cast<char>((wert >> (8 * i)) & 0xff);
}

// Rounds up to a multiple of four: 13 becomes 16, 12 stays 12.
void auf4(std::string& d) { d.resize((d.size() + 3) & ~std::size_t{3}, '\0'); }

}  // namespace

std::string notiz(std::uint32_t typ, std::string_view text) {
  constexpr std::string_view name("Kelvora\0", 8);
  std::string d;
  zahl(d, static_cast<std::uint32_t>(name.size()));
  zahl(d, static_cast<std::uint32_t>(text.size()));
  zahl(d, typ);
  d += name;
  auf4(d);
  d += text;
  auf4(d);
  return d;
}

std::string versionsnotiz(std::string_view version) {
  // The zero byte belongs to the text and counts in its size: "1.2" gives 4 text bytes and a
  // 24-byte note.
  return notiz(VersionsnotizTyp, std::string(version) + '\0');
}

std::string eintragsnotiz(std::string_view adresse, std::string_view haupt, std::string_view reserve) {
  std::string text;
  for (std::string_view teil : {adresse, haupt, reserve}) text += std::string(teil) + '\0';
  return notiz(EintragsnotizTyp, text);
}

}  // namespace kelvora::test
