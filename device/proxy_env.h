#pragma once
#include <optional>
#include <string>

#include "url.h"

namespace getid::device {

struct ProxySettings {
  std::optional<Url> httpProxy, httpsProxy;
  std::string noProxy;  // as read
  // Why a set proxy value was not usable ("invalid proxy address ..."); empty when it was.
  std::string httpProxyError, httpsProxyError;

  // The proxy for a request to `target`, or nullptr for a direct connection. NO_PROXY holds
  // comma-separated IPs, CIDR ranges and host names (a leading dot or a plain name matches the
  // name and its subdomains), each optionally with :port, or "*" alone for all.
  const Url* proxyFor(const Url& target) const;
  // Why `target` cannot be reached: its scheme's proxy variable is set to an unusable value and
  // NO_PROXY does not exempt it. Empty otherwise. Such a request fails rather than bypass the
  // proxy the user asked for.
  std::string unusableProxyFor(const Url& target) const;

 private:
  bool bypasses(const Url& target) const;  // NO_PROXY matches `target`
};

// Reads HTTP_PROXY/http_proxy, HTTPS_PROXY/https_proxy and NO_PROXY/no_proxy now (upper case
// first); a proxy value without a scheme means http://. Proxies are spoken to in plain HTTP
// only: an https:// proxy value is unusable.
ProxySettings proxySettingsFromEnvironment();

// The process's settings, read at the first call and kept for the life of the process.
const ProxySettings& processProxySettings();

}  // namespace getid::device
