/*
 * Checks the Authenticode signature of a Windows program in two ways. traegtSignedData looks at
 * the start of a PE certificate table and parses its content with OpenSSL. bestaetigeSignatur runs
 * "osslsigncode verify" through fuehreAusWennDa and turns the exit code into a status. When
 * verification fails, gruende pulls readable reasons out of the tool's output.
 */
#include "authenticode.hpp"

#include <openssl/objects.h>
#include <openssl/pkcs7.h>

#include <memory>
#include <sstream>
#include <vector>

#include "fremdprogramm.hpp"
#include "kern/grundlagen/format.hpp"
#include "programmdatei.hpp"

namespace kelvora::release {

namespace {

constexpr std::uint64_t WinCertTypePkcsSignedData = 2;
constexpr std::size_t WinCertificateKopf = 8;

// What osslsigncode names as the reasons of its verdict: OpenSSL's verify
// errors and a digest that does not match the file.
std::string gruende(const std::string& ausgabe) {
  std::istringstream zeilen(ausgabe);
  std::string liste;
  for (std::string zeile; std::getline(zeilen, zeile);) {
    std::string grund;
    if (const auto stelle = zeile.find("Verify error:"); stelle != std::string::npos) {
      // 13 is the length of "Verify error:", so "Verify error: certificate has expired" yields
      // "certificate has expired" once the leading spaces are trimmed below.
      grund = zeile.substr(stelle + 13);
    } else if (zeile.find("MISMATCH") != std::string::npos) {
      grund = "die Prüfsumme der Datei passt nicht zur Signatur";
    }
    while (!grund.empty() && grund.front() == ' ') grund.erase(0, 1);
    // A reason already contained in the list, even as part of a longer one, is not added again;
    // the rest are joined with "; ".
    if (!grund.empty() && liste.find(grund) == std::string::npos)
      liste += (liste.empty() ? "" : "; ") + grund;
  }
  return liste;
}

}  // namespace

bool traegtSignedData(const std::string& tabelle) {
  // The WIN_CERTIFICATE length is read from offset 0 and its type from offset 6. The content
  // starts after the 8-byte header.
  const std::uint64_t laenge = zahl(tabelle, 0, 4);
  // The length must exceed the header and fit inside the table, so the parse below never reads
  // past the string.
  if (laenge <= WinCertificateKopf || laenge > tabelle.size()) return false;
  if (zahl(tabelle, 6, 2) != WinCertTypePkcsSignedData) return false;
  const auto* anfang = reinterpret_cast<const unsigned char*>(tabelle.data() + WinCertificateKopf);
  const unsigned char* zeiger = anfang;
  std::unique_ptr<PKCS7, decltype(&PKCS7_free)> pkcs7(
      d2i_PKCS7(nullptr, &zeiger, static_cast<long>(laenge - WinCertificateKopf)), PKCS7_free);
  return pkcs7 && PKCS7_type_is_signed(pkcs7.get());
}

std::optional<kern::Status> bestaetigeSignatur(const std::string& pfad, const std::string& ca) {
  std::vector<std::string> args = {"verify", "-ignore-cdp"};
  // -CAfile is passed only when a file is named; otherwise osslsigncode uses its default trust
  // roots.
  if (!ca.empty()) args.insert(args.end(), {"-CAfile", ca});
  args.insert(args.end(), {"-in", pfad});
  const std::optional<kern::Resultat<Ausgang>> lauf = fuehreAusWennDa("osslsigncode", args);
  // A missing osslsigncode passes through as nullopt, and a failure to run it becomes the returned
  // error.
  if (!lauf) return std::nullopt;
  if (!*lauf) return kern::Status(lauf->error());
  if ((*lauf)->Code == 0) return kern::ok();
  const std::string grund = gruende((*lauf)->Ausgabe);
  // With no reason found, the message falls back to the exit code, for example "(Exit-Code 1)".
  return kern::fehler("osslsigncode verify bestätigt sie nicht (%s)",
                      grund.empty() ? kern::format("Exit-Code %d", (*lauf)->Code) : grund);
}

}  // namespace kelvora::release
