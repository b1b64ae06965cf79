#include "head_reader.h"

#include "response_head.h"

namespace getid::device {

Task<std::expected<HeadBytes, HeadFailure>> readHead(Connection& connection, std::string received) {
  std::string buffer = std::move(received);
  std::size_t scanned = 0;
  while (true) {
    if (buffer.size() > scanned) {
      // A head may arrive in many small pieces: look for its blank line only near the new
      // bytes, so that a long head is not scanned again with every piece.
      const std::size_t from = scanned >= 2 ? scanned - 2 : 0;
      scanned = buffer.size();
      if (buffer.find("\n\n", from) != std::string::npos ||
          buffer.find("\n\r\n", from) != std::string::npos) {
        if (const auto end = findHeadEnd(buffer)) {
          if (*end > kMaxResponseHead) break;
          co_return HeadBytes{buffer.substr(0, *end), buffer.substr(*end)};
        }
      }
      if (buffer.size() > kMaxResponseHead) break;
    }
    auto [ec, piece] = co_await connection.readPiece();
    if (ec) {
      HeadFailure failure{"", ec, buffer.empty()};
      if (ec == boost::asio::error::eof)
        failure.cause = buffer.empty() ? "EOF" : "unexpected EOF";
      else
        failure.cause = "read: " + causeOf(ec);
      co_return std::unexpected(failure);
    }
    buffer.append(piece);
  }
  co_return std::unexpected(HeadFailure{"response header larger than 10 MiB", {}, false});
}

}  // namespace getid::device
