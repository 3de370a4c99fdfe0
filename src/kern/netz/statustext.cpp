/*
 * Turns an HTTP status code into the code followed by its registered reason phrase, found by a
 * linear search through a fixed table. The table needs no particular order, and the code's number
 * always starts the result, whether or not a phrase is found.
 */
#include "kern/netz/statustext.hpp"

#include <string_view>
#include <utility>

namespace kelvora::kern {

namespace {

// The IANA registry's reason phrases.
constexpr std::pair<int, std::string_view> Gruende[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {511, "Network Authentication Required"},
};

}  // namespace

// Negative or unusual codes take the same path and come back as their number alone.
std::string statusText(int code) {
  std::string text = std::to_string(code);
  // The first entry with the code wins: 404 gives "404 Not Found".
  for (const auto& [nummer, grund] : Gruende) {
    if (nummer == code) return text + " " + std::string(grund);
  }
  // A code missing from the table, like 418 or 599, comes back as its number only: "418".
  return text;
}

}  // namespace kelvora::kern
