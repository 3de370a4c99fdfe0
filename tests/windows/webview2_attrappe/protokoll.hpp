// The stand-in's control channel: the folder named by KELVORA_ATTRAPPE, where
// every call of the host is appended as one JSON line to protokoll.jsonl.
#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kelvora::attrappe {

// The control folder; empty when the variable is not set, and then nothing is
// written.
const std::wstring& steuerordner();
// Appends {"aufruf": aufruf, ...felder} as one line.
void protokolliere(std::string_view aufruf, nlohmann::json felder = nlohmann::json::object());

std::string schmal(std::wstring_view text);
std::string schmal(LPCWSTR text);  // nullptr gives ""
std::wstring breit(std::string_view text);
// A copy in CoTaskMemAlloc memory, as WebView2 hands texts to its caller.
LPWSTR fuerAufrufer(std::wstring_view text);

}  // namespace kelvora::attrappe
