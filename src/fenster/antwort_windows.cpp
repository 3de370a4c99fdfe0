/*
 * Answers each web view resource request from memory. `anfrage` reads the request's address, asks
 * `beantworte` for the answer, and hands it to `antwortOderFehler` with a maker bound to the
 * window's environment. That maker copies the body into a memory stream and converts the reason
 * and header block to UTF-16. If no response can be made or set, the failure is reported once and
 * the window closes.
 */
#include "fenster/antwort_windows.hpp"

#include <shlwapi.h>

#include <cstdint>

#include "fenster/dialoge.hpp"
#include "fenster/fenster_windows.hpp"
#include "fenster/fensterthread.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/systemfunktion_windows.hpp"

namespace kelvora::fenster {

namespace {

// The bits reinterpreted as unsigned, so "%08X" prints a failure code as eight hex digits rather
// than as a negative number.
std::uint32_t code(HRESULT hr) { return static_cast<std::uint32_t>(hr); }

// `text` as UTF-16 for the web view; a NUL would cut the text short there.
kern::Resultat<std::wstring> alsBreit(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return kern::fehler("Text mit NUL-Zeichen: %q", text);
  return kern::breit(text);
}

// SHCreateMemStream from shlwapi.dll, loaded from the system folder when first needed.
decltype(&SHCreateMemStream) speicherStromFunktion() {
  // Looked up once per run by the static's initialisation; it may be nullptr, which
  // `speicherStrom` checks.
  static const auto fn =
      kern::systemFunktion<decltype(&SHCreateMemStream)>(L"shlwapi.dll", "SHCreateMemStream");
  return fn;
}

// Reported once per run; the window then closes, since the page cannot work
// without its files.
void ohneAntwortMelden(Fenster& f, const kern::Fehler& fehler) {
  bool erwartet = false;
  // Only the first failing request gets here; every later one returns at once.
  if (!f.OhneAntwort.compare_exchange_strong(erwartet, true)) return;
  const std::string text = kern::format(
      "Die Fensteroberfläche konnte eine Anfrage nicht beantworten (%v); das Fenster wird "
      "geschlossen.\n\nDer "
      "Patcher funktioniert auch mit --konsole.",
      fehler);
  // `text` is captured by copy, since the lambda runs on the window thread after this function has
  // returned.
  imFensterThread([&f, text] {
    Meldung(f.Hauptfenster, text, true);
    schliesse();
  });
}

}  // namespace

kern::Resultat<Antwort> antwortOderFehler(const Erzeuger& erzeuge, const SeitenAntwort& a) {
  auto antwort = erzeuge(a.Inhalt, a.Status, a.Grund, a.Kopf);
  if (antwort) return antwort;
  // Empty body and header block, so no stream is made and only the fixed reason is converted.
  auto ersatz = erzeuge({}, 500, "Internal Server Error", {});
  if (ersatz) return ersatz;
  // The error of the real answer is returned, not the fallback's.
  return antwort.error();
}

kern::Resultat<ComZeiger<IStream>> speicherStrom(std::string_view inhalt) {
  if (inhalt.empty()) return ComZeiger<IStream>();
  const auto erzeuge = speicherStromFunktion();
  ComZeiger<IStream> strom;
  if (erzeuge != nullptr) {
    *strom.aus() = erzeuge(reinterpret_cast<const BYTE*>(inhalt.data()), static_cast<UINT>(inhalt.size()));
  }
  // Covers both a missing function and a null stream from it.
  if (!strom) return kern::Fehler::neu("SHCreateMemStream fehlgeschlagen (kein Speicherstrom)");
  return strom;
}

kern::Resultat<Antwort> antwortErzeugen(ICoreWebView2Environment* env, std::string_view inhalt, int status,
                                        std::string_view grund, std::string_view kopf) {
  auto strom = speicherStrom(inhalt);
  if (!strom) return strom.error();
  const auto grundBreit = alsBreit(grund);
  if (!grundBreit) return grundBreit.error();
  const auto kopfBreit = alsBreit(kopf);
  if (!kopfBreit) return kopfBreit.error();
  Antwort antwort;
  const HRESULT hr = env->CreateWebResourceResponse(strom->get(), status, grundBreit->c_str(),
                                                    kopfBreit->c_str(), antwort.aus());
  if (FAILED(hr) || !antwort)
    return kern::fehler("CreateWebResourceResponse fehlgeschlagen (0x%08X)", code(hr));
  return antwort;
}

HRESULT anfrage(Fenster& f, ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComZeiger<ICoreWebView2WebResourceRequest> req;
  LPWSTR uri = nullptr;
  std::string adresse;
  // If any step fails, `adresse` stays empty and `beantworte` gets "".
  if (SUCCEEDED(args->get_Request(req.aus())) && req && SUCCEEDED(req->get_Uri(&uri)) && uri != nullptr)
    adresse = kern::schmal(uri);
  CoTaskMemFree(uri);

  ICoreWebView2Environment* env = f.Umgebung.get();
  const Erzeuger erzeuge = [env](std::string_view inhalt, int status, std::string_view grund,
                                 std::string_view kopf) {
    return antwortErzeugen(env, inhalt, status, grund, kopf);
  };
  auto antwort = antwortOderFehler(erzeuge, beantworte(adresse));
  if (!antwort) {
    ohneAntwortMelden(f, antwort.error());
    // The event still returns S_OK; the failure is reported through the window instead.
    return S_OK;
  }
  // Any result other than S_OK counts as a failure, including other success codes.
  if (const HRESULT hr = args->put_Response(antwort->get()); hr != S_OK)
    ohneAntwortMelden(f, kern::fehler("put_Response fehlgeschlagen (0x%08X)", code(hr)));
  return S_OK;
}

}  // namespace kelvora::fenster
