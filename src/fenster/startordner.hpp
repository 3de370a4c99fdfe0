// Where the folder picker opens.
#pragma once

#include <string>
#include <string_view>

namespace kelvora::fenster {

// The remembered folder while it is still a folder, else `heim`, the
// player's home folder. Opened without a folder, a desktop's picker shows its
// list of recently used files, where a typed path leads nowhere.
std::string Startordner(std::string_view gemerkt, std::string_view heim);

}  // namespace kelvora::fenster
