// RFC 3339 timestamps: date, "T", time, then "Z" or a numeric offset with
// colon; fractional seconds allowed.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::kern {

// An instant: seconds since 1970-01-01T00:00:00Z and the nanoseconds within.
struct Zeitpunkt {
  std::int64_t Sekunden = 0;
  std::int32_t Nanos = 0;
  auto operator<=>(const Zeitpunkt&) const = default;
};

// The instant a timestamp names, whatever its offset; nullopt when the text is
// not RFC 3339.
std::optional<Zeitpunkt> liesRfc3339(std::string_view text);
bool istRfc3339(std::string_view text);
// The system clock now.
Zeitpunkt jetzt();
// `t` in UTC as RFC 3339 with second precision ("…T…Z"); nanoseconds are cut off.
std::string rfc3339(Zeitpunkt t);
// The current time in UTC as RFC 3339 with second precision ("…T…Z").
std::string jetztRfc3339();

}  // namespace kelvora::kern
