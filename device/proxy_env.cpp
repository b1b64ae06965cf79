#include "proxy_env.h"

#include <cstdlib>
#include <string_view>

#include "address.h"
#include "ascii.h"

namespace getid::device {
namespace {

// The first of the names that is set to a non-empty value.
std::string environment(const char* upper, const char* lower) {
  for (const char* name : {upper, lower})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

// A proxy value; "host:port" without a scheme means http://.
void readProxy(const std::string& value, std::optional<Url>& proxy, std::string& error) {
  if (value.empty()) return;
  auto url = parseUrl(value);
  if (!url && value.find("://") == std::string::npos) {
    if (auto withScheme = parseUrl("http://" + value)) url = std::move(withScheme);
  }
  if (url && url->scheme != "http")
    url = std::unexpected("unsupported proxy scheme " + quoteForMessage(url->scheme));
  if (url)
    proxy = std::move(*url);
  else
    error = "invalid proxy address " + quoteForMessage(value) + ": " + url.error();
}

// An address text, bracketed or not; nullopt when it is no IP address.
std::optional<IpAddress> ipOf(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return parseIpAddress(host);
}

bool inRange(const IpAddress& address, const IpAddress& network, int prefixBits) {
  for (int bit = 0; bit < prefixBits; ++bit) {
    const auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
    if ((address.bytes[bit / 8] & mask) != (network.bytes[bit / 8] & mask)) return false;
  }
  return true;
}

// "a.b.c.d/n" or "x::/n", optionally followed by ":port" (the prefix length holds no colon, so
// the port splits off unambiguously); isCidr false when the entry is not CIDR notation at all.
bool cidrMatches(std::string_view entry, const Url& target, const std::optional<IpAddress>& targetIp,
                 bool& isCidr) {
  isCidr = false;
  const auto slash = entry.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view networkText = entry.substr(0, slash);
  const auto network = ipOf(networkText);
  std::string_view bitsText = entry.substr(slash + 1);
  std::string_view port;
  if (const auto colon = bitsText.find(':'); colon != std::string_view::npos) {
    port = bitsText.substr(colon + 1);
    bitsText = bitsText.substr(0, colon);
  }
  if (!network || bitsText.empty() || bitsText.size() > 3) return false;
  int bits = 0;
  for (const char c : bitsText) {
    if (c < '0' || c > '9') return false;
    bits = bits * 10 + (c - '0');
  }
  // IPv4 ranges count their bits within the mapped form ::ffff:a.b.c.d.
  const bool v4 = networkText.find(':') == std::string_view::npos;
  if (bits > (v4 ? 32 : 128)) return false;
  isCidr = true;
  if (!port.empty() && port != target.port) return false;
  return targetIp && inRange(*targetIp, *network, v4 ? bits + 96 : bits);
}

bool entryMatches(std::string_view entry, const Url& target) {
  const std::string host = toAsciiLower(target.host);
  const auto targetIp = parseIpAddress(host);
  bool isCidr = false;
  const bool inCidr = cidrMatches(entry, target, targetIp, isCidr);
  if (isCidr) return inCidr;

  std::string_view entryHost = entry;
  std::string_view entryPort;
  if (entry.starts_with('[')) {
    const auto close = entry.find(']');
    if (close == std::string_view::npos) return false;
    entryHost = entry.substr(0, close + 1);
    const auto rest = entry.substr(close + 1);
    if (rest.starts_with(':')) entryPort = rest.substr(1);
  } else if (const auto colon = entry.find(':');
             colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos) {
    entryHost = entry.substr(0, colon);
    entryPort = entry.substr(colon + 1);
  }
  if (!entryPort.empty() && entryPort != target.port) return false;

  if (const auto entryIp = ipOf(entryHost)) return targetIp && targetIp->bytes == entryIp->bytes;
  // A name matches itself and its subdomains, with or without a leading "." or "*.".
  if (entryHost.starts_with("*.")) entryHost.remove_prefix(2);
  else if (entryHost.starts_with('.')) entryHost.remove_prefix(1);
  if (entryHost.empty()) return false;
  return host == entryHost ||
         (host.size() > entryHost.size() && host.ends_with(entryHost) &&
          host[host.size() - entryHost.size() - 1] == '.');
}

}  // namespace

bool ProxySettings::bypasses(const Url& target) const {
  const std::string list = toAsciiLower(noProxy);
  std::string_view rest = list;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view entry = trimBlanks(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*" || entryMatches(entry, target)) return true;
  }
  return false;
}

const Url* ProxySettings::proxyFor(const Url& target) const {
  const std::optional<Url>& proxy = target.scheme == "https" ? httpsProxy : httpProxy;
  if (!proxy || bypasses(target)) return nullptr;
  return &*proxy;
}

std::string ProxySettings::unusableProxyFor(const Url& target) const {
  const std::string& error = target.scheme == "https" ? httpsProxyError : httpProxyError;
  if (error.empty() || bypasses(target)) return {};
  return error;
}

ProxySettings proxySettingsFromEnvironment() {
  ProxySettings settings;
  readProxy(environment("HTTP_PROXY", "http_proxy"), settings.httpProxy, settings.httpProxyError);
  readProxy(environment("HTTPS_PROXY", "https_proxy"), settings.httpsProxy, settings.httpsProxyError);
  settings.noProxy = environment("NO_PROXY", "no_proxy");
  return settings;
}

const ProxySettings& processProxySettings() {
  static const ProxySettings settings = proxySettingsFromEnvironment();
  return settings;
}

}  // namespace getid::device
