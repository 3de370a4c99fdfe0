/*
 * Creates, loads, stores and uses Ed25519 private keys through OpenSSL's EVP interface. Key bytes
 * read from or written to a file pass through a secure-memory BIO, and the stack read buffer is
 * wiped on every exit. Reading refuses key files that are not regular, are too large, or grant any
 * group or other permission, and storing never replaces an existing name. signaturdatei signs the
 * message derived from the manifest text and names the signing key by the ID of its public half.
 */
#include "privatschluessel.hpp"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ausgabedatei.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "lesen.hpp"

namespace kelvora::release {

using kern::fehler;
using kern::Fehler;
using kern::Resultat;
using kern::Status;

namespace {

// A PEM key is a few hundred bytes; anything far larger is not a key file.
constexpr std::size_t MaxSchluesseldatei = 16384;

// A memory BIO that wipes its buffer when freed.
using SicherBio = std::unique_ptr<BIO, decltype(&BIO_free)>;
SicherBio sichererPuffer() { return SicherBio(BIO_new(BIO_s_secmem()), BIO_free); }

// OpenSSL keeps failure details on a per-thread queue; they are not shown.
Fehler opensslFehler(std::string_view was) {
  ERR_clear_error();
  return fehler("OpenSSL: %s fehlgeschlagen", was);
}

// Fills four octal digits from the last one backwards: 0644 gives 4, 4, 6, 0, read as "0644".
// Callers mask the mode to 07777 first.
std::string oktal(mode_t modus) {
  std::string text = "0000";
  for (int i = 3; i >= 0; --i, modus >>= 3)
    text[static_cast<std::size_t>(i)] = static_cast<char>('0' + (modus & 7));
  return text;
}

// Reads the key file's bytes into a wiping buffer after checking its kind and mode.
Resultat<SicherBio> leseSchluesseldatei(const std::string& pfad) {
  // Type and mode are checked on the open descriptor, so they belong to the same file that is then
  // read.
  int fd = open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return lesefehler("Schlüsseldatei", pfad, kern::ausSystemaufruf("open", pfad));
  kern::Aufschub schliessen([fd] { close(fd); });
  struct stat info {};
  if (fstat(fd, &info) != 0) return lesefehler("Schlüsseldatei", pfad, kern::ausSystemaufruf("stat", pfad));
  if (!S_ISREG(info.st_mode)) return fehler("Schlüsseldatei %s ist keine gewöhnliche Datei", pfad);
  // Any group or other bit refuses the file: 0640 fails, while 0600 and 0400 pass.
  if ((info.st_mode & 077) != 0) {
    return fehler(
        "Schlüsseldatei %s ist für andere zugänglich (Rechte %s); bitte mit „chmod 600 %s“ schützen", pfad,
        oktal(info.st_mode & 07777), pfad);
  }
  auto bio = sichererPuffer();
  if (!bio) return opensslFehler("Puffer anlegen");
  char puffer[4096];
  std::size_t gesamt = 0;
  kern::Aufschub wischen([&puffer] { OPENSSL_cleanse(puffer, sizeof puffer); });
  for (;;) {
    ssize_t n = read(fd, puffer, sizeof puffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lesefehler("Schlüsseldatei", pfad, kern::ausSystemaufruf("read", pfad));
    if (n == 0) break;
    gesamt += static_cast<std::size_t>(n);
    // The total is checked after each read, so a file of exactly 16384 bytes passes and reading
    // stops at the chunk that crosses that size.
    if (gesamt > MaxSchluesseldatei) return fehler("Schlüsseldatei %s ist zu groß für einen Schlüssel", pfad);
    if (BIO_write(bio.get(), puffer, static_cast<int>(n)) != n) return opensslFehler("Puffer schreiben");
  }
  return bio;
}

}  // namespace

Resultat<Privatschluessel> Privatschluessel::erzeuge() {
  EVP_PKEY* k = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (k == nullptr) return opensslFehler("Schlüssel erzeugen");
  return Privatschluessel(k);
}

Resultat<Privatschluessel> Privatschluessel::lies(const std::string& pfad) {
  SicherBio bio = KELVORA_TRY(leseSchluesseldatei(pfad));
  // A callback that gives no passphrase: an encrypted key is refused instead
  // of OpenSSL prompting on the terminal.
  pem_password_cb* ohnePassphrase = [](char*, int, int, void*) { return -1; };
  EVP_PKEY* k = PEM_read_bio_PrivateKey(bio.get(), nullptr, ohnePassphrase, nullptr);
  // The queue is cleared whether or not reading succeeded, since its details are never shown.
  ERR_clear_error();
  // A readable key of another type is refused as well; EVP_PKEY_free accepts a null pointer.
  if (k == nullptr || EVP_PKEY_get_id(k) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(k);
    return fehler(
        "Schlüsseldatei %s enthält keinen lesbaren privaten Ed25519-Schlüssel (unverschlüsseltes PKCS #8 im "
        "PEM-Format)",
        pfad);
  }
  return Privatschluessel(k);
}

Status Privatschluessel::speichereNeu(const std::string& pfad) const {
  // Anything under that name counts, a link to nowhere too: the key is never
  // written through it.
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as existing.
  if (lstat(pfad.c_str(), &info) == 0) {
    return fehler("Schlüsseldatei %s existiert bereits; sie wird nicht überschrieben", pfad);
  }
  if (errno != ENOENT) {
    return fehler("Schlüsseldatei %s kann nicht angelegt werden: %w", pfad,
                  kern::ausSystemaufruf("lstat", pfad));
  }
  auto datei = KELVORA_TRY(Ausgabedatei::neu(pfad, 0600));
  auto bio = sichererPuffer();
  // The key is written without a cipher, since lies refuses keys that need a passphrase.
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), schluessel_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return opensslFehler("Schlüssel schreiben");
  }
  char* daten = nullptr;
  // The pointer points into the BIO's own buffer, stays valid only while bio lives and is not
  // zero-terminated, hence the explicit length.
  long laenge = BIO_get_mem_data(bio.get(), &daten);
  KELVORA_PRUEFE(datei.schreibe(std::string_view(daten, static_cast<std::size_t>(laenge))));
  auto gesetzt = datei.legeNeuAn();
  if (!gesetzt) {
    const auto* s = kern::finde<kern::SystemFehler>(gesetzt.error());
    // EEXIST at this step means something took the name after the lstat check; it gets the same
    // message as a file that already existed.
    if (s != nullptr && s->Nummer == EEXIST) {
      return fehler("Schlüsseldatei %s existiert bereits; sie wird nicht überschrieben", pfad);
    }
    return gesetzt.error();
  }
  return kern::ok();
}

kern::OeffentlicherSchluessel Privatschluessel::oeffentlich() const {
  kern::OeffentlicherSchluessel pub{};
  std::size_t laenge = pub.size();
  // An Ed25519 key always has its 32-byte public half.
  EVP_PKEY_get_raw_public_key(schluessel_.get(), pub.data(), &laenge);
  return pub;
}

Resultat<Signatur> Privatschluessel::signiere(std::string_view nachricht) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Signatur signatur{};
  std::size_t laenge = signatur.size();
  // Ed25519 is signed in one pass with no digest named; a length other than the Signatur size also
  // counts as failure.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, schluessel_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signatur.data(), &laenge,
                     reinterpret_cast<const unsigned char*>(nachricht.data()), nachricht.size()) != 1 ||
      laenge != signatur.size()) {
    return opensslFehler("Signieren");
  }
  return signatur;
}

Resultat<std::string> Privatschluessel::signaturdatei(std::string_view manifest) const {
  // The signature covers kern::signierteNachricht of the manifest, not the raw text, and the file
  // records the ID of this key's public half beside it.
  Signatur signatur = KELVORA_TRY(signiere(kern::signierteNachricht(manifest)));
  return kern::signaturDatei(kern::SchluesselID(oeffentlich()), signatur);
}

}  // namespace kelvora::release
