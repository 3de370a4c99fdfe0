/*
 * Opens GTK's native folder chooser through the function table that gtkBereit hands back. It
 * starts the chooser in the remembered folder or the home folder, then blocks in the dialog's own
 * run until the user answers. Accepting yields the chosen local path, cancelling or closing the
 * dialog yields an empty string, and any other answer, or a choice without a local path, becomes
 * an error.
 */
#include "fenster/ordner.hpp"

#include "fenster/gtkapi_gtk.hpp"
#include "fenster/startordner.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora::fenster {

std::function<kern::Resultat<std::string>(Besitzer, std::string_view)> ordnerDialog = WaehleOrdner;

kern::Resultat<std::string> WaehleOrdner(Besitzer besitzer, std::string_view start) {
  auto bereit = gtkBereit();
  if (!bereit) return kern::fehler("Ordnerdialog nicht verfügbar (%v)", bereit.error());
  const GtkApi& api = **bereit;

  // The native form uses the desktop's portal where one runs and GTK's own
  // dialog elsewhere.
  GtkFileChooserNative* dialog =
      api.gtk_file_chooser_native_new("Orvandel-Ordner wählen (Ordner mit ovgame.exe)", besitzer,
                                      GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Ordner wählen", "Abbrechen");
  if (dialog == nullptr) return kern::Fehler::neu("Ordnerdialog nicht verfügbar (kein Dialogobjekt)");
  auto* waehler = reinterpret_cast<GtkFileChooser*>(dialog);

  const char* heim = api.g_get_home_dir();
  // With no remembered folder, or one that is no longer a directory, the home folder is used; a
  // null home gives "" and then no start folder is set.
  const std::string anfang = systemText(Startordner(start, heim != nullptr ? heim : ""));
  if (!anfang.empty()) api.gtk_file_chooser_set_current_folder(waehler, anfang.c_str());

  const gint antwort = api.gtk_native_dialog_run(reinterpret_cast<GtkNativeDialog*>(dialog));
  kern::Resultat<std::string> ergebnis = std::string();
  if (antwort == GTK_RESPONSE_ACCEPT) {
    if (gchar* pfad = api.gtk_file_chooser_get_filename(waehler)) {
      ergebnis = std::string(pfad);
      api.g_free(pfad);
    } else {
      // A location without a local path, such as a network share the
      // desktop has not mounted.
      gchar* uri = api.gtk_file_chooser_get_uri(waehler);
      ergebnis = kern::fehler("gewählter Ordner ist kein Dateisystemordner (%s)", uri ? uri : "");
      api.g_free(uri);
    }
  } else if (antwort != GTK_RESPONSE_CANCEL && antwort != GTK_RESPONSE_DELETE_EVENT) {
    ergebnis = kern::fehler("Ordnerdialog fehlgeschlagen (Antwort %d)", static_cast<int>(antwort));
  }
  // Released on every path that reached the run, after the chosen path has been copied out and
  // freed.
  api.g_object_unref(dialog);
  return ergebnis;
}

}  // namespace kelvora::fenster
