#include "chunked_decoder.h"

#include <algorithm>

#include "ascii.h"
#include "invariant.h"

namespace getid::device {

namespace {

// Longer size or trailer lines are refused rather than buffered without end.
constexpr std::size_t kMaxLine = 4096;
const std::string kMalformed = "malformed chunked encoding";

}  // namespace

std::expected<void, std::string> ChunkedDecoder::endOfLine() {
  std::string_view line = line_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (state_ == State::Trailer) {
    if (line.empty()) state_ = State::Done;
  } else if (state_ == State::DataEnd) {
    if (!line.empty()) return std::unexpected(kMalformed);
    state_ = State::SizeLine;
  } else {  // SizeLine
    line = line.substr(0, line.find(';'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line.size() > 16) return std::unexpected(kMalformed);
    std::uint64_t size = 0;
    for (const char c : line) {
      const int digit = hexDigitValue(c);
      if (digit < 0) return std::unexpected(kMalformed);
      size = size * 16 + static_cast<std::uint64_t>(digit);
    }
    remaining_ = size;
    state_ = size == 0 ? State::Trailer : State::Data;
  }
  line_.clear();
  return {};
}

std::expected<std::size_t, std::string> ChunkedDecoder::feed(std::string_view in,
                                                             std::string& out,
                                                             std::size_t maxOut) {
  std::size_t used = 0;
  std::size_t given = 0;
  while (used < in.size() && state_ != State::Done) {
    if (state_ == State::Data) {
      GETID_ASSERT(remaining_ > 0);  // a chunk's data ends at its last byte
      if (given >= maxOut) break;
      const auto take = static_cast<std::size_t>(
          std::min<std::uint64_t>({remaining_, in.size() - used, maxOut - given}));
      given += take;
      out.append(in.substr(used, take));
      used += take;
      remaining_ -= take;
      if (remaining_ == 0) state_ = State::DataEnd;
      continue;
    }
    const char c = in[used++];
    if (c != '\n') {
      if (line_.size() >= kMaxLine) return std::unexpected(kMalformed);
      line_ += c;
      continue;
    }
    if (auto ended = endOfLine(); !ended) return std::unexpected(ended.error());
  }
  GETID_ASSERT(used <= in.size() && given <= maxOut);
  return used;
}

}  // namespace getid::device
