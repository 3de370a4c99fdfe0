#include <iostream>

#include "fenster/dialoge.hpp"
#include "fenster/gtkapi_gtk.hpp"
#include "kern/grundlagen/format.hpp"

namespace kelvora::fenster {

namespace {

constexpr const char* Titel = "Kelvora-Patcher";

// Runs one modal message box and returns the button the user pressed.
gint zeigeBox(const GtkApi& api, Besitzer besitzer, std::string_view text, GtkMessageType art,
              GtkButtonsType knoepfe) {
  const std::string klar = systemText(text);
  GtkWidget* box = api.gtk_message_dialog_new(besitzer, GTK_DIALOG_MODAL, art, knoepfe, "%s", klar.c_str());
  api.gtk_window_set_title(reinterpret_cast<GtkWindow*>(box), Titel);
  // A box of its own, such as an option error before any window, comes up
  // in the middle of the screen rather than wherever the desktop puts it.
  if (besitzer == nullptr) api.gtk_window_set_position(reinterpret_cast<GtkWindow*>(box), GTK_WIN_POS_CENTER);
  const gint antwort = api.gtk_dialog_run(reinterpret_cast<GtkDialog*>(box));
  api.gtk_widget_destroy(box);
  return antwort;
}

}  // namespace

std::string systemText(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "?";
  auto api = ladeNurGtk();
  if (!api) return std::string(text);
  if ((*api)->g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::string(text);
  gchar* gueltig = (*api)->g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string klar(gueltig);
  (*api)->g_free(gueltig);
  return klar;
}

void Meldung(Besitzer besitzer, std::string_view text, bool fehler) {
  // GTK alone suffices: the box also tells a player that the web view's libraries are missing.
  auto api = nurGtkBereit();
  if (!api) {
    std::cerr << text << std::endl;
    return;
  }
  zeigeBox(**api, besitzer, text, fehler ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, GTK_BUTTONS_OK);
}

bool frage(Besitzer besitzer, std::string_view text) {
  auto api = nurGtkBereit();
  if (!api) return false;
  return zeigeBox(**api, besitzer, text, GTK_MESSAGE_WARNING, GTK_BUTTONS_YES_NO) == GTK_RESPONSE_YES;
}

kern::Status oeffneLink(std::string_view url) {
  auto api = ladeNurGtk();
  if (!api) return kern::fehler("Link nicht zu öffnen: %w", api.error());
  GError* fehler = nullptr;
  const std::string adresse = systemText(url);
  if (!(*api)->g_app_info_launch_default_for_uri(adresse.c_str(), nullptr, &fehler)) {
    std::string grund = fehler != nullptr ? fehler->message : "unbekannter Grund";
    if (fehler != nullptr) (*api)->g_error_free(fehler);
    return kern::Fehler::neu(grund);
  }
  return kern::ok();
}

}  // namespace kelvora::fenster
