// The controller's runs against a real release on a loopback HTTPS server:
// check, update and game start, the operation lock, cancellation up to the
// point of no return, check-only mode and the signature flag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <random>

#include "hilfe/ablage.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/pruefsumme.hpp"
#include "hilfe/steuerungstest.hpp"
#include "hilfe/testschluessel.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/laeufe/ablauf.hpp"

namespace kelvora::steuerung {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Exact error text that every changing command returns while Parameter.NurPruefen is set; it is
// compared verbatim.
const std::string NurPruefen = "Nur-Prüfen-Modus: Clientdateien und Patcher bleiben unverändert";
// Reply keys of start and of a chosen folder, in order. The start also appends system and
// codesigniert, and a folder without the game adds ordner_fehler.
const std::vector<std::string> Ordnerdaten = {"version",     "nur_pruefen",  "ordner",   "ordner_ok",
                                              "installiert", "manifest_url", "sicherung"};

// Each test starts with a two-file release published under key haupt on the loopback server and a
// loader keyring of haupt and reserve. The client folder holds an old ovlex_us.txt and is
// remembered as the folder. The game starter only records its request.
class SteuerungLauf : public test::SteuerungTest {
 protected:
  SteuerungLauf() {
    freigabe.dateien = {{"ovlex_us.txt", "lex neu"}, {"ovhost.txt", "host neu"}};
    veroeffentliche();
    // The keyring holds only haupt and reserve, so anything signed by fremd must fail
    // verification.
    st.Lader.Schluessel = test::laderMit(haupt, reserve)->Schluessel;
    st.Parameter.ManifestURL = ablage.adresse("/r/manifest.json");
    // Records each game start instead of launching a process, and reports success.
    st.P.Starter = [this](const kern::Spielstart& s) {
      gestartet.push_back(s);
      return kern::ok();
    };
    test::schreibeDatei(client / "ovlex_us.txt", "lex alt");
    merkeOrdner(client);
  }

  // Signs the current freigabe with `mit`, or by default with haupt, and places the result on the
  // server. Call it again after any change to freigabe; otherwise the server keeps offering the
  // previous release.
  void veroeffentliche(const test::Testschluessel* mit = nullptr) {
    aktuell = test::veroeffentliche(freigabe, mit ? *mit : haupt);
    ablage.lege(aktuell);
  }
  // Server path of the ZIP from the last veroeffentliche call.
  std::string zipPfad() const { return "/r/" + aktuell.zipName; }

  // The server sends the first half of `inhalt` at `pfad` and then stalls.
  void stocktNachDerHaelfte(const std::string& pfad, std::string inhalt) {
    ablage.behandle(
        pfad, [this, inhalt = std::move(inhalt)](const httplib::Request&, httplib::Response& res) {
          // The declared length is the full size, so the client keeps waiting after the half. The
          // second call arrives with offset at the half, blocks until the server stops, and then
          // returns false, which ends the response.
          res.set_content_provider(inhalt.size(), "application/octet-stream",
                                   [this, inhalt](std::size_t offset, std::size_t, httplib::DataSink& s) {
                                     if (offset == 0) return s.write(inhalt.data(), inhalt.size() / 2);
                                     ablage.server().warteAufStopp();
                                     return false;
                                   });
        });
  }
  // Ready once the first downloaded bytes have reached the page.
  std::shared_future<void> ersterFortschritt() {
    auto laedt = std::make_shared<std::promise<void>>();
    auto gemeldet = std::make_shared<std::atomic<bool>>(false);
    beiFortschritt = [laedt, gemeldet](const Fortschritt& f) {
      // Progress keeps arriving after the first report. The atomic exchange lets only the first
      // positive report set the promise, because a second set_value would throw.
      if (f.Geladen > 0 && !gemeldet->exchange(true)) laedt->set_value();
    };
    // The callback stays installed for the rest of the test; the shared future only signals the
    // first loaded bytes.
    return laedt->get_future().share();
  }

  // A running patcher at `exe` of version 1.0.0, and a newer one on offer.
  void patcherAnbieten() {
    // The running patcher is a shell script that answers with version 1.0.0. owner_all makes it
    // executable, and st.Exe points the controller at it.
    exe = tmp / "Programm" / "kelvora-patcher";
    fs::create_directories(exe.parent_path());
    test::schreibeDatei(exe, "#!/bin/sh\necho 'Kelvora-Patcher 1.0.0'\n");
    fs::permissions(exe, fs::perms::owner_all);
    st.Exe = exe.string();
    neuerPatcher = "#!/bin/sh\necho 'Kelvora-Patcher 1.0.1'\n";
    // The offer records the name, SHA-256 hex and size of exactly the bytes of neuerPatcher, which
    // are served under that name below.
    freigabe.patcher = kern::PatcherDatei{"1.0.1", kern::PatcherName("1.0.1"), test::sha256Hex(neuerPatcher),
                                          static_cast<std::int64_t>(neuerPatcher.size())};
    veroeffentliche();
    ablage.lege("/r/" + freigabe.patcher->Name, neuerPatcher);
  }

  test::Testschluessel haupt, reserve, fremd;
  test::Ablage ablage;
  test::Freigabe freigabe;
  test::Veroeffentlichung aktuell;
  std::vector<kern::Spielstart> gestartet;
  fs::path exe;
  std::string neuerPatcher;
};

// Runs `befehl` on a task of its own, as the window does for every command but
// the folder dialog.
std::future<test::Seitenantwort> imHintergrund(const std::function<test::Seitenantwort()>& f) {
  // std::launch::async forces a new thread, so frage runs alongside the test body rather than
  // being deferred until get.
  return std::async(std::launch::async, f);
}

// Each case prepares its state with vorher, sends one command, and compares ok, the emptiness of
// the error, the exact ordered reply keys, and whether data are present. The cases share one
// fixture and run in order, so each inherits the server, settings and files that earlier cases
// left.
TEST_F(SteuerungLauf, ReplyKeysOfEveryCommand) {
  const auto ohneOffer = [this] {
    freigabe.patcher.reset();
    freigabe.minPatcher = "1.0.0";
    veroeffentliche();
  };
  const auto mitOffer = [this](std::string_view minPatcher) {
    return [this, minPatcher] {
      // Only the offer is needed here; no file is placed at this name. With minPatcher 1.0.1 above
      // the running 1.0.0, the manifest demands a newer patcher.
      freigabe.patcher = kern::PatcherDatei{"1.0.1", kern::PatcherName("1.0.1"), std::string(64, 'c'), 100};
      freigabe.minPatcher = std::string(minPatcher);
      veroeffentliche();
    };
  };
  const auto falschSigniert = [this, ohneOffer] {
    ohneOffer();
    // A signature made by fremd but labelled with haupt's id, which the keyring of haupt and
    // reserve must reject.
    ablage.lege("/r/manifest.json.sig", fremd.signaturdatei(aktuell.manifest, haupt.id()));
  };
  const auto neuerStand = [this](std::string release) {
    return [this, release] {
      freigabe.release = release;
      freigabe.dateien[0].second = "lex " + release;
      veroeffentliche();
    };
  };
  // Resets the system primitives, so the read-only settings from the preceding update case do not
  // leak into the next one.
  const auto frei = [] { test::setzeSystemPrimitive(); };

  struct Fall {
    const char* was;
    std::function<void()> vorher;
    std::string befehl;
    std::string daten;
    bool ok;
    std::vector<std::string> schluessel;
    bool ohneDaten = false;
  };
  std::vector<std::string> mitFehler = Ordnerdaten;
  mitFehler.push_back("ordner_fehler");
  // The start also says what the build is.
  const auto mitBau = [](std::vector<std::string> schluessel) {
    schluessel.insert(schluessel.end(), {"system", "codesigniert"});
    return schluessel;
  };
  const Fall faelle[] = {
      {"start", {}, "start", "", true, mitBau(Ordnerdaten)},
      {"start, folder without the game", [&] { merkeOrdner(tmp / "leer"); }, "start", "", true,
       mitBau(mitFehler)},
      {"folder dialog cancelled",
       [&] {
         merkeOrdner(client);
         // An empty path from the dialog counts as cancelled, and the reply then carries only
         // abgebrochen.
         st.P.OrdnerWaehlen = [](const std::string&) { return kern::Resultat<std::string>(""); };
       },
       "ordner_waehlen",
       "",
       true,
       {"abgebrochen"}},
      {"folder chosen",
       [&] {
         st.P.OrdnerWaehlen = [&](const std::string&) {
           return kern::Resultat<std::string>(client.string());
         };
       },
       "ordner_waehlen", "", true, Ordnerdaten},
      {"check", {}, "pruefen", "", true, {"pruefung", "hinweise", "installiert", "sicherung"}},
      {"check with a newer patcher on offer",
       mitOffer("1.0.0"),
       "pruefen",
       "",
       true,
       {"pruefung", "hinweise", "installiert", "sicherung", "patcher_update"}},
      {"check of a manifest this patcher is too old for",
       mitOffer("1.0.1"),
       "pruefen",
       "",
       false,
       {"patcher_update"}},
      {"check with a bad signature", falschSigniert, "pruefen", "", false, {"signaturfehler"}},
      {"update", ohneOffer, "aktualisieren", "", true, {"bericht", "hinweise", "installiert", "sicherung"}},
      {"update with an offer whose release cannot be remembered",
       [&] {
         // Release r2 differs from the installed one and the settings cannot be written. The
         // update still succeeds, with hinweis added to the reply.
         mitOffer("1.0.0")();
         neuerStand("r2")();
         einstellungenSchreibgeschuetzt();
       },
       "aktualisieren",
       "",
       true,
       {"bericht", "hinweise", "installiert", "sicherung", "patcher_update", "hinweis"}},
      {"update with a bad signature",
       [&] {
         frei();
         falschSigniert();
       },
       "aktualisieren",
       "",
       false,
       {"sicherung", "bericht", "signaturfehler"}},
      {"update from a manifest this patcher is too old for",
       mitOffer("1.0.1"),
       "aktualisieren",
       "",
       false,
       {"sicherung", "bericht", "patcher_update"}},
      {"update of a folder without the game",
       [&] { merkeOrdner(tmp / "leer"); },
       "aktualisieren",
       "",
       false,
       {"sicherung"}},
      {"undo", [&] { merkeOrdner(client); }, "rueckgaengig", "", true, {"ergebnis", "sicherung"}},
      {"game start", {}, "spielen", "", true, {}},
      {"licence", {}, "lizenz", "", true, {"text"}},
      {"link", {}, "link", R"({"ziel":"kelvora"})", true, {}},
      {"self-update without the own path", {}, "patcher_aktualisieren", "", false, {}, true},
      {"self-update without a newer offer",
       [&] {
         ohneOffer();
         // With an executable path set but no newer offer, the command reads the manifest and
         // answers kein_patcher_update.
         st.Exe = (tmp / "Programm" / "kelvora-patcher").string();
       },
       "patcher_aktualisieren",
       "",
       false,
       {"kein_patcher_update"}},
      {"self-update", [&] { patcherAnbieten(); }, "patcher_aktualisieren", "", true, {"patcher"}},
      {"cancel", {}, "abbrechen", "", true, {"abgebrochen"}},
      {"unknown command", {}, "loeschen", "", false, {}, true},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    // Cases with no preparation leave vorher empty. Calling an empty std::function would throw
    // bad_function_call.
    if (f.vorher) f.vorher();
    auto a = frage(f.befehl, f.daten);
    EXPECT_EQ(a.ok(), f.ok) << a.fehler();
    // A failed reply must carry an error text and a successful one none.
    EXPECT_EQ(a.fehler().empty(), f.ok) << a.fehler();
    EXPECT_EQ(a.schluessel(), f.schluessel);
    // ohneDaten marks replies with no data object at all: the unknown command and the self-update
    // without its own path.
    EXPECT_EQ(a.daten() == nullptr, f.ohneDaten);
  }
}

TEST_F(SteuerungLauf, UpdateInstallsRemembersTheReleaseAndReportsThinnedProgress) {
  // An incompressible file makes a ZIP that arrives in many pieces.
  std::string gross(3 << 20, '\0');
  // The fixed seed keeps the 3 MiB (3 << 20 bytes) reproducible. Random bytes barely compress, so
  // the ZIP stays near that size and arrives over many reads.
  std::mt19937 zufall(11);
  for (char& c : gross) c = static_cast<char>(zufall());
  freigabe.dateien.push_back({"ovstr_us.txt", gross});
  veroeffentliche();

  auto a = frage("aktualisieren");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_EQ(a.text("installiert"), "2026.12-test");
  EXPECT_TRUE(a.wahr("sicherung"));
  EXPECT_TRUE(kern::json::feld(a.wert("bericht"), "geaendert")->Wahrheit);
  EXPECT_EQ(test::leseDatei(client / "ovlex_us.txt"), "lex neu");
  EXPECT_EQ(test::leseDatei(client / "ovstr_us.txt"), gross);
  EXPECT_EQ(konfig().Installiert, "2026.12-test");
  EXPECT_EQ(konfig().InstOrdner, client.string());

  // The core's messages come as text records, the download as thinned progress.
  std::vector<std::string> texte;
  std::vector<Fortschritt> fortschritt;
  // Records with text carry no byte counts; records without text are download progress.
  for (const auto& f : fortschritte()) {
    if (f.Text.empty()) {
      fortschritt.push_back(f);
    } else {
      texte.push_back(f.Text);
      EXPECT_EQ(f.Geladen, 0);
      EXPECT_EQ(f.Gesamt, 0);
    }
  }
  EXPECT_THAT(texte, ElementsAre(kern::format("Lade %s (%d Bytes).", aktuell.zipName, aktuell.zip.size()),
                                 "ZIP geprüft, Dateien werden entpackt und geprüft."));
  const auto gesamt = static_cast<std::int64_t>(aktuell.zip.size());
  ASSERT_GE(fortschritt.size(), 2u);
  // With at most one report per whole percent from 0 to 100, there can be at most 101 reports.
  EXPECT_LE(fortschritt.size(), 101u);
  EXPECT_EQ(fortschritt.back().Geladen, gesamt);
  std::int64_t letzterProzent = -1;
  for (const auto& f : fortschritt) {
    EXPECT_EQ(f.Gesamt, gesamt);
    // Integer division floors the percentage. Example: with a total of 1000 bytes, 505 and 509
    // both give 50, so at most one of them may appear.
    EXPECT_GT(f.Geladen * 100 / gesamt, letzterProzent) << "one report per whole percent";
    letzterProzent = f.Geladen * 100 / gesamt;
  }

  // The page now shows the release for this folder, and the check agrees.
  EXPECT_EQ(frage("start").text("installiert"), "2026.12-test");
  auto p = frage("pruefen");
  ASSERT_TRUE(p.ok()) << p.fehler();
  EXPECT_EQ(p.text("installiert"), "2026.12-test");
  EXPECT_FALSE(kern::json::feld(p.wert("pruefung"), "update_noetig")->Wahrheit);

  // The same release again: nothing to save, and the settings file stays as it is.
  const std::string vorher = test::leseDatei(konfigPfad);
  // Setting the time to the epoch reveals any rewrite of the settings file, even one with
  // identical content.
  fs::last_write_time(konfigPfad, fs::file_time_type{});
  a = frage("aktualisieren");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_FALSE(kern::json::feld(a.wert("bericht"), "geaendert")->Wahrheit);
  EXPECT_EQ(fs::last_write_time(konfigPfad), fs::file_time_type{});
  EXPECT_EQ(test::leseDatei(konfigPfad), vorher);
}

TEST_F(SteuerungLauf, CancelDuringTheDownloadEndsTheRunWithNothingChanged) {
  // The ZIP is sent half and then held, so the run stays inside the download until it is
  // cancelled.
  stocktNachDerHaelfte(zipPfad(), aktuell.zip);
  auto laedt = ersterFortschritt();
  const test::Stand vorher = test::standVon(client);
  const std::string einstellungenVorher = test::leseDatei(konfigPfad);

  auto lauf = imHintergrund([this] { return frage("aktualisieren"); });
  // Waiting for the first loaded bytes makes sure the run already holds the operation lock before
  // the other commands are tried.
  laedt.wait();

  // While the update runs: every other operation is refused at once, the light
  // commands are served.
  for (std::string_view befehl :
       {"pruefen", "start", "aktualisieren", "rueckgaengig", "spielen", "loeschen"}) {
    auto a = frage(std::string(befehl));
    EXPECT_FALSE(a.ok()) << befehl;
    EXPECT_EQ(a.fehler(), "es läuft bereits ein Vorgang") << befehl;
    EXPECT_EQ(a.daten(), nullptr) << befehl;
  }
  EXPECT_THAT(frage("lizenz").text("text"), HasSubstr("SIL OPEN FONT LICENSE"));
  EXPECT_TRUE(frage("link", R"({"ziel":"quelltext"})").ok());

  // Before the point of no return, the cancel is accepted and the reply reports abgebrochen as
  // true.
  auto abbruch = frage("abbrechen");
  EXPECT_TRUE(abbruch.ok());
  EXPECT_TRUE(abbruch.wahr("abgebrochen"));

  auto a = lauf.get();
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.fehler(), "abgebrochen. Es wurde nichts geändert");
  EXPECT_THAT(a.schluessel(), ElementsAre("sicherung", "bericht"));
  EXPECT_FALSE(kern::json::feld(a.wert("bericht"), "geaendert")->Wahrheit);
  // The client folder matches its earlier state exactly: no new, renamed or partial files.
  EXPECT_EQ(test::standVon(client), vorher) << "no client file, download or lock file left";
  EXPECT_EQ(test::leseDatei(konfigPfad), einstellungenVorher);

  // Back to idle: the next operation runs normally.
  EXPECT_TRUE(st.Abbrechen());
  EXPECT_TRUE(frage("pruefen").ok());
}

// Holds a run at its first rename in `ordner` (for an update the
// installation's first, for an undo its first restore) until `weiter`.
class HaltBeimErstenUmbenennen {
 public:
  // Installs a hook on the system primitives for the lifetime of this object. The hook returns 0
  // for every call and pauses only on the first rename whose path starts with ordner.
  explicit HaltBeimErstenUmbenennen(std::string ordner) : weiterGehen_(weiter_.get_future().share()) {
    test::greifeEin([this, ordner = std::move(ordner)](int, std::string_view art, const std::string& pfad) {
      // The exchange lets only the first matching rename stop; later renames pass straight
      // through.
      if (art == "umbenennen" && pfad.starts_with(ordner) && !angehalten_.exchange(true)) {
        erreicht_.set_value();
        // Blocks the run's thread inside the rename until weiter is called. If weiter is never
        // called, the run and lauf.get hang.
        weiterGehen_.wait();
      }
      return 0;
    });
  }
  // Puts the system primitives back, so later tests and other cases no longer pass through the
  // hook.
  ~HaltBeimErstenUmbenennen() { test::setzeSystemPrimitive(); }
  HaltBeimErstenUmbenennen(const HaltBeimErstenUmbenennen&) = delete;
  HaltBeimErstenUmbenennen& operator=(const HaltBeimErstenUmbenennen&) = delete;

  void warteBisAngehalten() { erreicht_.get_future().wait(); }
  void weiter() { weiter_.set_value(); }

 private:
  std::promise<void> erreicht_;
  std::promise<void> weiter_;
  // Declared after weiter_ because its initializer reads weiter_. The run's thread waits on this
  // shared future, while the test thread sets weiter_.
  std::shared_future<void> weiterGehen_;
  std::atomic<bool> angehalten_{false};
};

TEST_F(SteuerungLauf, CancelAfterTheGoAheadIsRefusedAndTheRunCompletes) {
  HaltBeimErstenUmbenennen halt(client.string());
  auto lauf = imHintergrund([this] { return frage("aktualisieren"); });
  halt.warteBisAngehalten();

  auto abbruch = frage("abbrechen");
  EXPECT_TRUE(abbruch.ok());
  // The run is held at its first rename, past the point of no return. The cancel call succeeds,
  // but the run is not cancelled.
  EXPECT_FALSE(abbruch.wahr("abgebrochen"));
  // Abbrechen also reports false while the run cannot be stopped.
  EXPECT_FALSE(st.Abbrechen());
  EXPECT_EQ(frage("start").fehler(), "es läuft bereits ein Vorgang");
  halt.weiter();

  auto a = lauf.get();
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_EQ(test::leseDatei(client / "ovlex_us.txt"), "lex neu");
  EXPECT_EQ(test::leseDatei(client / "ovhost.txt"), "host neu");
  EXPECT_EQ(konfig().Installiert, "2026.12-test");
  EXPECT_TRUE(st.Abbrechen()) << "idle again once the run has ended";
}

TEST_F(SteuerungLauf, UndoIsNeverCancelled) {
  test::schreibeDatei(client / "ovhost.txt", "neu");
  // A backup beside ovhost.txt gives the undo a file to restore.
  test::schreibeDatei(client / "ovhost.txt.vor-kelvora.bak", "original");
  HaltBeimErstenUmbenennen halt(client.string());
  auto lauf = imHintergrund([this] { return frage("rueckgaengig"); });
  halt.warteBisAngehalten();
  // Undo is not cancelled even while held at its first rename.
  EXPECT_FALSE(frage("abbrechen").wahr("abgebrochen"));
  halt.weiter();

  auto a = lauf.get();
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_EQ(test::leseDatei(client / "ovhost.txt"), "original");
}

TEST_F(SteuerungLauf, SelfUpdateSwapsThePatcherAndEndsThisProcessAfterARestart) {
  patcherAnbieten();
  std::vector<std::string> neugestartet;
  int beendet = 0;
  // Recording the restart and the exit lets the swap be checked without ending the test process.
  st.P.Neustart = [&](const std::string& pfad) {
    neugestartet.push_back(pfad);
    return kern::ok();
  };
  st.P.Beenden = [&] { ++beendet; };

  auto a = frage("patcher_aktualisieren");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_EQ(kern::json::feld(a.wert("patcher"), "version")->Text, "1.0.1");
  EXPECT_EQ(kern::json::feld(a.wert("patcher"), "exe")->Text, exe.string());
  EXPECT_TRUE(kern::json::feld(a.wert("patcher"), "neugestartet")->Wahrheit);
  EXPECT_THAT(neugestartet, ElementsAre(exe.string()));
  EXPECT_EQ(beendet, 1);
  EXPECT_EQ(test::leseDatei(exe), neuerPatcher);
  // The replaced patcher is kept beside the new one as exe.alt.
  EXPECT_THAT(test::leseDatei(exe.string() + ".alt"), HasSubstr("Kelvora-Patcher 1.0.0"));

  // Without a restart function (as on the console) the process goes on.
  st.P.Neustart = nullptr;
  a = frage("patcher_aktualisieren");
  ASSERT_TRUE(a.ok()) << a.fehler();
  EXPECT_FALSE(kern::json::feld(a.wert("patcher"), "neugestartet")->Wahrheit);
  EXPECT_EQ(beendet, 1);
}

TEST_F(SteuerungLauf, SelfUpdateFailures) {
  // No executable path is known yet, so the self-update fails before the manifest is ever
  // requested, as the zero request count shows.
  auto a = frage("patcher_aktualisieren");
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.fehler(), "Selbst-Update nicht verfügbar: Pfad der Exe unbekannt; bitte die neue Version von " +
                            std::string(kern::Webseite) + " laden");
  EXPECT_EQ(ablage.anzahl("/r/manifest.json"), 0);

  st.Exe = (tmp / "kelvora-patcher").string();
  a = frage("patcher_aktualisieren");
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.fehler(), "das Manifest bietet keine neuere Patcher-Version an (diese Version: 1.0.0)");
  EXPECT_THAT(a.schluessel(), ElementsAre("kein_patcher_update"));
  EXPECT_TRUE(a.wahr("kein_patcher_update"));

  // Cancelled while the new version downloads: the patcher stays as it was.
  patcherAnbieten();
  stocktNachDerHaelfte("/r/" + freigabe.patcher->Name, neuerPatcher);
  auto laedt = ersterFortschritt();
  const test::Stand vorher = test::standVon(exe.parent_path());
  auto lauf = imHintergrund([this] { return frage("patcher_aktualisieren"); });
  laedt.wait();
  EXPECT_TRUE(frage("abbrechen").wahr("abgebrochen"));
  a = lauf.get();
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.fehler(), "abgebrochen. Der Patcher wurde nicht geändert");
  EXPECT_EQ(a.daten(), nullptr);
  // Comparing the whole folder shows that neither the patcher nor a partial download changed.
  EXPECT_EQ(test::standVon(exe.parent_path()), vorher) << "no download left beside the patcher";
}

TEST_F(SteuerungLauf, CheckOnlyRefusesEveryChangeAndStillChecksAndPlays) {
  test::schreibeDatei(client / "ovhost.txt", "neu");
  test::schreibeDatei(client / "ovhost.txt.vor-kelvora.bak", "original");
  // From here on, every command that would change files must be refused.
  st.Parameter.NurPruefen = true;
  const test::Stand vorher = test::standVon(client);
  const std::string einstellungen = test::leseDatei(konfigPfad);

  for (std::string_view befehl : {"aktualisieren", "rueckgaengig", "patcher_aktualisieren"}) {
    SCOPED_TRACE(befehl);
    auto a = frage(std::string(befehl));
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(a.fehler(), NurPruefen);
    EXPECT_EQ(a.daten(), nullptr);
  }
  // No refused command got as far as requesting the manifest.
  EXPECT_EQ(ablage.anzahl("/r/manifest.json"), 0);
  EXPECT_EQ(test::standVon(client), vorher);
  EXPECT_EQ(test::leseDatei(konfigPfad), einstellungen);

  EXPECT_TRUE(frage("start").wahr("nur_pruefen"));
  auto p = frage("pruefen");
  ASSERT_TRUE(p.ok()) << p.fehler();
  // The client still holds the old ovlex_us.txt, so the check reports that an update is needed.
  EXPECT_TRUE(kern::json::feld(p.wert("pruefung"), "update_noetig")->Wahrheit);
  EXPECT_TRUE(p.wahr("sicherung"));

  auto s = frage("spielen");
  ASSERT_TRUE(s.ok()) << s.fehler();
  ASSERT_EQ(gestartet.size(), 1u);
  // The start runs ovgame.exe with patchme in the client folder, even in check-only mode.
  EXPECT_EQ(gestartet[0].Programm, (client / "ovgame.exe").string());
  EXPECT_THAT(gestartet[0].Argumente, ElementsAre("patchme"));
  EXPECT_EQ(gestartet[0].Ordner, client.string());
  EXPECT_EQ(test::standVon(client), vorher);
}

TEST_F(SteuerungLauf, GameStartFailures) {
  // A starter that fails shows how a launch error is wrapped into the reply.
  st.P.Starter = [](const kern::Spielstart&) { return kern::Status(kern::Fehler::neu("exec: kaputt")); };
  auto a = frage("spielen");
  EXPECT_FALSE(a.ok());
  EXPECT_EQ(a.fehler(), "Orvandel konnte nicht gestartet werden: exec: kaputt");
  EXPECT_THAT(a.schluessel(), ElementsAre());
  // The failed start returns no keys but still returns a data object.
  EXPECT_NE(a.daten(), nullptr);

  // A folder without the game fails before the starter is called.
  merkeOrdner(tmp / "leer");
  a = frage("spielen");
  EXPECT_FALSE(a.ok());
  EXPECT_THAT(a.fehler(), HasSubstr("kein Orvandel-Ordner"));
}

TEST_F(SteuerungLauf, SignatureFlagOnABadSignatureAndOnABuildWithoutKeys) {
  ablage.lege("/r/manifest.json.sig", fremd.signaturdatei(aktuell.manifest, haupt.id()));
  auto p = frage("pruefen");
  EXPECT_FALSE(p.ok());
  EXPECT_THAT(p.fehler(), StartsWith("Das Manifest ist nicht gültig signiert"));
  EXPECT_THAT(p.schluessel(), ElementsAre("signaturfehler"));
  EXPECT_TRUE(p.wahr("signaturfehler"));
  // The failed first load was announced before the one reload.
  ASSERT_FALSE(fortschritte().empty());
  // After a bad signature, manifest and signature are loaded once more. The first text record
  // announces that reload.
  EXPECT_THAT(fortschritte()[0].Text, HasSubstr("; Manifest und Signatur werden neu geladen."));

  // The keyring built into this program. A plain build has none and refuses
  // every manifest; a keyed build does not know this test's key.
  ablage.lege(aktuell);
  // With no keyring from the loader, the check relies on the keys built into this program.
  st.Lader.Schluessel = nullptr;
  for (std::string_view befehl : {"pruefen", "aktualisieren"}) {
    SCOPED_TRACE(befehl);
    auto a = frage(std::string(befehl));
    EXPECT_FALSE(a.ok());
    EXPECT_TRUE(a.wahr("signaturfehler"));
    // An empty first built-in key marks a build without keys.
    if (kern::eingebauteSchluessel[0].empty()) {
      EXPECT_THAT(a.fehler(), HasSubstr("enthält keine Prüfschlüssel"));
    } else {
      EXPECT_THAT(a.fehler(), StartsWith("Das Manifest ist nicht gültig signiert"));
    }
  }
  // No failed check or update touched the client file.
  EXPECT_EQ(test::leseDatei(client / "ovlex_us.txt"), "lex alt");
}

}  // namespace
}  // namespace kelvora::steuerung
