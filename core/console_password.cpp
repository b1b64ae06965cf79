#include "console_password.h"

namespace getid {

std::string_view consolePassword(std::string_view nodeId) {
  return nodeId.size() > 6 ? nodeId.substr(nodeId.size() - 6) : nodeId;
}

}  // namespace getid
