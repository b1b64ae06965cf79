#include "preferences.h"

#include <fstream>
#include <vector>

#include "default_signin_password.h"
#include "json_scanner.h"
#include "json_text.h"
#include "storage.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

// Anything larger is not a preferences file; refusing it keeps a stray huge file from being
// read into memory at every lookup.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

// `text` as a JSON string token. Invalid UTF-8 becomes U+FFFD so that the file stays valid JSON.
std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text, {.invalid = JsonStringStyle::InvalidUtf8::Replace});
  return out;
}

// The file's bytes; nullopt when it cannot be read or exceeds the size cap.
std::optional<std::string> readSmallFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileSize) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

struct Preferences::Impl {
  std::vector<JsonMember> members;  // in file order; duplicates kept, the last one counts

  JsonMember* find(std::string_view key) {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
      if (it->key == key) return &*it;
    return nullptr;
  }
};

Preferences::Preferences() : impl_(std::make_unique<Impl>()) {}
Preferences::~Preferences() = default;
Preferences::Preferences(Preferences&&) noexcept = default;
Preferences& Preferences::operator=(Preferences&&) noexcept = default;

Preferences Preferences::load(const fs::path& file) {
  Preferences preferences;
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return preferences;  // nothing stored yet
  // Only a regular file is read: opening a FIFO or a device could block or never end.
  std::optional<std::string> text;
  if (status.type() == fs::file_type::regular) text = readSmallFile(file);
  std::optional<std::vector<JsonMember>> members;
  if (text) members = scanJsonObject(*text);
  if (!members) {
    preferences.intact_ = false;
    return preferences;
  }
  preferences.impl_->members = std::move(*members);
  return preferences;
}

std::optional<std::string> Preferences::getString(std::string_view key) const {
  if (!impl_) return std::nullopt;
  const JsonMember* member = impl_->find(key);
  if (!member) return std::nullopt;
  return scanJsonString(member->rawValue);
}

void Preferences::setString(std::string_view key, std::string_view value) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  std::erase_if(unsaved_, [&](const auto& change) { return change.first == key; });
  unsaved_.emplace_back(key, value);
  if (JsonMember* member = impl_->find(key)) {
    member->rawValue = jsonString(value);
    return;
  }
  impl_->members.push_back(JsonMember{jsonString(key), std::string(key), jsonString(value)});
}

std::expected<void, Error> Preferences::save(const fs::path& file) const {
  // Writing over a file we could not read would destroy whatever it held.
  if (!intact_)
    return std::unexpected(
        Error{"Not saving " + displayName(file) + ": it held no readable JSON object when loaded"});
  std::string text = "{";
  if (impl_) {
    for (std::size_t i = 0; i < impl_->members.size(); ++i) {
      const JsonMember& member = impl_->members[i];
      if (i > 0) text += ',';
      text += member.rawKey + ':' + member.rawValue;
    }
  }
  text += "}\n";
  return replaceFileContent(file, text);
}

std::string readSigninPassword(const fs::path& file) {
  if (auto password = Preferences::load(file).getString("signinPassword")) return *password;
  return std::string(kDefaultSigninPassword);
}

}  // namespace getid
