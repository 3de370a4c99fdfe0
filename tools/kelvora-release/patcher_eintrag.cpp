/*
 * Parses the zero-separated record that a patcher build carries and turns its two key texts into
 * verification keys. vertraut and vertrauteIDs both rebuild that key list on each call, so a key
 * text that does not read is missing from both.
 */
#include "patcher_eintrag.hpp"

#include "kern/grundlagen/format.hpp"

namespace kelvora::release {

std::optional<Patchereintrag> leseEintrag(const std::string& text) {
  std::vector<std::string> teile;
  // Each part must end in a zero byte. Text after the last zero makes the whole record unreadable,
  // and an empty text yields no parts and fails the count below.
  for (std::size_t anfang = 0; anfang < text.size();) {
    const std::size_t ende = text.find('\0', anfang);
    if (ende == std::string::npos) return std::nullopt;
    teile.push_back(text.substr(anfang, ende - anfang));
    anfang = ende + 1;
  }
  // The note's text is padded to four bytes with zeros.
  while (teile.size() > 3 && teile.back().empty()) teile.pop_back();
  // Padding is stripped only beyond three parts, so "a\0b\0\0\0" splits into a, b, "", "" and
  // keeps a, b, "": an empty reserve key text still passes.
  if (teile.size() != 3 || teile[0].empty()) return std::nullopt;
  return Patchereintrag{teile[0], teile[1], teile[2]};
}

std::vector<kern::Pruefschluessel> pruefschluessel(const Patchereintrag& e) {
  std::vector<kern::Pruefschluessel> schluessel;
  const std::pair<const std::string&, kern::Rolle> paare[] = {{e.Hauptschluessel, kern::Rolle::Haupt},
                                                              {e.Reserveschluessel, kern::Rolle::Reserve}};
  for (const auto& [text, rolle] : paare) {
    const auto pub = kern::LiesOeffentlichenSchluessel(text);
    if (pub) schluessel.push_back({rolle, kern::SchluesselID(*pub), *pub});
  }
  return schluessel;
}

bool vertraut(const Patchereintrag& e, std::string_view id) {
  for (const kern::Pruefschluessel& s : pruefschluessel(e)) {
    if (s.ID == id) return true;
  }
  return false;
}

std::string vertrauteIDs(const Patchereintrag& e) {
  const std::vector<kern::Pruefschluessel> schluessel = pruefschluessel(e);
  std::string liste;
  for (const kern::Pruefschluessel& s : schluessel) {
    liste += (liste.empty() ? "" : " und ") + kern::format("%s (%s)", s.ID, kern::Bezeichnung(s.Rolle));
  }
  if (schluessel.empty()) return "keinem Schlüssel";
  // A single readable key gets the singular wording; two are joined with " und ".
  return (schluessel.size() == 1 ? "der Schlüssel-ID " : "den Schlüssel-IDs ") + liste;
}

}  // namespace kelvora::release
