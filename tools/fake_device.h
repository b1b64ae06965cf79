#pragma once
// An in-process fake device: a real TCP server on a loopback (or namespace-private) address,
// run on its own thread. Tests script its answers byte by byte and read back what it received.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace getid::tools {

struct RecordedRequest {
  std::string raw;  // the request's exact bytes: request line, header fields, blank line and body
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> fields;  // in order, as received
  std::string body;                                         // by Content-Length
  int connection = 0;  // index of the accepted connection it arrived on (0, 1, ...)
  std::optional<std::string_view> field(std::string_view name) const;  // first, case-insensitive
};

struct Reply {
  std::string bytes;                          // sent exactly as given (status line, fields, body)
  std::chrono::milliseconds delay{0};         // wait before sending anything
  std::chrono::milliseconds dripInterval{0};  // > 0: send one byte per interval
  // After `bytes`: called for further chunks until nullopt (endless bodies, huge heads), each
  // sent as it comes.
  std::function<std::optional<std::string>()> more;
  // After the reply: keep the connection for the next request, close it (FIN), or reset it
  // (RST via SO_LINGER 0).
  enum class Then { KeepOpen, Close, Reset } then = Then::KeepOpen;
  bool silent = false;  // read the request, send nothing, keep the connection open until the end
};

using Scenario = std::function<Reply(const RecordedRequest&)>;

struct TlsFiles {
  std::string certificateChainPem, privateKeyPem;  // file paths
};

class FakeDevice {
 public:
  // Listens at once on address:port (IPv4 or IPv6 text). A failure to bind throws
  // std::runtime_error with the reason: a test failure is better than a hang.
  explicit FakeDevice(std::string address, unsigned short port = 28889,
                      std::optional<TlsFiles> tls = std::nullopt);
  ~FakeDevice();  // stops and joins; cuts open connections
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  void setScenario(Scenario scenario);  // thread-safe; default: standardDevice("N1", "X")
  std::vector<RecordedRequest> requests() const;  // snapshot, in arrival order
  std::size_t connectionsAccepted() const;
  // Blocks until at least n requests arrived or the limit passed (then returns anyway).
  void waitForRequests(std::size_t n, std::chrono::milliseconds limit) const;
  const std::string& address() const;
  unsigned short port() const;
  std::string baseUrl() const;  // "http://<address>:<port>" (bracketless IPv6, as the client builds it)

  // Messages of exceptions thrown by the scenario, in order (each reset its connection).
  std::vector<std::string> scenarioErrors() const;
  // Called from the server thread with each request line as it arrives (for the demo's log).
  void setRequestLog(std::function<void(const RecordedRequest&)> log);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// Reply builders.
// Adds Content-Length unless told not to.
Reply response(std::string statusLine /* e.g. "HTTP/1.1 200 OK" */,
               std::vector<std::pair<std::string, std::string>> fields, std::string body,
               bool contentLength = true);
// 200 OK, Content-Type application/json.
Reply jsonResponse(std::string body,
                   std::vector<std::pair<std::string, std::string>> extraFields = {});
std::string gzipBytes(std::string_view plain);

// A well-behaved device: POST /api/signin with {"password":"<password>"} -> 200 with
// Set-Cookie sid=<random>; Path=/ and an empty body; GET /api/node/info with that cookie -> 200
// JSON {"nodeID":..,"osInfo":{"oemName":..}}; wrong password -> 401 Unauthorized; missing cookie
// -> 401; other paths -> 404 Not Found.
Scenario standardDevice(std::string nodeId, std::string oemName, std::string password = "870293");

}  // namespace getid::tools
