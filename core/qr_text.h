#pragma once
#include <string>
#include <string_view>

namespace getid {

// Scheme and host of the device-binding page; the link is bindPageBase + "/antbind?device_id=" + id.
inline constexpr std::string_view bindPageBase = "https://bind.tolvane.com";
// The port of the device's console API and web console.
inline constexpr int consolePort = 28889;

// The binding link when the OEM name is exactly "Tolvane", else the node ID.
std::string qrTextFor(std::string_view oemName, std::string_view nodeId);

// The web console's URL: "http://<address>:28889", an IPv6 address in brackets (RFC 3986).
std::string consoleUrl(std::string_view address);

// "[web console]: <consoleUrl>  [password]:<last six bytes of the node ID>".
// A node ID shorter than six bytes is the password as a whole.
std::string consoleLine(std::string_view address, std::string_view nodeId);

}  // namespace getid
