#pragma once
// Small helpers shared by the test suites.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace getid::test {

// The bytes of `file`; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The paths in `folder`, in the order the directory gives them.
inline std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    entries.push_back(entry.path());
  return entries;
}

// A loopback address no other test process uses at the same time: derived from the process ID,
// so tests that run in parallel (ctest -j) never share a listening address. `index` (0–2) gives
// further distinct addresses for one process, e.g. a second device behind a redirect.
inline std::string uniqueLoopback(int index = 0) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  const unsigned a = 1 + ((pid >> 16) & 63) + 64 * static_cast<unsigned>(index);
  return "127." + std::to_string(a) + "." + std::to_string((pid >> 8) & 255) + "." +
         std::to_string(pid & 255);
}

// True inside the network namespace that support/run_in_netns makes; there the private test
// ranges 10.200.0.0/16 and fd00::/64 are local.
inline bool inTestNetns() {
  const char* v = std::getenv("GETID_IN_NETNS");
  return v && std::string(v) == "1";
}

// A fresh folder removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("getid-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets, or with nullopt removes, an environment variable of this process.
inline void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // Windows has no empty variables: an empty value removes it. Updates _wgetenv's view too.
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
#endif
}

// Sets (or with nullopt unsets) an environment variable for the scope, restoring it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    setEnvironment(name_, value);
  }
  ~ScopedEnv() { setEnvironment(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace getid::test
