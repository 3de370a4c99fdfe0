// The self-update on real folders with real executables: releases made by the
// release tool and served over HTTPS on 127.0.0.1, the running patcher played
// by a copy of the built executable, new versions played by small programs
// (scripts) or by the test tree's real patcher with a newer version
// (KELVORA_TEST_NEUER_PATCHER).
#include "kern/selbstupdate/selbstupdate.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "hilfe/absturz.hpp"
#include "hilfe/client_ordner.hpp"
#include "hilfe/fremde_sperre.hpp"
#include "hilfe/kindprozess.hpp"
#include "hilfe/laufbeginn.hpp"
#include "hilfe/patcherstart.hpp"
#include "hilfe/primitive.hpp"
#include "hilfe/programmlauf.hpp"
#include "hilfe/releaseserver.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/schluessel.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/netz/manifest_laden.hpp"
#include "kern/selbstupdate/neustart.hpp"
#include "kern/selbstupdate/patcher_reste.hpp"
#include "kern/selbstupdate/probe.hpp"
#include "kern/spielordner/patcher_schreibfehler.hpp"
#include "kern/spielordner/sperre.hpp"

namespace kelvora::kern {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::abdruck;
using test::leseDatei;
using test::schreibeDatei;
using test::Stand;
using test::TempOrdner;
using test::versionVon;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A version newer than this build's, for offers the tests publish.
const std::string neuVersion = [] {
  // Picks a version above this build's: a build at "1.4.0" gets "99999.0.0", and a build that is
  // itself at "99999.0.0" gets "99999.0.1". The offer must differ from PatcherVersion, or the
  // self-update refuses it as not newer.
  return PatcherVersion == "99999.0.0" ? std::string("99999.0.1") : std::string("99999.0.0");
}();
// The exact line that a script playing the new version must print for the probe to accept it.
// Scripts echo this line to pass the probe, and print other text or exit non-zero to fail it.
const std::string neuAntwort = std::string(ProbeAntwortPraefix) + neuVersion;

// Wraps a body as a /bin/sh script with a trailing newline: "exit 3" becomes "#!/bin/sh\nexit
// 3\n".
std::string skript(std::string_view rumpf) { return "#!/bin/sh\n" + std::string(rumpf) + "\n"; }

// Writes the file, then gives it rights 0755 (owner rwx, group and others r-x), so the probe and a
// restart can run it.
void schreibeProgramm(const fs::path& pfad, std::string_view inhalt) {
  schreibeDatei(pfad, inhalt);
  // Replaces the file's rights outright rather than adding to them, so the result is always
  // exactly 0755.
  fs::permissions(pfad, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// True when any entry of a folder snapshot starts with PatcherNeuPraefix, the name a download gets
// before it is renamed onto the executable, so a true result means a download was left behind.
bool hatDownloadReste(const Stand& s) {
  for (const auto& [name, inhalt] : s) {
    if (name.starts_with(PatcherNeuPraefix)) return true;
  }
  return false;
}

// A run on no client folder that loads its manifest from `url` with `lader`.
Ablauf laufMit(std::shared_ptr<const Lader> lader, std::string url, const std::string& konfig) {
  // Callbacks such as Meldung, Fortschritt and VorDemErsetzen stay at their defaults here; each
  // caller adds the ones its test needs.
  Ablauf a;
  a.ManifestURL = std::move(url);
  a.Lader = std::move(lader);
  a.KonfigPfad = konfig;
  return a;
}

// The publisher's two keys: the test tree's (KELVORA_TEST_SCHLUESSEL), which
// the newer patcher trusts, so that the release tool offers it.
struct Testschluessel {
  // Read on every call, so building Testschluessel throws when the variable is unset; the test
  // using the fixture then fails in its constructor.
  static fs::path ordner() {
    const char* ordner = std::getenv("KELVORA_TEST_SCHLUESSEL");
    if (ordner == nullptr) throw std::runtime_error("needs the test keys' folder in KELVORA_TEST_SCHLUESSEL");
    return ordner;
  }
  // Both key files come from the same folder; only their private halves sign releases, and the
  // fixture trusts both public halves.
  test::Schluesseldatei haupt = test::vorhandenerSchluessel(ordner() / "haupt.key");
  test::Schluesseldatei reserve = test::vorhandenerSchluessel(ordner() / "reserve.key");
};
// Function-local static: the keys are loaded once per test process on first use, and the fixture's
// reference members stay valid for the whole run.
const Testschluessel& testSchluessel() {
  static const Testschluessel s;
  return s;
}

// A patcher folder holding a copy of the built executable, keys made by the
// release tool, and a release server.
class SelbstUpdateTest : public ::testing::Test {
 protected:
  // Order matters: the loader gets its key ring before any run is built from it, and the built
  // executable is copied into the fresh patcher folder. copy_file would fail if the target already
  // existed, which a new TempOrdner rules out. alteBytes keeps the original contents so rollbacks
  // can be checked byte for byte.
  SelbstUpdateTest() : haupt(testSchluessel().haupt), reserve(testSchluessel().reserve) {
    // lader is a pointer to const, so the key ring is set through the non-const l, which points to
    // the same object.
    auto l = std::make_shared<Lader>();
    lader = l;
    l->Schluessel = std::make_shared<const Schluesselbund>(
        NeuerSchluesselbund(haupt.oeffentlich, reserve.oeffentlich).value());
    exe = (patcher / "kelvora-patcher").string();
    fs::copy_file(KELVORA_PATCHER_EXE, exe);
    alteBytes = leseDatei(exe);
  }

  // Publishes `inhalt` as the offered new version under /<name>/.
  std::string bieteAn(std::string_view name, std::string_view inhalt, const std::string& version = neuVersion,
                      std::string_view mindest = {}) {
    // The script is written under quellen as "<name>.neu" with 0755 rights. It is then published
    // signed with the main private key, and the manifest URL is returned. An empty `mindest`
    // publishes no minimum patcher version.
    const fs::path datei = quellen / (std::string(name) + ".neu");
    schreibeProgramm(datei, inhalt);
    return releases.veroeffentliche(name, haupt.privat, test::PatcherAngebot{datei.string(), version},
                                    mindest);
  }

  // A run on no client folder, with its own settings file.
  Ablauf laufFuer(const std::string& url) const {
    // Every run writes its settings to einstellungen/patcher.json, so tests can check whether a
    // run remembered anything.
    return laufMit(lader, url, (einstellungen / "patcher.json").string());
  }

  // Defaults Exe to the copied executable and records every message in order in meldungen; the
  // background context never cancels.
  Resultat<PatcherBericht> aktualisiere(const std::string& url, SelbstUpdate su = {}) {
    if (su.Exe.empty()) su.Exe = exe;
    Ablauf lauf = laufFuer(url);
    lauf.Meldung = [this](const std::string& m) { this->meldungen.push_back(m); };
    // Each call builds a fresh Ablauf, so settings persist between calls only through the settings
    // file.
    return test::aktualisierePatcher(lauf, Kontext::hintergrund(), su);
  }

  TempOrdner patcher;
  TempOrdner quellen;
  const test::Schluesseldatei& haupt;
  const test::Schluesseldatei& reserve;
  // Serves each published release under its own name; its ordner(name) gives the folder on disk
  // holding that release.
  test::Releaseserver releases;
  TempOrdner einstellungen;
  std::shared_ptr<const Lader> lader;
  std::string exe;
  std::string alteBytes;
  // Filled by aktualisiere's Meldung callback, in the order the self-update reports.
  std::vector<std::string> meldungen;
};

// ---- the successful swap -------------------------------------------------------

TEST_F(SelbstUpdateTest, SwapsInTheNewVersionAndKeepsTheOldBesideIt) {
  // The script prints neuAntwort, so the probe after the swap succeeds.
  const std::string neu = skript("echo '" + neuAntwort + "'");
  const std::string url = bieteAn("r", neu);
  auto bericht = aktualisiere(url);
  ASSERT_TRUE(bericht) << bericht.error().text();
  // Neugestartet is false because no Neustart function was given.
  EXPECT_EQ(*bericht, (PatcherBericht{neuVersion, exe, false}));
  const Stand s = abdruck(patcher.pfad());
  EXPECT_EQ(s, abdruck(Stand{{"kelvora-patcher", neu}, {"kelvora-patcher.alt", alteBytes}}));
  // The swapped-in executable ends up with rights 0755.
  EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  // Two messages, in order: the download with its size in bytes, then the announcement of the
  // probe.
  EXPECT_EQ(meldungen, (std::vector<std::string>{format("Lade Patcher %s (%d Bytes).", neuVersion,
                                                        static_cast<std::int64_t>(neu.size())),
                                                 "Die neue Version " + neuVersion + " wird ausprobiert."}));

  // The manifest acted on is remembered, so an older one is refused from now on.
  const Konfig konfig = LadeKonfig((einstellungen / "patcher.json").string()).value();
  // Exactly one manifest state is stored, and it is keyed by this URL.
  EXPECT_EQ(konfig.ManifestStaende.size(), 1u);
  EXPECT_NE(konfig.StandVon(url), "");

  // The next start clears the previous version away; nothing else is left.
  EXPECT_TRUE(hatPatcherReste(exe));
  // hatPatcherReste sees the .alt copy; RaeumePatcherAuf removes it and leaves only the new
  // executable.
  ASSERT_TRUE(RaeumePatcherAuf(exe));
  EXPECT_EQ(abdruck(patcher.pfad()), abdruck(Stand{{"kelvora-patcher", neu}}));
}

TEST_F(SelbstUpdateTest, RealNewerPatcherAnswersWithItsVersionAtTheExecutablesPath) {
  // Needs a real second build that reports a different version when asked.
  const char* neuer = std::getenv("KELVORA_TEST_NEUER_PATCHER");
  ASSERT_NE(neuer, nullptr) << "needs the newer patcher in KELVORA_TEST_NEUER_PATCHER";
  // The offer is published under the version the newer binary itself reports, so manifest and
  // probe agree.
  const std::string version = versionVon(neuer);
  const std::string url =
      releases.veroeffentliche("echt", haupt.privat, test::PatcherAngebot{neuer, version});
  auto bericht = aktualisiere(url);
  ASSERT_TRUE(bericht) << bericht.error().text();
  // After the swap, the executable's path reports the offered version, and the old bytes sit
  // beside it as .alt.
  EXPECT_EQ(versionVon(exe), version);
  EXPECT_EQ(leseDatei(exe + ".alt"), alteBytes);
}

TEST_F(SelbstUpdateTest, ManifestDemandingANewerPatcherStillServesTheSelfUpdate) {
  // The last argument sets the manifest's minimum patcher version to neuVersion, above this
  // build's, so this patcher counts as too old for the manifest.
  const std::string url = bieteAn("mindest", skript("echo '" + neuAntwort + "'"), neuVersion, neuVersion);
  // A check against the same manifest fails: this patcher is too old for it.
  Manifestladung geladen = LadeManifest(*lader, Kontext::hintergrund(), url, {});
  // A plain manifest load with the same loader is refused with ErrPatcherZuAlt.
  ASSERT_TRUE(geladen.Fehler);
  EXPECT_TRUE(ist(geladen.Fehler, ErrPatcherZuAlt)) << geladen.Fehler.text();

  // The self-update still acts on that manifest, because its purpose is to replace the too-old
  // patcher.
  auto bericht = aktualisiere(url);
  ASSERT_TRUE(bericht) << bericht.error().text();
  EXPECT_EQ(bericht->Version, neuVersion);

  // Without an offer the too-old error comes back unchanged, and nothing is written.
  const std::string ohne = releases.veroeffentliche("ohne", haupt.privat, std::nullopt, neuVersion);
  const Stand vorher = abdruck(patcher.pfad());
  auto r = aktualisiere(ohne);
  ASSERT_FALSE(r);
  EXPECT_TRUE(ist(r.error(), ErrPatcherZuAlt));
  // The error text is the same as the plain load's, with nothing added about the self-update.
  EXPECT_EQ(r.error().text(), LadeManifest(*lader, Kontext::hintergrund(), ohne, {}).Fehler.text());
  // The folder is unchanged, compared against a snapshot taken just before the run.
  EXPECT_EQ(abdruck(patcher.pfad()), vorher);
}

TEST_F(SelbstUpdateTest, RestartRunsAfterTheProbeAndIsReported) {
  const std::string url = bieteAn("neustart", skript("echo '" + neuAntwort + "'"));
  std::vector<std::string> gestartet;
  SelbstUpdate su;
  // Records the path it is asked to start and reports success, standing in for a real restart.
  su.Neustart = [&](const std::string& pfad) {
    gestartet.push_back(pfad);
    return ok();
  };
  auto bericht = aktualisiere(url, su);
  ASSERT_TRUE(bericht) << bericht.error().text();
  // The report shows the restart, and the restart was asked for once, at the executable's own
  // path.
  EXPECT_TRUE(bericht->Neugestartet);
  EXPECT_EQ(gestartet, std::vector<std::string>{exe});
}

TEST_F(SelbstUpdateTest, ACancelAfterTheGoAheadHasNoEffect) {
  const std::string url = bieteAn("zusage", skript("echo '" + neuAntwort + "'"));
  // mitAbbruch gives a context that can be cancelled; VorDemErsetzen cancels it and still returns
  // true, the go-ahead.
  Kontext ctx = Kontext::hintergrund().mitAbbruch();
  Ablauf lauf = laufFuer(url);
  lauf.VorDemErsetzen = [ctx] {
    ctx.abbrechen();
    return true;
  };
  SelbstUpdate su;
  su.Exe = exe;
  // The run still succeeds and the old version sits in .alt: a cancel after the go-ahead does not
  // stop the swap.
  auto bericht = test::aktualisierePatcher(lauf, ctx, su);
  ASSERT_TRUE(bericht) << bericht.error().text();
  EXPECT_EQ(leseDatei(exe + ".alt"), alteBytes);
}

TEST_F(SelbstUpdateTest, ARelativeExecutablePathIsMadeAbsolute) {
  const std::string url = bieteAn("relativ", skript("echo '" + neuAntwort + "'"));
  // The working directory is set to the patcher folder so the bare name "kelvora-patcher" resolves
  // to the copied executable.
  const fs::path vorher = fs::current_path();
  fs::current_path(patcher.pfad());
  SelbstUpdate su;
  su.Exe = "kelvora-patcher";
  auto bericht = aktualisiere(url, su);
  // Restored before any ASSERT, because a failing ASSERT returns at once and would leave later
  // tests in the wrong directory.
  fs::current_path(vorher);
  ASSERT_TRUE(bericht) << bericht.error().text();
  // The report carries the absolute path, equal to the fixture's exe.
  EXPECT_EQ(bericht->Exe, exe);
  EXPECT_EQ(leseDatei(exe + ".alt"), alteBytes);
}

// ---- the new version fails after the swap: the old one comes back ----------------

TEST_F(SelbstUpdateTest, AFailedProbeOrRestartPutsTheOldVersionBack) {
  // A 100-byte answer is shortened in the message to its first 80 bytes plus "…".
  const std::string lang(100, 'x');
  const std::string ende = ". Die bisherige Version wurde wiederhergestellt";
  const std::string nichtWie =
      "Patcher nicht ersetzt: die neue Version " + neuVersion + " startet nicht wie erwartet (";
  // Limited to seconds here; the standard limit is half a minute.
  const Probe kurz = [](const Kontext& ctx, const std::string& pfad) { return probiere(ctx, pfad, 2s); };
  // Fails every restart with the text "kein Start", which appears in parentheses in the expected
  // message.
  const NeustartFn scheitert = [](const std::string&) { return Fehler::neu("kein Start"); };
  struct Fall {
    std::string name;
    std::string programm;
    std::string meldung;
    NeustartFn neustart = nullptr;
  };
  // Each case fails in a different way after the swap: a wrong answer, an over-long answer, a
  // non-zero exit, no answer within the 2s limit, or a failed restart. Every expected message ends
  // with the note that the old version was restored.
  const Fall faelle[] = {
      {"andere", skript("echo 'Kelvora-Patcher 0.0.1'"),
       nichtWie + format("meldet %q statt %q)", "Kelvora-Patcher 0.0.1", neuAntwort) + ende},
      {"lang", skript("echo '" + lang + "'"),
       nichtWie + format("meldet %q statt %q)", std::string(80, 'x') + "…", neuAntwort) + ende},
      {"code", skript("echo '" + neuAntwort + "'; exit 3"), nichtWie + "exit status 3)" + ende},
      {"endlos", skript("sleep 600"),
       nichtWie + "keine Antwort nach 2s, Prozess beendet: context deadline exceeded)" + ende},
      {"neustart", skript("echo '" + neuAntwort + "'"),
       "Patcher nicht ersetzt: die neue Version " + neuVersion + " ließ sich nicht starten (kein Start)" +
           ende,
       scheitert},
  };
  // Each case publishes under its own name, so every run loads a separate manifest.
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string url = bieteAn(f.name, f.programm);
    SelbstUpdate su;
    su.Probe = kurz;
    su.Neustart = f.neustart;
    // A default-constructed NeustartFn (nullptr) means no restart is attempted, so only the
    // "neustart" case reaches one.
    auto r = aktualisiere(url, su);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), f.meldung);
    // After the rollback, only the old executable remains: no .alt copy and no download.
    EXPECT_EQ(abdruck(patcher.pfad()), abdruck(Stand{{"kelvora-patcher", alteBytes}}));
    EXPECT_FALSE(fs::exists(einstellungen / "patcher.json")) << "a failed self-update remembers nothing";
  }
}

TEST_F(SelbstUpdateTest, AFailedRollbackNamesTheStepLeftToTheUser) {
  // The script's answer would fail the probe, but this test replaces the probe anyway, so the
  // script is never run.
  const std::string url = bieteAn("zurueck", skript("echo falsch"));
  const std::string grund =
      "Patcher nicht ersetzt: die neue Version " + neuVersion + " startet nicht wie erwartet (entfernt)";
  struct Fall {
    std::string name;
    bool exeWeg;  // the executable's path is empty when the rollback fails
    std::string meldung;
  };
  // The rollback renames kelvora-patcher.alt back onto kelvora-patcher; this is the error text of
  // that rename failing with EACCES.
  const std::string ursache = "rename " + exe + ".alt " + exe + ": permission denied";
  const Fall faelle[] = {
      {"neue Version im Weg", false,
       grund + ". Zurücklegen gescheitert (" + ursache +
           "): die bisherige Version liegt als kelvora-patcher.alt im "
           "Ordner " +
           patcher.pfad().string() +
           "; bitte kelvora-patcher löschen und kelvora-patcher.alt in kelvora-patcher umbenennen"},
      {"nichts im Weg", true,
       grund + ". Zurücklegen gescheitert (" + ursache +
           "): die bisherige Version liegt als kelvora-patcher.alt im "
           "Ordner " +
           patcher.pfad().string() + "; bitte in kelvora-patcher umbenennen"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    test::PrimitivWache wache;
    // Only the rename back is refused.
    test::greifeEin([&](int, std::string_view art, const std::string& pfad) {
      return art == "umbenennen" && pfad == exe + ".alt" ? EACCES : 0;
    });
    SelbstUpdate su;
    su.Probe = [&](const Kontext&, const std::string& pfad) -> Resultat<std::string> {
      // For exeWeg the probe deletes the new executable before failing. The rollback then finds
      // nothing in the way, and the message asks only for the rename.
      if (f.exeWeg) fs::remove(pfad);
      return Fehler::neu("entfernt");
    };
    auto r = aktualisiere(url, su);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), f.meldung);
    // What the message asks for is possible: the previous version is there, whole.
    EXPECT_EQ(leseDatei(exe + ".alt"), alteBytes);
    // Even though the rollback failed, no download file was left beside the executable.
    EXPECT_FALSE(hatDownloadReste(abdruck(patcher.pfad())));
    // Puts the real file operations back, then carries out the repair the message asks for, so the
    // next case starts from the original state.
    test::setzeSystemPrimitive();
    fs::remove(exe);
    fs::rename(exe + ".alt", exe);
  }
}

TEST_F(SelbstUpdateTest, ANewVersionThatCannotBePutInPlaceLeavesTheOldOne) {
  const std::string url = bieteAn("einsetzen", skript("echo '" + neuAntwort + "'"));
  test::PrimitivWache wache;
  test::greifeEin([&](int, std::string_view art, const std::string& pfad) {
    // Fails with EIO only the rename whose path holds PatcherNeuPraefix, which is the step that
    // moves the download onto the executable's path.
    return art == "umbenennen" && pfad.find(PatcherNeuPraefix) != std::string::npos ? EIO : 0;
  });
  auto r = aktualisiere(url);
  ASSERT_FALSE(r);
  // The message names the failed rename and the EIO cause ("input/output error"), and says the old
  // version was restored.
  EXPECT_THAT(r.error().text(), StartsWith("Patcher nicht ersetzt: neue Version nicht eingesetzt (rename "));
  EXPECT_THAT(r.error().text(),
              EndsWith("input/output error). Die bisherige Version wurde wiederhergestellt"));
  // The folder holds only the old executable again.
  EXPECT_EQ(abdruck(patcher.pfad()), abdruck(Stand{{"kelvora-patcher", alteBytes}}));
}

TEST_F(SelbstUpdateTest, ARollbackPutsBackTheExecutablesOwnRights) {
  const std::string url = bieteAn("rechte-zurueck", skript("echo falsch"));
  // The same offer fails its probe for each of the three modes in turn, so every iteration goes
  // through a rollback.
  for (const fs::perms rechte :
       {static_cast<fs::perms>(0700), static_cast<fs::perms>(0750), static_cast<fs::perms>(0755)}) {
    SCOPED_TRACE(static_cast<int>(rechte));
    // Set before each run. The restored executable must carry exactly this mode afterwards, not a
    // default.
    fs::permissions(exe, rechte);
    auto r = aktualisiere(url);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().text(), EndsWith(". Die bisherige Version wurde wiederhergestellt"));
    EXPECT_EQ(leseDatei(exe), alteBytes);
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, rechte);
  }
}

TEST_F(SelbstUpdateTest, AnExecutableThatCannotBeCopiedIsNamedAsSuch) {
  // Run as a user who may run the executable but not read it (0711, owned by
  // root), in a folder that user may write to.
  const std::string url = bieteAn("nurausfuehren", skript("echo '" + neuAntwort + "'"));
  const std::string dateiUrl = "file://" + (releases.ordner("nurausfuehren") / "manifest.json").string();
  // Rights 0777 on the patcher folder let the unprivileged user write there, so the only obstacle
  // left is reading the executable.
  fs::permissions(patcher.pfad(), fs::perms::all);
  // The settings and release folders get 0755, so the unprivileged user can read the release.
  for (const fs::path& p : {einstellungen.pfad(), releases.ordner("nurausfuehren"),
                            releases.ordner("nurausfuehren").parent_path()}) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  }
  // Mode 0711: others may run the executable but not read it, so copying it for the rollback
  // fails.
  fs::permissions(exe, static_cast<fs::perms>(0711));
  // Runs the lambda as an unprivileged user and passes back its string; the result is an error
  // when that switch is not possible.
  auto antwort = test::alsUnprivilegiert([&]() -> std::string {
    Ablauf lauf = laufFuer(dateiUrl);
    SelbstUpdate su;
    su.Exe = exe;
    auto r = test::aktualisierePatcher(lauf, Kontext::hintergrund(), su);
    return r ? "aktualisiert" : r.error().text();
  });
  ASSERT_TRUE(antwort) << "cannot switch to an unprivileged user (the tests run as root): "
                       << antwort.error();
  // The refusal comes from the copy of the old version, before any change. The message names the
  // open that failed and says the patcher was not changed.
  EXPECT_EQ(*antwort, "Patcher nicht ersetzt: kelvora-patcher ließ sich nicht kopieren (open " + exe +
                          ": permission denied). Der Patcher wurde nicht geändert");
  EXPECT_EQ(abdruck(patcher.pfad()), abdruck(Stand{{"kelvora-patcher", alteBytes}}));
  // The executable's 0711 mode is untouched.
  EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, static_cast<fs::perms>(0711));
}

// ---- refusals change nothing ---------------------------------------------------------

TEST_F(SelbstUpdateTest, RefusalsLeaveTheFolderAsItWas) {
  const std::string gut = skript("echo '" + neuAntwort + "'");
  // A release with no patcher offer at all.
  const std::string keinAngebot = releases.veroeffentliche("kein", haupt.privat);
  // Offers exactly this build's version, which is not newer.
  const std::string gleich = bieteAn("gleich", gut, std::string(PatcherVersion));
  const std::string abweichend = bieteAn("abweichend", gut);
  // Overwrites the published patcher file after publication, so its contents no longer match what
  // the manifest lists.
  schreibeDatei(releases.ordner("abweichend") / PatcherName(neuVersion), skript("echo boese"));
  const std::string abbruch = bieteAn("abbruch", gut);
  const std::string nein = bieteAn("nein", gut);
  const std::string gesperrt = bieteAn("gesperrt", gut);

  // Another self-update holds the patcher-folder lock, in another process
  // (forked before this server has served anything).
  {
    // Another process holds the patcher-folder lock for this block. The snapshot is taken while
    // its lock file is present, so the comparison includes that file.
    test::FremdeSperre halter(patcher.pfad());
    const Stand mitSperre = abdruck(patcher.pfad());
    auto r = aktualisiere(gesperrt);
    ASSERT_FALSE(r);
    EXPECT_TRUE(ist(r.error(), ErrLaeuftBereits));
    // The text is exactly the sentinel's own text, with nothing added.
    EXPECT_EQ(r.error().text(), ErrLaeuftBereits.Text);
    EXPECT_EQ(abdruck(patcher.pfad()), mitSperre);
  }

  // The expected start of the message: the sentinel's text plus this build's version in
  // parentheses.
  const std::string keinNeuerer =
      format("%s (diese Version: %s)", ErrKeinNeuererPatcher.Text, PatcherVersion);
  struct Fall {
    std::string name;
    std::string url;
    std::function<void(Ablauf&, Kontext&)> vorbereiten;
    // Compared by address further down to pick the expected end of the message.
    const Sentinel* sentinel;
    std::string meldung;  // start of the message
  };
  const Fall faelle[] = {
      {"kein Angebot", keinAngebot, {}, &ErrKeinNeuererPatcher, keinNeuerer},
      {"nicht neuer", gleich, {}, &ErrKeinNeuererPatcher, keinNeuerer},
      {"abweichende Datei", abweichend, {}, &ErrPatcherAbweichung, "Patcher-Datei passt nicht zum Manifest"},
      {"abgebrochen", abbruch,
       [](Ablauf& lauf, Kontext& ctx) {
         // Cancels the run's context on the first download progress report, so the download stops
         // part-way.
         lauf.Fortschritt = [ctx](std::int64_t, std::int64_t) { ctx.abbrechen(); };
       },
       &ErrAbgebrochen, "abgebrochen. Der Patcher wurde nicht geändert"},
      {"nein vor dem Ersetzen", nein,
       [](Ablauf& lauf, Kontext&) { lauf.VorDemErsetzen = [] { return false; }; }, &ErrAbgebrochen,
       "abgebrochen. Der Patcher wurde nicht geändert"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const Stand vorher = abdruck(patcher.pfad());
    Ablauf lauf = laufFuer(f.url);
    Kontext ctx = Kontext::hintergrund().mitAbbruch();
    // Cases without preparation hold an empty std::function and are skipped here.
    if (f.vorbereiten) f.vorbereiten(lauf, ctx);
    SelbstUpdate su;
    su.Exe = exe;
    auto r = test::aktualisierePatcher(lauf, ctx, su);
    ASSERT_FALSE(r);
    EXPECT_TRUE(ist(r.error(), *f.sentinel)) << r.error().text();
    EXPECT_THAT(r.error().text(), StartsWith(f.meldung));
    EXPECT_THAT(r.error().text(),
                EndsWith(f.sentinel == &ErrKeinNeuererPatcher ? ")" : "Der Patcher wurde nicht geändert"));
    EXPECT_EQ(abdruck(patcher.pfad()), vorher);
  }
}

TEST_F(SelbstUpdateTest, AFolderThatRefusesWritesGetsTheAdviceToDownload) {
  // The unprivileged user reads the release from a file:// address: it has no
  // access to the test CA's file, and nothing here needs the network.
  const std::string url = bieteAn("rechte", skript("echo '" + neuAntwort + "'"));
  const std::string dateiUrl = "file://" + (releases.ordner("rechte") / "manifest.json").string();
  // Every folder, the patcher's included, gets 0755, so the unprivileged user can read the release
  // but cannot create files beside the executable.
  for (const fs::path& p : {patcher.pfad(), einstellungen.pfad(), releases.ordner("rechte"),
                            releases.ordner("rechte").parent_path()}) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  }
  const Stand vorher = abdruck(patcher.pfad());
  auto antwort = test::alsUnprivilegiert([&]() -> std::string {
    Ablauf lauf = laufFuer(dateiUrl);
    SelbstUpdate su;
    su.Exe = exe;
    auto r = test::aktualisierePatcher(lauf, Kontext::hintergrund(), su);
    // Packs the sentinel check and the text into one string, "true|..." or "false|...", so both
    // come back from the other user's run.
    return r ? "aktualisiert" : format("%t|%s", ist(r.error(), ErrKeineSchreibrechte), r.error().text());
  });
  ASSERT_TRUE(antwort) << "cannot switch to an unprivileged user (the tests run as root): "
                       << antwort.error();
  // ErrKeineSchreibrechte carries advice to download the new version from Webseite or to move the
  // patcher, instead of a raw system error.
  EXPECT_EQ(*antwort,
            "true|keine Schreibrechte im Ordner des Patchers (" + patcher.pfad().string() +
                "); die neue Version kann dort nicht abgelegt werden. Bitte die neue Version von " +
                std::string(Webseite) +
                " herunterladen und die alte Datei ersetzen, oder den Patcher in einen eigenen Ordner "
                "legen (nicht unter „Programme“). Der Patcher fordert bewusst keine Administratorrechte "
                "an.");
  EXPECT_EQ(abdruck(patcher.pfad()), vorher);
}

TEST_F(SelbstUpdateTest, WithoutItsOwnPathTheSelfUpdateDoesNotStart) {
  // SelbstUpdate{} leaves Exe empty; the exact error text shows the run stops on that before it
  // uses the URL.
  Ablauf lauf = laufFuer("https://127.0.0.1:1/nie/manifest.json");
  auto r = test::aktualisierePatcher(lauf, Kontext::hintergrund(), SelbstUpdate{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "interner Fehler: Pfad der eigenen Exe unbekannt");
}

TEST_F(SelbstUpdateTest, APreviousVersionThatWillNotGoStopsBeforeTheDownload) {
  const std::string url = bieteAn("alt", skript("echo '" + neuAntwort + "'"));
  // A previous version is still in place as .alt. The self-update must remove it first, and the
  // injected EBUSY makes that removal fail.
  schreibeDatei(exe + ".alt", "vorige");
  test::PrimitivWache wache;
  test::greifeEin([&](int, std::string_view art, const std::string& pfad) {
    return art == "entfernen" && pfad == exe + ".alt" ? EBUSY : 0;
  });
  auto r = aktualisiere(url);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "die vorige Version kelvora-patcher.alt lässt sich nicht entfernen (läuft sie noch?): "
            "remove " +
                exe + ".alt: device or resource busy. Bitte den Patcher schließen und erneut starten");
  // The folder is unchanged: no download was started and "vorige" still sits in .alt.
  EXPECT_EQ(abdruck(patcher.pfad()),
            abdruck(Stand{{"kelvora-patcher", alteBytes}, {"kelvora-patcher.alt", "vorige"}}));
}

TEST_F(SelbstUpdateTest, AFolderAtTheOldNameIsNamedAsAFolder) {
  const std::string url = bieteAn("altordner", skript("echo '" + neuAntwort + "'"));
  // A directory with contents occupies the .alt name, and the self-update refuses before touching
  // anything.
  fs::create_directory(exe + ".alt");
  schreibeDatei(fs::path(exe + ".alt") / "darin", "etwas");
  auto r = aktualisiere(url);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), exe +
                                  ".alt ist keine normale Datei, sondern ein Ordner; der Patcher legt dort "
                                  "nur eigene Dateien ab und hat nichts geändert. Bitte diesen Eintrag "
                                  "entfernen oder umbenennen");
  EXPECT_EQ(leseDatei(exe), alteBytes);
  // The directory and its file are left as they were.
  EXPECT_EQ(leseDatei(fs::path(exe + ".alt") / "darin"), "etwas");
}

// The start-up clean-up of the same process may still be at work beside the
// executable when a self-update begins: the self-update waits for it instead
// of finding the folder locked, and from then on the clean-up leaves the new
// previous version alone.
TEST_F(SelbstUpdateTest, TheProcesssOwnCleanUpGivesWayToItsSelfUpdate) {
  const std::string neu = skript("echo '" + neuAntwort + "'");
  const std::string url = bieteAn("eigene", neu);
  // A stale .alt and a download leftover sit in the folder, so the cleanup has work to do when the
  // self-update starts.
  schreibeDatei(exe + ".alt", "stehengeblieben");
  const std::string rest = (patcher / ".kelvora-patcher-neu-17").string();
  schreibeDatei(rest, "rest");

  std::mutex mu;
  std::condition_variable cv;
  // Set by the hook once the cleanup thread is inside its removal of `rest`.
  bool imVersuch = false;
  // Holds the self-update's result; setting it releases the waiting cleanup.
  std::optional<Resultat<PatcherBericht>> ergebnis;
  test::PrimitivWache wache;
  std::thread::id aufraeumThread;
  // The clean-up stops in the middle of its attempt until the self-update has
  // either failed or had ample time to reach the lock.
  test::greifeEin([&](int, std::string_view art, const std::string& pfad) {
    // Every file operation from any thread passes this hook under mu; wait_for releases mu while
    // it waits.
    std::unique_lock lock(mu);
    // Only the cleanup thread's removal of `rest` is held up; every other operation passes with 0.
    if (art != "entfernen" || pfad != rest || std::this_thread::get_id() != aufraeumThread) return 0;
    imVersuch = true;
    cv.notify_all();
    // Waits at most 3s for the result, then returns 0, so the removal itself goes ahead either
    // way.
    cv.wait_for(lock, 3s, [&] { return ergebnis.has_value(); });
    return 0;
  });
  std::thread aufraeumen;
  {
    // mu is held while the thread starts. The thread records its id under mu, so the hook never
    // compares against an id that has not yet been set.
    std::unique_lock lock(mu);
    aufraeumen = std::thread([&] {
      {
        std::lock_guard l(mu);
        aufraeumThread = std::this_thread::get_id();
      }
      EXPECT_TRUE(RaeumeEigeneResteAuf(exe));
    });
    // The self-update starts only once the cleanup is known to be stuck mid-attempt.
    cv.wait(lock, [&] { return imVersuch; });
  }
  auto bericht = aktualisiere(url);
  {
    std::lock_guard lock(mu);
    // Publishing the result wakes the hook, so the cleanup finishes after the self-update.
    ergebnis = bericht;
    cv.notify_all();
  }
  aufraeumen.join();
  ASSERT_TRUE(bericht) << bericht.error().text();
  // The stale .alt was replaced by the old bytes and the download leftover is gone, so the
  // self-update waited for the cleanup and then did its own work.
  EXPECT_EQ(abdruck(patcher.pfad()),
            abdruck(Stand{{"kelvora-patcher", neu}, {"kelvora-patcher.alt", alteBytes}}));

  // Later attempts of this process's clean-up leave the previous version for the next start.
  EXPECT_TRUE(RaeumeEigeneResteAuf(exe));
  // The cleanup reports success but leaves the new .alt in place.
  EXPECT_EQ(leseDatei(exe + ".alt"), alteBytes);
}

// ---- crash safety ----------------------------------------------------------------------

TEST_F(SelbstUpdateTest, AKillAtAnyStepLeavesAWorkingPatcherAtTheExecutablesPath) {
  const char* neuer = std::getenv("KELVORA_TEST_NEUER_PATCHER");
  ASSERT_NE(neuer, nullptr) << "needs the newer patcher in KELVORA_TEST_NEUER_PATCHER";
  const std::string neueBytes = leseDatei(neuer);
  const std::string neueVersion = versionVon(neuer);
  const std::string url =
      releases.veroeffentliche("absturz", haupt.privat, test::PatcherAngebot{neuer, neueVersion});
  const std::string alteVersion = versionVon(exe);
  // The probe announces itself by a file in this separate folder, so the announcement never shows
  // up in snapshots of the patcher folder.
  TempOrdner marken;

  // Changes in order: 1 remove a previous ".alt", 2 create the download,
  // 3 create the copy of the old version, 4 mark the version at the
  // executable's path as unprobed, 5 rename the download onto the executable,
  // 6 the probe (announced by a file it creates elsewhere), 7 remove the mark.
  for (int schritt = 1;; ++schritt) {
    SCOPED_TRACE(schritt);
    const bool getoetet = test::toeteVorAenderung(schritt, [&] {
      SelbstUpdate su;
      su.Exe = exe;
      su.Probe = [&](const Kontext& ctx, const std::string& pfad) {
        (void)oeffneDatei((marken / "probe").string(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        return StandardProbe(ctx, pfad);
      };
      auto r = test::aktualisierePatcher(laufFuer(url), Kontext::hintergrund(), su);
      // A failed run prints its error and ends with _exit(1), which skips exit handlers; std::endl
      // has already flushed the text.
      if (!r) {
        std::cerr << "self-update failed: " << r.error().text() << std::endl;
        _exit(1);
      }
    });
    // Whatever lies at the executable's path is a whole patcher that starts.
    const std::string version = versionVon(exe);
    const std::string bytes = leseDatei(exe);
    // Whatever step was interrupted, the executable's path holds either the whole old version or
    // the whole new one.
    ASSERT_TRUE((version == alteVersion && bytes == alteBytes) ||
                (version == neueVersion && bytes == neueBytes))
        << version;
    // Its next start clears what the killed run left, but for the previous
    // version while the one at the path has not answered its probe; at most
    // the lock file stays besides, which blocks nobody.
    EXPECT_TRUE(test::starteUndRaeumeAuf(exe));
    Stand s = abdruck(patcher.pfad());
    // The lock file is dropped from the snapshot before comparing, since it is allowed to remain.
    s.erase(std::string(PatcherSperrDatei));
    const std::string marke = ".kelvora-ungeprueft-kelvora-patcher";
    // While the unprobed mark is present, the next start keeps the old version as .alt beside the
    // executable. Once the mark is gone, only the executable remains.
    if (s.contains(marke)) {
      EXPECT_EQ(s,
                abdruck(Stand{{"kelvora-patcher", bytes}, {"kelvora-patcher.alt", alteBytes}, {marke, ""}}));
    } else {
      EXPECT_EQ(s, abdruck(Stand{{"kelvora-patcher", bytes}}));
    }
    if (!getoetet) break;
    // Back to the old version for the next step.
    schreibeProgramm(exe, alteBytes);
    fs::remove(patcher / marke);
    fs::remove(patcher / "kelvora-patcher.alt");
  }
}

// ---- the probe -----------------------------------------------------------------------------

TEST(StandardProbe, AnswersErrorsAndLimits) {
  TempOrdner ordner;
  struct Fall {
    std::string name;
    std::string programm;
    std::optional<std::string> ausgabe;  // absent: an error, starting with `fehler`
    std::string fehler = {};
  };
  // Expected results: surrounding whitespace and blank lines are trimmed; the program runs in its
  // own folder; standard input is empty, so cat ends at once; standard error is ignored. A
  // non-zero exit, a signal, or a missing file gives an error.
  const Fall faelle[] = {
      {"ausgabe ohne Leerraum", skript("printf '  Kelvora-Patcher 1.2.3 \\n\\n'"), "Kelvora-Patcher 1.2.3"},
      {"im eigenen Ordner", skript("pwd"), ordner.pfad().string()},
      {"leere Eingabe", skript("cat; echo fertig"), "fertig"},
      {"nur Standardausgabe", skript("echo fehler >&2; echo gut"), "gut"},
      {"code", skript("exit 4"), std::nullopt, "exit status 4"},
      {"signal", skript("kill -TERM $$"), std::nullopt, "signal: terminated"},
      {"fehlt", "", std::nullopt, "fork/exec "},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    const fs::path programm = ordner / "probe";
    // Removes the previous case's program; the "fehlt" case then leaves no file at all, and the
    // error starts with "fork/exec ".
    fs::remove(programm);
    if (!f.programm.empty()) schreibeProgramm(programm, f.programm);
    const fs::path vorher = fs::current_path();
    auto r = StandardProbe(Kontext::hintergrund(), programm.string());
    // Running the program in its own folder must not change this process's working directory.
    EXPECT_EQ(fs::current_path(), vorher);
    if (f.ausgabe) {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(*r, *f.ausgabe);
    } else {
      ASSERT_FALSE(r);
      EXPECT_THAT(r.error().text(), StartsWith(f.fehler));
    }
  }
}

// Whether process `pid` is gone or only waits to be reaped by someone else.
bool beendet(pid_t pid) {
  // A missing stat file means the process is gone. Otherwise the state letter follows the last ')'
  // and a space: "123 (sleep) Z 1 ..." has 'Z' two bytes after ')'. rfind is used because the
  // command name itself may contain ')'.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string zeile;
  if (!std::getline(stat, zeile)) return true;
  const auto klammer = zeile.rfind(')');
  return klammer != std::string::npos && zeile.size() > klammer + 2 && zeile[klammer + 2] == 'Z';
}

TEST(StandardProbe, ATimeOutKillsTheProcessAndWhatItStarted) {
  TempOrdner ordner;
  const fs::path programm = ordner / "probe";
  const fs::path kindPid = ordner / "kind.pid";
  // The script starts a grandchild sleep in the background, writes its pid, and waits for it, so
  // only a kill of the whole group ends the grandchild.
  schreibeProgramm(programm, skript("sleep 600 & echo $! > '" + kindPid.string() + "'; wait"));
  auto r = probiere(Kontext::hintergrund(), programm.string(), 1s);
  ASSERT_FALSE(r);
  EXPECT_TRUE(ist(r.error(), ErrKontextFrist));
  EXPECT_EQ(r.error().text(), "keine Antwort nach 1s, Prozess beendet: context deadline exceeded");
  const pid_t kind = std::stoi(leseDatei(kindPid));
  // The kill reached the whole group; the grandchild is gone or a zombie of init.
  for (int i = 0; i < 1000 && !beendet(kind); ++i) usleep(1000);
  EXPECT_TRUE(beendet(kind));

  // A cancelled context ends it as well.
  Kontext ctx = Kontext::hintergrund().mitAbbruch();
  ctx.abbrechen();
  // The context was cancelled beforehand, so the one-hour limit never applies and the cancel error
  // comes back.
  auto abgebrochen = probiere(ctx, programm.string(), 1h);
  ASSERT_FALSE(abgebrochen);
  EXPECT_TRUE(ist(abgebrochen.error(), ErrKontextAbgebrochen));
}

// ---- the restart -----------------------------------------------------------------------------

TEST(Neustarter, StartsDetachedWithTheArgumentsAndNoStandardStreams) {
  TempOrdner ordner;
  const fs::path programm = ordner / "neu";
  const fs::path bericht = ordner / "bericht";
  // The shell's own descriptors and session, read before anything is redirected.
  schreibeProgramm(programm, skript("e=$(readlink /proc/$$/fd/0); a=$(readlink /proc/$$/fd/1); "
                                    "f=$(readlink /proc/$$/fd/2); s=$(cut -d' ' -f6 /proc/$$/stat); "
                                    "printf '%s\\n' \"$*\" \"$(pwd)\" \"$e\" \"$a\" \"$f\" \"$s\" > '" +
                                    bericht.string() + ".teil'; mv '" + bericht.string() + ".teil' '" +
                                    bericht.string() + "'"));
  const NeustartFn neustart = Neustarter({"--konfig", "a b", "--ordner=x"});
  ASSERT_TRUE(neustart(programm.string()));
  // The restarted program runs detached, so the test polls for the report for up to about ten
  // seconds.
  for (int i = 0; i < 10000 && !fs::exists(bericht); ++i) usleep(1000);
  ASSERT_TRUE(fs::exists(bericht));
  std::istringstream zeilen(leseDatei(bericht));
  std::string args, wo, ein, aus, fehler, sitzung;
  std::getline(zeilen, args);
  std::getline(zeilen, wo);
  std::getline(zeilen, ein);
  std::getline(zeilen, aus);
  std::getline(zeilen, fehler);
  std::getline(zeilen, sitzung);
  EXPECT_EQ(args, "--konfig a b --ordner=x");
  // The restarted program keeps this process's working directory.
  EXPECT_EQ(wo, fs::current_path().string());
  EXPECT_EQ(ein, "/dev/null");
  EXPECT_EQ(aus, "/dev/null");
  EXPECT_EQ(fehler, "/dev/null");
  // It runs in a session other than this process's.
  EXPECT_NE(std::stoi(sitzung), getsid(0));
  // Not this process's child: nothing is left here to reap.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // Starting a missing file fails at once, and the error names the system's cause.
  auto fehlt = neustart((ordner / "fehlt").string());
  ASSERT_FALSE(fehlt);
  EXPECT_THAT(fehlt.error().text(), HasSubstr("no such file or directory"));
}

// ---- leftovers ----------------------------------------------------------------------------------

TEST(PatcherReste, FoundAndClearedOnlyWhenThere) {
  TempOrdner ordner;
  const std::string exe = (ordner / "kelvora-patcher").string();
  schreibeDatei(exe, "exe");
  schreibeDatei(ordner / "anderes.txt", "bleibt");
  // A directory with the download prefix does not count as a leftover and is left alone.
  fs::create_directory(ordner / ".kelvora-patcher-neu-ordner");

  // Nothing to do: no lock file appears.
  EXPECT_FALSE(hatPatcherReste(exe));
  ASSERT_TRUE(RaeumePatcherAuf(exe));
  const Stand sauber = abdruck(ordner.pfad());
  EXPECT_FALSE(sauber.contains(std::string(PatcherSperrDatei)));

  struct Fall {
    std::string name;
    std::vector<std::string> reste;
  };
  const Fall faelle[] = {
      {"vorige Version", {"kelvora-patcher.alt"}},
      {"Download", {".kelvora-patcher-neu-123"}},
      {"beides", {"kelvora-patcher.alt", ".kelvora-patcher-neu-1", ".kelvora-patcher-neu-2"}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // The leftovers are added on top of the clean folder.
    for (const auto& r : f.reste) schreibeDatei(ordner / r, "rest");
    EXPECT_TRUE(hatPatcherReste(exe));

    // While another process holds the lock, nothing goes.
    {
      // While the lock is held elsewhere, cleanup fails with ErrLaeuftBereits and every leftover
      // is still there.
      test::FremdeSperre halter(ordner.pfad());
      auto r = RaeumePatcherAuf(exe);
      ASSERT_FALSE(r);
      EXPECT_TRUE(ist(r.error(), ErrLaeuftBereits));
      for (const auto& rest : f.reste) EXPECT_TRUE(fs::exists(ordner / rest)) << rest;
    }

    ASSERT_TRUE(RaeumePatcherAuf(exe));
    EXPECT_FALSE(hatPatcherReste(exe));
    // After cleanup the folder equals the clean snapshot, with anderes.txt and the prefixed
    // directory still in it.
    EXPECT_EQ(abdruck(ordner.pfad()), sauber);
  }
}

// ---- texts -----------------------------------------------------------------------------------------

TEST(SelbstUpdateTexte, KuerzeCutsBytesNotCharacters) {
  // kuerze keeps up to 80 bytes: 80 pass unchanged, and 81 become the first 80 plus "…".
  EXPECT_EQ(kuerze(""), "");
  EXPECT_EQ(kuerze(std::string(80, 'a')), std::string(80, 'a'));
  EXPECT_EQ(kuerze(std::string(81, 'a')), std::string(80, 'a') + "…");
  // 79 ASCII bytes and a two-byte "ä": the cut falls inside it.
  EXPECT_EQ(kuerze(std::string(79, 'a') + "äb"), std::string(79, 'a') + "\xC3" + "…");
}

TEST(SelbstUpdateTexte, ReportAsJson) {
  json::Schreiber s;
  schreibeJson(s, PatcherBericht{"1.2.3", "/opt/k<p>", true});
  EXPECT_EQ(s.ergebnis(), R"({"version":"1.2.3","exe":"/opt/k\u003cp\u003e","neugestartet":true})");
}

TEST(SelbstUpdateTexte, PatcherWriteFailureByCause) {
  const Fehler verweigert = systemFehler("open", "/opt/k/.kelvora-patcher-neu-1", EACCES);
  const Fehler voll = systemFehler("write", "/opt/k/.kelvora-patcher-neu-1", ENOSPC);
  // EACCES is turned into the ErrKeineSchreibrechte advice, with no SystemFehler left in the error
  // chain.
  const Fehler a = patcherSchreibFehler("/opt/k", verweigert);
  EXPECT_TRUE(ist(a, ErrKeineSchreibrechte));
  EXPECT_FALSE(finde<SystemFehler>(a));
  EXPECT_THAT(a.text(), StartsWith("keine Schreibrechte im Ordner des Patchers (/opt/k); "));
  // Any other cause, here ENOSPC, gives a plain write-failure text that keeps the SystemFehler
  // with its errno.
  const Fehler b = patcherSchreibFehler("/opt/k", voll);
  EXPECT_EQ(b.text(),
            "Schreiben im Ordner des Patchers /opt/k fehlgeschlagen: write /opt/k/.kelvora-patcher-neu-1: "
            "no space left on device");
  EXPECT_EQ(finde<SystemFehler>(b)->Nummer, ENOSPC);
}

}  // namespace
}  // namespace kelvora::kern
