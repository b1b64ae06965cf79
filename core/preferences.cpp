#include "preferences.h"

#include <fstream>
#include <vector>

#include "default_signin_password.h"
#include "json_text.h"
#include "storage.h"
#include "utf8.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

// Anything larger is not a preferences file; refusing it keeps a stray huge file from being
// read into memory at every lookup.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;
// Deeper nesting is refused rather than risking the stack; the file is then left alone.
constexpr int kMaxDepth = 512;

// `text` as a JSON string token. Invalid UTF-8 becomes U+FFFD so that the file stays valid JSON.
std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text, {.invalid = JsonStringStyle::InvalidUtf8::Replace});
  return out;
}

// The value text without the white space between its tokens (white space inside strings stays).
std::string withoutWhiteSpace(std::string_view value) {
  std::string out;
  bool inString = false, escaped = false;
  for (char c : value) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      continue;
    } else if (c == '"') {
      inString = true;
    }
    out += c;
  }
  return out;
}

struct Member {
  std::string rawKey;    // the key token as written, quotes and escapes included
  std::string key;       // decoded, for look-ups
  std::string rawValue;  // the value's own text, so numbers like 1.50 or 1e3 stay as written
};

// A strict JSON (RFC 8259) reader that validates the whole text and keeps the text of each
// top-level member, so that writing the object back reproduces every value exactly.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The whole text as one object with nothing but white space around it.
  std::optional<std::vector<Member>> topLevelObject() {
    std::vector<Member> members;
    skipSpace();
    if (!eat('{')) return std::nullopt;
    skipSpace();
    if (!eat('}')) {
      do {
        skipSpace();
        Member member;
        const std::size_t keyStart = pos_;
        if (!string(&member.key)) return std::nullopt;
        member.rawKey = text_.substr(keyStart, pos_ - keyStart);
        skipSpace();
        if (!eat(':')) return std::nullopt;
        skipSpace();
        const std::size_t valueStart = pos_;
        if (!value(1)) return std::nullopt;
        member.rawValue = withoutWhiteSpace(text_.substr(valueStart, pos_ - valueStart));
        members.push_back(std::move(member));
        skipSpace();
      } while (eat(','));
      if (!eat('}')) return std::nullopt;
    }
    skipSpace();
    if (pos_ != text_.size()) return std::nullopt;
    return members;
  }

  // The whole text as one string token, decoded.
  std::optional<std::string> wholeString() {
    std::string decoded;
    if (!string(&decoded) || pos_ != text_.size()) return std::nullopt;
    return decoded;
  }

 private:
  bool value(int depth) {
    if (depth > kMaxDepth || pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{':
        ++pos_;
        skipSpace();
        if (eat('}')) return true;
        do {
          skipSpace();
          if (!string(nullptr)) return false;
          skipSpace();
          if (!eat(':')) return false;
          skipSpace();
          if (!value(depth + 1)) return false;
          skipSpace();
        } while (eat(','));
        return eat('}');
      case '[':
        ++pos_;
        skipSpace();
        if (eat(']')) return true;
        do {
          skipSpace();
          if (!value(depth + 1)) return false;
          skipSpace();
        } while (eat(','));
        return eat(']');
      case '"': return string(nullptr);
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  // A string token; when `decoded` is given, its text with the escapes resolved.
  bool string(std::string* decoded) {
    if (!eat('"')) return false;
    while (pos_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape(decoded)) return false;
        continue;
      }
      const std::size_t length = utf8CharLength(text_.substr(pos_));
      if (length == 0) return false;
      if (decoded) decoded->append(text_.substr(pos_, length));
      pos_ += length;
    }
    return false;
  }

  bool escape(std::string* decoded) {
    ++pos_;  // the backslash
    if (pos_ >= text_.size()) return false;
    const char e = text_[pos_++];
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default: return false;
    }
    if (e != 'u') {
      if (decoded) *decoded += plain;
      return true;
    }
    char32_t c = 0;
    if (!hex4(c)) return false;
    if (c >= 0xD800 && c <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
      const std::size_t afterHigh = pos_;
      pos_ += 2;
      char32_t low = 0;
      if (!hex4(low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      else
        pos_ = afterHigh;  // the next escape stands on its own
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = U'\uFFFD';  // an unpaired surrogate
    if (decoded) appendUtf8(*decoded, c);
    return true;
  }

  bool hex4(char32_t& out) {
    if (text_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      int digit;
      if (h >= '0' && h <= '9') digit = h - '0';
      else if (h >= 'a' && h <= 'f') digit = h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') digit = h - 'A' + 10;
      else return false;
      out = out << 4 | static_cast<char32_t>(digit);
    }
    return true;
  }

  bool number() {
    eat('-');
    if (!eat('0')) {
      if (!peekDigit()) return false;
      skipDigits();
    }
    if (eat('.')) {
      if (!peekDigit()) return false;
      skipDigits();
    }
    if (eat('e') || eat('E')) {
      if (!eat('+')) eat('-');
      if (!peekDigit()) return false;
      skipDigits();
    }
    return true;
  }

  bool word(std::string_view w) {
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  bool peekDigit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  void skipDigits() {
    while (peekDigit()) ++pos_;
  }
  void skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool eat(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// UTF-8 on every platform; path::string() may throw on Windows for names outside the code page.
std::string displayName(const fs::path& file) {
  const std::u8string name = file.u8string();
  return std::string(name.begin(), name.end());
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
  std::vector<Member> members;  // in file order; duplicates kept, the last one counts

  Member* find(std::string_view key) {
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
  std::optional<std::vector<Member>> members;
  if (text) members = Scanner(*text).topLevelObject();
  if (!members) {
    preferences.intact_ = false;
    return preferences;
  }
  preferences.impl_->members = std::move(*members);
  return preferences;
}

std::optional<std::string> Preferences::getString(std::string_view key) const {
  if (!impl_) return std::nullopt;
  const Member* member = impl_->find(key);
  if (!member) return std::nullopt;
  return Scanner(member->rawValue).wholeString();
}

void Preferences::setString(std::string_view key, std::string_view value) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  if (Member* member = impl_->find(key)) {
    member->rawValue = jsonString(value);
    return;
  }
  impl_->members.push_back(Member{jsonString(key), std::string(key), jsonString(value)});
}

std::expected<void, Error> Preferences::save(const fs::path& file) const {
  // Writing over a file we could not read would destroy whatever it held.
  if (!intact_)
    return std::unexpected(
        Error{"Not saving " + displayName(file) + ": it held no readable JSON object when loaded"});
  std::string text = "{";
  if (impl_) {
    for (std::size_t i = 0; i < impl_->members.size(); ++i) {
      const Member& member = impl_->members[i];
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
