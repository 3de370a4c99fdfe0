#include "steuerung/meldungen.hpp"

#include <memory>
#include <optional>

#include "kern/netz/durchsatz.hpp"

namespace kelvora::steuerung {

std::function<void(const std::string&)> meldungAn(Senke senke) {
  return [senke = std::move(senke)](const std::string& text) {
    if (senke) senke(Fortschritt{.Text = text, .Geladen = 0, .Gesamt = 0});
  };
}

std::function<void(std::int64_t, std::int64_t)> gedrosseltAn(Senke senke, Uhr uhr) {
  // The state belongs to this one run; the core calls it on the run's task only.
  struct Stand {
    std::int64_t Prozent = -1;
    std::optional<kern::Durchsatz> Durchsatz;
  };
  auto stand = std::make_shared<Stand>();
  return [senke = std::move(senke), uhr = std::move(uhr), stand](std::int64_t geladen, std::int64_t gesamt) {
    if (!senke || gesamt <= 0) return;
    // The download began with its first report.
    const auto jetzt = uhr();
    if (!stand->Durchsatz) stand->Durchsatz.emplace(jetzt);
    stand->Durchsatz->Melde(jetzt, geladen);
    const std::int64_t prozent = geladen * 100 / gesamt;
    if (prozent == stand->Prozent && geladen != gesamt) return;
    stand->Prozent = prozent;
    Fortschritt f{.Text = {}, .Geladen = geladen, .Gesamt = gesamt};
    if (const auto rate = stand->Durchsatz->Rate()) f.Rate = *rate;
    if (const auto rest = stand->Durchsatz->RestSekunden(gesamt)) f.Rest = *rest;
    senke(f);
  };
}

}  // namespace kelvora::steuerung
