#include "kern/spielordner/sperre.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hilfe/kindprozess.hpp"
#include "hilfe/temp_ordner.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"

namespace kelvora::kern {
namespace {

namespace fs = std::filesystem;
using test::Kind;
using test::TempOrdner;

// A pipe whose ends close with the object.
struct Rohr {
  int lesen = -1;
  int schreiben = -1;
  Rohr() {
    int fd[2];
    if (pipe(fd) != 0) throw std::runtime_error("pipe failed");
    lesen = fd[0];
    schreiben = fd[1];
  }
  ~Rohr() {
    schliesseLesen();
    schliesseSchreiben();
  }
  void schliesseLesen() {
    if (lesen >= 0) close(lesen);
    lesen = -1;
  }
  void schliesseSchreiben() {
    if (schreiben >= 0) close(schreiben);
    schreiben = -1;
  }
};

// Another process that takes the client-folder lock and holds it until told
// to release it (its input closes) or until it is killed.
class FremderHalter {
 public:
  explicit FremderHalter(const std::string& ordner)
      : kind_([this, ordner]() -> std::string {
          bereit_.schliesseLesen();
          los_.schliesseSchreiben();
          Resultat<Frei> frei = Sperre(ordner);
          const std::string meldung = frei ? "gehalten" : frei.error().text();
          if (write(bereit_.schreiben, meldung.data(), meldung.size()) < 0) return "write failed";
          bereit_.schliesseSchreiben();
          char c;
          while (read(los_.lesen, &c, 1) > 0) {
          }
          if (frei) (*frei)();
          return "frei";
        }) {
    bereit_.schliesseSchreiben();
    los_.schliesseLesen();
  }

  // What the child reported after trying to take the lock.
  std::string zustand() {
    std::string text;
    char puffer[512];
    ssize_t n;
    while ((n = read(bereit_.lesen, puffer, sizeof puffer)) > 0)
      text.append(puffer, static_cast<std::size_t>(n));
    return text;
  }
  std::string freigeben() {
    los_.schliesseSchreiben();
    return kind_.antwort();
  }
  void toeten() {
    kill(kind_.pid(), SIGKILL);
    kind_.antwort();
  }
  int status() const { return kind_.status(); }

 private:
  Rohr bereit_;
  Rohr los_;
  Kind kind_;
};

class SperreTest : public ::testing::Test {
 protected:
  TempOrdner tmp;
  std::string ordner = tmp.pfad().string();
  fs::path sperrDatei = tmp / ".kelvora-sperre";
};

TEST_F(SperreTest, ASecondHolderInTheSameProcessIsRefusedUntilRelease) {
  Resultat<Frei> erster = Sperre(ordner);
  ASSERT_TRUE(erster) << erster.error().text();
  EXPECT_TRUE(fs::exists(sperrDatei));
  EXPECT_EQ(fs::file_size(sperrDatei), 0u);

  Resultat<Frei> zweiter = Sperre(ordner);
  ASSERT_FALSE(zweiter);
  EXPECT_TRUE(ist(zweiter.error(), ErrLaeuftBereits));
  EXPECT_EQ(zweiter.error().text(), ErrLaeuftBereits.Text);

  (*erster)();
  EXPECT_FALSE(fs::exists(sperrDatei));

  Resultat<Frei> dritter = Sperre(ordner);
  ASSERT_TRUE(dritter) << dritter.error().text();
  (*dritter)();
}

TEST_F(SperreTest, ASecondReleaseTakesNothingFromTheNextHolder) {
  Resultat<Frei> erster = Sperre(ordner);
  ASSERT_TRUE(erster);
  (*erster)();
  Resultat<Frei> zweiter = Sperre(ordner);
  ASSERT_TRUE(zweiter);

  (*erster)();  // a caller's mistake must not open the door for a third holder
  EXPECT_TRUE(fs::exists(sperrDatei));
  EXPECT_TRUE(ist(Sperre(ordner).error(), ErrLaeuftBereits));
  (*zweiter)();
}

TEST_F(SperreTest, FolderLockAndPatcherLockAreIndependent) {
  Resultat<Frei> ordnerSperre = Sperre(ordner);
  ASSERT_TRUE(ordnerSperre);
  Resultat<Frei> patcherSperre = SperrePatcher(ordner);
  ASSERT_TRUE(patcherSperre) << patcherSperre.error().text();
  EXPECT_TRUE(fs::exists(tmp / ".kelvora-patcher-sperre"));
  EXPECT_TRUE(ist(SperrePatcher(ordner).error(), ErrLaeuftBereits));
  (*patcherSperre)();
  (*ordnerSperre)();
  EXPECT_TRUE(fs::is_empty(tmp.pfad()));
}

TEST_F(SperreTest, ALeftoverLockFileDoesNotBlockAndGoesOnRelease) {
  test::schreibeDatei(sperrDatei, "");
  Resultat<Frei> frei = Sperre(ordner);
  ASSERT_TRUE(frei) << frei.error().text();
  (*frei)();
  EXPECT_FALSE(fs::exists(sperrDatei));
}

TEST_F(SperreTest, AnotherProcessHoldsTheLock) {
  FremderHalter halter(ordner);
  ASSERT_EQ(halter.zustand(), "gehalten");

  Resultat<Frei> hier = Sperre(ordner);
  ASSERT_FALSE(hier);
  EXPECT_TRUE(ist(hier.error(), ErrLaeuftBereits));

  EXPECT_EQ(halter.freigeben(), "frei");
  EXPECT_FALSE(fs::exists(sperrDatei));
  Resultat<Frei> danach = Sperre(ordner);
  ASSERT_TRUE(danach) << danach.error().text();

  // And the other way round: this process holds, a second process is refused.
  FremderHalter abgewiesen(ordner);
  EXPECT_EQ(abgewiesen.zustand(), ErrLaeuftBereits.Text);
  abgewiesen.freigeben();
  (*danach)();
}

TEST_F(SperreTest, AKilledHolderReleasesTheLock) {
  FremderHalter halter(ordner);
  ASSERT_EQ(halter.zustand(), "gehalten");
  halter.toeten();
  ASSERT_TRUE(WIFSIGNALED(halter.status()));

  // The killed holder could not remove its file; the file alone does not block.
  EXPECT_TRUE(fs::exists(sperrDatei));
  Resultat<Frei> frei = Sperre(ordner);
  ASSERT_TRUE(frei) << frei.error().text();
  (*frei)();
  EXPECT_FALSE(fs::exists(sperrDatei));
}

// Several processes race for the lock in a loop. Each holder checks and
// changes a shared file: the number of holders must be 0 when it enters and 1
// while it is inside, and a running total must never lose an increment. Two
// holders at once would break either.
TEST_F(SperreTest, NeverTwoHoldersUnderContention) {
  const fs::path zaehler = tmp / "zaehler";
  const fs::path summe = tmp / "summe";
  test::schreibeDatei(zaehler, "0");
  test::schreibeDatei(summe, "0");
  const std::string sperrOrdner = (tmp / "client").string();
  fs::create_directory(sperrOrdner);

  constexpr int prozesse = 4;
  std::vector<std::unique_ptr<Kind>> kinder;
  for (int i = 0; i < prozesse; ++i) {
    kinder.push_back(std::make_unique<Kind>([&]() -> std::string {
      int genommen = 0;
      int abgewiesen = 0;
      int verstoesse = 0;
      const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (std::chrono::steady_clock::now() < ende) {
        Resultat<Frei> frei = Sperre(sperrOrdner);
        if (!frei) {
          if (!ist(frei.error(), ErrLaeuftBereits)) return "unerwartet: " + frei.error().text();
          ++abgewiesen;
          continue;
        }
        ++genommen;
        if (test::leseDatei(zaehler) != "0") ++verstoesse;
        test::schreibeDatei(zaehler, "1");
        long bisher = 0;
        try {
          bisher = std::stol(test::leseDatei(summe));
        } catch (const std::exception&) {
          ++verstoesse;  // caught another holder half-way through its write
        }
        usleep(200);  // widen the window in which a second holder would show
        test::schreibeDatei(summe, std::to_string(bisher + 1));
        if (test::leseDatei(zaehler) != "1") ++verstoesse;
        test::schreibeDatei(zaehler, "0");
        (*frei)();
      }
      return std::to_string(genommen) + " " + std::to_string(abgewiesen) + " " + std::to_string(verstoesse);
    }));
  }
  long genommenGesamt = 0;
  long abgewiesenGesamt = 0;
  for (auto& kind : kinder) {
    const std::string antwort = kind->antwort();
    SCOPED_TRACE(antwort);
    long genommen = 0, abgewiesen = 0, verstoesse = -1;
    ASSERT_EQ(std::sscanf(antwort.c_str(), "%ld %ld %ld", &genommen, &abgewiesen, &verstoesse), 3);
    EXPECT_EQ(verstoesse, 0);
    genommenGesamt += genommen;
    abgewiesenGesamt += abgewiesen;
  }
  EXPECT_EQ(std::stol(test::leseDatei(summe)), genommenGesamt);
  // On a loaded machine one process may be starved for the whole run; what
  // counts is that they competed and never overlapped.
  EXPECT_GT(genommenGesamt, 0);
  EXPECT_GT(abgewiesenGesamt, 0) << "the processes never met, so the run proved nothing";
  EXPECT_FALSE(fs::exists(fs::path(sperrOrdner) / ".kelvora-sperre"));
}

TEST_F(SperreTest, AMissingFolderIsReportedAsAWriteFailure) {
  const std::string fehlt = (tmp / "fehlt").string();
  Resultat<Frei> frei = Sperre(fehlt);
  ASSERT_FALSE(frei);
  EXPECT_EQ(frei.error().text(), "Schreiben in " + fehlt + " fehlgeschlagen: open " + fehlt +
                                     "/.kelvora-sperre: no such file or directory");
  EXPECT_TRUE(istNichtGefunden(frei.error()));
  EXPECT_FALSE(istSperrFehler(frei.error()));
}

// Root ignores file modes, so the refusal is shown as an unprivileged user.
TEST_F(SperreTest, WithoutWriteAccessNoLockAndTheHint) {
  fs::permissions(tmp.pfad(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  struct Fall {
    std::string unterordner;
    bool programme;
  };
  const std::vector<Fall> faelle = {{"Orvandel", false}, {"Program Files", true}};
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.unterordner);
    const fs::path o = tmp / fall.unterordner;
    fs::create_directory(o);
    fs::permissions(o, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
    auto antwort = test::alsUnprivilegiert([&]() -> std::string {
      Resultat<Frei> frei = Sperre(o.string());
      if (frei) return "gesperrt";
      return format("%t|%t|%s", ist(frei.error(), ErrKeineSchreibrechte), istSperrFehler(frei.error()),
                    frei.error().text());
    });
    ASSERT_TRUE(antwort) << "cannot switch to an unprivileged user (the tests run as root): "
                         << antwort.error();
    const std::string hinweis = fall.programme ? "Der Ordner liegt unter „Programme“" : "Bitte Schreibrechte";
    EXPECT_TRUE(antwort->starts_with("true|false|keine Schreibrechte in " + o.string() + ". " + hinweis))
        << *antwort;
    EXPECT_TRUE(antwort->ends_with(" Der Patcher fordert bewusst keine Administratorrechte an.")) << *antwort;
    EXPECT_FALSE(fs::exists(o / ".kelvora-sperre"));
  }
}

TEST_F(SperreTest, PatcherLockWithoutWriteAccessSaysWhatToDo) {
  fs::permissions(tmp.pfad(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  auto antwort = test::alsUnprivilegiert([&]() -> std::string {
    Resultat<Frei> frei = SperrePatcher(ordner);
    if (frei) return "gesperrt";
    return format("%t|%s", ist(frei.error(), ErrKeineSchreibrechte), frei.error().text());
  });
  ASSERT_TRUE(antwort) << "cannot switch to an unprivileged user (the tests run as root): "
                       << antwort.error();
  EXPECT_EQ(*antwort,
            "true|keine Schreibrechte im Ordner des Patchers (" + ordner +
                "); die neue Version kann dort nicht abgelegt werden. Bitte die neue Version von " +
                std::string(Webseite) +
                " herunterladen und die alte Datei ersetzen, oder den Patcher in einen eigenen Ordner "
                "legen (nicht unter „Programme“). Der Patcher fordert bewusst keine "
                "Administratorrechte an.");
}

// Players sharing an install run the patcher as different users. A lock file
// another user left behind does not block, and one another user holds is a
// running patcher, not missing rights. Root stands in for the other user.
TEST_F(SperreTest, AnotherUsersLockFile) {
  fs::permissions(tmp.pfad(), fs::perms::all);
  auto nimm = [&]() -> std::string {
    Resultat<Frei> frei = Sperre(ordner);
    if (!frei) return frei.error().text();
    (*frei)();
    return "gesperrt";
  };

  test::schreibeDatei(sperrDatei, "");  // left by a killed run of the other user
  fs::permissions(sperrDatei, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
  auto liegengeblieben = test::alsUnprivilegiert(nimm);
  ASSERT_TRUE(liegengeblieben) << "cannot switch to an unprivileged user (the tests run as root): "
                               << liegengeblieben.error();
  EXPECT_EQ(*liegengeblieben, "gesperrt");
  EXPECT_FALSE(fs::exists(sperrDatei));

  // Held by the other user, even one whose umask keeps new files private.
  const mode_t umaskVorher = umask(077);
  Resultat<Frei> gehalten = Sperre(ordner);
  umask(umaskVorher);
  ASSERT_TRUE(gehalten) << gehalten.error().text();
  EXPECT_EQ(fs::status(sperrDatei).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(test::alsUnprivilegiert(nimm).value_or("?"), ErrLaeuftBereits.Text);
  (*gehalten)();
}

// The mode of a lock file is opened up only when the file is the patcher's
// own and has no other name: a planted hard link or someone else's file keeps
// its private mode.
TEST_F(SperreTest, AForeignFileAtTheLockKeepsItsRights) {
  struct Fall {
    std::string name;
    bool nurAlsRoot;  // giving a file away takes root
    std::function<void(const fs::path& datei)> pflanze;
  };
  const std::vector<Fall> faelle = {
      {"harter Link auf eine private Datei", false,
       [&](const fs::path& datei) { fs::create_hard_link(datei, sperrDatei); }},
      {"Datei eines anderen Benutzers", true,
       [&](const fs::path& datei) {
         fs::rename(datei, sperrDatei);
         ASSERT_EQ(chown(sperrDatei.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    if (f.nurAlsRoot && geteuid() != 0) continue;
    const fs::path privat = tmp / "privat";
    test::schreibeDatei(privat, "geheim");
    fs::permissions(privat, fs::perms::owner_read | fs::perms::owner_write);
    f.pflanze(privat);

    Resultat<Frei> frei = Sperre(ordner);
    ASSERT_TRUE(frei) << frei.error().text();
    EXPECT_EQ(fs::status(sperrDatei).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    (*frei)();
    fs::remove(privat);
    fs::remove(sperrDatei);
  }
}

TEST(IstSperrFehler, RecognisesBusyAndRefusedFiles) {
  struct Fall {
    int nummer;
    bool erwartet;
  };
  const std::vector<Fall> faelle = {{EBUSY, true}, {ETXTBSY, true}, {EACCES, true},  {EPERM, true},
                                    {EROFS, true}, {ENOENT, false}, {ENOSPC, false}, {EIO, false}};
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.nummer);
    const Fehler f =
        fehler("Ersetzen fehlgeschlagen: %w", systemFehler("rename", "/x/ovhost.txt", fall.nummer));
    EXPECT_EQ(istSperrFehler(f), fall.erwartet);
  }
  EXPECT_FALSE(istSperrFehler(ErrLaeuftBereits));
}

}  // namespace
}  // namespace kelvora::kern
