#pragma once
#include <string>

#include "proxy_env.h"
#include "request_writer.h"

namespace getid::device {

// How a request reaches its URL: straight to the device, through an HTTP proxy (absolute target),
// or for https through a proxy tunnel (CONNECT) and TLS with the device.
struct Route {
  std::string host, port;  // where the TCP connection goes
  TargetForm form = TargetForm::Origin;
  bool tls = false;        // TLS with the URL's host over that connection
  bool tunnel = false;     // CONNECT to `authority` through the proxy first
  std::string authority;   // the URL's host and port, IPv6 in brackets
  std::string poolKey;     // requests with equal keys may share a connection
  std::string unusable;    // non-empty: the proxy that applies cannot be used, and why
};

Route routeFor(const Url& url, const ProxySettings& proxies);

}  // namespace getid::device
