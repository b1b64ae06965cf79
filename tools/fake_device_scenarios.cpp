// Reply builders and the well-behaved device that tests and the demo start from.
#include <zlib.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>

#include "fake_device.h"

namespace getid::tools {

namespace {

// Builds replies as literal HTTP/1.1 bytes, and from them a scenario that acts as a device with a
// password sign-in. Each request is routed by its path: a correct sign-in stores a new session ID
// in a shared set, and the node information is given only to a request whose cookie names an ID
// from that set. The small parsers above the builders pick the password, path and cookie out of
// the recorded request, and the plain replies are all assembled by response().
bool hasField(const std::vector<std::pair<std::string, std::string>>& fields, std::string_view name) {
  for (const auto& field : fields) {
    if (field.first.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(field.first[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return true;
  }
  return false;
}

// Returns the text quoted and escaped for JSON. Bytes from 0x80 up pass through unchanged, so
// UTF-8 names stay UTF-8.
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Without the cast, a platform with signed char would see bytes from 0x80 up as negative
        // and escape them as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The string value of "password" in a sign-in body; a tolerant scan, not a JSON parser: the
// device only needs to tell the right password from a wrong one.
std::optional<std::string> passwordIn(std::string_view body) {
  const auto key = body.find("\"password\"");
  if (key == std::string_view::npos) return std::nullopt;
  // The key is 10 characters long with its two quotes, so the search for the colon starts just
  // past it.
  std::size_t i = body.find_first_not_of(" \t\r\n", key + 10);
  if (i == std::string_view::npos || body[i] != ':') return std::nullopt;
  i = body.find_first_not_of(" \t\r\n", i + 1);
  if (i == std::string_view::npos || body[i] != '"') return std::nullopt;
  std::string value;
  for (++i; i < body.size(); ++i) {
    if (body[i] == '"') return value;
    // Drops the backslash and takes the next character as it is: \" gives a quote without ending
    // the value, and \n gives the letter n.
    if (body[i] == '\\' && i + 1 < body.size()) ++i;
    value += body[i];
  }
  // The closing quote never came, which counts as no password.
  return std::nullopt;
}

// The path of an origin-form or absolute-form target, without its query.
std::string_view pathOf(std::string_view target) {
  if (const auto scheme = target.find("://"); scheme != std::string_view::npos) {
    const auto slash = target.find('/', scheme + 3);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  return target.substr(0, target.find('?'));
}

// Whether a Cookie field carries sid=<one of the issued values>.
bool carriesSession(std::string_view cookies, const std::set<std::string>& issued) {
  while (!cookies.empty()) {
    const auto semicolon = cookies.find(';');
    std::string_view pair = cookies.substr(0, semicolon);
    cookies = semicolon == std::string_view::npos ? std::string_view{} : cookies.substr(semicolon + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    while (!pair.empty() && pair.back() == ' ') pair.remove_suffix(1);
    // A sid that was not issued does not end the search, so a later pair in the same field can
    // still match.
    if (pair.starts_with("sid=") && issued.contains(std::string(pair.substr(4)))) return true;
  }
  return false;
}

// The generator is shared by every caller in the process, and several devices may each call from
// their own thread, hence the lock.
std::string randomSessionId() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  // Sixteen zero-padded hex digits for the 64-bit number, plus the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

}  // namespace

Reply response(std::string statusLine, std::vector<std::pair<std::string, std::string>> fields,
               std::string body, bool contentLength) {
  // A Content-Length given by the caller, in any letter case, is kept even if it differs from the
  // body's size. An empty body still gets "Content-Length: 0", which tells the client where the
  // reply ends on a connection that stays open.
  if (contentLength && !hasField(fields, "Content-Length"))
    fields.emplace_back("Content-Length", std::to_string(body.size()));
  Reply reply;
  reply.bytes = std::move(statusLine) + "\r\n";
  for (const auto& [name, value] : fields) reply.bytes += name + ": " + value + "\r\n";
  reply.bytes += "\r\n";
  reply.bytes += body;
  return reply;
}

Reply jsonResponse(std::string body, std::vector<std::pair<std::string, std::string>> extraFields) {
  std::vector<std::pair<std::string, std::string>> fields{{"Content-Type", "application/json"}};
  // Extra fields are appended, not merged: a second Content-Type would be sent beside the first.
  fields.insert(fields.end(), std::make_move_iterator(extraFields.begin()),
                std::make_move_iterator(extraFields.end()));
  return response("HTTP/1.1 200 OK", std::move(fields), std::move(body));
}

std::string gzipBytes(std::string_view plain) {
  z_stream z{};
  // Window bits of 15 with 16 added make zlib write a gzip header and trailer instead of its own
  // format.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzipBytes: deflateInit2 failed");
  // The single deflate call below can finish only if all the output fits, so the buffer is sized
  // for the worst case and trimmed afterwards.
  std::string out(deflateBound(&z, plain.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Released before the result is checked, so the throw does not leak zlib's state.
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("gzipBytes: deflate did not finish");
  return out;
}

Scenario standardDevice(std::string nodeId, std::string oemName, std::string password) {
  struct Sessions {
    std::mutex mutex;
    std::set<std::string> issued;
  };
  // The server copies the scenario for each request, so the issued IDs sit behind a shared
  // pointer; held by value, a sign-in would be lost with its copy. IDs are not removed, so a
  // session lasts as long as the scenario.
  auto sessions = std::make_shared<Sessions>();
  const std::string info =
      "{\"nodeID\":" + jsonString(nodeId) + ",\"osInfo\":{\"oemName\":" + jsonString(oemName) + "}}";
  return [sessions, info, password = std::move(password)](const RecordedRequest& request) -> Reply {
    const std::string_view path = pathOf(request.target);
    if (path == "/api/signin") {
      if (request.method != "POST") return response("HTTP/1.1 405 Method Not Allowed", {}, "");
      // A body without a readable password gives nullopt, which differs from any string, so it
      // gets 401 even if the expected password is empty.
      if (passwordIn(request.body) != password) return response("HTTP/1.1 401 Unauthorized", {}, "");
      const std::string sid = randomSessionId();
      {
        std::lock_guard lock(sessions->mutex);
        sessions->issued.insert(sid);
      }
      return response("HTTP/1.1 200 OK", {{"Set-Cookie", "sid=" + sid + "; Path=/"}}, "");
    }
    if (path == "/api/node/info") {
      if (request.method != "GET") return response("HTTP/1.1 405 Method Not Allowed", {}, "");
      const auto cookies = request.field("Cookie");
      // Held while the set is searched, since a copy of this scenario on another device's thread
      // could be inserting an ID.
      std::lock_guard lock(sessions->mutex);
      if (!cookies || !carriesSession(*cookies, sessions->issued))
        return response("HTTP/1.1 401 Unauthorized", {}, "");
      return jsonResponse(info);
    }
    return response("HTTP/1.1 404 Not Found", {{"Content-Type", "text/plain"}}, "404 page not found\n");
  };
}

}  // namespace getid::tools
