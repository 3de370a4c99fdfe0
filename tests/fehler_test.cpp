/*
 * Tests the error chain: typed data and sentinel errors stay findable through layers wrapped with
 * %w, errno-based system errors read as "op path: message" and are sorted into kinds, and Resultat
 * and Status carry either a value or an error.
 */
#include "kern/grundlagen/fehler.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {
namespace {

struct ZusatzDaten {
  int wert;
};

TEST(Fehler, TypedDataIsFoundAnywhereInTheChain) {
  Fehler mit = Fehler::mitDaten("mit daten", ZusatzDaten{7}, Fehler(ErrPatcherZuAlt));
  Fehler aussen = fehler("oben: %w", fehler("mitte: %w", mit));
  ASSERT_NE(finde<ZusatzDaten>(aussen), nullptr);
  EXPECT_EQ(finde<ZusatzDaten>(aussen)->wert, 7);
  EXPECT_TRUE(ist(aussen, ErrPatcherZuAlt));
  // No link in the chain is a SystemFehler, so the lookup gives null.
  EXPECT_EQ(finde<SystemFehler>(aussen), nullptr);
}

TEST(Fehler, SystemErrorsKeepErrnoAndReadLikeGo) {
  Fehler f = systemFehler("open", "/pfad/datei", EACCES);
  EXPECT_EQ(f.text(), "open /pfad/datei: permission denied");
  EXPECT_TRUE(istZugriffVerweigert(fehler("x: %w", f)));
  EXPECT_FALSE(istNichtGefunden(f));
  // ENOTDIR also counts as not found.
  EXPECT_TRUE(istNichtGefunden(systemFehler("stat", "/x", ENOTDIR)));
  EXPECT_TRUE(istBelegt(systemFehler("rename", "/x", ETXTBSY)));
  EXPECT_EQ(systemFehler("open", "/x", ENOENT).text(), "open /x: no such file or directory");
}

TEST(Fehler, ResultsCarryValueOrError) {
  auto teile = [](int n) -> Resultat<int> {
    if (n == 0) return Fehler::neu("null");
    return 10 / n;
  };
  auto kette = [&](int n) -> Resultat<int> {
    // For n = 5, 10 / 5 = 2 and 2 + 1 gives 3; for n = 0, KELVORA_TRY returns teile's error and
    // skips x + 1.
    int x = KELVORA_TRY(teile(n));
    return x + 1;
  };
  EXPECT_EQ(kette(5).value(), 3);
  auto r = kette(0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "null");
  Status s = ErrAbgebrochen;
  EXPECT_TRUE(ist(s.fehler(), ErrAbgebrochen));
  // ok() holds no error, so fehler() tests false.
  EXPECT_FALSE(ok().fehler());
}

}  // namespace
}  // namespace kelvora::kern
