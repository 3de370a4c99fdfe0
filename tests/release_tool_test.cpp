// The publisher's tool, run as the real executable on real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hilfe/codesignatur.hpp"
#include "hilfe/elf_programm.hpp"
#include "hilfe/notizen.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/temp_ordner.hpp"
#include "hilfe/testschluessel.hpp"
#include "hilfe/windows_programm.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/hash_datei.hpp"

namespace kelvora::test {
namespace {

namespace fs = std::filesystem;

// Runs the built tool with the given arguments and, when a folder is given, with that folder as
// its working folder, so that relative paths in the arguments resolve there.
Lauf release(const std::vector<std::string>& args, const fs::path& ordner = {}) {
  return fuehreAus(KELVORA_RELEASE_EXE, args, ordner);
}

// Names in a folder, sorted, so a test can see that nothing was left behind.
std::vector<std::string> inhalt(const fs::path& ordner) {
  // Only the top level is listed, by name alone. Contents of subfolders and file bytes are not
  // compared here.
  std::vector<std::string> namen;
  for (const auto& e : fs::directory_iterator(ordner)) namen.push_back(e.path().filename().string());
  std::sort(namen.begin(), namen.end());
  return namen;
}

class ReleaseTool : public ::testing::Test {
 protected:
  // Makes a key with the tool and returns its public key text.
  std::string neuerSchluessel(const std::string& name = "privat.pem") {
    // The key path is made absolute from the fixture folder, so this call needs no working folder.
    Lauf l = release({"schluessel", "--privat", (ordner / name).string()});
    EXPECT_EQ(l.code, 0) << l.fehler;
    // The tool prints the public key followed by one newline; dropping the last character leaves
    // the bare key text. On empty output the result is empty, and the EXPECT above has already
    // failed.
    return l.aus.empty() ? std::string() : l.aus.substr(0, l.aus.size() - 1);
  }

  // Each test gets its own fresh folder, so key files and output folders from one test never meet
  // another.
  TempOrdner ordner;
  // CR LF line ends and a tab before the closing brace make the signed bytes differ from any
  // reformatted JSON, so a check that normalised the text before verifying would fail.
  const std::string manifest =
      "{\r\n  \"schema\": 1,\r\n  \"created\": \"2024-05-01T10:00:00Z\",\r\n  \"release\": \"2024-05\"\t}";
};

// Covers the whole signing path: key creation, reading the public half again, signing a manifest,
// and checking the signature both with the core library and with the tool itself.
TEST_F(ReleaseTool, KeySignAndVerifyRoundTrip) {
  Lauf erzeugt = release({"schluessel", "--privat", (ordner / "privat.pem").string()});
  ASSERT_EQ(erzeugt.code, 0) << erzeugt.fehler;
  // The public key is the only line; the private key appears nowhere but its file.
  ASSERT_EQ(erzeugt.aus.size(), 52u);
  EXPECT_EQ(erzeugt.aus.back(), '\n');
  const std::string pub = erzeugt.aus.substr(0, 51);
  ASSERT_TRUE(kern::LiesOeffentlichenSchluessel(pub)) << pub;
  EXPECT_EQ(erzeugt.fehler, "");
  struct stat info {};
  ASSERT_EQ(stat((ordner / "privat.pem").c_str(), &info), 0);
  // Masking with 07777 drops the file-type bits and keeps the permission bits, including setuid,
  // setgid and sticky, so any extra bit would also fail the 0600 check.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // Proves key creation leaves no temporary or partial files next to the key.
  EXPECT_EQ(inhalt(ordner.pfad()), std::vector<std::string>{"privat.pem"});

  Lauf oeffentlich = release({"oeffentlich", "--privat", (ordner / "privat.pem").string()});
  ASSERT_EQ(oeffentlich.code, 0) << oeffentlich.fehler;
  // The same key file must give byte for byte the same line, newline included, as when it was
  // created.
  EXPECT_EQ(oeffentlich.aus, erzeugt.aus);

  schreibeDatei(ordner / "manifest.json", manifest);
  // The relative names resolve against the working folder, and the signature lands next to the
  // manifest as manifest.json.sig.
  Lauf signiert = release({"signieren", "--privat", "privat.pem", "manifest.json"}, ordner.pfad());
  ASSERT_EQ(signiert.code, 0) << signiert.fehler;
  const std::string sig = leseDatei(ordner / "manifest.json.sig");
  ASSERT_EQ(sig.size(), kern::SignaturBytes);

  // The core's check accepts it under either role, for the bytes exactly as written.
  Testschluessel anderer;
  // The first key is taken as the main key and the second as the reserve, so the tool's key must
  // come back as Haupt here and as Reserve in the next bundle.
  auto alsHaupt = kern::NeuerSchluesselbund(pub, anderer.text());
  ASSERT_TRUE(alsHaupt);
  auto rolle = alsHaupt->PruefeSignatur(manifest, sig, {});
  ASSERT_TRUE(rolle) << rolle.error().text();
  EXPECT_EQ(*rolle, kern::Rolle::Haupt);
  auto alsReserve = kern::NeuerSchluesselbund(anderer.text(), pub);
  ASSERT_TRUE(alsReserve);
  EXPECT_EQ(alsReserve->PruefeSignatur(manifest, sig, {}).value_or(kern::Rolle::Keine), kern::Rolle::Reserve);

  // The tool's own check takes the public key as text on the command line, not as a file.
  Lauf geprueft = release({"pruefen", "--schluessel", pub, (ordner / "manifest.json").string()});
  EXPECT_EQ(geprueft.code, 0) << geprueft.fehler;

  // One changed byte fails both checks.
  std::string anders = manifest;
  // Flipping the lowest bit of the fourth byte turns the space after CR LF into '!', a change of
  // exactly one bit.
  anders[3] ^= 0x01;
  schreibeDatei(ordner / "manifest.json", anders);
  EXPECT_FALSE(alsHaupt->PruefeSignatur(anders, sig, {}));
  Lauf falsch = release({"pruefen", "--schluessel", pub, (ordner / "manifest.json").string()});
  // Exit code 2 is the failure code for every refused run in these tests, whether caused by bad
  // input or by a failed check.
  EXPECT_EQ(falsch.code, 2);
  EXPECT_NE(falsch.fehler.find(std::string(kern::ErrSignatur.Text) + ": Signatur ("), std::string::npos)
      << falsch.fehler;
  EXPECT_NE(falsch.fehler.find("passt nicht zum Manifest"), std::string::npos) << falsch.fehler;
}

// Every command that prints to standard output must notice when the write fails and exit 2,
// instead of reporting success with the line lost.
TEST_F(ReleaseTool, ALostLineOnStandardOutputIsAFailure) {
  // Creates privat.pem for the oeffentlich case; the schluessel case writes its own neu.pem.
  neuerSchluessel();
  struct Fall {
    std::string befehl, meldung;
  };
  const std::vector<Fall> faelle = {
      {"schluessel --privat neu.pem",
       "Schlüsseldatei neu.pem ist angelegt, aber der öffentliche Schlüssel lässt sich nicht ausgeben"},
      {"oeffentlich --privat privat.pem", "Standardausgabe nicht schreibbar"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.befehl);
    // The shell redirects standard output to /dev/full, where every write fails with "no space
    // left", so only the tool's handling of that failure is tested.
    Lauf l = fuehreAus("/bin/sh", {"-c", std::string(KELVORA_RELEASE_EXE) + " " + f.befehl + " >/dev/full"},
                       ordner.pfad());
    EXPECT_EQ(l.code, 2);
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
  }
  // The key itself is complete and gives its public half on a second try.
  EXPECT_EQ(release({"oeffentlich", "--privat", "neu.pem"}, ordner.pfad()).code, 0);
}

// The tool must pass on the core check's detailed messages rather than a bare failure, naming the
// signature file and what is wrong with it.
TEST_F(ReleaseTool, PruefenGivesTheChecksMessages) {
  const std::string pub = neuerSchluessel();
  Testschluessel fremd;
  schreibeDatei(ordner / "manifest.json", manifest);
  const std::string prefix = std::string(kern::ErrSignatur.Text) + ": ";
  struct Fall {
    std::string name, sig, meldung;
  };
  const std::vector<Fall> faelle = {
      {"fremder Schlüssel", fremd.signaturdatei(manifest),
       prefix + "unbekannte Schlüssel-ID \"" + fremd.id() + "\" in manifest.json.sig"},
      {"CR LF", fremd.signaturdatei(manifest).insert(103, "\r"),
       prefix + "manifest.json.sig hat 105 statt 104 Bytes"},
      {"viel zu lang", std::string(5000, 'a'), prefix + "manifest.json.sig hat 105 statt 104 Bytes"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    schreibeDatei(ordner / "manifest.json.sig", f.sig);
    // The manifest is named relative to the working folder, so the messages quote
    // manifest.json.sig without a folder.
    Lauf l = release({"pruefen", "--schluessel", pub, "manifest.json"}, ordner.pfad());
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
  }
}

// A second key creation on the same path must fail and leave the first key exactly as it was, with
// no stray files beside it.
TEST_F(ReleaseTool, NeverOverwritesAnExistingKeyFile) {
  neuerSchluessel();
  const std::string vorher = leseDatei(ordner / "privat.pem");
  Lauf l = release({"schluessel", "--privat", "privat.pem"}, ordner.pfad());
  EXPECT_EQ(l.code, 2);
  EXPECT_EQ(l.aus, "");
  EXPECT_NE(l.fehler.find("existiert bereits"), std::string::npos) << l.fehler;
  EXPECT_EQ(leseDatei(ordner / "privat.pem"), vorher);
  EXPECT_EQ(inhalt(ordner.pfad()), std::vector<std::string>{"privat.pem"});
}

TEST_F(ReleaseTool, NeverWritesAKeyThroughAnotherNameOrIntoAMissingFolder) {
  // A link to nowhere would otherwise put the key wherever it points.
  fs::create_symlink("nirgends.pem", ordner / "link.pem");
  fs::create_directory(ordner / "ordner.pem");
  // A plain file used as a parent folder makes the path fail with "not a directory", as the last
  // case's message expects.
  schreibeDatei(ordner / "datei", "");
  const auto vorher = inhalt(ordner.pfad());
  struct Fall {
    std::string pfad, meldung;
  };
  const std::vector<Fall> faelle = {
      {"link.pem", "Schlüsseldatei link.pem existiert bereits; sie wird nicht überschrieben"},
      {"ordner.pem", "Schlüsseldatei ordner.pem existiert bereits; sie wird nicht überschrieben"},
      {"fehlt/privat.pem", "fehlt/privat.pem kann nicht geschrieben werden"},
      {"datei/privat.pem",
       "Schlüsseldatei datei/privat.pem kann nicht angelegt werden: lstat datei/privat.pem: not a directory"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.pfad);
    Lauf l = release({"schluessel", "--privat", f.pfad}, ordner.pfad());
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
    // After every refused path the folder listing is unchanged: no key, no temporary file.
    EXPECT_EQ(inhalt(ordner.pfad()), vorher);
    EXPECT_TRUE(fs::is_empty(ordner / "ordner.pem"));
  }
}

// Each case must fail with exit 2 and a German message, print nothing to standard output, and
// leave the folder and the old signature untouched.
TEST_F(ReleaseTool, BadInputFailsInGermanAndLeavesNoOutput) {
  neuerSchluessel();
  const std::string pem = leseDatei(ordner / "privat.pem");
  // Half of a valid PEM file, kept at owner-only rights so that only its content, not its
  // permissions, can cause the refusal.
  schreibeDatei(ordner / "kurz.pem", pem.substr(0, pem.size() / 2));
  fs::permissions(ordner / "kurz.pem", fs::perms::owner_read | fs::perms::owner_write);
  schreibeDatei(ordner / "offen.pem", pem);
  // owner_read, owner_write and others_read give mode 0604, the value the expected message quotes.
  fs::permissions(ordner / "offen.pem",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  schreibeDatei(ordner / "manifest.json", manifest);
  schreibeDatei(ordner / "manifest.json.sig", "alte Signatur");
  const auto vorher = inhalt(ordner.pfad());

  struct Fall {
    std::vector<std::string> args;
    std::string meldung;
  };
  const std::vector<Fall> faelle = {
      {{"signieren", "--privat", "fehlt.pem", "manifest.json"}, "Schlüsseldatei fehlt.pem gibt es nicht"},
      {{"signieren", "--privat", "kurz.pem", "manifest.json"},
       "Schlüsseldatei kurz.pem enthält keinen lesbaren privaten Ed25519-Schlüssel"},
      {{"signieren", "--privat", "offen.pem", "manifest.json"},
       "Schlüsseldatei offen.pem ist für andere zugänglich (Rechte 0604)"},
      {{"signieren", "--privat", "privat.pem", "--kurz", "manifest.json"}, "unbekannte Option \"--kurz\""},
      {{"signieren", "manifest.json"}, "Option --privat fehlt"},
      {{"signieren", "--privat", "privat.pem"}, "MANIFEST fehlt"},
      {{"signieren", "--privat", "privat.pem", "manifest.json", "zwei.json"},
       "unerwartetes Argument \"zwei.json\""},
      {{"signieren", "--privat", "privat.pem", "nichts.json"}, "Datei nichts.json gibt es nicht"},
      {{"signieren", "--privat"}, "Option --privat braucht einen Wert"},
      {{"signieren", "--privat", "privat.pem", "--zukunft-erlauben=ja", "manifest.json"},
       "Option --zukunft-erlauben hat keinen Wert"},
      {{"oeffentlich", "--privat", "offen.pem"}, "ist für andere zugänglich"},
      {{"pruefen", "--schluessel", "ED25519:abc", "manifest.json"},
       "öffentlicher Schlüssel muss mit \"ed25519:\" beginnen"},
      {{"pruefen", "manifest.json"}, "Option --schluessel fehlt"},
      {{"signiere"}, "unbekannter Befehl \"signiere\""},
      {{}, "Aufruf:"},
  };
  for (const auto& f : faelle) {
    // The trace prints the argument list, so a failure names the case.
    SCOPED_TRACE(testing::PrintToString(f.args));
    Lauf l = release(f.args, ordner.pfad());
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
    // No message may contain a PEM header of a private key, so key material never reaches the
    // error output.
    EXPECT_EQ(l.fehler.find("PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(inhalt(ordner.pfad()), vorher);
    EXPECT_EQ(leseDatei(ordner / "manifest.json.sig"), "alte Signatur");
  }
}

TEST_F(ReleaseTool, ReadsStandardKeyFilesAndRefusesOthers) {
  // Calls the system's openssl in the test folder and fails the test if it exits nonzero.
  auto openssl = [&](std::vector<std::string> args) {
    Lauf l = fuehreAus("/usr/bin/openssl", args, ordner.pfad());
    ASSERT_EQ(l.code, 0) << l.fehler;
  };
  openssl({"genpkey", "-algorithm", "ed25519", "-out", "standard.pem"});
  openssl({"pkey", "-in", "standard.pem", "-pubout", "-outform", "DER", "-out", "standard.der"});
  // The same key type but encrypted with a passphrase: the tool must refuse it, not ask for the
  // passphrase.
  openssl(
      {"genpkey", "-algorithm", "ed25519", "-aes256", "-pass", "pass:geheim", "-out", "verschluesselt.pem"});
  // A valid private key of another algorithm, which the tool must refuse as not Ed25519.
  openssl({"genpkey", "-algorithm", "rsa", "-pkeyopt", "rsa_keygen_bits:1024", "-out", "rsa.pem"});
  // All three files get owner-only rights, so the tool's refusal of two of them can come only from
  // their content.
  for (const char* name : {"standard.pem", "verschluesselt.pem", "rsa.pem"}) {
    fs::permissions(ordner / name, fs::perms::owner_read | fs::perms::owner_write);
  }

  // The raw public key is the end of its DER form.
  const std::string der = leseDatei(ordner / "standard.der");
  kern::OeffentlicherSchluessel pub{};
  // An Ed25519 public key is 32 bytes, and the DER encoding openssl writes ends with those raw
  // bytes.
  std::copy(der.end() - 32, der.end(), pub.begin());
  Lauf l = release({"oeffentlich", "--privat", "standard.pem"}, ordner.pfad());
  EXPECT_EQ(l.code, 0) << l.fehler;
  // The tool's line must equal the core's text form of the key openssl made, so keys from either
  // source print the same way.
  EXPECT_EQ(l.aus, kern::SchluesselText(pub) + "\n");

  for (const char* name : {"verschluesselt.pem", "rsa.pem"}) {
    SCOPED_TRACE(name);
    Lauf abgelehnt = release({"oeffentlich", "--privat", name}, ordner.pfad());
    EXPECT_EQ(abgelehnt.code, 2);
    EXPECT_EQ(abgelehnt.aus, "");
    EXPECT_NE(abgelehnt.fehler.find("enthält keinen lesbaren privaten Ed25519-Schlüssel"), std::string::npos)
        << abgelehnt.fehler;
  }
}

TEST_F(ReleaseTool, RefusesAManifestTheCheckWouldNeverRead) {
  neuerSchluessel();
  // One byte over the 65536-byte limit the message names; that limit is what the expected message
  // quotes for the check.
  schreibeDatei(ordner / "manifest.json", std::string(65537, ' '));
  Lauf l = release({"signieren", "--privat", "privat.pem", "manifest.json"}, ordner.pfad());
  EXPECT_EQ(l.code, 2);
  EXPECT_NE(l.fehler.find("Datei manifest.json ist größer als 65536 Bytes"), std::string::npos) << l.fehler;
  // The refusal comes before any signature file is written.
  EXPECT_FALSE(fs::exists(ordner / "manifest.json.sig"));
}

// A manifest dated more than a few minutes ahead would make the patchers that
// take it refuse the releases that follow: it is signed only when asked for.
TEST_F(ReleaseTool, FutureDatedManifestIsSignedOnlyOnRequest) {
  const std::string pub = neuerSchluessel();
  struct Fall {
    std::string created;
    bool verweigert;
  };
  // The first two times lie far ahead, one with nine fraction digits and a negative offset, and
  // must be refused; the current time and a time with a +01:00 offset are signed without the
  // switch.
  const Fall faelle[] = {
      {"2099-01-01T00:00:00Z", true},
      {"9999-12-31T23:59:59.999999999-23:59", true},
      {kern::jetztRfc3339(), false},
      {"2026-01-01T00:00:00+01:00", false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.created);
    // Removing the previous case's signature makes the existence checks below apply to this case
    // alone.
    fs::remove(ordner / "manifest.json.sig");
    // A minimal manifest holding only schema and created, enough for the date check.
    schreibeDatei(ordner / "manifest.json", R"({"schema": 1, "created": ")" + f.created + R"("})");
    Lauf l = release({"signieren", "--privat", "privat.pem", "manifest.json"}, ordner.pfad());
    if (!f.verweigert) {
      EXPECT_EQ(l.code, 0) << l.fehler;
      EXPECT_TRUE(fs::exists(ordner / "manifest.json.sig"));
      continue;
    }
    EXPECT_EQ(l.code, 2);
    // The message quotes the created value exactly as written, then the current time, whose text
    // varies and so is matched only by the fixed start and end.
    EXPECT_TRUE(l.fehler.starts_with("kelvora-release signieren: das Manifest ist mit created " + f.created +
                                     " mehr als 5 Minuten in der Zukunft datiert (jetzt ist "))
        << l.fehler;
    EXPECT_TRUE(l.fehler.ends_with(
        "); Patcher, die es annehmen, lehnen danach früher erstellte Veröffentlichungen ab. Nicht signiert; "
        "mit --zukunft-erlauben trotzdem signieren\n"))
        << l.fehler;
    EXPECT_FALSE(fs::exists(ordner / "manifest.json.sig"));

    // The option may stand before --privat; with it the same manifest is signed and the tool's own
    // check accepts the result.
    l = release({"signieren", "--zukunft-erlauben", "--privat", "privat.pem", "manifest.json"},
                ordner.pfad());
    EXPECT_EQ(l.code, 0) << l.fehler;
    Lauf geprueft = release({"pruefen", "--schluessel", pub, "manifest.json"}, ordner.pfad());
    EXPECT_EQ(geprueft.code, 0) << geprueft.fehler;
  }
}

// A manifest whose creation time no patcher reads would be refused by every
// player: the patchers' own rule decides, and the future switch does not help.
TEST_F(ReleaseTool, RefusesACreationTimeNoPatcherReads) {
  neuerSchluessel();
  struct Fall {
    std::string created;  // the JSON value of "created"; empty: none
    std::string meldung;
  };
  const Fall faelle[] = {
      {R"("2026-12-31T23:59:60Z")", R"(Manifest: ungültiges Erstellungsdatum "2026-12-31T23:59:60Z")"},
      {R"("2026-12-17 10:00:00Z")", R"(Manifest: ungültiges Erstellungsdatum "2026-12-17 10:00:00Z")"},
      {R"("gestern")", R"(Manifest: ungültiges Erstellungsdatum "gestern")"},
      {R"("2026-02-29T10:00:00Z")", R"(Manifest: ungültiges Erstellungsdatum "2026-02-29T10:00:00Z")"},
      {R"("2026-12-17T10:00:00")", R"(Manifest: ungültiges Erstellungsdatum "2026-12-17T10:00:00")"},
      {"", R"(Manifest: ungültiges Erstellungsdatum "")"},
      {"20261217", "json: cannot unmarshal number 20261217 into field \"created\" of type string"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.created);
    // An empty case value leaves the created field out of the JSON entirely, not empty.
    const std::string feld = f.created.empty() ? "" : R"(, "created": )" + f.created;
    schreibeDatei(ordner / "manifest.json", R"({"schema": 1)" + feld + "}");
    // Both runs must give the identical message: the future switch does not bypass the validity
    // check.
    for (const bool zukunft : {false, true}) {
      std::vector<std::string> args = {"signieren", "--privat", "privat.pem", "manifest.json"};
      if (zukunft) args.insert(args.begin() + 1, "--zukunft-erlauben");
      Lauf l = release(args, ordner.pfad());
      EXPECT_EQ(l.code, 2);
      // The whole standard error is compared, so no extra lines may appear.
      EXPECT_EQ(l.fehler,
                "kelvora-release signieren: " + f.meldung + "; kein Patcher nimmt es an. Nicht signiert\n");
      EXPECT_FALSE(fs::exists(ordner / "manifest.json.sig"));
    }
  }
}

// A release folder made by the tool holds a ZIP with the client files.
struct ZipInhalt {
  // Entry name as stored in the archive.
  std::string name;
  // The entry's uncompressed bytes.
  std::string daten;
  // True when the entry is stored with deflate compression, not stored plain.
  bool deflated = false;
};

std::vector<ZipInhalt> leseZip(const fs::path& pfad) {
  int code = 0;
  // Opens the archive read-only with libzip; zip_open reports the reason in code, which is not
  // used here.
  zip_t* zip = zip_open(pfad.c_str(), ZIP_RDONLY, &code);
  if (zip == nullptr) throw std::runtime_error("zip_open failed");
  std::vector<ZipInhalt> eintraege;
  // Entries come back in archive order, which the tests compare to the order of the file
  // arguments.
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
    // st.size is the uncompressed size, so the buffer holds the whole entry after one read.
    ZipInhalt e{st.name, std::string(st.size, '\0'), st.comp_method == ZIP_CM_DEFLATE};
    zip_file_t* datei = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    zip_fread(datei, e.daten.data(), st.size);
    zip_fclose(datei);
    eintraege.push_back(std::move(e));
  }
  // zip_discard closes the archive without writing anything back.
  zip_discard(zip);
  return eintraege;
}

// Gives reproducible bytes for a given seed, so test files are large and hard to compress yet the
// same on every run.
std::string pseudoZufall(std::size_t n, unsigned saat) {
  std::string s(n, '\0');
  for (auto& c : s) {
    // One linear congruential step per byte; the byte is taken from bits 16 to 23 of the new
    // state, since the cast keeps only the lowest byte of the shifted value.
    saat = saat * 1103515245u + 12345u;
    c = static_cast<char>(saat >> 16);
  }
  return s;
}

// Fixture for the paket command: a fresh key, a keyring to check its signatures, and sample client
// and patcher files in the test folder.
class Paket : public ReleaseTool {
 protected:
  void SetUp() override {
    pub = neuerSchluessel();
    // The tool's key is the main key and a separate test key the reserve, so signatures can be
    // checked for the Haupt role.
    auto b = kern::NeuerSchluesselbund(pub, anderer.text());
    ASSERT_TRUE(b);
    bund.emplace(std::move(*b));
    fs::create_directory(ordner / "client");
    // 3 << 20 is 3 MiB of pseudo-random bytes, a client file too big to pass unnoticed if it were
    // cut short.
    schreibeDatei(ordner / "client" / "ovstr_us.txt", pseudoZufall(3 << 20, 1));
    // CR LF line ends in a client file must survive packing unchanged, as the ZIP comparison in
    // the first Paket test checks.
    schreibeDatei(ordner / "client" / "ovhost.txt", "host=orvandel.example\r\n");
    // The two patcher files are pseudo-random bytes, so they carry no version or key record; tests
    // that offer them pass --ohne-versionseintrag or expect that refusal.
    schreibeDatei(ordner / "Kelvora-Patcher.exe", pseudoZufall(100000, 2));
    schreibeDatei(ordner / "kelvora-patcher", pseudoZufall(120000, 3));
  }

  // Prepends the key and output folder to the test's own arguments and runs in the test folder, so
  // every path here is relative to it.
  Lauf paket(std::vector<std::string> zusatz, const std::string& ausgabe = "aus") {
    std::vector<std::string> args = {"paket", "--privat", "privat.pem", "--ausgabe", ausgabe};
    args.insert(args.end(), zusatz.begin(), zusatz.end());
    return release(args, ordner.pfad());
  }

  std::string pub;
  Testschluessel anderer;
  // Held as optional because it can only be built in SetUp, after the key exists.
  std::optional<kern::Schluesselbund> bund;
};

TEST_F(Paket, BuildsACompleteSignedReleaseFolder) {
  Lauf l =
      paket({"--release", "2024-05", "--mindest", "1.0.0", "--patcher", "Kelvora-Patcher.exe",
             "--patcher-version", "1.2.0", "--patcher-linux", "kelvora-patcher", "--patcher-linux-version",
             "1.2.1", "--ohne-versionseintrag", "client/ovstr_us.txt", "client/ovhost.txt"});
  ASSERT_EQ(l.code, 0) << l.fehler;
  const std::string text = leseDatei(ordner / "aus" / "manifest.json");
  auto m = kern::ParseManifest(text);
  ASSERT_TRUE(m) << m.error().text();
  // The ZIP is named after its content.
  const std::string zip = "kelvora-2024-05-" + m->Zip.SHA256.substr(0, 8) + ".zip";
  EXPECT_EQ(inhalt(ordner / "aus"),
            (std::vector<std::string>{"Kelvora-Patcher-1.2.0.exe", "Kelvora-Patcher-1.2.1-linux-x86_64", zip,
                                      "manifest.json", "manifest.json.sig"}));

  // The signature covers the exact manifest bytes written to disk and verifies with the tool's key
  // in the main role.
  auto rolle = bund->PruefeSignatur(text, leseDatei(ordner / "aus" / "manifest.json.sig"), {});
  ASSERT_TRUE(rolle) << rolle.error().text();
  EXPECT_EQ(*rolle, kern::Rolle::Haupt);
  EXPECT_EQ(release({"pruefen", "--schluessel", pub, "aus/manifest.json"}, ordner.pfad()).code, 0);

  EXPECT_EQ(m->Schema, 1);
  EXPECT_EQ(m->Release, "2024-05");
  EXPECT_EQ(m->Client, "zan5");
  EXPECT_EQ(m->MinPatcher, "1.0.0");
  EXPECT_TRUE(kern::istRfc3339(m->Created)) << m->Created;
  ASSERT_EQ(m->Files.size(), 2u);
  const std::vector<std::string> namen = {"ovstr_us.txt", "ovhost.txt"};
  // Files appear in the manifest in argument order, each with the hash and size of its source
  // file.
  for (std::size_t i = 0; i < namen.size(); ++i) {
    SCOPED_TRACE(namen[i]);
    auto hash = kern::HashDatei((ordner / "client" / namen[i]).string());
    ASSERT_TRUE(hash);
    EXPECT_EQ(m->Files[i], (kern::Datei{namen[i], hash->SHA256, hash->Bytes}));
  }
  auto zipHash = kern::HashDatei((ordner / "aus" / zip).string());
  ASSERT_TRUE(zipHash);
  EXPECT_EQ(m->Zip, (kern::Datei{zip, zipHash->SHA256, zipHash->Bytes}));
  // Each system's patcher finds its own offer, a copy of the file given for it.
  struct Angebot {
    kern::Zielsystem system;
    std::string quelle;
    kern::PatcherDatei erwartet;
  };
  // Each offer's name, version and notes are fixed; hash and size are filled in from the source
  // file in the loop.
  const Angebot angebote[] = {
      {kern::Zielsystem::Windows, "Kelvora-Patcher.exe", {"1.2.0", "Kelvora-Patcher-1.2.0.exe", "", 0}},
      {kern::Zielsystem::Linux, "kelvora-patcher", {"1.2.1", "Kelvora-Patcher-1.2.1-linux-x86_64", "", 0}},
  };
  for (Angebot a : angebote) {
    SCOPED_TRACE(a.quelle);
    auto hash = kern::HashDatei((ordner / a.quelle).string());
    ASSERT_TRUE(hash);
    a.erwartet.SHA256 = hash->SHA256;
    a.erwartet.Size = hash->Bytes;
    // Reading the manifest as each system's patcher would, only that system's offer is looked up.
    auto gelesen = kern::ParseManifestFuer(text, kern::HoechsteVersion, a.system);
    ASSERT_TRUE(gelesen) << gelesen.error().text();
    EXPECT_EQ(gelesen->Angebot(a.system), a.erwartet);
    // The offered file is an exact copy of the given patcher, only renamed.
    EXPECT_EQ(leseDatei(ordner / "aus" / a.erwartet.Name), leseDatei(ordner / a.quelle));
  }

  auto eintraege = leseZip(ordner / "aus" / zip);
  ASSERT_EQ(eintraege.size(), 2u);
  for (std::size_t i = 0; i < namen.size(); ++i) {
    SCOPED_TRACE(namen[i]);
    EXPECT_EQ(eintraege[i].name, namen[i]);
    // Client files are stored deflated, and each unpacks to exactly its source bytes.
    EXPECT_TRUE(eintraege[i].deflated);
    EXPECT_EQ(eintraege[i].daten, leseDatei(ordner / "client" / namen[i]));
  }
}

// What is new, for the players, comes from text files as an editor on any
// system saves them: line ends become line feeds, the last ones go.
TEST_F(Paket, TakesTheNotesForThePlayersFromTextFiles) {
  // CR LF ends and a trailing line end are expected to become LF and be dropped, giving the note
  // text checked below.
  schreibeDatei(ordner / "hinweise.txt", "Neue Inselnamen.\r\n\r\nTippfehler in „Almerund“ behoben.\r\n");
  // Two trailing line feeds are both removed, leaving the single sentence checked below.
  schreibeDatei(ordner / "patcher-hinweise.txt", "Zeigt die Restzeit.\n\n");
  // --unsigniert silences the Windows signature warning for this unsigned patcher file, so only
  // the notes are under test.
  Lauf l = paket({"--release", "r1", "--hinweise", "hinweise.txt", "--patcher", "Kelvora-Patcher.exe",
                  "--patcher-version", "1.2.0", "--patcher-linux", "kelvora-patcher",
                  "--patcher-linux-version", "1.2.0", "--ohne-versionseintrag", "--unsigniert",
                  "--patcher-hinweise", "patcher-hinweise.txt", "client/ovhost.txt"});
  ASSERT_EQ(l.code, 0) << l.fehler;
  const std::string text = leseDatei(ordner / "aus" / "manifest.json");
  for (kern::Zielsystem system : {kern::Zielsystem::Windows, kern::Zielsystem::Linux}) {
    auto m = kern::ParseManifestFuer(text, kern::HoechsteVersion, system);
    ASSERT_TRUE(m) << m.error().text();
    EXPECT_EQ(m->Notes, "Neue Inselnamen.\n\nTippfehler in „Almerund“ behoben.");
    ASSERT_TRUE(m->Angebot(system));
    EXPECT_EQ(m->Angebot(system)->Notes, "Zeigt die Restzeit.");
  }

  // Without the options the manifest has no notes at all.
  ASSERT_EQ(paket({"--release", "r2", "client/ovhost.txt"}, "ohne").code, 0);
  // No option, no notes key in the manifest at all, not even an empty one.
  EXPECT_EQ(leseDatei(ordner / "ohne" / "manifest.json").find("notes"), std::string::npos);
}

TEST_F(Paket, DefaultsToMinimumOneAndLeavesThePatcherOut) {
  Lauf l = paket({"--release", "r1", "client/ovhost.txt"});
  ASSERT_EQ(l.code, 0) << l.fehler;
  const std::string text = leseDatei(ordner / "aus" / "manifest.json");
  auto m = kern::ParseManifest(text);
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->MinPatcher, "1.0.0");
  // Without --patcher options the manifest has no patcher entry, and the output folder holds only
  // ZIP, manifest and signature.
  EXPECT_FALSE(m->Patcher);
  EXPECT_EQ(text.find("\"patcher\""), std::string::npos);
  EXPECT_EQ(inhalt(ordner / "aus"),
            (std::vector<std::string>{"kelvora-r1-" + m->Zip.SHA256.substr(0, 8) + ".zip", "manifest.json",
                                      "manifest.json.sig"}));
}

// The tool writes a manifest whose minimum is above the core's own patcher version; the core
// refuses to read it with ErrPatcherZuAlt, so the tool leaves that limit to the patchers.
TEST_F(Paket, AcceptsAMinimumAboveItsOwnPatcherVersion) {
  Lauf l = paket({"--release", "r2", "--mindest", "99.0.0", "client/ovhost.txt"});
  ASSERT_EQ(l.code, 0) << l.fehler;
  auto m = kern::ParseManifest(leseDatei(ordner / "aus" / "manifest.json"));
  ASSERT_FALSE(m);
  EXPECT_TRUE(kern::ist(m.error(), kern::ErrPatcherZuAlt));
}

// The longest release label leaves no room for the content's mark in the
// ZIP name's 64 characters: the release part is cut short instead.
TEST_F(Paket, ShortensTheReleasePartOfALongZipName) {
  // A release label of 64 characters, one R and 63 a's.
  const std::string lang = "R" + std::string(63, 'a');
  Lauf l = paket({"--release", lang, "client/ovhost.txt"});
  ASSERT_EQ(l.code, 0) << l.fehler;
  auto m = kern::ParseManifest(leseDatei(ordner / "aus" / "manifest.json"));
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->Release, lang);
  // Worked length: 8 for "kelvora-", 47 of the label, 1 for the dash and 8 hash digits make 64,
  // then ".zip" brings it to 68; the manifest's Release keeps the full label.
  EXPECT_EQ(m->Zip.Name, "kelvora-" + lang.substr(0, 47) + "-" + m->Zip.SHA256.substr(0, 8) + ".zip");
  EXPECT_EQ(m->Zip.Name.size(), 68u);
  EXPECT_TRUE(fs::exists(ordner / "aus" / m->Zip.Name));
}

TEST_F(Paket, RefusesWhatThePatcherWouldRejectAndWritesNothing) {
  // The upper-case name differs from the allowed ovhost.txt only by case, so it must be refused.
  schreibeDatei(ordner / "client" / "OVHOST.TXT", "x");
  // An empty client file, refused for its size of 0.
  schreibeDatei(ordner / "client" / "ovlex_us.txt", "");
  schreibeDatei(ordner / "markup.txt", "Neu: <b>alles</b>\n");
  // 2001 characters plus a line end; after trimming, the text is one character over the 2000
  // limit.
  schreibeDatei(ordner / "lang.txt", std::string(2001, 'x') + "\n");
  // Starts with ESC, which the expected message names as U+001B.
  schreibeDatei(ordner / "steuer.txt", "\x1b[31mrot\n");
  schreibeDatei(ordner / "neu.txt", "Schneller.\n");
  fs::create_directory(ordner / "zweit");
  // A second file of the same name in another folder, so two arguments give one manifest name
  // twice.
  schreibeDatei(ordner / "zweit" / "ovhost.txt", "y");
  schreibeDatei(ordner / "offen.pem", leseDatei(ordner / "privat.pem"));
  // owner_read and group_read give mode 0440, the rights the expected message quotes.
  fs::permissions(ordner / "offen.pem", fs::perms::owner_read | fs::perms::group_read);
  struct Fall {
    std::vector<std::string> args;
    std::string meldung;
  };
  const std::vector<Fall> faelle = {
      {{"--release", "r", "client/OVHOST.TXT"},
       "Manifest: Datei \"OVHOST.TXT\" ist nicht erlaubt (erlaubt: ovlex_us.txt, ovrun_us.txt, ovhost.txt, "
       "ovstr_us.txt)"},
      {{"--release", "r", "client/ovhost.txt", "zweit/ovhost.txt"}, "Manifest: Datei \"ovhost.txt\" doppelt"},
      {{"--release", "r", "client/ovlex_us.txt"}, "Manifest: ungültige Größe 0 für ovlex_us.txt"},
      {{"--release", "-r", "client/ovhost.txt"}, "Manifest: ungültige Release-Kennung \"-r\""},
      {{"--release", "r/1", "client/ovhost.txt"}, "Manifest: ungültige Release-Kennung \"r/1\""},
      {{"--release", "r", "--mindest", "01.0.0", "client/ovhost.txt"}, "ungültige Mindestversion \"01.0.0\""},
      {{"--release", "r", "--patcher", "Kelvora-Patcher.exe", "client/ovhost.txt"},
       "die Optionen --patcher und --patcher-version gehören zusammen"},
      {{"--release", "r", "--patcher", "Kelvora-Patcher.exe", "--patcher-version", "1.2",
        "client/ovhost.txt"},
       "Manifest: ungültige Patcher-Version \"1.2\""},
      {{"--release", "r", "--patcher", "fehlt.exe", "--patcher-version", "1.2.0", "client/ovhost.txt"},
       "Datei fehlt.exe gibt es nicht"},
      {{"--release", "r", "--patcher-linux-version", "1.2.0", "client/ovhost.txt"},
       "die Optionen --patcher-linux und --patcher-linux-version gehören zusammen"},
      {{"--release", "r", "--patcher-linux", "kelvora-patcher", "--patcher-linux-version", "1.02.0",
        "client/ovhost.txt"},
       "Manifest: ungültige Patcher-Version \"1.02.0\""},
      {{"--release", "r", "--patcher-linux", "fehlt", "--patcher-linux-version", "1.2.0",
        "client/ovhost.txt"},
       "Datei fehlt gibt es nicht"},
      {{"--release", "r", "client/ovrun_us.txt"}, "Datei client/ovrun_us.txt gibt es nicht"},
      {{"--release", "r", "--hinweise", "markup.txt", "client/ovhost.txt"},
       "Manifest: Hinweise enthalten Markup (< oder >)"},
      {{"--release", "r", "--hinweise", "lang.txt", "client/ovhost.txt"},
       "Manifest: Hinweise sind länger als 2000 Zeichen"},
      {{"--release", "r", "--hinweise", "steuer.txt", "client/ovhost.txt"},
       "Manifest: Hinweise enthalten das nicht druckbare Zeichen U+001B"},
      {{"--release", "r", "--hinweise", "fehlt.txt", "client/ovhost.txt"}, "Datei fehlt.txt gibt es nicht"},
      {{"--release", "r", "--patcher-hinweise", "neu.txt", "client/ovhost.txt"},
       "--patcher-hinweise braucht ein Patcher-Angebot (--patcher oder --patcher-linux)"},
      {{"--release", "r", "--patcher", "Kelvora-Patcher.exe", "--patcher-version", "1.2.0",
        "--ohne-versionseintrag", "--unsigniert", "--patcher-hinweise", "markup.txt", "client/ovhost.txt"},
       "Manifest: Patcher-Hinweise enthalten Markup (< oder >)"},
      {{"--release", "r"}, "CLIENTDATEI fehlt"},
      {{"client/ovhost.txt"}, "Option --release fehlt"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.meldung);
    // Every case fails before the output folder is even created.
    Lauf l = paket(f.args);
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
    EXPECT_FALSE(fs::exists(ordner / "aus"));
  }

  // A key file others may read is refused before anything is written.
  Lauf l =
      release({"paket", "--privat", "offen.pem", "--ausgabe", "aus", "--release", "r", "client/ovhost.txt"},
              ordner.pfad());
  EXPECT_EQ(l.code, 2);
  EXPECT_NE(l.fehler.find("ist für andere zugänglich (Rechte 0440)"), std::string::npos) << l.fehler;
  EXPECT_FALSE(fs::exists(ordner / "aus"));
}

// The offered patcher must be able to serve the manifest, must be a program
// of the system it is offered for and of the players' machine, must be the
// version it is offered as, and must trust the key the release is signed
// with: all read from the program itself, here the notes of the real Linux
// build (whose plain build trusts no key) and a Windows program's version
// record and record section, without running it.
TEST_F(Paket, OffersOnlyAPatcherThatPlayersCanRunAndThatTrustsTheSigningKey) {
  // The real patcher built alongside the tool, with its true version and no trust record.
  const std::string echt = KELVORA_PATCHER_EXE;
  const std::string version(kern::PatcherVersion);
  const std::string id = kern::SchluesselID(*kern::LiesOeffentlichenSchluessel(pub));
  // A trust record naming the tool's key as main and the fixture's other key as reserve.
  const std::string vertraut = eintragsnotiz("https://patch.example.org/", pub, anderer.text());
  Testschluessel fremd1, fremd2;
  // Writes a Windows program carrying version 1.2.0, the given machine type, and the given trust
  // record, so each case changes just one of them.
  const auto programm = [&](const std::string& name, std::uint16_t maschine, const std::string& eintrag) {
    schreibeDatei(ordner / name, windowsProgramm("1.2.0", maschine, eintrag));
  };
  programm("windows.exe", PeX8664, vertraut);
  programm("arm64.exe", PeArm64, vertraut);
  programm("i386.exe", PeI386, vertraut);
  programm("fremd.exe", PeX8664, eintragsnotiz("https://patch.example.org/", fremd1.text(), fremd2.text()));
  programm("ohne.exe", PeX8664, "");
  schreibeDatei(ordner / "aarch64", elfProgramm(EmAarch64, versionsnotiz("1.2.0") + vertraut));
  struct Fall {
    std::vector<std::string> args;
    std::string meldung;
  };
  // Cases are ordered from checks on the options alone, through the version record and the machine
  // type, to the trusted keys.
  const Fall faelle[] = {
      // Judged with the options: the executable does not even exist.
      {{"--mindest", "1.3.0", "--patcher", "fehlt.exe", "--patcher-version", "1.2.0"},
       "--mindest 1.3.0 liegt über --patcher-version 1.2.0: wer den angebotenen Patcher lädt, ist für dieses "
       "Manifest immer noch zu alt"},
      {{"--mindest", "10.0.0", "--patcher", "fehlt.exe", "--patcher-version", "9.99.99"},
       "--mindest 10.0.0 liegt über --patcher-version 9.99.99"},
      {{"--mindest", "1.3.0", "--patcher-linux", "fehlt", "--patcher-linux-version", "1.2.0"},
       "--mindest 1.3.0 liegt über --patcher-linux-version 1.2.0"},
      {{"--patcher-linux", echt, "--patcher-linux-version", "9.9.9"},
       "--patcher-linux-version 9.9.9 passt nicht zu " + echt + ": das Programm trägt die Version " +
           version + " in sich"},
      // A stand-in may be offered without a version of its own, but never under another one.
      {{"--patcher-linux", echt, "--patcher-linux-version", "9.9.9", "--ohne-versionseintrag"},
       "--patcher-linux-version 9.9.9 passt nicht zu " + echt},
      {{"--patcher", "Kelvora-Patcher.exe", "--patcher-version", "1.2.0"},
       "Kelvora-Patcher.exe trägt keine eigene Version in sich, daher ist nicht zu prüfen, ob es Version "
       "1.2.0 ist; ein so gebauter Patcher nur mit --ohne-versionseintrag"},
      {{"--patcher-linux", "kelvora-patcher", "--patcher-linux-version", "1.2.0"},
       "kelvora-patcher trägt keine eigene Version in sich"},
      // Each system's players get a program they can start, whatever version it carries.
      {{"--patcher", echt, "--patcher-version", version},
       "--patcher " + echt + " ist kein Programm für Windows: Spieler dort könnten es nicht starten"},
      {{"--patcher-linux", "windows.exe", "--patcher-linux-version", "1.2.0", "--ohne-versionseintrag"},
       "--patcher-linux windows.exe ist kein Programm für Linux"},
      {{"--patcher", "arm64.exe", "--patcher-version", "1.2.0", "--ohne-versionseintrag"},
       "--patcher arm64.exe ist ein Programm für ARM64, nicht für x86-64: die Patcher der Spieler könnten es "
       "nicht starten"},
      {{"--patcher", "i386.exe", "--patcher-version", "1.2.0"},
       "--patcher i386.exe ist ein Programm für i386"},
      {{"--patcher-linux", "aarch64", "--patcher-linux-version", "1.2.0", "--ohne-versionseintrag"},
       "--patcher-linux aarch64 ist ein Programm für AArch64, nicht für x86-64"},
      // The key: the real plain build trusts none, the others name theirs.
      {{"--patcher-linux", echt, "--patcher-linux-version", version, "--ohne-versionseintrag"},
       echt + " vertraut keinem Schlüssel, nicht der Schlüssel-ID " + id +
           ", mit der die Release signiert ist: wer es lädt, lehnt jedes so signierte Manifest ab"},
      {{"--patcher", "fremd.exe", "--patcher-version", "1.2.0"},
       "fremd.exe vertraut den Schlüssel-IDs " + fremd1.id() + " (Hauptschlüssel) und " + fremd2.id() +
           " (Reserveschlüssel), nicht der Schlüssel-ID " + id},
      {{"--patcher", "ohne.exe", "--patcher-version", "1.2.0"},
       "ohne.exe trägt keinen Eintrag von Manifest-Adresse und Schlüsseln in sich, daher ist nicht zu "
       "prüfen, "
       "ob es der Schlüssel-ID " +
           id + " vertraut; ein so gebauter Patcher nur mit --ohne-versionseintrag"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.meldung);
    std::vector<std::string> args = {"--release", "r"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    args.push_back("client/ovhost.txt");
    Lauf l = paket(args);
    // Every refusal leaves no output folder at all.
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
    EXPECT_FALSE(fs::exists(ordner / "aus"));
  }

  // A record trusting the key as the reserve key is as good, and one without
  // a record is packed when that is meant.
  programm("reserve.exe", PeX8664, eintragsnotiz("https://patch.example.org/", anderer.text(), pub));
  // windows.exe trusts the key as main, reserve.exe as reserve; both must pack with nothing on
  // standard error.
  for (const std::string exe : {"windows.exe", "reserve.exe"}) {
    SCOPED_TRACE(exe);
    fs::remove_all(ordner / "aus");
    // A minimum equal to the offered version is allowed, and --unsigniert keeps the missing
    // Authenticode signature from giving a warning.
    Lauf l = paket({"--release", "r", "--mindest", "1.2.0", "--patcher", exe, "--patcher-version", "1.2.0",
                    "--unsigniert", "client/ovhost.txt"});
    ASSERT_EQ(l.code, 0) << l.fehler;
    EXPECT_EQ(l.fehler, "");
    EXPECT_EQ(leseDatei(ordner / "aus" / "Kelvora-Patcher-1.2.0.exe"), leseDatei(ordner / exe));
  }
  fs::remove_all(ordner / "aus");
  // ohne.exe carries no trust record; with --ohne-versionseintrag it is packed anyway.
  Lauf l = paket({"--release", "r", "--patcher", "ohne.exe", "--patcher-version", "1.2.0", "--unsigniert",
                  "--ohne-versionseintrag", "client/ovhost.txt"});
  EXPECT_EQ(l.code, 0) << l.fehler;
}

// A file crafted against the reader: 65535 section headers naming the same
// 64 KiB of notes. It is read once, within fixed bounds (the time it takes is
// bench/programmdatei_bench's), and judged as what it is: a program that
// carries no version.
TEST_F(Paket, ReadsAnElfFileWhoseNoteSectionsAllOverlap) {
  schreibeDatei(ordner / "ueberlappend", elfMitUeberlappendenNotizen());
  // The same refusal a program with no version gets, reached after reading the crafted file.
  Lauf l = paket({"--release", "r", "--patcher-linux", "ueberlappend", "--patcher-linux-version", "1.2.0",
                  "client/ovhost.txt"});
  EXPECT_EQ(l.code, 2);
  EXPECT_NE(l.fehler.find("ueberlappend trägt keine eigene Version in sich"), std::string::npos) << l.fehler;
  EXPECT_FALSE(fs::exists(ordner / "aus"));
}

// A Windows executable is signed when its certificate table holds a PKCS #7
// SignedData that osslsigncode confirms; without one, or with a signature
// that does not hold, it is packed with a warning unless that is meant.
TEST_F(Paket, WarnsAboutAWindowsExecutableWithoutAConfirmedSignature) {
  const std::string eintrag = eintragsnotiz("https://patch.example.org/", pub, anderer.text());
  // An x86-64 program with a version and a trust record for the tool's key, but no signature.
  schreibeDatei(ordner / "unsigniert.exe", windowsProgramm("1.2.0", PeX8664, eintrag));
  schreibeDatei(ordner / "leer.exe",
                windowsProgramm("1.2.0", PeX8664, eintrag, Zertifikatsverweis::InsLeere));
  Codesignatur codesignatur;
  // Signs a copy with the helper's own test certificate authority.
  codesignatur.signiere(ordner / "unsigniert.exe", ordner / "signiert.exe");
  // One byte of the header changed after signing, as a later edit would.
  std::string veraendert = leseDatei(ordner / "signiert.exe");
  veraendert[0x1f0] ^= 0x01;
  schreibeDatei(ordner / "veraendert.exe", veraendert);
  // Passing this authority with --signatur-ca lets the signature be confirmed; without it the
  // chain is unknown to this computer.
  const std::string ca = codesignatur.ca().string();
  const std::string ohne = "trägt keine Authenticode-Signatur; Windows warnt Spieler";
  const std::string unbestaetigt = "kelvora-release paket: Warnung: die Authenticode-Signatur von ";
  struct Fall {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> fehler;  // in standard error; none: nothing there
  };
  const Fall faelle[] = {
      {{"--patcher", "signiert.exe", "--patcher-version", "1.2.0", "--signatur-ca", ca}, 0, {}},
      {{"--patcher", "unsigniert.exe", "--patcher-version", "1.2.0"}, 0, {"unsigniert.exe " + ohne}},
      {{"--patcher", "unsigniert.exe", "--patcher-version", "1.2.0", "--unsigniert"}, 0, {}},
      // A certificate directory that points at nothing is no signature.
      {{"--patcher", "leer.exe", "--patcher-version", "1.2.0"}, 0, {"leer.exe " + ohne}},
      // A chain this computer does not trust, and a file changed after signing.
      {{"--patcher", "signiert.exe", "--patcher-version", "1.2.0"},
       0,
       {unbestaetigt + "signiert.exe ist nicht bestätigt: osslsigncode verify bestätigt sie nicht (",
        "unable to get local issuer certificate"}},
      {{"--patcher", "veraendert.exe", "--patcher-version", "1.2.0", "--signatur-ca", ca, "--unsigniert"},
       0,
       {unbestaetigt + "veraendert.exe ist nicht bestätigt",
        "die Prüfsumme der Datei passt nicht zur Signatur"}},
      {{"--patcher", "signiert.exe", "--patcher-version", "1.2.1"},
       2,
       {"kelvora-release paket: --patcher-version 1.2.1 passt nicht zu signiert.exe: das Programm trägt die "
        "Version 1.2.0 in sich"}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(::testing::PrintToString(f.args));
    // Successful cases create the output folder, so it is removed before each run.
    fs::remove_all(ordner / "aus");
    std::vector<std::string> args = {"--release", "r"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    args.push_back("client/ovhost.txt");
    Lauf l = paket(args);
    EXPECT_EQ(l.code, f.code) << l.fehler;
    for (const std::string& teil : f.fehler) EXPECT_NE(l.fehler.find(teil), std::string::npos) << l.fehler;
    // Standard error must be empty exactly when a case expects no message.
    EXPECT_EQ(l.fehler.empty(), f.fehler.empty()) << l.fehler;
    // The patcher copy exists only when the run succeeded.
    EXPECT_EQ(fs::exists(ordner / "aus" / "Kelvora-Patcher-1.2.0.exe"), f.code == 0);
  }
}

// The output folder is uploaded as it is: what an earlier run left there is
// named, and left in place (the old ZIP is still wanted on the server).
TEST_F(Paket, NamesEveryFileAnEarlierRunLeftInTheOutputFolder) {
  // The first run leaves r1's ZIP and a 1.0.0 patcher copy in the output folder.
  ASSERT_EQ(paket({"--release", "r1", "--patcher", "Kelvora-Patcher.exe", "--patcher-version", "1.0.0",
                   "--ohne-versionseintrag", "client/ovhost.txt"})
                .code,
            0);
  const std::string alt = kern::ParseManifest(leseDatei(ordner / "aus" / "manifest.json")).value().Zip.Name;
  schreibeDatei(ordner / "aus" / "notiz.txt", "vom Herausgeber");
  Lauf l = paket({"--release", "r2", "--patcher", "Kelvora-Patcher.exe", "--patcher-version", "1.0.1",
                  "--ohne-versionseintrag", "client/ovhost.txt"});
  ASSERT_EQ(l.code, 0) << l.fehler;
  // The expected notices are sorted by name, one line per leftover file, at the end of standard
  // error.
  std::vector<std::string> fremde = {alt, "Kelvora-Patcher-1.0.0.exe", "notiz.txt"};
  std::sort(fremde.begin(), fremde.end());
  std::string zeilen;
  for (const std::string& name : fremde) {
    zeilen += "kelvora-release paket: Hinweis: aus/" + name +
              " liegt im Ausgabeordner, gehört aber nicht zu dieser Release (von früher); beim Hochladen des "
              "Ordners ginge es mit\n";
  }
  EXPECT_TRUE(l.fehler.ends_with(zeilen)) << l.fehler;
  // The leftovers are named but never deleted; the new patcher copy lies beside them.
  EXPECT_TRUE(fs::exists(ordner / "aus" / alt));
  EXPECT_TRUE(fs::exists(ordner / "aus" / "Kelvora-Patcher-1.0.1.exe"));
}

// A repacked release gets a ZIP of another name, so a cache that still holds
// the old ZIP can never pair it with the new manifest. The old ZIP stays: a
// player behind a cache that still serves the old manifest needs it.
TEST_F(Paket, ARepackedReleaseGetsANewZipNameAndKeepsTheOldOne) {
  ASSERT_EQ(paket({"--release", "r1", "client/ovhost.txt"}).code, 0);
  const std::string alt = kern::ParseManifest(leseDatei(ordner / "aus" / "manifest.json")).value().Zip.Name;
  // New content gives a new hash and so a new ZIP name under the same release label.
  schreibeDatei(ordner / "client" / "ovhost.txt", "host=neu\n");
  Lauf l = paket({"--release", "r1", "client/ovhost.txt", "client/ovstr_us.txt"});
  ASSERT_EQ(l.code, 0) << l.fehler;
  const std::string neu = kern::ParseManifest(leseDatei(ordner / "aus" / "manifest.json")).value().Zip.Name;
  EXPECT_NE(neu, alt);
  // Manifest and signature are replaced; both ZIPs remain.
  std::vector<std::string> erwartet = {alt, neu, "manifest.json", "manifest.json.sig"};
  std::sort(erwartet.begin(), erwartet.end());
  EXPECT_EQ(inhalt(ordner / "aus"), erwartet);
  auto eintraege = leseZip(ordner / "aus" / neu);
  ASSERT_EQ(eintraege.size(), 2u);
  // The first entry is ovhost.txt, given first, now with its new content.
  EXPECT_EQ(eintraege[0].daten, "host=neu\n");
  EXPECT_EQ(release({"pruefen", "--schluessel", pub, "aus/manifest.json"}, ordner.pfad()).code, 0);
}

// Every entry of a folder with the SHA-256 of its bytes ("<Ordner>" for a
// folder), so that a test can see a folder is exactly as it was.
std::map<std::string, std::string> stand(const fs::path& ordner) {
  std::map<std::string, std::string> eintraege;
  for (const auto& e : fs::directory_iterator(ordner)) {
    // Subfolders count only by presence: their contents are not hashed, so a change inside one
    // goes unseen here.
    eintraege[e.path().filename().string()] = e.is_directory() ? "<Ordner>" : sha256Hex(leseDatei(e.path()));
  }
  return eintraege;
}

TEST_F(Paket, AFailedPublishPutsTheFolderBackAsItWas) {
  struct Fall {
    std::string name, ausgabe;
    std::function<void()> vorbereiten;
    std::vector<std::string> args;
    std::string meldung;
  };
  const std::vector<Fall> faelle = {
      // ZIP and manifest are already in place when the signature cannot follow.
      {"neuer Ordner, Signatur scheitert",
       "aus-a",
       [&] {
         // A folder in place of the signature makes its write fail after ZIP and manifest were
         // written; the file inside keeps the folder from being empty.
         fs::create_directories(ordner / "aus-a" / "manifest.json.sig");
         schreibeDatei(ordner / "aus-a" / "manifest.json.sig" / "x", "x");
       },
       {"--release", "r1", "client/ovhost.txt"},
       "aus-a/manifest.json.sig ist ein Ordner; nichts wurde veröffentlicht, aus-a ist wie vorher"},
      // The same release again: its ZIP is already replaced when the patcher cannot follow.
      {"altes Release, Patcher scheitert",
       "aus-b",
       [&] {
         // A first, successful r1 run fills the folder, then a folder takes the patcher copy's
         // name.
         ASSERT_EQ(paket({"--release", "r1", "client/ovhost.txt"}, "aus-b").code, 0);
         fs::create_directories(ordner / "aus-b" / "Kelvora-Patcher-1.2.0.exe" / "d");
       },
       {"--release", "r1", "--patcher", "Kelvora-Patcher.exe", "--patcher-version", "1.2.0",
        "--ohne-versionseintrag", "client/ovhost.txt", "client/ovstr_us.txt"},
       "aus-b/Kelvora-Patcher-1.2.0.exe ist ein Ordner; nichts wurde veröffentlicht, aus-b ist wie vorher"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    f.vorbereiten();
    // The snapshot is taken after preparation, so it includes the blocking folders the failure
    // must leave in place.
    const auto vorher = stand(ordner / f.ausgabe);
    Lauf l = paket(f.args, f.ausgabe);
    EXPECT_EQ(l.code, 2);
    EXPECT_EQ(l.aus, "");
    EXPECT_NE(l.fehler.find(f.meldung), std::string::npos) << l.fehler;
    // Every entry must match its earlier bytes, none added or removed.
    EXPECT_EQ(stand(ordner / f.ausgabe), vorher);
    // Only a folder that held a release before is checked again: its manifest must still verify
    // and its ZIP still match the hash.
    if (vorher.contains("manifest.json")) {
      // The earlier release still holds together.
      EXPECT_EQ(release({"pruefen", "--schluessel", pub, f.ausgabe + "/manifest.json"}, ordner.pfad()).code,
                0);
      auto m = kern::ParseManifest(leseDatei(ordner / f.ausgabe / "manifest.json"));
      ASSERT_TRUE(m) << m.error().text();
      auto zipHash = kern::HashDatei((ordner / f.ausgabe / m->Zip.Name).string());
      ASSERT_TRUE(zipHash);
      EXPECT_EQ(zipHash->SHA256, m->Zip.SHA256);
    }
  }
}

}  // namespace
}  // namespace kelvora::test
