// The resources of the Windows executables, read back from the built files
// with MinGW's windres as a compiled resource file: the icon groups the shell
// and the window show, the version record and the application manifest.
// It is registered only in a test tree that knows the Windows tree, which
// passes KELVORA_TEST_WINDOWS_PATCHER (and KELVORA_TEST_ATTRAPPE_PATCHER for
// the test copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hilfe/programmlauf.hpp"
#include "hilfe/temp_ordner.hpp"

namespace kelvora {
namespace {

namespace fs = std::filesystem;

// Numeric resource types as they appear in .res headers: icon image, icon group, version record
// and manifest. Entries are looked up by type and numeric id.
constexpr int rtIcon = 3, rtGroupIcon = 14, rtVersion = 16, rtManifest = 24;

// Reads four bytes at i as a little-endian value, and i + 3 must lie inside d. The top byte is
// widened to uint32_t before its shift, so a byte of 0x80 or more never lands in the sign bit of
// an int.
uint32_t wort32(const std::string& d, size_t i) {
  return static_cast<uint8_t>(d[i]) | static_cast<uint8_t>(d[i + 1]) << 8 |
         static_cast<uint8_t>(d[i + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d[i + 3])) << 24;
}
// Little-endian 16-bit read of the bytes at i and i + 1, so the bytes FF FF give 0xFFFF.
uint16_t wort16(const std::string& d, size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[i]) | static_cast<uint8_t>(d[i + 1]) << 8);
}

// A .res file's entries by (type, name), both numeric here; named entries are skipped.
using Ressourcen = std::map<std::pair<int, int>, std::string>;

// Each entry starts with its data size and header size, then its type and name, each written as
// 0xFFFF plus a number when numeric. The data starts header-size bytes into the entry, and the
// next entry begins at the following 4-byte boundary. For example, an entry at 0 with a 32-byte
// header and no data is followed by one at (0 + 32 + 0 + 3) & ~3 = 32. Entries without data are
// not stored, and a repeated key keeps the later data.
Ressourcen liesRes(const std::string& d) {
  Ressourcen r;
  size_t i = 0;
  // 32 bytes is the header of an entry with a numeric type and a numeric name, the shortest header
  // this reads.
  while (i + 32 <= d.size()) {
    const uint32_t groesse = wort32(d, i), kopf = wort32(d, i + 4);
    const bool nummern = wort16(d, i + 8) == 0xFFFF && wort16(d, i + 12) == 0xFFFF;
    if (nummern && groesse > 0) r[{wort16(d, i + 10), wort16(d, i + 14)}] = d.substr(i + kopf, groesse);
    i = (i + kopf + groesse + 3) & ~size_t{3};
  }
  return r;
}

// Turns ASCII into UTF-16LE by appending a zero byte to each character, so "ab" becomes "a\0b\0".
// This holds only below 0x80.
std::string utf16(const std::string& ascii) {
  std::string aus;
  for (char c : ascii) aus += {c, '\0'};
  return aus;
}

// The value of `schluessel` in the version record's string table, as UTF-16LE.
std::string versionsWert(const std::string& block, const std::string& schluessel) {
  // Searching with the two-byte terminator keeps a key from matching the front of a longer key.
  const size_t stelle = block.find(utf16(schluessel) + std::string(2, '\0'));
  // This marker has seven bytes, while every expected value is UTF-16 of even length, so a missing
  // key always fails the comparison.
  if (stelle == std::string::npos) return "(fehlt)";
  // The value starts at the first 4-byte boundary after the key's terminator, counted from the
  // block start. For "FileVersion" found at 100, that is (100 + 22 + 2 + 3) & ~3 = 124.
  size_t i = (stelle + 2 * schluessel.size() + 2 + 3) & ~size_t{3};
  std::string wert;
  // Copies two-byte units up to a zero unit, which is left out of the result, or up to the end of
  // the block.
  for (; i + 1 < block.size() && wort16(block, i) != 0; i += 2) wert += block.substr(i, 2);
  return wert;
}

// UTF-8 to UTF-16LE for the texts with umlauts and dashes.
std::string utf16Von(const std::u16string& text) {
  std::string aus;
  // Each UTF-16 unit becomes its low byte and then its high byte, so the dash U+2013 gives the
  // bytes 13 20.
  for (char16_t c : text) aus += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return aus;
}

TEST(WindowsRessourcen, IconsVersionAndManifestInBothExecutables) {
  std::vector<std::string> exes;
  // An unset or empty variable is skipped, so either executable may be absent but not both.
  for (const char* name : {"KELVORA_TEST_WINDOWS_PATCHER", "KELVORA_TEST_ATTRAPPE_PATCHER"}) {
    if (const char* wert = std::getenv(name); wert != nullptr && *wert != '\0') exes.emplace_back(wert);
  }
  ASSERT_FALSE(exes.empty()) << "needs the Windows patcher in KELVORA_TEST_WINDOWS_PATCHER";
  test::TempOrdner tmp;
  for (const std::string& exe : exes) {
    SCOPED_TRACE(exe);
    ASSERT_TRUE(fs::exists(exe));
    const fs::path res = tmp / (fs::path(exe).stem().string() + ".res");
    const test::Lauf lauf =
        test::fuehreAus("/usr/bin/x86_64-w64-mingw32-windres", {"-i", exe, "-O", "res", "-o", res.string()});
    ASSERT_EQ(lauf.code, 0) << lauf.fehler;
    const Ressourcen r = liesRes(test::leseDatei(res));

    // Two icon groups with the same five PNG images: 256 (written as 0), 64, 48, 32 and 16 pixels.
    std::vector<std::string> bilderJeGruppe;
    for (int gruppe : {2, 32512}) {
      SCOPED_TRACE(gruppe);
      ASSERT_TRUE(r.contains({rtGroupIcon, gruppe}));
      const std::string& g = r.at({rtGroupIcon, gruppe});
      ASSERT_GE(g.size(), 6u);
      // A group is a 6-byte header with the image count at offset 4, followed by one 14-byte entry
      // per image: width, height, bit count at 6, image size at 8 and icon id at 12.
      ASSERT_EQ(wort16(g, 4), 5) << "images in the group";
      ASSERT_EQ(g.size(), 6u + 5 * 14);
      std::string bilder;
      std::vector<int> breiten;
      for (int k = 0; k < 5; ++k) {
        const size_t e = 6 + 14 * k;
        const int breite = static_cast<uint8_t>(g[e]), hoehe = static_cast<uint8_t>(g[e + 1]);
        breiten.push_back(breite);
        EXPECT_EQ(hoehe, breite);
        EXPECT_EQ(wort16(g, e + 6), 32) << "bits per pixel";
        const int id = wort16(g, e + 12);
        ASSERT_TRUE(r.contains({rtIcon, id}));
        const std::string& bild = r.at({rtIcon, id});
        EXPECT_EQ(bild.substr(0, 8), "\x89PNG\r\n\x1a\n") << "image " << k << " is not PNG-compressed";
        // The size recorded in the group entry must equal the byte count of the icon resource it
        // names.
        EXPECT_EQ(wort32(g, e + 8), bild.size());
        bilder += bild;
      }
      std::sort(breiten.begin(), breiten.end());
      EXPECT_EQ(breiten, (std::vector<int>{0, 16, 32, 48, 64}));
      bilderJeGruppe.push_back(bilder);
    }
    // The images are joined in entry order, so this equality also needs both groups to list them
    // in the same order.
    EXPECT_TRUE(bilderJeGruppe.at(0) == bilderJeGruppe.at(1)) << "both groups show the same images";
    // Group 2 comes first, so the shell shows it for the file.
    for (const auto& [schluessel, inhalt] : r) {
      if (schluessel.first == rtGroupIcon) {
        EXPECT_EQ(schluessel.second, 2);
        break;
      }
    }

    ASSERT_TRUE(r.contains({rtVersion, 1}));
    const std::string& v = r.at({rtVersion, 1});
    // The version words are read at fixed offsets after these marker bytes.
    const size_t fest = v.find("\xBD\x04\xEF\xFE");
    ASSERT_NE(fest, std::string::npos);
    // Each version is a high and a low 32-bit word, each holding two 16-bit parts, so 0x00010000
    // followed by 0 reads as 1.0.0.0.
    EXPECT_EQ(wort32(v, fest + 8), 0x00010000u) << "file version 1.0.0.0";
    EXPECT_EQ(wort32(v, fest + 12), 0u);
    EXPECT_EQ(wort32(v, fest + 16), 0x00010000u) << "product version 1.0.0.0";
    EXPECT_EQ(wort32(v, fest + 20), 0u);
    // The string table key must end in its terminator, and its hex digits name the same pair that
    // Translation holds below.
    EXPECT_NE(v.find(utf16("040704B0") + std::string(2, '\0')), std::string::npos);
    const std::vector<std::pair<std::string, std::u16string>> texte = {
        {"FileDescription", u"Kelvora-Patcher – deutsche Clientdateien"},
        {"FileVersion", u"1.0.0"},
        {"ProductVersion", u"1.0.0"},
        {"InternalName", u"Kelvora-Patcher"},
        {"OriginalFilename", u"Kelvora-Patcher.exe"},
        {"ProductName", u"Kelvora Revidur Patcher"},
    };
    for (const auto& [schluessel, wert] : texte) {
      EXPECT_TRUE(versionsWert(v, schluessel) == utf16Von(wert)) << schluessel;
    }
    const size_t uebersetzung = v.find(utf16("Translation") + std::string(2, '\0'));
    ASSERT_NE(uebersetzung, std::string::npos);
    // The value follows "Translation" (11 characters, 22 bytes, plus a 2-byte terminator) at the
    // next 4-byte boundary, just as in versionsWert.
    const size_t werte = (uebersetzung + 2 * 11 + 2 + 3) & ~size_t{3};
    EXPECT_EQ(wort16(v, werte), 0x0407);
    EXPECT_EQ(wort16(v, werte + 2), 0x04B0);

    ASSERT_TRUE(r.contains({rtManifest, 1}));
    const std::string& m = r.at({rtManifest, 1});
    // Each text is only searched for as a substring, so neither its order nor the surrounding XML
    // is checked.
    for (const char* teil :
         {"name=\"KelvoraGermany.Patcher\"", "version=\"1.0.0.0\"", "processorArchitecture=\"amd64\"",
          "Kelvora-Patcher", "level=\"asInvoker\"", "uiAccess=\"false\"",
          "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "true/pm", "PerMonitorV2, PerMonitor", "longPathAware",
          "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\""}) {
      EXPECT_NE(m.find(teil), std::string::npos) << teil << " not in the manifest:\n" << m;
    }
  }
}

}  // namespace
}  // namespace kelvora
