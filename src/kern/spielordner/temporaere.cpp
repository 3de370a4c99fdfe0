#include "kern/spielordner/temporaere.hpp"

#include <algorithm>

#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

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
    auto info = dateiInfo(pfad);
    if (info.has_value() && info->Art == DateiArt::Regulaer) pfade.push_back(std::move(pfad));
  }
  return pfade;
}

}  // namespace

Resultat<bool> hatTemporaere(const std::string& ordner, std::span<const std::string_view> praefixe) {
  return !KELVORA_TRY(temporaereIn(ordner, praefixe)).empty();
}

Status entferneTemporaere(const std::string& ordner, std::span<const std::string_view> praefixe) {
  for (const auto& pfad : KELVORA_TRY(temporaereIn(ordner, praefixe))) (void)entfernen(pfad);
  return ok();
}

}  // namespace kelvora::kern
