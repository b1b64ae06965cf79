// The preferences loader on arbitrary file contents. A file loaded intact is written back
// without loss (same members, same password, and a second save gives the same bytes); a file
// not loaded intact is never written over.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_support.h"
#include "preferences.h"

namespace {

namespace fs = std::filesystem;
using getid::Preferences;

const fs::path& workFolder() {
  static const fs::path folder = [] {
    // Memory-backed when there is one: every save flushes to disk.
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
    fs::path p = base / ("getid-fuzz-prefs-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

void writeFile(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                               static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path input = workFolder() / "preferences.json";
  const fs::path first = workFolder() / "first.json";
  const fs::path second = workFolder() / "second.json";
  std::error_code ignored;
  fs::remove(first, ignored);
  fs::remove(second, ignored);
  writeFile(input, getid::fuzz::asText(data, size));

  const Preferences loaded = Preferences::load(input);
  const auto password = loaded.getString("signinPassword");
  FUZZ_CHECK(getid::readSigninPassword(input) == password.value_or("870293"));
  if (!loaded.loadedIntact()) {
    FUZZ_CHECK(!loaded.save(first).has_value());
    FUZZ_CHECK(!fs::exists(first));
    return 0;
  }

  FUZZ_CHECK(loaded.save(first).has_value());
  const Preferences reloaded = Preferences::load(first);
  FUZZ_CHECK(reloaded.loadedIntact());
  FUZZ_CHECK(reloaded.getString("signinPassword") == password);
  FUZZ_CHECK(reloaded.getString("theme") == loaded.getString("theme"));
  FUZZ_CHECK(reloaded.save(second).has_value());
  FUZZ_CHECK(readFile(first) == readFile(second));

  // A value with every kind of character that needs escaping survives a save.
  Preferences changed = Preferences::load(first);
  const std::string odd = "q\"\\/\x01\x1f\t\n\xC3\xA9\xF0\x9F\x98\x80 end";
  changed.setString("signinPassword", odd);
  FUZZ_CHECK(changed.getString("signinPassword") == odd);
  FUZZ_CHECK(changed.save(second).has_value());
  FUZZ_CHECK(Preferences::load(second).getString("signinPassword") == odd);
  FUZZ_CHECK(getid::readSigninPassword(second) == odd);
  return 0;
}
