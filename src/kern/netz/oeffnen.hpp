// Opening a source: a local file for file://, a GET for https.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/netz/http_abruf.hpp"
#include "kern/netz/laden.hpp"

namespace kelvora::kern {

// An opened source, read piece by piece. Dropping it closes the source.
struct Lesestrom {
  // The length the source declared, -1 when unknown.
  std::int64_t Laenge = -1;
  // Fills at most the given buffer; 0 means the end of the data.
  std::function<Resultat<std::size_t>(std::span<char>)> Lies;
};

// Opens a source with `lader`'s client settings; `beiWarten` runs while an
// https transfer waits.
Resultat<Lesestrom> oeffne(const Lader& lader, const Kontext& ctx, std::string_view adresse,
                           const Warteschritt& beiWarten = {});

}  // namespace kelvora::kern
