// Redirects are followed by our own loop so that one rule decides every hop:
// only https, only to exactly the host (with port) of the first request.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/netz/adresse.hpp"
#include "kern/netz/http_abruf.hpp"

namespace kelvora::kern {

// Decides whether `ziel` may be followed; `via` holds the requests made so far, the first first.
Status pruefeWeiterleitung(const Adresse& ziel, std::span<const Adresse> via);

// Sends a GET for `adresse` and follows the redirects the rule allows; the
// result has its response headers complete.
// A `fortsetzung` asks every hop for the same range.
Resultat<std::unique_ptr<HttpAbruf>> sendeGet(const Kontext& ctx, const Adresse& adresse,
                                              const HttpKlient& klient, const Warteschritt& beiWarten,
                                              const std::optional<Fortsetzung>& fortsetzung = std::nullopt);

}  // namespace kelvora::kern
