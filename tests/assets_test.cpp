/*
 * Tests the lookup of the embedded web page. `Datei` cleans a requested path, looks it up in the
 * table `Dateien`, and returns a `Fund`: a found flag, a MIME type and a view of the embedded
 * bytes. `mimeTyp` maps a name to a type by its last extension. The third test checks that the
 * table holds exactly the six page files, with no duplicates and no empty entries.
 */
#include "assets/assets.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kelvora::assets {
namespace {

struct Fall {
  std::string name;
  // typ is the expected MIME type and stays empty when the lookup must fail.
  std::string erwartet;  // path of the embedded file, or empty for "not found"
  std::string typ;
};

TEST(Assets, FileCleansThePathAndFindsOnlyFiles) {
  // ".." can't climb above the root ("/../app.js" finds app.js), and repeated slashes and "."
  // segments collapse. A folder name, a wrong-case name, a backslash separator and a name with an
  // embedded NUL (the 8-byte string) all fail, while a trailing slash after a file still finds it.
  const std::vector<Fall> faelle = {
      {"", "index.html", "text/html; charset=utf-8"},
      {"/", "index.html", "text/html; charset=utf-8"},
      {"index.html", "index.html", "text/html; charset=utf-8"},
      {"app.js", "app.js", "text/javascript; charset=utf-8"},
      {"/../app.js", "app.js", "text/javascript; charset=utf-8"},
      {"./app.js", "app.js", "text/javascript; charset=utf-8"},
      {"fonts/../app.js", "app.js", "text/javascript; charset=utf-8"},
      {"../../../../etc/passwd", "", ""},
      {"//fonts//./OFL.txt", "fonts/OFL.txt", "text/plain; charset=utf-8"},
      // Only "/" separates, on every system.
      {"fonts\\OFL.txt", "", ""},
      {"/..\\app.js", "", ""},
      {"app.css", "app.css", "text/css; charset=utf-8"},
      {"hero.jpg", "hero.jpg", "image/jpeg"},
      {"fonts/Cinzel-wght.ttf", "fonts/Cinzel-wght.ttf", "font/ttf"},
      {"fonts/OFL.txt", "fonts/OFL.txt", "text/plain; charset=utf-8"},
      {"fonts", "", ""},
      {"fonts/", "", ""},
      {"APP.JS", "", ""},
      {"app.js/", "app.js", "text/javascript; charset=utf-8"},
      {"app", "", ""},
      {"fehlt.html", "", ""},
      {std::string("app.js\0x", 8), "", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE("name " + f.name);
    const Fund fund = Datei(f.name);
    // A miss must report both an empty type and empty content, not just Gefunden false.
    EXPECT_EQ(fund.Gefunden, !f.erwartet.empty());
    EXPECT_EQ(fund.Typ, f.typ);
    if (f.erwartet.empty()) {
      EXPECT_TRUE(fund.Inhalt.empty());
      continue;
    }
    // The content is the embedded file's own bytes, not a copy of them.
    bool gesehen = false;
    // gesehen confirms the expected path really is in the table, so a wrong expectation can't pass
    // silently.
    for (const EingebetteteDatei& d : Dateien) {
      if (d.Pfad != f.erwartet) continue;
      gesehen = true;
      // Equal data pointers prove that Inhalt views the embedded storage itself.
      EXPECT_EQ(fund.Inhalt.data(), d.Inhalt.data());
      EXPECT_EQ(fund.Inhalt.size(), d.Inhalt.size());
    }
    EXPECT_TRUE(gesehen);
  }
}

// Only the text after the final dot in the last path segment counts, and matching is
// case-sensitive: "bild.JPG" and "bild.jpeg" fall back to octet-stream, while ".js" alone still
// counts as an extension.
TEST(Assets, MimeTypeFollowsTheLastExtension) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"a.html", "text/html; charset=utf-8"},
      {"a.min.js", "text/javascript; charset=utf-8"},
      {"x/y.css", "text/css; charset=utf-8"},
      {"bild.jpg", "image/jpeg"},
      {"bild.JPG", "application/octet-stream"},
      {"bild.jpeg", "application/octet-stream"},
      {"schrift.ttf", "font/ttf"},
      {"lies.txt", "text/plain; charset=utf-8"},
      {"ohne", "application/octet-stream"},
      {"ordner.js/ohne", "application/octet-stream"},
      {".js", "text/javascript; charset=utf-8"},
      {"", "application/octet-stream"},
  };
  for (const auto& [name, typ] : faelle) {
    SCOPED_TRACE(name);
    EXPECT_EQ(mimeTyp(name), typ);
  }
}

TEST(Assets, ThePageIsBuiltInCompletely) {
  std::set<std::string> pfade;
  for (const EingebetteteDatei& d : Dateien) {
    SCOPED_TRACE(std::string(d.Pfad));
    EXPECT_FALSE(d.Inhalt.empty());
    // insert(...).second is false when the path was already present, which flags a doubled entry.
    EXPECT_TRUE(pfade.insert(std::string(d.Pfad)).second) << "doubled";
  }
  EXPECT_EQ(pfade, (std::set<std::string>{"index.html", "app.js", "app.css", "hero.jpg",
                                          "fonts/Cinzel-wght.ttf", "fonts/OFL.txt"}));

  // The binary files arrive byte for byte: their signatures stand at the start
  // and the JPEG's end marker at the very end.
  const std::string_view bild = Datei("hero.jpg").Inhalt;
  // At least 4 bytes, so that the 3-byte head and the 2-byte tail below read distinct bytes of a
  // real file.
  ASSERT_GE(bild.size(), 4u);
  EXPECT_EQ(bild.substr(0, 3), std::string_view("\xFF\xD8\xFF", 3));
  EXPECT_EQ(bild.substr(bild.size() - 2), std::string_view("\xFF\xD9", 2));
  EXPECT_EQ(Datei("fonts/Cinzel-wght.ttf").Inhalt.substr(0, 4), std::string_view("\0\1\0\0", 4));
  EXPECT_NE(Datei("fonts/OFL.txt").Inhalt.find("SIL OPEN FONT LICENSE Version 1.1"), std::string_view::npos);
}

}  // namespace
}  // namespace kelvora::assets
