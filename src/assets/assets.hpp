// The page files built into the executable and their one lookup. The window
// serves them to the web view and the controller reads the font licence from
// them; nothing beside the program is read, so nothing can be swapped there.
#pragma once

#include <span>
#include <string_view>

namespace kelvora::assets {

// One embedded file: its slash-separated path below the page root and its bytes.
struct EingebetteteDatei {
  std::string_view Pfad;
  std::string_view Inhalt;
};

// The embedded file set, fixed at build time and read-only for the whole run.
// Folders ("fonts") are not entries of their own.
extern const std::span<const EingebetteteDatei> Dateien;

// What `Datei` found. Without a find the content and the type are empty.
struct Fund {
  std::string_view Inhalt;
  std::string_view Typ;
  bool Gefunden = false;
};

// The file that a request path names. The path is cleaned below a root first,
// so "..", "." and doubled slashes never reach above the file set; the empty
// path means "index.html". Names are case-sensitive; a folder is not a file.
// Safe to call from any thread.
Fund Datei(std::string_view name);

// The content type for a file name, by the extension of its last element
// (from the last "." to the end, compared exactly).
std::string_view mimeTyp(std::string_view name);

}  // namespace kelvora::assets
