// RFC 3339 timestamps: date, "T", time, then "Z" or a numeric offset with
// colon; fractional seconds allowed.
#pragma once

#include <string>
#include <string_view>

namespace kelvora::kern {

bool istRfc3339(std::string_view text);
// The current time in UTC as RFC 3339 with second precision ("…T…Z").
std::string jetztRfc3339();

}  // namespace kelvora::kern
