#include "steuerung/meldungen.hpp"

#include <memory>

namespace kelvora::steuerung {

std::function<void(const std::string&)> meldungAn(Senke senke) {
  return [senke = std::move(senke)](const std::string& text) {
    if (senke) senke(Fortschritt{.Text = text, .Geladen = 0, .Gesamt = 0});
  };
}

std::function<void(std::int64_t, std::int64_t)> gedrosseltAn(Senke senke) {
  // The counter belongs to this one run; the core calls it on the run's task only.
  auto letzte = std::make_shared<std::int64_t>(-1);
  return [senke = std::move(senke), letzte](std::int64_t geladen, std::int64_t gesamt) {
    if (!senke || gesamt <= 0) return;
    const std::int64_t prozent = geladen * 100 / gesamt;
    if (prozent == *letzte && geladen != gesamt) return;
    *letzte = prozent;
    senke(Fortschritt{.Text = {}, .Geladen = geladen, .Gesamt = gesamt});
  };
}

}  // namespace kelvora::steuerung
