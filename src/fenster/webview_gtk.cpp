// The web view in the window: its own data folder, the page's scheme served
// from memory, a content filter and a dead-end proxy so that nothing leaves
// the machine, the message bridge, and the page's commands carried to the
// controller and their replies back.
#include "fenster/webview_gtk.hpp"

#include "fenster/antwort_gtk.hpp"
#include "fenster/bruecke.hpp"
#include "fenster/dialoge.hpp"
#include "fenster/fenster.hpp"
#include "fenster/fensterthread.hpp"
#include "fenster/seite.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::fenster {

namespace {

constexpr const char* HandlerName = "kelvora";
// A loopback port where nothing listens: should a request get past the
// content filter, it finds no way out.
constexpr const char* TotesProxy = "http://127.0.0.1:9";

void fehlerMelden(Fenster& f, std::string_view text) {
  Meldung(reinterpret_cast<GtkWindow*>(f.Hauptfenster),
          kern::format(
              "Fehler der Fensteroberfläche (WebKitGTK): %s\n\nDer Patcher funktioniert auch mit --konsole.",
              text),
          true);
}

void beiNachricht(WebKitUserContentManager*, WebKitJavascriptResult* ergebnis, gpointer daten) {
  Fenster& f = *static_cast<Fenster*>(daten);
  const GtkApi& api = gtk();
  // Only the page's own document may command the patcher: the view must show
  // the page, and the message must have come through the bridge of its top
  // frame, not from a frame inside it.
  const char* quelle = f.WebView != nullptr ? api.webkit_web_view_get_uri(f.WebView) : nullptr;
  if (quelle == nullptr || !vonEigenerSeite(quelle)) return;
  JSCValue* wert = api.webkit_javascript_result_get_js_value(ergebnis);
  if (!api.jsc_value_is_string(wert)) return;
  gchar* text = api.jsc_value_to_string(wert);
  const std::string nachricht(text);
  api.g_free(text);
  if (auto seite = nachrichtDerSeite(nachricht, f.BrueckenSchluessel)) nachrichtErhalten(f, *seite);
}

gboolean keinKontextmenue(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}
gboolean keinSkriptdialog(WebKitWebView*, WebKitScriptDialog*, gpointer) { return TRUE; }

gboolean ladenFehlgeschlagen(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* fehler, gpointer daten) {
  fehlerMelden(
      *static_cast<Fenster*>(daten),
      kern::format("%s: %s", uri ? uri : "", fehler != nullptr ? fehler->message : "unbekannter Fehler"));
  return TRUE;
}

void ladeSeite(WebKitWebView* ansicht) { gtk().webkit_web_view_load_uri(ansicht, seitenStart().c_str()); }

std::string_view grundText(WebKitWebProcessTerminationReason grund) {
  switch (grund) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "abgestürzt";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "zu viel Speicher";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      break;
  }
  return "beendet";
}

// The page's process has gone and left the view blank. It is loaded once
// more in a new process; should that go too, the player is told and the
// window closes rather than stay empty.
void prozessBeendet(WebKitWebView* ansicht, WebKitWebProcessTerminationReason grund, gpointer daten) {
  Fenster& f = *static_cast<Fenster*>(daten);
  if (f.Geschlossen.load()) return;
  if (!f.NeuGeladen) {
    f.NeuGeladen = true;
    ladeSeite(ansicht);
    return;
  }
  f.Gescheitert = true;
  fehlerMelden(f, kern::format("der Web-Prozess ist erneut ausgefallen (%s); das Fenster wird geschlossen",
                               grundText(grund)));
  schliesse();
}

// Under automation the page loads when the driver takes the view over, so
// the driver sees the whole load and never a half-finished one; should that
// happen before the content filter is in place, the load waits for it.
WebKitWebView* automatisierteAnsicht(WebKitAutomationSession*, gpointer daten) {
  Fenster& f = *static_cast<Fenster*>(daten);
  if (f.WebView != nullptr && gtk().webkit_web_view_get_uri(f.WebView) == nullptr) {
    if (f.SeiteFrei)
      ladeSeite(f.WebView);
    else
      f.SeiteGewuenscht = true;
  }
  return f.WebView;
}

void automatisierungBegonnen(WebKitWebContext*, WebKitAutomationSession* sitzung, gpointer daten) {
  const GtkApi& api = gtk();
  WebKitApplicationInfo* info = api.webkit_application_info_new();
  api.webkit_application_info_set_name(info, "kelvora-patcher");
  api.webkit_automation_session_set_application_info(sitzung, info);
  api.webkit_application_info_unref(info);
  api.g_signal_connect_data(sitzung, "create-web-view", G_CALLBACK(automatisierteAnsicht), daten, nullptr,
                            GConnectFlags{});
}

struct FilterWarten {
  bool Fertig = false;
  WebKitUserContentFilter* Filter = nullptr;
  std::string Fehler;
};

void filterGespeichert(GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
  auto& w = *static_cast<FilterWarten*>(daten);
  GError* fehler = nullptr;
  w.Filter = gtk().webkit_user_content_filter_store_save_finish(
      reinterpret_cast<WebKitUserContentFilterStore*>(quelle), ergebnis, &fehler);
  if (fehler != nullptr) {
    w.Fehler = fehler->message;
    gtk().g_error_free(fehler);
  }
  w.Fertig = true;
}

// Compiles the content filter that blocks every load but the page's own and
// waits for it; the store keeps the compiled form in `ablage`.
kern::Resultat<WebKitUserContentFilter*> inhaltsfilter(const std::string& ablage) {
  const GtkApi& api = gtk();
  WebKitUserContentFilterStore* ablageStore = api.webkit_user_content_filter_store_new(ablage.c_str());
  const std::string regeln = filterRegeln();
  GBytes* quelle = api.g_bytes_new_static(regeln.data(), regeln.size());
  FilterWarten warten;
  api.webkit_user_content_filter_store_save(ablageStore, "kelvora-seite", quelle, nullptr, filterGespeichert,
                                            &warten);
  while (!warten.Fertig) api.g_main_context_iteration(nullptr, TRUE);
  api.g_bytes_unref(quelle);
  api.g_object_unref(ablageStore);
  if (warten.Filter == nullptr) return kern::fehler("Inhaltsfilter nicht erstellt: %s", warten.Fehler);
  return warten.Filter;
}

void einstellungen(const GtkApi& api, WebKitWebView* ansicht) {
  WebKitSettings* e = api.webkit_web_view_get_settings(ansicht);
  api.webkit_settings_set_enable_developer_extras(e, FALSE);
  api.webkit_settings_set_javascript_can_open_windows_automatically(e, FALSE);
  api.webkit_settings_set_enable_back_forward_navigation_gestures(e, FALSE);
  // The page is one still document: drawn on the processor it paints at once,
  // while compositing on a machine without a GPU first compiles its shaders
  // in software GL, seconds on a fresh profile (bench/run-fenster).
  api.webkit_settings_set_hardware_acceleration_policy(e, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // A file dropped on the page would be opened in its place.
  api.gtk_drag_dest_unset(reinterpret_cast<GtkWidget*>(ansicht));
}

template <class F>
void anschliessen(const GtkApi& api, gpointer objekt, const char* signal, F rueckruf, gpointer daten) {
  api.g_signal_connect_data(objekt, signal, reinterpret_cast<GCallback>(rueckruf), daten, nullptr,
                            GConnectFlags{});
}

WebKitWebContext* webKontext(const GtkApi& api, Fenster& f, const std::string& ordner) {
  WebKitWebsiteDataManager* daten =
      api.webkit_website_data_manager_new("base-data-directory", ordner.c_str(), "base-cache-directory",
                                          kern::verbinde(ordner, "cache").c_str(), nullptr);
  WebKitNetworkProxySettings* proxy = api.webkit_network_proxy_settings_new(TotesProxy, nullptr);
  api.webkit_website_data_manager_set_network_proxy_settings(daten, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  api.webkit_network_proxy_settings_free(proxy);

  WebKitWebContext* kontext = api.webkit_web_context_new_with_website_data_manager(daten);
  api.g_object_unref(daten);
  api.webkit_web_context_set_cache_model(kontext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string schema(SeitenSchema);
  api.webkit_web_context_register_uri_scheme(kontext, schema.c_str(), anfrage, &f, nullptr);
  api.webkit_security_manager_register_uri_scheme_as_secure(
      api.webkit_web_context_get_security_manager(kontext), schema.c_str());
  if (automatisierungErlaubt) {
    api.webkit_web_context_set_automation_allowed(kontext, TRUE);
    anschliessen(api, kontext, "automation-started", automatisierungBegonnen, &f);
  }
  return kontext;
}

WebKitUserContentManager* inhalte(const GtkApi& api, Fenster& f) {
  WebKitUserContentManager* inhalt = api.webkit_user_content_manager_new();
  api.webkit_user_content_manager_register_script_message_handler(inhalt, HandlerName);
  anschliessen(api, inhalt, (std::string("script-message-received::") + HandlerName).c_str(), beiNachricht,
               &f);
  f.BrueckenSchluessel = neuerBrueckenSchluessel();
  const std::string skript = brueckenSkript(HandlerName, f.BrueckenSchluessel);
  const std::string erlaubt = seitenWurzel() + "*";
  const gchar* nurSeite[] = {erlaubt.c_str(), nullptr};
  WebKitUserScript* bruecke =
      api.webkit_user_script_new(skript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nurSeite, nullptr);
  api.webkit_user_content_manager_add_script(inhalt, bruecke);
  api.webkit_user_script_unref(bruecke);
  return inhalt;
}

}  // namespace

kern::Status erzeugeWebView(Fenster& f) {
  const GtkApi& api = gtk();
  // Beside the settings this run uses, also those named with --konfig; named
  // for the web view that keeps its data there.
  const std::string ordner = kern::verbinde(kern::ordnerVon(f.Steuerung.Parameter.KonfigPfad), "webkitgtk");

  // The context comes first: it is the one the process's automation and
  // inspector settings belong to. The view follows before the main loop runs
  // again, so a WebDriver that asks for it always finds one.
  WebKitWebContext* kontext = webKontext(api, f, ordner);
  WebKitUserContentManager* inhalt = inhalte(api, f);
  auto* ansicht = static_cast<WebKitWebView*>(
      api.g_object_new(api.webkit_web_view_get_type(), "web-context", kontext, "user-content-manager", inhalt,
                       "is-controlled-by-automation", automatisierungErlaubt ? TRUE : FALSE, nullptr));
  api.g_object_unref(kontext);
  if (ansicht == nullptr) {
    api.g_object_unref(inhalt);
    return kern::Fehler::neu("WebKitGTK konnte nicht eingebettet werden");
  }
  f.WebView = ansicht;

  einstellungen(api, ansicht);
  anschliessen(api, ansicht, "context-menu", keinKontextmenue, &f);
  anschliessen(api, ansicht, "script-dialog", keinSkriptdialog, &f);
  anschliessen(api, ansicht, "load-failed", ladenFehlgeschlagen, &f);
  anschliessen(api, ansicht, "web-process-terminated", prozessBeendet, &f);
  // The page's background, so nothing white flashes before it paints.
  const auto [r, g, b] = SeitenHintergrund;
  const GdkRGBA hintergrund{r / 255.0, g / 255.0, b / 255.0, 1.0};
  api.webkit_web_view_set_background_color(ansicht, &hintergrund);

  api.gtk_container_add(reinterpret_cast<GtkContainer*>(f.Hauptfenster),
                        reinterpret_cast<GtkWidget*>(ansicht));
  api.gtk_widget_show_all(f.Hauptfenster);
  api.gtk_widget_grab_focus(reinterpret_cast<GtkWidget*>(ansicht));

  // Nothing loads before the filter that keeps every request on the machine.
  auto filter = inhaltsfilter(kern::verbinde(ordner, "inhaltsfilter"));
  if (!filter) {
    api.g_object_unref(inhalt);
    return kern::fehler("WebKitGTK konnte nicht eingebettet werden: %w", filter.error());
  }
  api.webkit_user_content_manager_add_filter(inhalt, *filter);
  api.webkit_user_content_filter_unref(*filter);
  api.g_object_unref(inhalt);
  // The player may have closed the window while the filter was compiled.
  if (f.Geschlossen.load()) return kern::ok();
  f.SeiteFrei = true;
  if (automatisierungErlaubt) {
    if (f.SeiteGewuenscht) ladeSeite(ansicht);
    return kern::ok();
  }
  // Loaded from the main loop: the view then belongs to a mapped window.
  api.g_idle_add(
      [](gpointer daten) -> gboolean {
        if (WebKitWebView* v = static_cast<Fenster*>(daten)->WebView; v != nullptr) ladeSeite(v);
        return G_SOURCE_REMOVE;
      },
      &f);
  return kern::ok();
}

}  // namespace kelvora::fenster
