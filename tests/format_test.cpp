#include "kern/grundlagen/format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kelvora::kern {
namespace {

using namespace std::chrono_literals;

TEST(Format, VerbsAsGoPrintsThem) {
  EXPECT_EQ(format("a %s b %d c %v", std::string("x"), 42, -7), "a x b 42 c -7");
  EXPECT_EQ(format("%q", std::string_view("ab\"c\\")), R"("ab\"c\\")");
  EXPECT_EQ(format("[%-14s]", std::string("Zustand")), "[Zustand       ]");
  EXPECT_EQ(format("[%-6s]", std::string("äöü")), "[äöü   ]");  // width counts code points
  EXPECT_EQ(format("%08X", 0x8007000Eu), "8007000E");
  EXPECT_EQ(format("%08X", 0x1Au), "0000001A");
  EXPECT_EQ(format("100%%"), "100%");
  EXPECT_EQ(format("%v %t", true, false), "true false");
}

TEST(Format, QuoteFollowsGoRules) {
  struct Fall {
    std::string ein, aus;
  };
  const Fall faelle[] = {
      {"", R"("")"},
      {"C:\\Orvandel", R"("C:\\Orvandel")"},
      {"tab\there\nnl\r\a\b\f\v", R"("tab\there\nnl\r\a\b\f\v")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"Grüße – „x“", "\"Grüße – „x“\""},
      {"\xff\xfe", R"("\xff\xfe")"},
      {"\xc3", R"("\xc3")"},                  // truncated sequence
      {"\xc0\xaf", R"("\xc0\xaf")"},          // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // surrogate
      {"\u00a0\u2028\ufeff", R"("\u00a0\u2028\ufeff")"},
      {"\U0001F600", "\"\U0001F600\""},
      {"\U000F0000", R"("\U000f0000")"},
      // Format characters, unassigned code points and non-characters are escaped;
      // marks, symbols and letters outside the Basic Multilingual Plane are not.
      {"\u0600\u061c\u180e", R"("\u0600\u061c\u180e")"},
      {"\u0378\ufdd0\U0001FFFE", R"("\u0378\ufdd0\U0001fffe")"},
      {"\U000E0001", R"("\U000e0001")"},
      {"e\u0301 \u20ac \U00010400 \ufffd", "\"e\u0301 \u20ac \U00010400 \ufffd\""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ein);
    EXPECT_EQ(quote(f.ein), f.aus);
  }
}

// Text from outside stays as it is while it is all printable and is quoted
// whole as soon as one code point could steer a terminal.
TEST(Format, AnzeigbarQuotesOnlyWhatCouldSteerATerminal) {
  struct Fall {
    std::string ein, aus;
  };
  const Fall faelle[] = {
      {"404 Not Found", "404 Not Found"},
      {"/home/spieler/Orvandel Größe", "/home/spieler/Orvandel Größe"},
      {"", ""},
      {"200 OK\x1b[2J\x1b]0;Titel\a", R"("200 OK\x1b[2J\x1b]0;Titel\a")"},
      {"Zeile\nFertig: Stand 2099.1 installiert.", R"("Zeile\nFertig: Stand 2099.1 installiert.")"},
      {"\u009b31m", R"("\u009b31m")"},  // the one-byte CSI, written as UTF-8
      {"a\u202eb", R"("a\u202eb")"},    // right-to-left override
      {"\xff", R"("\xff")"},            // not UTF-8
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.ein);
    EXPECT_EQ(anzeigbar(f.ein), f.aus);
  }
}

TEST(Format, DurationsAsGoPrintsThem) {
  struct Fall {
    std::chrono::nanoseconds d;
    const char* text;
  };
  const Fall faelle[] = {
      {0s, "0s"},        {1h, "1h0m0s"},   {60s, "1m0s"}, {90s, "1m30s"},
      {1500ms, "1.5s"},  {500ms, "500ms"}, {20s, "20s"},  {1us, "1µs"},
      {1500ns, "1.5µs"}, {3ns, "3ns"},     {-2s, "-2s"},  {25h + 1ms, "25h0m0.001s"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(dauerText(f.d), f.text);
  }
  EXPECT_EQ(format("nach %v", std::chrono::seconds(60)), "nach 1m0s");
}

TEST(Format, WrapKeepsCauseFindable) {
  Fehler innen = fehler("innen %d", 1);
  Fehler f = fehler("außen: %w", innen);
  EXPECT_EQ(f.text(), "außen: innen 1");
  EXPECT_EQ(f.ursache().text(), "innen 1");

  Fehler s = fehler("Download: %w", ErrAbgebrochen);
  EXPECT_TRUE(ist(s, ErrAbgebrochen));
  EXPECT_FALSE(ist(s, ErrSignatur));
  EXPECT_EQ(s.text(), "Download: abgebrochen");

  // %v prints only the text and wraps nothing.
  Fehler v = fehler("x: %v", Fehler(ErrAbgebrochen));
  EXPECT_FALSE(ist(v, ErrAbgebrochen));
  EXPECT_EQ(v.text(), "x: abgebrochen");

  // Wrapping passes through several layers.
  Fehler tief = fehler("a: %w", fehler("b: %w", fehler("c: %w", ErrSignatur)));
  EXPECT_TRUE(ist(tief, ErrSignatur));
  EXPECT_EQ(tief.text(), "a: b: c: Das Manifest ist nicht gültig signiert");
}

// A cause that ends its own sentence is followed by the pattern's next
// sentence, not by a second full stop; everything else stays as written.
TEST(Format, ACauseEndingItsSentenceGetsNoSecondFullStop) {
  const Fehler satz = Fehler::neu("keine Verbindung; bitte erneut versuchen.");
  const Fehler kurz = Fehler::neu("keine Verbindung");
  const Fehler auslassung = Fehler::neu("lädt..");
  struct Fall {
    std::string text;
    std::string erwartet;
  };
  const Fall faelle[] = {
      {fehler("%w. Es wurde nichts geändert", satz).text(),
       "keine Verbindung; bitte erneut versuchen. Es wurde nichts geändert"},
      {fehler("%v. Es wurde nichts geändert", satz).text(),
       "keine Verbindung; bitte erneut versuchen. Es wurde nichts geändert"},
      {fehler("%w. Es wurde nichts geändert", kurz).text(), "keine Verbindung. Es wurde nichts geändert"},
      {fehler("ZIP: %w.", satz).text(), "ZIP: keine Verbindung; bitte erneut versuchen."},
      {fehler("(%v); weiter.", satz).text(), "(keine Verbindung; bitte erneut versuchen.); weiter."},
      {fehler("%q.", satz).text(), "\"keine Verbindung; bitte erneut versuchen.\"."},
      {fehler("%s. Ende", std::string("a.")).text(), "a.. Ende"},
      {fehler("%w. Ende", auslassung).text(), "lädt... Ende"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(f.text, f.erwartet);
}

}  // namespace
}  // namespace kelvora::kern
