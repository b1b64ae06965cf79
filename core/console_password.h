#pragma once
// The web console's password on its own, as the console line shows it.
#include <string_view>

namespace getid {

// The last six bytes of the node ID (the whole ID when shorter), byte for byte.
std::string_view consolePassword(std::string_view nodeId);

}  // namespace getid
