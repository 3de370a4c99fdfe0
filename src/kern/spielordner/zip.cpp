/*
 * Opens the release ZIP read-only and checks each central-directory entry in index order: its
 * name, that it is not a duplicate, its file type, compression, encryption and size against the
 * manifest. Each entry that passes goes to entpackeEintrag, which streams it into a temporary
 * file. The staged paths collect in a Gestaged map keyed by manifest name. An Aufschub deletes all
 * of them if any check fails, and it is disarmed only once every manifest file has been found. The
 * manifest.json entry is checked like the others but is never staged.
 */
#include "kern/spielordner/zip.hpp"

#include <sys/stat.h>

#include <memory>
#include <set>

#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/zip_eintrag.hpp"
#include "kern/spielordner/zip_name.hpp"
#include "kern/system/dateisystem.hpp"

namespace kelvora::kern {

// The map is cleared afterwards, so a second call deletes nothing.
void Gestaged::Entferne() {
  for (const auto& [name, pfad] : *this) (void)entfernen(pfad);
  clear();
}

std::string zipFehlerText(int code) {
  zip_error_t fehler;
  zip_error_init_with_code(&fehler, code);
  // The wording is copied into a std::string before zip_error_fini releases the error's storage.
  std::string text = zip_error_strerror(&fehler);
  zip_error_fini(&fehler);
  return text;
}

namespace {

constexpr std::string_view ManifestImZip = "manifest.json";

// The file type that the ZIP records for an entry: a Unix mode in the high
// half of the external attributes, or the MS-DOS directory bit.
bool istNormaleDatei(zip_t* archiv, zip_uint64_t index, std::string_view name) {
  // By ZIP convention a name ending in '/' is a directory entry, so it is refused before its
  // attributes are read.
  if (!name.empty() && name.back() == '/') return false;
  zip_uint8_t system = 0;
  zip_uint32_t attribute = 0;
  // An entry whose attributes cannot be read counts as not regular.
  if (zip_file_get_external_attributes(archiv, index, 0, &system, &attribute) != 0) return false;
  constexpr zip_uint32_t dosVerzeichnis = 0x10;
  switch (system) {
    case ZIP_OPSYS_UNIX:
    case ZIP_OPSYS_OS_X: {
      // The Unix mode sits in the high 16 bits. For example, 0x81A40000 gives mode 0100644, which
      // S_ISREG accepts. A mode with no type bits falls back to the DOS directory bit.
      auto modus = static_cast<mode_t>(attribute >> 16);
      if ((modus & S_IFMT) != 0) return S_ISREG(modus);
      return (attribute & dosVerzeichnis) == 0;
    }
    case ZIP_OPSYS_DOS:
    case ZIP_OPSYS_WINDOWS_NTFS:
    case ZIP_OPSYS_VFAT:
      return (attribute & dosVerzeichnis) == 0;
    // Attributes from other systems are not interpreted, so such an entry is taken as a regular
    // file.
    default:
      return true;
  }
}

// Checks one entry and stages it unless it is the ignored manifest copy.
Status pruefeUndEntpacke(zip_t* archiv, zip_uint64_t index, const Manifest& m, const std::string& ordner,
                         std::set<std::string>& gesehen, Gestaged& g) {
  const char* roh = zip_get_name(archiv, index, ZIP_FL_ENC_RAW);
  std::string name = roh != nullptr ? roh : "";
  KELVORA_PRUEFE(pruefeZipName(name));
  // A second entry with the same raw name would overwrite the first one's staged path in g.
  if (!gesehen.insert(name).second) return fehler("ZIP enthält %q doppelt", name);
  if (!istNormaleDatei(archiv, index, name)) return fehler("ZIP-Eintrag %q ist keine normale Datei", name);
  // The manifest copy passes the name and type checks but is neither compared nor staged.
  if (name == ManifestImZip) return ok();
  auto [soll, gefunden] = m.Datei(name);
  if (!gefunden) return fehler("unerwartete Datei %q in der ZIP", name);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archiv, index, ZIP_FL_ENC_RAW, &st) != 0) {
    return fehler("%s in der ZIP nicht lesbar: %v", soll.Name, zip_strerror(archiv));
  }
  if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
    return fehler("ZIP-Eintrag %q: Kompressionsverfahren %d nicht unterstützt", name, st.comp_method);
  }
  // Without this check the reader would fail later for want of a password.
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
    return fehler("ZIP-Eintrag %q: Verschlüsselungsverfahren %d nicht unterstützt", name,
                  st.encryption_method);
  }
  // The central directory's size is compared first, so a mismatch is refused before any byte is
  // unpacked. entpackeEintrag counts the real stream again.
  if (st.size != static_cast<zip_uint64_t>(soll.Size)) {
    return fehler("%s in der ZIP hat %d Bytes, Manifest nennt %d", name, st.size, soll.Size);
  }
  // The name enters g only after a successful unpack. A failed entry's temporary file is removed
  // inside entpackeEintrag.
  g[name] = KELVORA_TRY(entpackeEintrag({archiv, index}, soll, ordner));
  return ok();
}

}  // namespace

Resultat<Gestaged> EntpackeGeprueft(const std::string& zipPfad, const Manifest& m,
                                    const std::string& ordner) {
  int code = 0;
  // zip_discard closes the archive without writing anything back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archiv(zip_open(zipPfad.c_str(), ZIP_RDONLY, &code),
                                                        &zip_discard);
  if (!archiv) return fehler("ZIP nicht lesbar: %v", zipFehlerText(code));

  Gestaged g;
  Aufschub aufraeumen([&] { g.Entferne(); });
  std::set<std::string> gesehen;
  zip_int64_t anzahl = zip_get_num_entries(archiv.get(), 0);
  for (zip_int64_t i = 0; i < anzahl; ++i) {
    // The first failing entry ends the loop, and the Aufschub removes everything staged so far.
    KELVORA_PRUEFE(pruefeUndEntpacke(archiv.get(), static_cast<zip_uint64_t>(i), m, ordner, gesehen, g));
  }
  // Entries not in the manifest were already refused in the loop, so passing this check means g
  // covers every manifest file.
  for (const auto& datei : m.Files) {
    if (!g.contains(datei.Name)) return fehler("%s fehlt in der ZIP", datei.Name);
  }
  aufraeumen.aufheben();
  return g;
}

}  // namespace kelvora::kern
