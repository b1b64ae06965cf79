#include "route.h"

namespace getid::device {

Route routeFor(const Url& url, const ProxySettings& proxies) {
  Route route;
  route.tls = url.scheme == "https";
  route.authority = (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) +
                    ":" + url.port;
  route.unusable = proxies.unusableProxyFor(url);
  const Url* proxy = proxies.proxyFor(url);
  if (!proxy) {
    route.host = url.host;
    route.port = url.port;
    route.poolKey = url.scheme + "|" + route.authority;
    return route;
  }
  route.host = proxy->host;
  route.port = proxy->port;
  const std::string proxyKey = proxy->host + "|" + proxy->port;
  if (route.tls) {
    route.tunnel = true;
    route.poolKey = "tunnel|" + proxyKey + "|" + route.authority;
  } else {
    route.form = TargetForm::Absolute;
    route.poolKey = "proxy|" + proxyKey;
  }
  return route;
}

}  // namespace getid::device
