// Writes the page files exactly as the program embeds them into a folder, so
// that the browser tests load what the window would serve: <ordner>/<pfad>
// for every file and <ordner>/typen.txt with one "<pfad>\t<content type>"
// line per file, the type taken from the program's own lookup.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "assets/assets.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: seitendateien <ordner>\n";
    return 2;
  }
  const std::filesystem::path ordner = argv[1];
  std::ofstream typen(ordner / "typen.txt", std::ios::binary);
  for (const kelvora::assets::EingebetteteDatei& d : kelvora::assets::Dateien) {
    const std::filesystem::path ziel = ordner / "dateien" / std::string(d.Pfad);
    std::filesystem::create_directories(ziel.parent_path());
    std::ofstream aus(ziel, std::ios::binary);
    aus.write(d.Inhalt.data(), static_cast<std::streamsize>(d.Inhalt.size()));
    typen << d.Pfad << '\t' << kelvora::assets::Datei(d.Pfad).Typ << '\n';
    if (!aus || !typen) {
      std::cerr << "seitendateien: cannot write " << ziel << '\n';
      return 1;
    }
  }
  return 0;
}
