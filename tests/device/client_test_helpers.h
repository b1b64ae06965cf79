#pragma once
// Shared by the device client's tests: a fresh preferences folder per test, scenarios by path,
// and the exact requests the client is expected to send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "fake_device.h"
#include "getid_version.h"
#include "node_client.h"
#include "storage.h"
#include "test_ca.h"
#include "test_support.h"

namespace getid::test {

using tools::FakeDevice;
using tools::Reply;
using tools::jsonResponse;
using tools::response;
using Clock = std::chrono::steady_clock;

// Every test reads its password from a folder of its own, empty unless the test writes it.
class ClientTest : public ::testing::Test {
 protected:
  void writePreferences(const std::string& json) {
    const auto file = preferencesFile();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << json;
  }

  TempDir home_;
  ScopedEnv dataHome_{"XDG_DATA_HOME", home_.path().string()};
  ScopedEnv configHome_{"XDG_CONFIG_HOME", home_.path().string()};
  ScopedEnv userHome_{"HOME", home_.path().string()};
  ScopedEnv userProfile_{"USERPROFILE", home_.path().string()};  // the home folder on Windows
  const std::string address_ = uniqueLoopback();
};

// Replies by request path (origin or absolute form); 404 for any other path.
inline tools::Scenario byPath(std::map<std::string, Reply> replies) {
  return [replies = std::move(replies)](const tools::RecordedRequest& request) {
    std::string_view path = request.target;
    if (const auto scheme = path.find("://"); scheme != std::string_view::npos)
      path.remove_prefix(std::min(path.size(), path.find('/', scheme + 3)));
    const auto found = replies.find(std::string(path.substr(0, path.find('?'))));
    return found != replies.end() ? found->second : response("HTTP/1.1 404 Not Found", {}, "");
  };
}

inline Reply signinOk(std::vector<std::pair<std::string, std::string>> fields = {}) {
  return response("HTTP/1.1 200 OK", std::move(fields), "");
}

inline const std::string kNodeInfoJson = R"({"nodeID":"N1","osInfo":{"oemName":"X"}})";

// The sign-in request as it must appear on the wire.
inline std::string expectedSignin(const std::string& hostField, const std::string& body) {
  return "POST /api/signin HTTP/1.1\r\nHost: " + hostField + "\r\nUser-Agent: " + kUserAgent +
         "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nContent-Type: application/json\r\nAccept-Encoding: gzip\r\n\r\n" + body;
}

inline std::string expectedNodeInfo(const std::string& hostField, const std::string& cookie) {
  return "GET /api/node/info HTTP/1.1\r\nHost: " + hostField + "\r\nUser-Agent: " + kUserAgent +
         "\r\n" + (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") +
         "Accept-Encoding: gzip\r\n\r\n";
}

// A throw-away CA and a device certificate for `ip` in `dir` (ca.pem, server.pem, server.key).
inline tools::TlsFiles makeTestCa(const std::filesystem::path& dir, const std::string& ip) {
  return tools::makeTestCa(dir, {ip});
}

inline std::string messageOf(const device::GetIdResult& result) {
  return result ? std::string("(success)") : result.error().message;
}

}  // namespace getid::test
