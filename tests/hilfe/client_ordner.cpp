/*
 * Takes snapshots of a client folder and sets up the mixed folder used by installation tests.
 * `standVon` maps each entry name to its content, and `abdruck` replaces those contents with
 * hashes. `lageVon` reads one client file together with its backup and its marker. `Mischordner`
 * writes the fixed starting folder, and its `stage` and `status` supply what `Installieren` takes.
 * `erlaubteLagen` lists the acceptable end states of each file.
 */
#include "hilfe/client_ordner.hpp"

#include "hilfe/pruefsumme.hpp"
#include "kern/spielordner/dateien.hpp"

namespace kelvora::test {

Stand standVon(const std::filesystem::path& ordner) {
  Stand s;
  // The iteration is not recursive. `is_regular_file` follows links, so a link to a file records
  // its target's content, while folders and FIFOs become "<keine Datei>".
  for (const auto& e : std::filesystem::directory_iterator(ordner)) {
    s[e.path().filename()] = e.is_regular_file() ? leseDatei(e.path()) : "<keine Datei>";
  }
  return s;
}

Stand abdruck(Stand s) {
  for (auto& [name, inhalt] : s) inhalt = sha256Hex(inhalt);
  return s;
}

Stand abdruck(const std::filesystem::path& ordner) { return abdruck(standVon(ordner)); }

// For "ovhost.txt" in a fresh `Mischordner`, `datei` is the previous release, `backup` is the
// original and `marker` is false. Absent entries stay `nullopt`.
Lage lageVon(const Stand& s, const std::string& name) {
  Lage l;
  if (auto it = s.find(name); it != s.end()) l.datei = it->second;
  if (auto it = s.find(name + ".vor-kelvora.bak"); it != s.end()) l.backup = it->second;
  l.marker = s.contains(name + ".vor-kelvora.fehlte");
  return l;
}

void PrintTo(const Lage& l, std::ostream* aus) {
  *aus << "{datei " << l.datei.value_or("-") << ", backup " << l.backup.value_or("-") << ", marker "
       << l.marker << "}";
}

Mischordner::Mischordner(const std::filesystem::path& o) : ordner(o) {
  // Every allowed file gets a distinct new content, so a file left half-installed or swapped with
  // another one shows up in a comparison.
  for (auto n : kern::ErlaubteDateien) neu[std::string(n)] = "neu: " + std::string(n) + "\n";
  original["ovlex_us.txt"] = alt["ovlex_us.txt"] = "Original des Spiels: ovlex\n";
  original["ovhost.txt"] = "Original des Spiels: ovhost\n";
  alt["ovhost.txt"] = "voriges Release: ovhost\n";
  alt["ovstr_us.txt"] = "voriges Release: ovstr\n";
  schreibeDatei(ordner / "ovlex_us.txt", alt["ovlex_us.txt"]);
  schreibeDatei(ordner / "ovhost.txt", alt["ovhost.txt"]);
  schreibeDatei(ordner / "ovhost.txt.vor-kelvora.bak", original["ovhost.txt"]);
  schreibeDatei(ordner / "ovstr_us.txt", alt["ovstr_us.txt"]);
  // The marker is an empty file; `lageVon` checks only that the name exists.
  schreibeDatei(ordner / "ovstr_us.txt.vor-kelvora.fehlte", "");
  schreibeDatei(ordner / "ovgame.exe", "Spiel");
  // The snapshot is taken after every write, so it includes the backup, the marker and the
  // unrelated "ovgame.exe".
  vorher = standVon(ordner);
}

kern::Gestaged Mischordner::stage() const {
  kern::Gestaged g;
  for (const auto& [name, inhalt] : neu) {
    // For example, "ovhost.txt" is staged as ".kelvora-neu-ovhost.txt-4711" inside the client
    // folder itself.
    auto pfad = ordner / (".kelvora-neu-" + name + "-4711");
    schreibeDatei(pfad, inhalt);
    g[name] = pfad.string();
  }
  return g;
}

std::vector<kern::DateiStatus> Mischordner::status() const {
  std::vector<kern::DateiStatus> st;
  for (auto n : kern::ErlaubteDateien) {
    kern::DateiStatus d;
    d.Name = std::string(n);
    // A name that has content in `alt` counts as having an update; the rest, such as
    // "ovrun_us.txt", count as missing.
    d.Zustand = alt.contains(d.Name) ? kern::Zustand::UpdateVerfuegbar : kern::Zustand::Fehlt;
    st.push_back(d);
  }
  return st;
}

// Each `Lage` reads as {file, backup, marker}. `at` throws for a name that the matching map lacks.
std::vector<Lage> erlaubteLagen(const Mischordner& m, const std::string& name) {
  const std::string& n = m.neu.at(name);
  if (name == "ovlex_us.txt") {
    const std::string& o = m.original.at(name);
    // Untouched; replaced with its backup; or moved to the backup just before the new file arrived.
    return {{o, std::nullopt, false}, {n, o, false}, {std::nullopt, o, false}};
  }
  if (name == "ovrun_us.txt")
    return {{std::nullopt, std::nullopt, false}, {std::nullopt, std::nullopt, true}, {n, std::nullopt, true}};
  if (name == "ovhost.txt")
    return {{m.alt.at(name), m.original.at(name), false}, {n, m.original.at(name), false}};
  // This remaining case covers "ovstr_us.txt": old or new content, with its marker always kept.
  return {{m.alt.at(name), std::nullopt, true}, {n, std::nullopt, true}};
}

}  // namespace kelvora::test
