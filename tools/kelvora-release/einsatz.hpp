// Checking a deployed release the way players will receive it: each check is
// one small function that reads what earlier ones learned about the
// deployment and adds what it learns itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/netz/laden.hpp"
#include "kern/netz/manifest_laden.hpp"
#include "patcher_version.hpp"

namespace kelvora::release {

// An offered patcher as downloaded (size and SHA-256 as the manifest says),
// and what the file says about itself.
struct GeladenesAngebot {
  std::string Pfad;  // in the temporary folder
  Programmangaben Angaben;
};

// The deployment under check: what the publisher gave, and what the checks
// found out so far.
struct Einsatz {
  std::string Adresse;  // of the manifest
  kern::Lader Lader;
  kern::Kontext Kontext = kern::Kontext::hintergrund();
  // The keys the signature is checked with: given on the command line, else
  // those the offered patchers carry, else those built into this tool.
  std::vector<kern::Pruefschluessel> Schluessel;
  std::string Schluesselquelle;  // where they came from, for the signature's line
  std::string VorigeErstellt;    // the previous release's creation time, RFC 3339; empty when not given
  bool ReserveErwartet = false;  // the publisher means to sign with the reserve key
  std::string Ordner;            // temporary folder for downloads and staging

  std::optional<kern::ManifestPaar> Paar;  // first fetch
  bool Echt = false;                       // the signature verified
  std::optional<kern::Manifest> Manifest;  // parsed by the patchers' rules, with both offers
  std::string ZipPfad;                     // the downloaded ZIP, size and SHA-256 checked
  // Each system's offer, downloaded once by whichever check needs it first.
  std::map<kern::Zielsystem, kern::Resultat<GeladenesAngebot>> Angebote;
};

// The outcome of one check: passed or not, and what was found, in one line.
struct Befund {
  bool Bestanden = false;
  std::string Text;
};
inline Befund bestanden(std::string text) { return {true, std::move(text)}; }
inline Befund gescheitert(std::string text) { return {false, std::move(text)}; }

}  // namespace kelvora::release
