#include "gzip_stream.h"

#include <zlib.h>

#include <cstring>

namespace getid::device {

struct GzipStream::State {
  z_stream z{};
  bool ready = false;     // inflateInit2 succeeded
  bool inMember = false;  // a member has started and not yet ended
  bool ended = false;     // the last member seen has ended
  bool failed = false;
  std::string error;

  State() { ready = inflateInit2(&z, 16 + MAX_WBITS) == Z_OK; }
  ~State() {
    if (ready) inflateEnd(&z);
  }
};

namespace {

// zlib's reason turned into the read error the client reports.
std::string readError(const z_stream& z, int code) {
  const std::string reason = z.msg ? z.msg : "";
  if (code == Z_MEM_ERROR) return "gzip: out of memory";
  if (reason == "incorrect header check" || reason == "unknown compression method" ||
      reason == "unknown header flags set" || reason == "header crc mismatch")
    return "gzip: invalid header";
  if (reason == "incorrect data check" || reason == "incorrect length check")
    return "gzip: invalid checksum";
  return reason.empty() ? "gzip: corrupt data" : "gzip: corrupt data (" + reason + ")";
}

}  // namespace

GzipStream::GzipStream() : state_(std::make_unique<State>()) {}
GzipStream::~GzipStream() = default;

std::expected<void, std::string> GzipStream::feed(std::string_view in, std::string& out) {
  State& s = *state_;
  if (s.failed) return std::unexpected(s.error);
  const std::size_t before = out.size();
  // A damaged stream still yields what came before the damage; the error then waits for the
  // next call, so a decoder that already has its whole value never sees it.
  auto failWith = [&](int code) -> std::expected<void, std::string> {
    s.failed = true;
    s.error = readError(s.z, code);
    if (out.size() > before) return {};
    return std::unexpected(s.error);
  };
  if (!s.ready) {
    s.failed = true;
    s.error = "gzip: out of memory";
    return std::unexpected(s.error);
  }
  unsigned char buffer[16384];
  s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.z.avail_in = static_cast<uInt>(in.size());
  while (s.z.avail_in > 0) {
    // Bytes after a member's end start another member, as in a multi-member file.
    if (s.ended) {
      inflateReset(&s.z);
      s.ended = false;
    }
    s.inMember = true;
    s.z.next_out = buffer;
    s.z.avail_out = sizeof buffer;
    const int code = inflate(&s.z, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - s.z.avail_out);
    if (code == Z_STREAM_END) {
      s.inMember = false;
      s.ended = true;
    } else if (code != Z_OK && !(code == Z_BUF_ERROR && s.z.avail_in == 0)) {
      return failWith(code);
    }
  }
  // Output may still be pending inside zlib when the last call filled the buffer.
  while (s.inMember) {
    s.z.next_out = buffer;
    s.z.avail_out = sizeof buffer;
    const int code = inflate(&s.z, Z_NO_FLUSH);
    const std::size_t produced = sizeof buffer - s.z.avail_out;
    out.append(reinterpret_cast<const char*>(buffer), produced);
    if (code == Z_STREAM_END) {
      s.inMember = false;
      s.ended = true;
    } else if (code == Z_BUF_ERROR || produced == 0) {
      break;
    } else if (code != Z_OK) {
      return failWith(code);
    }
  }
  return {};
}

bool GzipStream::finished() const { return state_->ended; }

std::expected<void, std::string> GzipStream::finish() {
  if (state_->failed) return std::unexpected(state_->error);
  if (state_->inMember) return std::unexpected(std::string("unexpected EOF"));
  return {};
}

}  // namespace getid::device
