/*
 * Begins core runs the way the front ends do and hands back their update or self-update results.
 */
#include "hilfe/laufbeginn.hpp"

namespace kelvora::test {

// value() throws when the run's settings cannot be read.
kern::Lauf beginne(kern::Ablauf a) { return kern::Lauf::Beginne(std::move(a)).value(); }

std::pair<std::optional<kern::Bericht>, kern::Fehler> aktualisiere(kern::Ablauf a, const kern::Kontext& ctx) {
  kern::Aktualisierung erledigt = beginne(std::move(a)).Aktualisiere(ctx);
  return {std::move(erledigt.Bericht), std::move(erledigt.Fehler)};
}

kern::Resultat<kern::PatcherBericht> aktualisierePatcher(kern::Ablauf a, const kern::Kontext& ctx,
                                                         const kern::SelbstUpdate& su) {
  // The run stays alive for the whole AktualisierePatcher call.
  kern::Lauf lauf = beginne(std::move(a));
  return kern::AktualisierePatcher(lauf, ctx, su);
}

}  // namespace kelvora::test
