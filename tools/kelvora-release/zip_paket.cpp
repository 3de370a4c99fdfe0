#include "zip_paket.hpp"

#include <zip.h>

#include "kern/format.hpp"

namespace kelvora::release {

namespace {

kern::Fehler zipFehler(std::string_view was, zip_error_t* fehler) {
  return kern::fehler("ZIP-Paket: %s: %s", was, std::string_view(zip_error_strerror(fehler)));
}

}  // namespace

kern::Status schreibeZip(const std::string& pfad, const std::vector<ZipEintrag>& eintraege) {
  int code = 0;
  zip_t* zip = zip_open(pfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) {
    zip_error_t fehler;
    zip_error_init_with_code(&fehler, code);
    auto f = zipFehler(pfad, &fehler);
    zip_error_fini(&fehler);
    return f;
  }
  for (const auto& e : eintraege) {
    zip_source_t* quelle = zip_source_file(zip, e.quelle.c_str(), 0, -1);
    zip_int64_t index = quelle == nullptr ? -1 : zip_file_add(zip, e.name.c_str(), quelle, ZIP_FL_ENC_UTF_8);
    if (index < 0 ||
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
      auto f = zipFehler(e.quelle, zip_get_error(zip));
      if (quelle != nullptr && index < 0) zip_source_free(quelle);
      zip_discard(zip);
      return f;
    }
  }
  // The sources are read here, while the archive is written.
  if (zip_close(zip) != 0) {
    auto f = zipFehler(pfad, zip_get_error(zip));
    zip_discard(zip);
    return f;
  }
  return kern::ok();
}

}  // namespace kelvora::release
