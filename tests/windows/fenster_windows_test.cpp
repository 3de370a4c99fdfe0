// The Windows window host's own parts under a real Windows API (Wine here):
// the carried loader's check before loading, the COM handler template, and
// turning the page's answers into web-resource responses.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fenster/antwort_windows.hpp"
#include "fenster/com_windows.hpp"
#include "fenster/lader_windows.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/grundlagen/utf16_windows.hpp"

namespace kelvora::fenster {
namespace {

namespace fs = std::filesystem;

// A fresh folder with an umlaut in its name, removed with everything in it.
class Ordner {
 public:
  // The process id together with the ever-rising counter keeps folders apart, both between Ordner
  // objects of one run and between test processes running at once; the name passes through
  // kern::breit, so the umlaut also tests that path conversion.
  Ordner() {
    pfad_ =
        fs::temp_directory_path() / kern::breit("kelvora-fenster ä " + std::to_string(GetCurrentProcessId()) +
                                                "-" + std::to_string(++zaehler_));
    fs::create_directories(pfad_);
  }
  ~Ordner() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code egal;
    fs::remove_all(pfad_, egal);
  }
  std::string text() const { return kern::schmal(pfad_.wstring()); }

 private:
  fs::path pfad_;
  // Shared by every Ordner and raised before use, so the first folder gets 1.
  static inline int zaehler_ = 0;
};

std::string lies(const std::string& pfad) {
  std::ifstream ein(fs::path(kern::breit(pfad)), std::ios::binary);
  // Reads the whole file as bytes; a missing file leaves the stream failed and gives an empty
  // string.
  return {std::istreambuf_iterator<char>(ein), {}};
}

void schreibe(const std::string& pfad, std::string_view inhalt) {
  // The loader's path lies several folders deep (Kelvora-Patcher\WebView2Loader\<hash>), so its
  // parents must exist before the file can be opened.
  fs::create_directories(fs::path(kern::breit(pfad)).parent_path());
  std::ofstream aus(fs::path(kern::breit(pfad)), std::ios::binary);
  aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
}

// A real DLL's bytes to stand in for the loader: the system's version.dll.
std::string echteDll() {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  return lies(kern::schmal(system) + "\\version.dll");
}

// The folder is the SHA-256 hex of the carried bytes, so two different loaders never share a path
// and a changed loader lands in a fresh folder.
TEST(Lader, PathIsNamedAfterTheHash) {
  const std::string bytes = "MZ ein Lader";
  kern::Sha256 h;
  h.fuettere(bytes);
  EXPECT_EQ(laderPfad("C:\\Benutzer\\Jörg\\AppData\\Local", bytes),
            "C:\\Benutzer\\Jörg\\AppData\\Local\\Kelvora-Patcher\\WebView2Loader\\" + h.hex() +
                "\\WebView2Loader.dll");
}

TEST(Lader, LoadsOnlyWhatMatchesTheCarriedBytes) {
  const std::string dll = echteDll();
  // Guards against an empty or failed read, which would make every case below check nothing.
  ASSERT_GT(dll.size(), 1000u);
  struct Fall {
    const char* name;
    // What lies at the loader's place before the load; nullptr for nothing.
    const char* vorher;
    // Another process's handle that writes to the file during the load.
    bool schreiberOffen = false;
    // The carried bytes: a real DLL, or a text that no system loads.
    bool keinProgramm = false;
    const char* fehler = nullptr;
  };
  // The first three cases must load; the last two must fail with an error whose text contains the
  // given word.
  const Fall faelle[] = {
      {"fehlt: wird geschrieben und geladen", nullptr},
      {"schon da und gleich", "gleich"},
      {"schon da, aber verändert: frisch geschrieben", "anders"},
      {"ein Schreiber hält die Datei offen", "gleich", true, false, "rename"},
      {"kein ladbares Programm", nullptr, false, true, "LoadLibrary"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    Ordner ordner;
    const std::string bytes = f.keinProgramm ? std::string("kein Programm") : dll;
    const std::string pfad = laderPfad(ordner.text(), bytes);
    // "gleich" puts exactly the carried bytes in place; "anders" puts the bytes with "?" appended,
    // one byte longer, so the file differs from what is carried.
    const std::string vorher = f.vorher == nullptr                      ? std::string()
                               : std::string_view(f.vorher) == "gleich" ? bytes
                                                                        : bytes + "?";
    if (f.vorher != nullptr) schreibe(pfad, vorher);
    HANDLE schreiber = INVALID_HANDLE_VALUE;
    if (f.schreiberOffen) {
      // The handle shares reading and writing but not deletion, so the file cannot be replaced
      // while it is open; the case expects an error mentioning rename and the file left untouched.
      schreiber = CreateFileW(kern::breit(pfad).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(schreiber, INVALID_HANDLE_VALUE);
    }
    auto modul = ladeGeprueft(pfad, bytes);
    // Closed before the checks so lies() can read the file and Ordner can remove the folder.
    if (schreiber != INVALID_HANDLE_VALUE) CloseHandle(schreiber);
    if (f.fehler == nullptr) {
      ASSERT_TRUE(modul.has_value()) << modul.error().text();
      EXPECT_NE(*modul, nullptr);
      // The module must be freed, or the DLL stays locked and the folder cannot be removed at the
      // end of the iteration.
      FreeLibrary(*modul);
      EXPECT_EQ(lies(pfad), bytes);
    } else {
      ASSERT_FALSE(modul.has_value());
      EXPECT_NE(modul.error().text().find(f.fehler), std::string::npos) << modul.error().text();
      // A file that could not be checked stays as it was.
      if (f.vorher != nullptr) {
        EXPECT_EQ(lies(pfad), vorher);
      }
    }
    // Nothing temporary is left beside the loader.
    std::vector<std::string> namen;
    // Holds for every case, failures included: after an unloadable file the loader's file is still
    // there, but nothing beside it.
    for (const auto& e : fs::directory_iterator(fs::path(kern::breit(pfad)).parent_path()))
      namen.push_back(kern::schmal(e.path().filename().wstring()));
    EXPECT_EQ(namen, std::vector<std::string>{"WebView2Loader.dll"});
  }
}

TEST(Rueckruf, CallsTheFunctionAndCountsReferences) {
  int aufrufe = 0;
  HRESULT gesehen = S_OK;
  // Invoke must pass the HRESULT through to the lambda and return the lambda's own value, here
  // S_FALSE, unchanged.
  auto handler = Rueckruf<ICoreWebView2ExecuteScriptCompletedHandler,
                          IID_ICoreWebView2ExecuteScriptCompletedHandler>::neu([&](HRESULT hr, LPCWSTR) {
    ++aufrufe;
    gesehen = hr;
    return S_FALSE;
  });
  EXPECT_EQ(handler->Invoke(E_ABORT, L"null"), S_FALSE);
  EXPECT_EQ(aufrufe, 1);
  EXPECT_EQ(gesehen, E_ABORT);

  void* anderer = nullptr;
  // An interface the handler does not implement gives E_NOINTERFACE and sets the out pointer to
  // null.
  EXPECT_EQ(handler->QueryInterface(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, &anderer),
            E_NOINTERFACE);
  EXPECT_EQ(anderer, nullptr);
  for (const IID* iid : {&IID_IUnknown, &IID_ICoreWebView2ExecuteScriptCompletedHandler}) {
    void* gleich = nullptr;
    // Each accepted IID yields the same object and adds a reference; Release returning 1 shows the
    // count went from 1 to 2 and back.
    ASSERT_EQ(handler->QueryInterface(*iid, &gleich), S_OK);
    EXPECT_EQ(gleich, static_cast<void*>(handler.get()));
    // The pointer's own reference and the one just taken.
    EXPECT_EQ(static_cast<IUnknown*>(gleich)->Release(), 1u);
  }
}

TEST(AntwortOderFehler, FallbackAnswerAndFirstError) {
  struct Aufruf {
    std::string inhalt;
    int status;
    std::string grund;
    std::string kopf;
  };
  struct Fall {
    const char* name;
    bool ersterGelingt;
    bool zweiterGelingt;
    std::vector<int> erwarteteStatus;
    const char* fehler;
  };
  const Fall faelle[] = {
      {"die Antwort gelingt", true, false, {200}, nullptr},
      {"500 ohne Inhalt statt der Antwort", false, true, {200, 500}, nullptr},
      {"auch die 500 misslingt: der erste Fehler", false, false, {200, 500}, "erster"},
  };
  const SeitenAntwort a{200, "OK", "Content-Type: text/html", "<p>"};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    std::vector<Aufruf> aufrufe;
    // Records each call; the first call's success comes from ersterGelingt, any later one from
    // zweiterGelingt, and the error names "erster" or "zweiter" show which failure
    // antwortOderFehler hands back.
    const Erzeuger erzeuge = [&](std::string_view inhalt, int status, std::string_view grund,
                                 std::string_view kopf) -> kern::Resultat<Antwort> {
      aufrufe.push_back({std::string(inhalt), status, std::string(grund), std::string(kopf)});
      const bool gelingt = aufrufe.size() == 1 ? f.ersterGelingt : f.zweiterGelingt;
      if (gelingt) return Antwort();
      return kern::Fehler::neu(aufrufe.size() == 1 ? "erster" : "zweiter");
    };
    auto antwort = antwortOderFehler(erzeuge, a);
    std::vector<int> status;
    for (const Aufruf& x : aufrufe) status.push_back(x.status);
    EXPECT_EQ(status, f.erwarteteStatus);
    EXPECT_EQ(aufrufe[0].inhalt, "<p>");
    // The fallback is a bare 500: empty body, the standard reason phrase and no headers.
    if (aufrufe.size() > 1) {
      EXPECT_EQ(aufrufe[1].inhalt, "");
      EXPECT_EQ(aufrufe[1].grund, "Internal Server Error");
      EXPECT_EQ(aufrufe[1].kopf, "");
    }
    if (f.fehler == nullptr) {
      EXPECT_TRUE(antwort.has_value());
    } else {
      ASSERT_FALSE(antwort.has_value());
      EXPECT_EQ(antwort.error().text(), f.fehler);
    }
  }
}

TEST(SpeicherStrom, CopiesTheBytesAndLeavesEmptyWithoutAStream) {
  // Empty content counts as success but yields no stream at all.
  auto leer = speicherStrom("");
  ASSERT_TRUE(leer.has_value());
  EXPECT_FALSE(*leer);

  // "Seite" (5) + NUL (1) + "mit Null" (8) gives 14; the explicit length keeps the bytes after the
  // NUL, which construction from a C string would cut off.
  const std::string inhalt("Seite\0mit Null", 14);
  auto strom = speicherStrom(inhalt);
  ASSERT_TRUE(strom.has_value()) << strom.error().text();
  ASSERT_TRUE(*strom);
  // The buffer is larger than the content; resizing to n keeps only the bytes actually read.
  std::string gelesen(64, '\0');
  ULONG n = 0;
  ASSERT_TRUE(SUCCEEDED((*strom)->Read(gelesen.data(), static_cast<ULONG>(gelesen.size()), &n)));
  gelesen.resize(n);
  EXPECT_EQ(gelesen, inhalt);
}

}  // namespace
}  // namespace kelvora::fenster
