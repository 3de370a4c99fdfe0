// Checking a deployed release the way players will receive it: each check is
// one small function that reads what earlier ones learned about the
// deployment and adds what it learns itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/grundlagen/fehler.hpp"
#include "kern/grundlagen/kontext.hpp"
#include "kern/netz/laden.hpp"

namespace kelvora::release {

// The deployment under check: what the publisher gave, and what the checks
// found out so far.
struct Einsatz {
  std::string adresse;  // of the manifest
  kern::Lader lader;
  kern::Kontext ctx = kern::Kontext::hintergrund();
  std::vector<kern::pruefschluessel> schluessel;
  std::string vorigeErstellt;    // the previous release's creation time, RFC 3339; empty when not given
  bool reserveErwartet = false;  // the publisher means to sign with the reserve key
  std::string ordner;            // temporary folder for downloads and staging

  std::optional<kern::ManifestPaar> paar;  // first fetch
  bool echt = false;                       // the signature verified
  std::optional<kern::Manifest> manifest;  // parsed by the patchers' rules, with both offers
  std::string zipPfad;                     // the downloaded ZIP, size and SHA-256 checked
};

// The outcome of one check: passed or not, and what was found, in one line.
struct Befund {
  bool bestanden = false;
  std::string text;
};
inline Befund bestanden(std::string text) { return {true, std::move(text)}; }
inline Befund gescheitert(std::string text) { return {false, std::move(text)}; }

Befund pruefeAbruf(Einsatz& e);
Befund pruefeSignatur(Einsatz& e);
Befund pruefeManifest(Einsatz& e);
Befund pruefeClientDateien(Einsatz& e);
Befund pruefeErstellt(Einsatz& e);
Befund pruefeZip(Einsatz& e);
Befund pruefeZipInhalt(Einsatz& e);
Befund pruefeWindowsPatcher(Einsatz& e);
Befund pruefeLinuxPatcher(Einsatz& e);
Befund pruefeZweitenAbruf(Einsatz& e);

}  // namespace kelvora::release
