// Addresses after RFC 3986: splitting into components, relative resolution
// and the text form with any password hidden. libcurl's URL parser is lenient
// in ways that matter here (it reads "https:///x" as host "x" and refuses
// file:// addresses with a host), so the structure comes from the RFC's own
// grammar and libcurl is asked only about the authority of web addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kern/grundlagen/fehler.hpp"

namespace kelvora::kern {

struct Adresse {
  std::string Schema;                   // lower case; empty for a relative reference
  bool MitAutoritaet = false;           // "//" was present
  std::optional<std::string> Zugang;    // user information as written (user[:password])
  std::string Host;                     // host with port, as written
  std::string Pfad;                     // percent-encoded, as written
  std::optional<std::string> Abfrage;   // without "?"
  std::optional<std::string> Fragment;  // without "#"

  // The address as text.
  std::string text() const;
  // The text with a password replaced by "xxxxx", for messages.
  std::string verdeckt() const;
  // The decoded path.
  std::string pfadDekodiert() const;
};

// `roh` with the password of its user information replaced by "xxxxx"; works
// on any text, parseable or not, so that messages about it can quote it.
std::string verdeckeText(std::string_view roh);

// Splits `roh` into its components; absolute addresses and relative references.
// The error text describes what is malformed.
Resultat<Adresse> zerlegeAdresse(std::string_view roh);

// `s` with the ASCII letters A to Z in lower case, as schemes and host names compare.
std::string kleinbuchstaben(std::string_view s);

// Resolves `ref` against the absolute address `basis` (RFC 3986, 5.2.2).
Adresse loeseAuf(const Adresse& basis, const Adresse& ref);

}  // namespace kelvora::kern
