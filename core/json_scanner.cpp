#include "json_scanner.h"

#include "ascii.h"
#include "utf8.h"

namespace getid {
namespace {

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

class Scanner {
 public:
  explicit Scanner(std::string_view text, JsonLimits limits = {}) : text_(text), limits_(limits) {}

  // The whole text as one object with nothing but white space around it.
  std::optional<std::vector<JsonMember>> topLevelObject() {
    std::vector<JsonMember> members;
    skipSpace();
    if (!eat('{') || !objectAfterBrace(0, &members)) return std::nullopt;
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
  // An object's members up to its closing brace, the opening one read; each member goes to
  // `members` when given. The values lie one level deeper than `depth`.
  bool objectAfterBrace(int depth, std::vector<JsonMember>* members) {
    skipSpace();
    if (eat('}')) return true;
    do {
      skipSpace();
      JsonMember member;
      const std::size_t keyStart = pos_;
      if (!string(members ? &member.key : nullptr)) return false;
      const std::size_t keyEnd = pos_;
      skipSpace();
      if (!eat(':')) return false;
      skipSpace();
      const std::size_t valueStart = pos_;
      if (!value(depth + 1)) return false;
      if (members) {
        member.rawKey = text_.substr(keyStart, keyEnd - keyStart);
        member.rawValue = withoutWhiteSpace(text_.substr(valueStart, pos_ - valueStart));
        members->push_back(std::move(member));
      }
      skipSpace();
    } while (eat(','));
    return eat('}');
  }

  bool value(int depth) {
    // Deeper nesting is refused rather than risking the stack.
    if (depth > limits_.maxDepth || pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{':
        ++pos_;
        return objectAfterBrace(depth, nullptr);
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
    if (c >= 0xD800 && c <= 0xDFFF) {  // an unpaired surrogate
      if (!limits_.loneSurrogates) return false;
      c = U'\uFFFD';
    }
    if (decoded) appendUtf8(*decoded, c);
    return true;
  }

  bool hex4(char32_t& out) {
    if (text_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigitValue(text_[pos_++]);
      if (digit < 0) return false;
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

  bool peekDigit() const { return pos_ < text_.size() && isAsciiDigit(text_[pos_]); }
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
  JsonLimits limits_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<JsonMember>> scanJsonObject(std::string_view text, JsonLimits limits) {
  return Scanner(text, limits).topLevelObject();
}

std::optional<std::string> scanJsonString(std::string_view text) {
  return Scanner(text).wholeString();
}

}  // namespace getid
