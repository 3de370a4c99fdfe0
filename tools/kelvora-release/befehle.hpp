// The arguments of kelvora-release's subcommands. Each subcommand reads its
// own options, writes its results to `aus` and returns the first failure.
#pragma once

#include <span>
#include <string>

namespace kelvora::release {

using Argumente = std::span<const std::string>;

}  // namespace kelvora::release
