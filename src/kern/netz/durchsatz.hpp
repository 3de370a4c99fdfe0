// How fast a download goes and how long it still needs, as a person reads it
// on the console and in the window: the rate over the last few seconds, so a
// burst or a short pause moves it gently and a server that slows down shows
// in it soon, and the sizes in one system of units for both.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace kelvora::kern {

class Durchsatz {
 public:
  using Zeitpunkt = std::chrono::steady_clock::time_point;

  // The download starts at `beginn` with nothing loaded.
  explicit Durchsatz(Zeitpunkt beginn);

  // `geladen` bytes have arrived by `jetzt`.
  void Melde(Zeitpunkt jetzt, std::int64_t geladen);
  // Bytes per second over the last few seconds; nothing until half a second
  // has been seen, too little to tell.
  [[nodiscard]] std::optional<std::int64_t> Rate() const;
  // Whole seconds, rounded up, until `gesamt` bytes are there at this rate;
  // nothing while the rate is unknown or zero.
  [[nodiscard]] std::optional<std::int64_t> RestSekunden(std::int64_t gesamt) const;

 private:
  struct Probe {
    Zeitpunkt Zeit;
    std::int64_t Geladen;
  };
  std::deque<Probe> proben_;  // at least ProbenAbstand apart, the oldest at the window's edge
  Probe letzte_;
};

// Sizes as the page writes them: "500 Bytes", "2 KB" (whole), "1,5 MB" (at
// most one decimal), counted in 1024 and 1048576 bytes, German separators.
std::string GroesseText(std::int64_t bytes);
// "noch 1:05", "noch 0:07"; from an hour on "noch 1:02:05".
std::string RestText(std::int64_t sekunden);

}  // namespace kelvora::kern
