#include "password_source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "preferences.h"

namespace getid::cli {
namespace {

std::string utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::expected<std::string, Error> readPasswordFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec))
    return std::unexpected(Error{"--password-file: cannot read '" + utf8Text(file) + "': " + std::strerror(EISDIR)});
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::unexpected(Error{"--password-file: cannot read '" + utf8Text(file) + "': " + std::strerror(errno)});
  std::string text{std::istreambuf_iterator<char>(in), {}};
  if (text.ends_with('\n')) text.pop_back();
  if (text.ends_with('\r')) text.pop_back();
  return text;
}

std::expected<std::string, Error> signinPassword(const std::optional<std::filesystem::path>& passwordFile,
                                                 const std::filesystem::path& preferences) {
  if (passwordFile) return readPasswordFile(*passwordFile);
  if (const char* fromEnvironment = std::getenv(kPasswordVariable)) return std::string(fromEnvironment);
  return readSigninPassword(preferences);
}

}  // namespace getid::cli
