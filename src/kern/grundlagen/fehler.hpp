// Error values: a failure is a value that carries a German text, optionally a
// wrapped cause, a sentinel identity and typed data. Callers test sentinels by
// identity through any wrapping (`ist`) and find typed data anywhere in the
// chain (`finde<T>`), without RTTI.
#pragma once

#include <expected>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kelvora::kern {

// A sentinel is a constant-initialised object whose address is its identity.
struct Sentinel {
  std::string_view Text;
};

namespace detail {
// One distinct address per type tags typed data without RTTI.
template <class T>
inline constexpr char TypMarke = 0;
}  // namespace detail

class Fehler {
 public:
  // An empty Fehler means "no error"; it is what optional causes default to.
  Fehler() = default;
  Fehler(const Sentinel& s);  // NOLINT(google-explicit-constructor): sentinels are errors

  // A plain error with a text and no cause.
  static Fehler neu(std::string text);
  // An error whose text is complete and which wraps `ursache` (may be empty).
  static Fehler umhuellt(std::string text, Fehler ursache);
  // An error carrying typed data; `finde<T>` returns it from anywhere in a chain.
  template <class T>
  static Fehler mitDaten(std::string text, T daten, Fehler ursache = {}) {
    return Fehler(std::make_shared<const Knoten>(Knoten{std::move(text), std::move(ursache.knoten_), nullptr,
                                                        &detail::TypMarke<T>,
                                                        std::make_shared<const T>(std::move(daten))}));
  }

  explicit operator bool() const { return knoten_ != nullptr; }
  // The full message; empty for "no error".
  const std::string& text() const;
  // The wrapped cause (empty when there is none).
  Fehler ursache() const;

  friend bool ist(const Fehler& f, const Sentinel& s);
  template <class T>
  friend const T* finde(const Fehler& f);

 private:
  struct Knoten {
    std::string Text;
    std::shared_ptr<const Knoten> Ursache;
    const kern::Sentinel* Sentinel = nullptr;
    const void* Typ = nullptr;
    std::shared_ptr<const void> Daten;
  };
  explicit Fehler(std::shared_ptr<const Knoten> k) : knoten_(std::move(k)) {}

  std::shared_ptr<const Knoten> knoten_;
};

// True when `s` is `f` itself or anywhere in the chain `f` wraps.
bool ist(const Fehler& f, const Sentinel& s);

// The first typed data of type T in the chain, or nullptr.
template <class T>
const T* finde(const Fehler& f) {
  for (auto k = f.knoten_.get(); k != nullptr; k = k->Ursache.get()) {
    if (k->Typ == &detail::TypMarke<T>) return static_cast<const T*>(k->Daten.get());
  }
  return nullptr;
}

// A result: a value or a Fehler. [[nodiscard]] because GCC 12's std::expected
// does not warn when a result is dropped.
template <class T>
class [[nodiscard]] Resultat : public std::expected<T, Fehler> {
  using Basis = std::expected<T, Fehler>;
  // A Fehler as the value would read as the error: `return Fehler();` would fail.
  static_assert(!std::is_same_v<std::remove_cv_t<T>, Fehler>, "a Fehler is never a result's value");

 public:
  using Basis::Basis;
  Resultat(Fehler f) : Basis(std::unexpect, std::move(f)) {}        // NOLINT: errors convert
  Resultat(const Sentinel& s) : Basis(std::unexpect, Fehler(s)) {}  // NOLINT
  Resultat(Basis b) : Basis(std::move(b)) {}                        // NOLINT

  // The error, or an empty Fehler on success.
  Fehler fehler() const { return this->has_value() ? Fehler() : this->error(); }
};

// A report that exists also when its work failed part-way (what an undo
// restored before it stopped, the fields a parse read before the fault), with
// the error, empty on success. Where a failure leaves nothing to report, the
// result is a Resultat; records with more to say carry a `Fehler` field the same way.
template <class T>
struct [[nodiscard]] Teilergebnis {
  T Wert;
  kern::Fehler Fehler;
};

// "Error or none" results.
using Status = Resultat<void>;
inline Status ok() { return {}; }

// Propagation in the style of Ladybird's TRY: evaluates to the value, or
// returns the error from the enclosing function.
#define KELVORA_TRY(ausdruck)                                          \
  ({                                                                   \
    auto _kelvora_r = (ausdruck);                                      \
    if (!_kelvora_r.has_value()) return std::move(_kelvora_r).error(); \
    std::move(_kelvora_r).value();                                     \
  })

// For Status and other results whose value is not needed.
#define KELVORA_PRUEFE(ausdruck)                                       \
  do {                                                                 \
    auto _kelvora_r = (ausdruck);                                      \
    if (!_kelvora_r.has_value()) return std::move(_kelvora_r).error(); \
  } while (false)

// ---- Sentinels shared across the core -------------------------------------

extern const Sentinel ErrAbgebrochen;
extern const Sentinel ErrKeinSpielordner;
extern const Sentinel ErrKeineSchreibrechte;
extern const Sentinel ErrAbweichung;
extern const Sentinel ErrPatcherAbweichung;
extern const Sentinel ErrPatcherZuAlt;
extern const Sentinel ErrKeinNeuererPatcher;
extern const Sentinel ErrKeinePruefschluessel;
extern const Sentinel ErrSignatur;
extern const Sentinel ErrLaeuftBereits;
extern const Sentinel ErrBeschaeftigt;

// ---- System errors ----------------------------------------------------------

// Typed data of a failed system call: the operation, the path and the
// system's error number (errno on Linux, GetLastError's on Windows).
struct SystemFehler {
  std::string Operation;
  std::string Pfad;
  int Nummer = 0;
};

// "open /pfad/datei: permission denied", carrying SystemFehler.
Fehler systemFehler(std::string_view operation, std::string_view pfad, int nummer);
// The same, with the error number the failed call left behind.
Fehler ausSystemaufruf(std::string_view operation, std::string_view pfad);
// The error number the last failed system call left in this thread.
int letzteSystemfehlernummer();
// The error number's text as Go spells it on the system (on Linux with a
// lower-case first letter).
std::string fehlerText(int nummer);
// True when `f` carries a system error with one of the `nummern`.
bool nummerIn(const Fehler& f, std::initializer_list<int> nummern);
// The number for a path the system cannot take (one with a NUL byte).
extern const int FehlerUngueltig;
// The number for a path that should name a folder and names something else.
extern const int FehlerKeinOrdner;

// A missing file or folder (Linux ENOENT, ENOTDIR; Windows 2, 3, 53).
bool istNichtGefunden(const Fehler& f);
// Access denied (Linux EACCES, EPERM, EROFS; Windows 5).
bool istZugriffVerweigert(const Fehler& f);
// A file in use by another process (Linux EBUSY, ETXTBSY; Windows 32, 33):
// the sharing and lock errors.
bool istBelegt(const Fehler& f);
// An entry that was to be created exclusively exists already.
bool istVorhanden(const Fehler& f);

}  // namespace kelvora::kern
