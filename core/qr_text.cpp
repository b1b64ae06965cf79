#include "qr_text.h"

namespace getid {

std::string qrTextFor(std::string_view oemName, std::string_view nodeId) {
  if (oemName != "Tolvane") return std::string(nodeId);
  std::string link(bindPageBase);
  link += "/antbind?device_id=";
  link += nodeId;  // byte for byte: the device's ID goes in unescaped
  return link;
}

std::string consoleUrl(std::string_view address) {
  const bool ipv6 = address.find(':') != std::string_view::npos;
  std::string url = "http://";
  url += ipv6 ? "[" : "";
  url += address;
  url += ipv6 ? "]" : "";
  url += ":" + std::to_string(consolePort);
  return url;
}

std::string consoleLine(std::string_view address, std::string_view nodeId) {
  // Counted in bytes: the cut may split a UTF-8 character, and the bytes go in as they are.
  const std::string_view password = nodeId.size() > 6 ? nodeId.substr(nodeId.size() - 6) : nodeId;
  std::string line = "[web console]: " + consoleUrl(address) + "  [password]:";
  line += password;
  return line;
}

}  // namespace getid
