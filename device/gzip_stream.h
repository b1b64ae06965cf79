#pragma once
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace getid::device {

// Inflates a gzip body as it arrives.
class GzipStream {
 public:
  GzipStream();
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Appends what `in` decompresses to onto `out`. Failure: the read error's text. Bytes after a
  // member's end start another member. When damage follows good data in one call, that data is
  // appended and the error comes with the next call (or finish()).
  std::expected<void, std::string> feed(std::string_view in, std::string& out);
  // The gzip member has ended.
  bool finished() const;
  // The body has ended: "unexpected EOF" when the stream was cut short.
  std::expected<void, std::string> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace getid::device
