// Test control over the replaceable file primitives: put them back after a
// test, and step in before every call that changes the folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kern/system/dateisystem.hpp"

namespace kelvora::test {

// Restores the primitives in use at construction when it goes out of scope.
class PrimitivWache {
 public:
  PrimitivWache() : gesichert_(kern::aktuellePrimitive()) {}
  ~PrimitivWache() { kern::setzePrimitive(gesichert_); }
  PrimitivWache(const PrimitivWache&) = delete;
  PrimitivWache& operator=(const PrimitivWache&) = delete;

 private:
  kern::Dateiprimitive gesichert_;
};

// Called before change number `nummer` (counting from 1) with its kind
// ("umbenennen", "entfernen", "anlegen") and path; a non-zero result is the
// errno with which that call fails instead of running.
using VorAenderung = std::function<int(int nummer, std::string_view art, const std::string& pfad)>;

// Installs the system primitives with `vor` in front of every rename, delete
// and file creation. Inspections, flushes and plain opens pass through.
void greifeEin(VorAenderung vor);
// Puts the operating system's primitives back in use.
void setzeSystemPrimitive();

}  // namespace kelvora::test
