#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace getid::device {

// Undoes "Transfer-Encoding: chunked" as the bytes arrive; extensions and trailers are skipped.
class ChunkedDecoder {
 public:
  // Appends the chunk data in `in` to `out`, at most `maxOut` bytes, and returns how many bytes
  // of `in` it used: fewer than given once the body has ended or `maxOut` is reached.
  // Failure: the read error's text.
  std::expected<std::size_t, std::string> feed(std::string_view in, std::string& out,
                                               std::size_t maxOut = std::string::npos);
  bool done() const { return state_ == State::Done; }

 private:
  enum class State { SizeLine, Data, DataEnd, Trailer, Done };
  std::expected<void, std::string> endOfLine();

  State state_ = State::SizeLine;
  std::string line_;
  std::uint64_t remaining_ = 0;
};

}  // namespace getid::device
