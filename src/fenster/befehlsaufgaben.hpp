// The page commands that run on tasks of their own, with one owner: the
// window. Its end cancels their runs (through the window's context) and then
// joins every one, so nothing a command uses has to outlive the window.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvora::fenster {

class Befehlsaufgaben {
 public:
  Befehlsaufgaben() = default;
  // Joins every task still running.
  ~Befehlsaufgaben() { warteAufAlle(); }

  Befehlsaufgaben(const Befehlsaufgaben&) = delete;
  Befehlsaufgaben& operator=(const Befehlsaufgaben&) = delete;

  // Runs `arbeit` on a thread of its own. Threads of earlier tasks that have
  // finished are joined here, so their number stays bounded by what runs.
  void starte(std::function<void()> arbeit);
  // Waits for every task started so far.
  void warteAufAlle();

 private:
  struct Aufgabe {
    std::jthread Thread;
    std::shared_ptr<std::atomic<bool>> Fertig;
  };

  std::mutex mu_;
  std::list<Aufgabe> aufgaben_;
};

}  // namespace kelvora::fenster
