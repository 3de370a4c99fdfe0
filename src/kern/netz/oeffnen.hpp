// Opening a source: a local file for file://, a GET for https.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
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
  // What names this version of the file for a later range request; empty
  // when the source gave nothing usable.
  std::string Validator;
  // A range request was honoured (206): the data begin at the asked byte.
  bool Teil = false;
  // Its Content-Range, as received.
  std::string Bereich;
  // The data arrive decoded from a transfer compression.
  bool Kodiert = false;
  // Fills at most the given buffer; 0 means the end of the data.
  std::function<Resultat<std::size_t>(std::span<char>)> Lies;
};

// Opens a source with `lader`'s client settings; `beiWarten` runs while an
// https transfer waits. With a `fortsetzung`, an https source is asked for
// the rest of the file; it may still answer with the whole file (`Teil`
// false), and a local file always does.
Resultat<Lesestrom> oeffne(const Lader& lader, const Kontext& ctx, std::string_view adresse,
                           const Warteschritt& beiWarten = {},
                           const std::optional<Fortsetzung>& fortsetzung = std::nullopt);

}  // namespace kelvora::kern
