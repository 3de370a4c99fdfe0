/*
 * Finds the regular files in one folder whose names start with any of the given prefixes, and
 * reports or deletes them. namenIn lists the raw entry names through opendir and readdir.
 * temporaereIn filters those names by prefix and keeps only regular files. hatTemporaere and
 * entferneTemporaere both build on that filtered list, so a listing failure reaches them as an
 * error while a failed removal does not.
 */
#include "kern/temporaere.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "kern/dateisystem.hpp"
#include "kern/pfad.hpp"

namespace kelvora::kern {

namespace {

// The regular files in `ordner` with one of the name beginnings, as paths.
// Links and folders are never taken for a run's file, whatever their name.
Resultat<std::vector<std::string>> temporaereIn(const std::string& ordner,
                                                std::span<const std::string_view> praefixe) {
  std::vector<std::string> pfade;
  for (const auto& name : KELVORA_TRY(namenIn(ordner))) {
    const bool passt = std::ranges::any_of(praefixe, [&](std::string_view p) { return name.starts_with(p); });
    if (!passt) continue;
    std::string pfad = verbinde(ordner, name);
    // An entry whose information cannot be read is skipped rather than failing the whole list.
    auto info = dateiInfo(pfad);
    if (info.has_value() && info->art == DateiArt::Regulaer) pfade.push_back(std::move(pfad));
  }
  return pfade;
}

}  // namespace

Resultat<std::vector<std::string>> namenIn(const std::string& ordner) {
  auto schliesse = [](DIR* d) { closedir(d); };
  std::unique_ptr<DIR, decltype(schliesse)> verzeichnis(opendir(ordner.c_str()), schliesse);
  if (!verzeichnis) return ausSystemaufruf("open", ordner);
  std::vector<std::string> namen;
  // readdir returns null both at the end and on an error, so errno is cleared before each call and
  // only a nonzero value afterwards marks a failure.
  errno = 0;
  while (const dirent* eintrag = readdir(verzeichnis.get())) {
    std::string_view name = eintrag->d_name;
    if (name != "." && name != "..") namen.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return ausSystemaufruf("readdirent", ordner);
  return namen;
}

Resultat<bool> hatTemporaere(const std::string& ordner, std::span<const std::string_view> praefixe) {
  return !KELVORA_TRY(temporaereIn(ordner, praefixe)).empty();
}

Status entferneTemporaere(const std::string& ordner, std::span<const std::string_view> praefixe) {
  // Each removal's result is discarded, so the call reports success even when some files stay.
  for (const auto& pfad : KELVORA_TRY(temporaereIn(ordner, praefixe))) (void)entfernen(pfad);
  return ok();
}

}  // namespace kelvora::kern
