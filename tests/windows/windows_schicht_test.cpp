// The Windows layer under a real Windows API (Wine here): UTF-16 at every call,
// binary files, Windows paths, locks and renames across two processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hilfe/laufbeginn.hpp"
#include "hilfe/testschluessel.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/selbstupdate/neustart.hpp"
#include "kern/selbstupdate/probe.hpp"
#include "kern/selbstupdate/selbstupdate.hpp"
#include "kern/selbstupdate/vorige_version.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/hash_datei.hpp"
#include "kern/spielordner/schreibrecht.hpp"
#include "kern/spielordner/sperre.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/kleinschrift.hpp"
#include "kern/system/pfad.hpp"
#include "kern/system/prozess_windows.hpp"
#include "main/plattform.hpp"

namespace kelvora::kern {
namespace {

using kelvora::exePfad;

// A fresh folder whose name holds umlauts, removed again at the end.
class Ordner {
 public:
  Ordner() {
    wchar_t basis[MAX_PATH];
    GetTempPathW(MAX_PATH, basis);
    pfad_ = verbinde(schmal(basis), "kelvora Größe äöü " + std::to_string(GetCurrentProcessId()) + "-" +
                                        std::to_string(++zaehler_));
    EXPECT_TRUE(sys::legeOrdnerAn(pfad_).has_value()) << pfad_;
  }
  ~Ordner() {
    for (const std::string& name : namenIn(pfad_).value_or(std::vector<std::string>{}))
      (void)sys::loesche(verbinde(pfad_, name));
    RemoveDirectoryW(breit(pfad_).c_str());
  }
  const std::string& pfad() const { return pfad_; }
  std::string operator/(std::string_view name) const { return verbinde(pfad_, name); }

 private:
  std::string pfad_;
  static inline int zaehler_ = 0;
};

void schreibe(const std::string& pfad, std::string_view inhalt) {
  OffeneDatei datei = oeffneDatei(pfad, O_WRONLY | O_CREAT | O_TRUNC, 0644).value();
  ASSERT_TRUE(datei.schreibe(inhalt).has_value());
  ASSERT_TRUE(datei.schliessen().has_value());
}

TEST(WindowsPfade, DriveLettersSharesAndBothSlashes) {
  struct Fall {
    std::string eingabe, sauber, ordner, name;
  };
  const Fall faelle[] = {
      {"C:\\Spiele\\..\\Orvandel/ovhost.txt", "C:\\Orvandel\\ovhost.txt", "C:\\Orvandel", "ovhost.txt"},
      {"C:/Orvandel//./ovlex_us.txt", "C:\\Orvandel\\ovlex_us.txt", "C:\\Orvandel", "ovlex_us.txt"},
      {"C:\\..\\x", "C:\\x", "C:\\", "x"},
      {"C:", "C:.", "C:.", "."},
      {"C:datei", "C:datei", "C:.", "datei"},
      {"\\\\server\\freigabe\\a\\..\\b.txt", "\\\\server\\freigabe\\b.txt", "\\\\server\\freigabe\\",
       "b.txt"},
      {"\\\\server\\freigabe", "\\\\server\\freigabe", "\\\\server\\freigabe", "."},
      {"relativ\\..\\..\\x", "..\\x", "..", "x"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    EXPECT_EQ(saeubere(f.eingabe), f.sauber);
    EXPECT_EQ(ordnerVon(f.eingabe), f.ordner);
    EXPECT_EQ(nameVon(f.eingabe), f.name);
  }
  EXPECT_EQ(verbinde("D:\\Orvandel", "ovhost.txt"), "D:\\Orvandel\\ovhost.txt");
  EXPECT_TRUE(istAbsolut("C:\\x"));
  EXPECT_TRUE(istAbsolut("\\\\server\\freigabe\\x"));
  EXPECT_FALSE(istAbsolut("C:x"));
  EXPECT_FALSE(istAbsolut("\\x"));
  // Root-relative: the working folder's drive.
  const std::string hier = sys::arbeitsordner().value();
  EXPECT_EQ(absolut("\\Orvandel").value(), hier.substr(0, 2) + "\\Orvandel");
  EXPECT_EQ(absolut("Orvandel").value(), verbinde(hier, "Orvandel"));
}

TEST(WindowsDateien, UmlautPathsReachTheSystemAsUtf16) {
  Ordner o;
  const std::string datei = o / "Übersetzung ß.txt";
  schreibe(datei, "Grüße");
  // The wide name as Windows lists it, not a mangled ANSI one.
  EXPECT_NE(GetFileAttributesW(breit(datei).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW((breit(o.pfad()) + L"\\\u00dcbersetzung \u00df.txt").c_str()) !=
                INVALID_FILE_ATTRIBUTES,
            true);
  EXPECT_THAT(namenIn(o.pfad()).value(), ::testing::ElementsAre("Übersetzung ß.txt"));
  EXPECT_EQ(leseInhalt(datei).value(), "Grüße");
  const DateiInfo info = dateiInfo(datei).value();
  EXPECT_EQ(info.Art, DateiArt::Regulaer);
  EXPECT_EQ(info.Groesse, 7);
  EXPECT_EQ(dateiInfo(o.pfad()).value().Art, DateiArt::Verzeichnis);
  // The folder check and the hash open the same names.
  schreibe(o / std::string(Spieldatei), "MZ");
  EXPECT_TRUE(PruefeOrdner(o.pfad()).has_value());
  EXPECT_EQ(HashDatei(datei).value().Bytes, 7);
  EXPECT_TRUE(PruefeSchreibrecht(o.pfad()).has_value());
}

TEST(WindowsDateien, FilesAreBinaryAndRenamesReplace) {
  Ordner o;
  const std::string neu = o / "neu.txt";
  const std::string alt = o / "alt.txt";
  const std::string zeilen = "eins\ntwo\r\ndrei\x1a vier";
  schreibe(neu, zeilen);
  schreibe(alt, "alt");
  EXPECT_EQ(dateiInfo(neu).value().Groesse, static_cast<std::int64_t>(zeilen.size()));
  ASSERT_TRUE(umbenennen(neu, alt).has_value());
  EXPECT_EQ(leseInhalt(alt).value(), zeilen);
  EXPECT_TRUE(istNichtGefunden(dateiInfo(neu).error()));
  EXPECT_TRUE(istNichtGefunden(entfernen(neu).error()));
  EXPECT_TRUE(istNichtGefunden(dateiInfo(o / "fehlt\\x.txt").error()));
  // An exclusive create of an existing name: the temp-file loop depends on this.
  EXPECT_TRUE(istVorhanden(oeffneDatei(alt, O_WRONLY | O_CREAT | O_EXCL, 0600).error()));
  ASSERT_TRUE(legeTempAn(o.pfad(), ".tmp-").has_value());
}

TEST(WindowsText, LowerCaseAndProgramFolders) {
  EXPECT_EQ(kleinschrift("ÄÖÜ PROGRAMME"), U"äöü programme");
  EXPECT_TRUE(istProgrammeOrdner("C:\\PROGRAMME\\Orvandel"));
  EXPECT_TRUE(istProgrammeOrdner("C:\\Program Files (x86)\\Orvandel"));
  EXPECT_FALSE(istProgrammeOrdner("C:\\Ärger\\Orvandel"));
}

TEST(WindowsKonfig, SettingsUnderAppData) {
  Ordner o;
  SetEnvironmentVariableW(L"APPDATA", breit(o.pfad()).c_str());
  _wputenv_s(L"APPDATA", breit(o.pfad()).c_str());
  EXPECT_EQ(StandardKonfigPfad().value(), o / "KelvoraGermany\\patcher.json");
}

TEST(WindowsSperre, OneHolderInTheProcessAndTheFileGoesWithIt) {
  Ordner o;
  Frei frei = Sperre(o.pfad()).value();
  EXPECT_TRUE(ist(Sperre(o.pfad()).error(), ErrLaeuftBereits));
  frei();
  EXPECT_TRUE(istNichtGefunden(dateiInfo(o / std::string(SperrDatei)).error()));
  Frei wieder = Sperre(o.pfad()).value();
  wieder();
}

// A read-only file left at the lock's name in a writable folder: the lock is
// taken and the file goes with it.
TEST(WindowsSperre, ReadOnlyLeftoverDoesNotBlock) {
  Ordner o;
  const std::string sperrDatei = o / std::string(SperrDatei);
  schreibe(sperrDatei, "");
  ASSERT_TRUE(SetFileAttributesW(breit(sperrDatei).c_str(), FILE_ATTRIBUTE_READONLY));
  Resultat<Frei> frei = Sperre(o.pfad());
  ASSERT_TRUE(frei) << frei.error().text();
  EXPECT_TRUE(ist(Sperre(o.pfad()).error(), ErrLaeuftBereits));
  (*frei)();
  EXPECT_TRUE(istNichtGefunden(dateiInfo(sperrDatei).error()));
}

// ---- Two processes ----------------------------------------------------------
// The second process is this test program again, running only the test named
// in KELVORA_KIND with the folder in KELVORA_KIND_ORDNER: it takes a hold,
// writes "bereit" and keeps the hold until "ende" appears.

std::string umgebung(const wchar_t* name) {
  const wchar_t* wert = _wgetenv(name);
  return wert == nullptr ? std::string() : schmal(wert);
}

bool warteAuf(const std::string& pfad) {
  for (int i = 0; i < 600; ++i) {
    if (dateiInfo(pfad).has_value()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class ZweiterProzess {
 public:
  // Runs `test` of this program, or of the copy of it at `exe`.
  ZweiterProzess(const std::string& test, const std::string& ordner, const std::string& exe = exePfad())
      : ordner_(ordner) {
    // Only the child sees the folder: this process's own Kind tests stay skipped.
    _wputenv_s(L"KELVORA_KIND_ORDNER", breit(ordner).c_str());
    prozess_ = starteProzess(exe, {"--gtest_filter=Kind." + test}, {}).value();
    _wputenv_s(L"KELVORA_KIND_ORDNER", L"");
    EXPECT_TRUE(warteAuf(verbinde(ordner, "bereit"))) << "the second process did not get its hold";
  }
  ~ZweiterProzess() {
    if (!beendet_) {
      schreibe(verbinde(ordner_, "ende"), "");
      WaitForSingleObject(prozess_.hProcess, 30000);
      DWORD code = 1;
      GetExitCodeProcess(prozess_.hProcess, &code);
      EXPECT_EQ(code, 0u);
    }
    CloseHandle(prozess_.hThread);
    CloseHandle(prozess_.hProcess);
    (void)sys::loesche(verbinde(ordner_, "bereit"));
    (void)sys::loesche(verbinde(ordner_, "ende"));
  }

  // Ends the process the hard way, as a crash or the task manager would.
  void toeten() {
    TerminateProcess(prozess_.hProcess, 9);
    WaitForSingleObject(prozess_.hProcess, 30000);
    beendet_ = true;
  }

 private:
  std::string ordner_;
  PROCESS_INFORMATION prozess_{};
  bool beendet_ = false;
};

TEST(WindowsZweiProzesse, LockHeldByAnotherProcess) {
  Ordner o;
  {
    ZweiterProzess kind("HoldsTheLock", o.pfad());
    EXPECT_TRUE(ist(Sperre(o.pfad()).error(), ErrLaeuftBereits));
  }
  Frei frei = Sperre(o.pfad()).value();
  frei();
}

// Delete-on-close outlives its holder: a killed holder leaves no lock behind.
TEST(WindowsZweiProzesse, LockOfAKilledProcessGoesWithIt) {
  Ordner o;
  ZweiterProzess kind("HoldsTheLock", o.pfad());
  EXPECT_TRUE(ist(Sperre(o.pfad()).error(), ErrLaeuftBereits));
  kind.toeten();
  EXPECT_TRUE(istNichtGefunden(dateiInfo(o / std::string(SperrDatei)).error()));
  Frei frei = Sperre(o.pfad()).value();
  frei();
}

TEST(WindowsZweiProzesse, RenameOverAFileAnotherProcessHoldsOpen) {
  Ordner o;
  schreibe(o / "ovhost.txt", "alt");
  schreibe(o / "ovhost.txt.neu", "neu");
  {
    ZweiterProzess kind("HoldsTheFileOpen", o.pfad());
    // The game keeps its files open without FILE_SHARE_DELETE: Windows refuses
    // to replace the file, and the refusal is one the core reports as a file
    // in use.
    Status r = umbenennen(o / "ovhost.txt.neu", o / "ovhost.txt");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(istSperrFehler(r.error())) << r.error().text();
    EXPECT_EQ(leseInhalt(o / "ovhost.txt").value(), "alt");
  }
  ASSERT_TRUE(umbenennen(o / "ovhost.txt.neu", o / "ovhost.txt").has_value());
  EXPECT_EQ(leseInhalt(o / "ovhost.txt").value(), "neu");
}

// The self-update's first step on Windows: a running executable cannot be
// replaced, only moved aside, and moved back when the new one does not come.
TEST(WindowsZweiProzesse, RunningExecutableMovesAsideButIsNotReplaced) {
  Ordner o;
  const std::string exe = o / "kelvora-patcher.exe";
  const std::string alt = exe + ".alt";
  const std::string neu = o / ".kelvora-patcher-neu-1.exe";
  ASSERT_TRUE(CopyFileW(breit(exePfad()).c_str(), breit(exe).c_str(), TRUE));
  const std::string bisher = leseInhalt(exe).value();
  schreibe(neu, "neue Version");
  ZweiterProzess laufend("HoldsTheLock", o.pfad(), exe);

  const Status ersetzt = umbenennen(neu, exe);
  ASSERT_FALSE(ersetzt.has_value());
  EXPECT_TRUE(istZugriffVerweigert(ersetzt.error())) << ersetzt.error().text();

  ASSERT_TRUE(sichereAlteVersion(exe, alt).has_value());
  EXPECT_TRUE(istNichtGefunden(dateiInfo(exe).error()));
  ASSERT_TRUE(verwirfAlteVersion(exe, alt).has_value());
  EXPECT_EQ(leseInhalt(exe).value(), bisher);
  EXPECT_TRUE(istNichtGefunden(dateiInfo(alt).error()));

  ASSERT_TRUE(sichereAlteVersion(exe, alt).has_value());
  ASSERT_TRUE(umbenennen(neu, exe).has_value());
  EXPECT_EQ(leseInhalt(exe).value(), "neue Version");
  EXPECT_EQ(leseInhalt(alt).value(), bisher);
}

// When the previous version cannot be moved back (here a folder took the
// executable's name meanwhile), the self-update must hear of it: the
// executable's name is empty and only ".alt" holds the previous version.
TEST(WindowsDateien, AFailedMoveBackOfThePreviousVersionIsReported) {
  Ordner o;
  const std::string exe = o / "kelvora-patcher.exe";
  const std::string alt = exe + ".alt";
  schreibe(exe, "bisher");
  ASSERT_TRUE(sichereAlteVersion(exe, alt).has_value());
  ASSERT_TRUE(sys::legeOrdnerAn(exe).has_value());
  EXPECT_FALSE(verwirfAlteVersion(exe, alt).has_value());
  EXPECT_EQ(leseInhalt(alt).value(), "bisher");
  RemoveDirectoryW(breit(exe).c_str());
}

// A file:// address of `pfad`, every byte outside the unreserved set and the
// path's own separators percent-encoded.
std::string dateiAdresse(const std::string& pfad) {
  std::string adresse = "file:///";
  for (unsigned char c : pfad) {
    if (c == '\\') {
      adresse += '/';
    } else if (std::isalnum(c) ||
               std::string_view("-._~:").find(static_cast<char>(c)) != std::string_view::npos) {
      adresse += static_cast<char>(c);
    } else {
      char kodiert[4];
      std::snprintf(kodiert, sizeof kodiert, "%%%02X", static_cast<unsigned>(c));
      adresse += kodiert;
    }
  }
  return adresse;
}

// The self-update's swap on Windows moves the running executable aside first.
// When the new version cannot be moved into its name, or fails its probe, and
// the previous version then cannot be moved back either, the error says so
// and what is left to the player; it never claims the previous version was
// put back. The renames into the executable's name fail through the file
// layer.
TEST(WindowsSelbstUpdate, AFailedMoveBackNamesTheStepLeftToThePlayer) {
  const test::Testschluessel haupt;
  const test::Testschluessel reserve;
  std::string version(PatcherVersion);
  version = version.substr(0, version.rfind('.') + 1) +
            std::to_string(std::stoi(version.substr(version.rfind('.') + 1)) + 1);
  struct Fall {
    const char* name;
    bool probeScheitert;  // else the new version is not moved into place
    std::string ende;
  };
  const Fall faelle[] = {
      {"new version not moved in", false, "; bitte in kelvora-patcher.exe umbenennen"},
      {"new version fails its probe", true,
       "; bitte kelvora-patcher.exe löschen und kelvora-patcher.exe.alt in kelvora-patcher.exe umbenennen"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    Ordner quelle;
    Ordner patcher;
    const std::string neu = "neue Version";
    Sha256 h;
    h.fuettere(neu);
    schreibe(quelle / PatcherName(version), neu);
    const std::string manifest =
        format(R"({"schema":1,"release":"2024.05-1","created":"2024-05-01T10:00:00Z","client":"zan5",)"
               R"("min_patcher":%q,"zip":{"name":"paket.zip","sha256":"%s","size":4},)"
               R"("files":[{"name":"ovhost.txt","sha256":"%s","size":4}],)"
               R"("patcher":{"version":%q,"name":%q,"sha256":"%s","size":%d}})",
               std::string(PatcherVersion), h.hex(), h.hex(), version, PatcherName(version), h.hex(),
               static_cast<long long>(neu.size()));
    schreibe(quelle / "manifest.json", manifest);
    schreibe(quelle / "manifest.json.sig", haupt.signaturdatei(manifest));
    const std::string exe = patcher / "kelvora-patcher.exe";
    schreibe(exe, "bisher");

    const Dateiprimitive echt = aktuellePrimitive();
    Aufschub zurueck([&] { setzePrimitive(echt); });
    Dateiprimitive p = echt;
    p.Umbenennen = [&](const std::string& von, const std::string& nach) -> Status {
      const bool zurExe = nach == exe && (!f.probeScheitert || von == exe + ".alt");
      if (zurExe) return systemFehler("rename", von, ERROR_ACCESS_DENIED);
      return echt.Umbenennen(von, nach);
    };
    setzePrimitive(p);

    Ablauf lauf;
    lauf.ManifestURL = dateiAdresse(quelle / "manifest.json");
    lauf.Lader = test::laderMit(haupt, reserve);
    lauf.KonfigPfad = patcher / "patcher.json";
    SelbstUpdate su;
    su.Exe = exe;
    su.Probe = [](const Kontext&, const std::string&) -> Resultat<std::string> {
      return Fehler::neu("antwortet nicht");
    };
    const Resultat<PatcherBericht> r = test::aktualisierePatcher(lauf, Kontext::hintergrund(), su);
    setzePrimitive(echt);
    ASSERT_FALSE(r.has_value());
    EXPECT_THAT(r.error().text(), ::testing::HasSubstr(". Zurücklegen gescheitert ("));
    EXPECT_THAT(r.error().text(),
                ::testing::EndsWith("): die bisherige Version liegt als kelvora-patcher.exe.alt "
                                    "im Ordner " +
                                    patcher.pfad() + f.ende));
    EXPECT_EQ(leseInhalt(exe + ".alt").value(), "bisher");
  }
}

TEST(WindowsExe, OwnPathIsAbsoluteAndKeepsItsName) {
  const std::string exe = exePfad();
  EXPECT_TRUE(istAbsolut(exe)) << exe;
  EXPECT_EQ(nameVon(exe), "windows_schicht_test.exe");
  EXPECT_TRUE(dateiInfo(exe).has_value());
}

TEST(WindowsProbe, AsksTheExecutableForItsVersion) {
  const Resultat<std::string> antwort =
      probiere(Kontext::hintergrund(), KELVORA_PATCHER_EXE, std::chrono::seconds(60));
  ASSERT_TRUE(antwort.has_value()) << antwort.error().text();
  EXPECT_EQ(*antwort, std::string(ProbeAntwortPraefix) + std::string(PatcherVersion));
}

// The restart after a self-update from a window: the new version starts on its
// own, in this process's working folder, and reads back exactly the arguments
// this one was started with, however they are quoted.
TEST(WindowsNeustart, TheNewVersionGetsTheSameArguments) {
  Ordner o;
  const std::string exe = o / "kelvora-patcher.exe";
  ASSERT_TRUE(CopyFileW(breit(KELVORA_ATTRAPPE_MERKT).c_str(), breit(exe).c_str(), TRUE));
  const std::vector<std::string> args = {"--konfig",
                                         "C:\\Spiele\\Größe ß\\patcher.json",
                                         "--manifest-url=https://kelvora.example/m.json",
                                         "zitat \"innen\" und \\",
                                         "",
                                         "ende\\\\",
                                         "\\\"vorn"};
  ASSERT_TRUE(Neustarter(args)(exe).has_value());
  const std::string protokoll = o / "argumente.txt";
  ASSERT_TRUE(warteAuf(protokoll)) << "the new version did not start";
  std::string erwartet = sys::arbeitsordner().value() + "\n";
  for (const std::string& a : args) erwartet += a + "\n";
  EXPECT_EQ(leseInhalt(protokoll).value(), erwartet);
}

// The second process's side, run only when the first starts it.
class Kind : public ::testing::Test {
 protected:
  void SetUp() override {
    ordner = umgebung(L"KELVORA_KIND_ORDNER");
    ASSERT_FALSE(ordner.empty()) << "runs only as the second process";
  }
  void halteBisEnde() {
    schreibe(verbinde(ordner, "bereit"), "");
    ASSERT_TRUE(warteAuf(verbinde(ordner, "ende")));
  }
  std::string ordner;
};

TEST_F(Kind, HoldsTheLock) {
  Frei frei = Sperre(ordner).value();
  halteBisEnde();
  frei();
}

TEST_F(Kind, HoldsTheFileOpen) {
  // As a program that knows nothing of sharing opens a file: the C runtime's
  // default shares reading and writing, not deleting or renaming.
  const HANDLE h = CreateFileW(breit(verbinde(ordner, "ovhost.txt")).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  halteBisEnde();
  CloseHandle(h);
}

}  // namespace
}  // namespace kelvora::kern
