/*
 * Builds and checks the signature file that goes with the manifest. The signed message is the
 * fixed label, a line feed and the manifest bytes. pruefeSignaturMit checks the file's fixed
 * layout, picks the candidate key by ID, decodes the signature, verifies it with OpenSSL's
 * Ed25519, and only then applies the block list to main keys. signaturDatei writes the same layout
 * that the check reads.
 */
#include "kern/echtheit/signatur.hpp"

#include <openssl/evp.h>

#include <memory>

#include "kelvora/konstanten.hpp"

namespace kelvora::kern {

namespace {

constexpr bool istEinzeiligesAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}
// The label and the line feed after it must mean the same to every signer.
static_assert(Signaturlabel.size() == 27 && istEinzeiligesAscii(Signaturlabel),
              "the signature label is 27 printable ASCII characters");

// The layout adds up to SignaturBytes: 16 ID characters, one blank, 86 base64url characters and
// the line feed give 104 bytes.
constexpr std::size_t IdBytes = 16;
constexpr std::size_t SignaturText = 86;

// Any failure to build the key or the context counts as a mismatch rather than as a separate
// error.
bool verifiziert(const OeffentlicherSchluessel& pub, std::span<const std::uint8_t> signatur,
                 std::string_view nachricht) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> schluessel(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub.data(), pub.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!schluessel || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, schluessel.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signatur.data(), signatur.size(),
                          reinterpret_cast<const unsigned char*>(nachricht.data()), nachricht.size()) == 1;
}

}  // namespace

std::string signierteNachricht(std::string_view manifest) {
  std::string nachricht;
  nachricht.reserve(Signaturlabel.size() + 1 + manifest.size());
  nachricht += Signaturlabel;
  nachricht += '\n';
  nachricht += manifest;
  return nachricht;
}

Resultat<Rolle> pruefeSignaturMit(std::span<const Pruefschluessel> kandidaten, std::string_view manifest,
                                  std::string_view sig, std::span<const std::string> gesperrt) {
  if (sig.size() != SignaturBytes)
    return signaturFehler("%s hat %d statt %d Bytes", SignaturDateiname, sig.size(), SignaturBytes);
  // Byte 16 is the blank after the ID and byte 103 is the final line feed; the exact length check
  // above makes both indices valid.
  if (sig[103] != '\n' || sig[16] != ' ') {
    return signaturFehler("%s hat nicht das Format „Schlüssel-ID Leerzeichen Signatur LF“",
                          SignaturDateiname);
  }
  std::string_view id = sig.substr(0, IdBytes);
  const Pruefschluessel* gewaehlt = nullptr;
  for (const auto& k : kandidaten) {
    if (k.ID == id) {
      gewaehlt = &k;
      break;
    }
  }
  if (gewaehlt == nullptr) return signaturFehler("unbekannte Schlüssel-ID %q in %s", id, SignaturDateiname);
  // Only the 86 characters between the blank and the line feed are decoded, and their canonical
  // form must give exactly 64 bytes.
  auto signatur = dekodiereKanonisch(sig.substr(IdBytes + 1, SignaturText), SignaturRohBytes);
  if (!signatur) {
    return signaturFehler("Signatur in %s ist kein kanonisches base64url mit 64 Bytes", SignaturDateiname);
  }
  if (!verifiziert(gewaehlt->Pub, *signatur, signierteNachricht(manifest))) {
    return signaturFehler("Signatur (%s, Schlüssel-ID %s) passt nicht zum Manifest",
                          Bezeichnung(gewaehlt->Rolle), gewaehlt->ID);
  }
  // The block list is consulted only after a valid signature and only for the main role, so a
  // reserve key whose ID appears in `gesperrt` is still accepted.
  if (gewaehlt->Rolle == Rolle::Haupt) {
    for (const auto& g : gesperrt) {
      if (g == gewaehlt->ID) {
        return signaturFehler(
            "das Manifest ist mit dem Hauptschlüssel signiert; dieser Patcher hat bereits ein gültig mit dem "
            "Reserveschlüssel signiertes Manifest gesehen und lehnt diesen Hauptschlüssel seitdem ab");
      }
    }
  }
  return gewaehlt->Rolle;
}

std::string signaturDatei(std::string_view id, std::span<const std::uint8_t> signatur) {
  std::string text(id);
  text += ' ';
  text += kodiereBase64url(signatur);
  text += '\n';
  return text;
}

}  // namespace kelvora::kern
