#include "proxy_tunnel.h"

#include "getid_version.h"
#include "head_reader.h"
#include "response_head.h"

namespace getid::device {

Task<std::expected<void, std::string>> openTunnel(Connection& connection, const std::string& authority) {
  const std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority +
                              "\r\nUser-Agent: " + kUserAgent + "\r\n\r\n";
  auto [ec, written] = co_await connection.write(boost::asio::buffer(request));
  if (ec) co_return std::unexpected("proxy: write: " + causeOf(ec));
  auto bytes = co_await readHead(connection);
  if (!bytes) co_return std::unexpected("proxy: " + bytes.error().cause);
  auto head = parseResponseHead(bytes->head);
  if (!head) co_return std::unexpected("proxy: " + head.error());
  if (head->status.code != 200)
    co_return std::unexpected("proxy refused the tunnel: " + head->status.text);
  // Bytes after the proxy's answer would be taken for the device's TLS records.
  if (!bytes->rest.empty()) co_return std::unexpected(std::string("proxy: unexpected bytes after its answer"));
  co_return std::expected<void, std::string>();
}

}  // namespace getid::device
