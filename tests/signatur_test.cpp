/*
 * Tests how Ed25519 public keys are read from their text form, how the key ID is derived, how a
 * main and a reserve key are paired in a Schluesselbund, and how a manifest's signature file is
 * checked against that pair. The key tests compare against the fixed RFC 8032 values above. The
 * bundle and signature tests use freshly generated Testschluessel keys, which supply a key's text,
 * its ID and a matching signature file. Failure cases check both the error kind with ist and the
 * exact message text. Several cases fix which check reports first when more than one thing is
 * wrong.
 */
#include "kern/echtheit/signatur.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hilfe/testschluessel.hpp"
#include "kern/echtheit/schluessel.hpp"

namespace kelvora::kern {
namespace {

using test::Testschluessel;

// The public key of RFC 8032's first test vector, with its ID and text form
// computed by independent tools (sha256sum, basenc --base64url).
constexpr std::string_view rfcSchluessel = "ed25519:11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo";
// Sixteen lowercase hex digits, the length and alphabet the ID test below demands of every key.
constexpr std::string_view rfcID = "21fe31dfa154a261";
constexpr std::string_view rfcHex = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

// Every signature failure text starts with this prefix, and the case's detail follows the colon
// and space.
const std::string signaturPraefix = std::string(ErrSignatur.Text) + ": ";

// Each byte becomes two lowercase digits, high nibble first; the first key byte 0xd7 gives "d7",
// matching the start of rfcHex.
std::string alsHex(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view ziffern = "0123456789abcdef";
  std::string hex;
  for (auto b : bytes) {
    hex += ziffern[b >> 4];
    hex += ziffern[b & 0x0F];
  }
  return hex;
}

TEST(Schluessel, ReadsTheTextFormAndComputesTheID) {
  auto pub = LiesOeffentlichenSchluessel(rfcSchluessel);
  ASSERT_TRUE(pub) << pub.error().text();
  EXPECT_EQ(alsHex(*pub), rfcHex);
  EXPECT_EQ(SchluesselID(*pub), rfcID);
  EXPECT_EQ(SchluesselText(*pub), rfcSchluessel);
}

TEST(Schluessel, AcceptsOnlyTheCanonicalSpelling) {
  // Dropping the 8 characters of "ed25519:" leaves the 43-character base64url body of the key.
  const std::string rest(rfcSchluessel.substr(8));
  struct Fall {
    std::string text;
    bool gut;
  };
  // 32 bytes leave 2 spare bits in the last of 43 characters: "o" is 0b101000.
  const std::vector<Fall> faelle = {
      {rest, true},
      {rest + "=", false},
      {rest.substr(0, 42), false},
      {rest + "A", false},
      {rest.substr(0, 42) + "p", false},  // a spare bit set
      {"+" + rest.substr(1), false},
      {"/" + rest.substr(1), false},
      {rest.substr(0, 20) + " " + rest.substr(21), false},
      {rest.substr(0, 42) + "\n", false},
      {"", false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    // An accepted text must re-encode to exactly itself, so any spelling that decodes must be the
    // one canonical form of those 32 bytes.
    auto bytes = dekodiereKanonisch(f.text, 32);
    EXPECT_EQ(bytes.has_value(), f.gut);
    if (bytes) {
      EXPECT_EQ(kodiereBase64url(*bytes), f.text);
    }
  }
}

TEST(Schluessel, KeyTextFailuresSayWhatIsWrong) {
  const std::string rest(rfcSchluessel.substr(8));
  struct Fall {
    std::string text;
    std::string meldung;
  };
  // The first two cases fail the prefix check, which is case-sensitive. The last two pass it and
  // fail only at decoding.
  const std::vector<Fall> faelle = {
      {"ED25519:" + rest, "öffentlicher Schlüssel muss mit \"ed25519:\" beginnen"},
      {rest, "öffentlicher Schlüssel muss mit \"ed25519:\" beginnen"},
      {"ed25519:" + rest + "=", "öffentlicher Schlüssel ist kein kanonisches base64url mit 32 Bytes"},
      {"ed25519:" + rest.substr(0, 42), "öffentlicher Schlüssel ist kein kanonisches base64url mit 32 Bytes"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text);
    auto pub = LiesOeffentlichenSchluessel(f.text);
    ASSERT_FALSE(pub);
    EXPECT_EQ(pub.error().text(), f.meldung);
  }
}

TEST(Schluessel, IDIsAlwaysSixteenLowerCaseHexDigits) {
  // Twenty fresh random keys, so the length and alphabet of the ID cannot hold by chance for one
  // key only.
  for (int i = 0; i < 20; ++i) {
    Testschluessel k;
    SCOPED_TRACE(k.text());
    ASSERT_EQ(k.id().size(), 16u);
    EXPECT_EQ(k.id().find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(Schluesselbund, FailuresAreAllRecognisableAsMissingKeys) {
  Testschluessel a;
  const std::string kein(ErrKeinePruefschluessel.Text);
  struct Fall {
    std::string haupt, reserve, meldung;
  };
  // An empty, invalid or duplicated key always yields ErrKeinePruefschluessel. An invalid key adds
  // its role and its own reading error in parentheses.
  const std::vector<Fall> faelle = {
      {"", a.text(), kein},
      {a.text(), "", kein},
      {"", "", kein},
      {"ED25519:" + a.text().substr(8), a.text(),
       kein + " (Hauptschlüssel ungültig: öffentlicher Schlüssel muss mit \"ed25519:\" beginnen)"},
      {std::string(rfcSchluessel), a.text() + "=",
       kein + " (Reserveschlüssel ungültig: öffentlicher Schlüssel ist kein kanonisches base64url mit 32 "
              "Bytes)"},
      {a.text(), a.text(), kein + " (Haupt- und Reserveschlüssel sind gleich)"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.haupt + " | " + f.reserve);
    auto bund = NeuerSchluesselbund(f.haupt, f.reserve);
    ASSERT_FALSE(bund);
    EXPECT_TRUE(ist(bund.error(), ErrKeinePruefschluessel));
    EXPECT_EQ(bund.error().text(), f.meldung);
  }
}

TEST(Schluesselbund, HoldsMainThenReserveWithRolesAndIDs) {
  Testschluessel haupt, reserve;
  auto bund = NeuerSchluesselbund(haupt.text(), reserve.text());
  ASSERT_TRUE(bund) << bund.error().text();
  // IDs gives the pair in the order main, reserve.
  EXPECT_EQ(bund->IDs(), std::make_pair(haupt.id(), reserve.id()));
  EXPECT_EQ(bund->haupt().Rolle, kern::Rolle::Haupt);
  EXPECT_EQ(bund->reserve().Rolle, kern::Rolle::Reserve);
  EXPECT_EQ(SchluesselText(bund->reserve().Pub), reserve.text());
}

class PruefeSignaturTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The assertion in SetUp stops the test before it can reach an empty bund; the bundle is moved
    // out of its Resultat into the optional.
    auto b = NeuerSchluesselbund(haupt.text(), reserve.text());
    ASSERT_TRUE(b) << b.error().text();
    bund.emplace(std::move(*b));
  }

  // Checks the fixture's fixed manifest, with no blocked IDs unless a list is passed.
  Resultat<Rolle> pruefe(std::string_view sig, const std::vector<std::string>& gesperrt = {}) const {
    return bund->PruefeSignatur(manifest, sig, gesperrt);
  }

  Testschluessel haupt, reserve, fremd;
  std::optional<Schluesselbund> bund;
  const std::string manifest = "{\n  \"schema\": 1,\n  \"release\": \"2024-05\"\n}\n";
};

TEST_F(PruefeSignaturTest, AcceptsEitherKeyAndNamesItsRole) {
  auto h = pruefe(haupt.signaturdatei(manifest));
  ASSERT_TRUE(h) << h.error().text();
  EXPECT_EQ(*h, Rolle::Haupt);
  auto r = pruefe(reserve.signaturdatei(manifest));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, Rolle::Reserve);
}

TEST_F(PruefeSignaturTest, FailuresCarryTheirMessageAfterTheCommonPrefix) {
  const std::string gut = haupt.signaturdatei(manifest);
  auto veraendert = [&](std::size_t stelle, char zeichen) {
    std::string s = gut;
    s[stelle] = zeichen;
    return s;
  };
  // Raise the lowest spare bit of the last signature character (64 bytes leave 4).
  const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // A signature file is 104 bytes: a 16-character ID, a space at 16, 86 signature characters at 17
  // to 102 and LF at 103. Its 86 characters carry 516 bits for 64 bytes, which leaves 4 spare
  // bits.
  const char letztes = gut[102];
  // A canonical signature has its spare bits clear, so OR-ing 1 into the character's 6-bit value
  // always changes it; 'A' (0) becomes 'B' (1).
  const char mitSpareBit = alphabet[alphabet.find(letztes) | 1];
  std::string crlf = gut;
  // Putting CR before the final LF makes 105 bytes, so the length check reports before the format
  // check.
  crlf.insert(103, "\r");
  std::string grossID = gut;
  for (std::size_t i = 0; i < 16; ++i) grossID[i] = static_cast<char>(std::toupper(grossID[i]));
  // Upper-casing changes only the letters a to f. An ID of digits alone stays the same and would
  // verify, so that case is added only when letters are present.
  const bool hatBuchstaben = grossID.substr(0, 16) != gut.substr(0, 16);
  const std::string format = "manifest.json.sig hat nicht das Format „Schlüssel-ID Leerzeichen Signatur LF“";
  const std::string base64 = "Signatur in manifest.json.sig ist kein kanonisches base64url mit 64 Bytes";

  struct Fall {
    std::string name, sig, detail;
  };
  // Read from these cases, the checks run in this order: length, format, ID lookup, base64
  // decoding, match. A signature file made under another key's ID is reported with the role and ID
  // it claims.
  std::vector<Fall> faelle = {
      {"CR LF", crlf, "manifest.json.sig hat 105 statt 104 Bytes"},
      {"leer", "", "manifest.json.sig hat 0 statt 104 Bytes"},
      {"ohne LF", gut.substr(0, 103), "manifest.json.sig hat 103 statt 104 Bytes"},
      {"Tab an 16", veraendert(16, '\t'), format},
      {"CR an 103", veraendert(103, '\r'), format},
      {"fremder Schlüssel", fremd.signaturdatei(manifest),
       "unbekannte Schlüssel-ID \"" + fremd.id() + "\" in manifest.json.sig"},
      {"Standardalphabet +", veraendert(40, '+'), base64},
      {"Standardalphabet /", veraendert(41, '/'), base64},
      {"Spare-Bit", veraendert(102, mitSpareBit), base64},
      {"Padding", gut.substr(0, 101) + "==\n", base64},
      {"Reserve unter Haupt-ID", reserve.signaturdatei(manifest, haupt.id()),
       "Signatur (Hauptschlüssel, Schlüssel-ID " + haupt.id() + ") passt nicht zum Manifest"},
      // Where several things are wrong, the earlier check speaks.
      {"Tab an 16 und fremde ID", "0000000000000000\t" + gut.substr(17), format},
      {"fremde ID und Standardalphabet", "0000000000000000" + veraendert(40, '+').substr(16),
       "unbekannte Schlüssel-ID \"0000000000000000\" in manifest.json.sig"},
      {"Haupt unter Reserve-ID", haupt.signaturdatei(manifest, reserve.id()),
       "Signatur (Reserveschlüssel, Schlüssel-ID " + reserve.id() + ") passt nicht zum Manifest"},
  };
  if (hatBuchstaben) {
    faelle.push_back({"ID in Großbuchstaben", grossID,
                      "unbekannte Schlüssel-ID \"" + grossID.substr(0, 16) + "\" in manifest.json.sig"});
  }
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    auto rolle = pruefe(f.sig);
    ASSERT_FALSE(rolle);
    EXPECT_TRUE(ist(rolle.error(), ErrSignatur));
    EXPECT_EQ(rolle.error().text(), signaturPraefix + f.detail);
  }
}

TEST_F(PruefeSignaturTest, ChangedManifestBytesNoLongerVerify) {
  const std::string sig = reserve.signaturdatei(manifest);
  std::string crlf;
  // Turns each LF into CR LF, so the text reads the same but its bytes differ.
  for (char c : manifest) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string einByte = manifest;
  // Byte 5 is the 's' of "schema". Flipping its low bit gives 'r'.
  einByte[5] ^= 0x01;
  // CRLF line ends, one flipped bit, one trailing space, one missing first byte: each changes the
  // bytes, and each must fail as a mismatch under the reserve key.
  for (const std::string& anders : {crlf, einByte, manifest + " ", manifest.substr(1)}) {
    SCOPED_TRACE(anders);
    auto rolle = bund->PruefeSignatur(anders, sig, {});
    ASSERT_FALSE(rolle);
    EXPECT_EQ(rolle.error().text(), signaturPraefix + "Signatur (Reserveschlüssel, Schlüssel-ID " +
                                        reserve.id() + ") passt nicht zum Manifest");
  }
}

TEST_F(PruefeSignaturTest, ABlockedMainKeyIsRefusedWhileTheReservePasses) {
  const std::string gesperrtText =
      signaturPraefix +
      "das Manifest ist mit dem Hauptschlüssel signiert; dieser Patcher hat bereits ein gültig mit dem "
      "Reserveschlüssel signiertes Manifest gesehen und lehnt diesen Hauptschlüssel seitdem ab";
  // An unrelated ID beside the main ID shows that a match anywhere in the list blocks the key.
  const std::vector<std::string> gesperrt = {"0000000000000000", haupt.id()};

  auto h = pruefe(haupt.signaturdatei(manifest), gesperrt);
  ASSERT_FALSE(h);
  EXPECT_TRUE(ist(h.error(), ErrSignatur));
  EXPECT_EQ(h.error().text(), gesperrtText);

  auto r = pruefe(reserve.signaturdatei(manifest), gesperrt);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, Rolle::Reserve);

  // A broken signature under the blocked key reports the mismatch, not the block.
  auto falsch = bund->PruefeSignatur(manifest + "x", haupt.signaturdatei(manifest), gesperrt);
  ASSERT_FALSE(falsch);
  EXPECT_NE(falsch.error().text().find("passt nicht zum Manifest"), std::string::npos);
}

TEST_F(PruefeSignaturTest, UnrelatedBlockedIDsChangeNothing) {
  // Upper-case copy of the main ID, used to show that the blocked list is compared exactly and not
  // case-insensitively.
  const std::string upper = [&] {
    std::string s = haupt.id();
    for (auto& c : s) c = static_cast<char>(std::toupper(c));
    return s;
  }();
  // The lists are empty, an unknown ID, the reserve ID, the main ID with a trailing space, and the
  // upper-cased main ID. None of them stops either key, so matching does no trimming or case
  // folding, and listing the reserve ID here does not block it.
  const std::vector<std::vector<std::string>> listen = {
      {}, {"0123456789abcdef"}, {reserve.id()}, {haupt.id() + " "}, {upper}};
  for (const auto& liste : listen) {
    SCOPED_TRACE(testing::PrintToString(liste));
    auto h = pruefe(haupt.signaturdatei(manifest), liste);
    ASSERT_TRUE(h) << h.error().text();
    EXPECT_EQ(*h, Rolle::Haupt);
    auto r = pruefe(reserve.signaturdatei(manifest), liste);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, Rolle::Reserve);
  }
}

}  // namespace
}  // namespace kelvora::kern
