#include "node_info_decoder.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ascii.h"
#include "invariant.h"
#include "utf8.h"

namespace getid::device {
namespace {

// Deep enough for any real reply, shallow enough that hostile nesting costs little.
constexpr std::size_t kMaxDepth = 10000;

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The offending byte as the syntax messages show it, in single quotation marks.
std::string quoteChar(unsigned char c) {
  switch (c) {
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\b': return "'\\b'";
    case '\f': return "'\\f'";
    default: break;
  }
  if (c < 0x20 || c >= 0x7f) return std::string("'\\x") + lowerHexDigit(c >> 4) + lowerHexDigit(c) + "'";
  return std::string("'") + static_cast<char>(c) + "'";
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bytes that end a run of plain string content: the quote, the backslash, control characters.
constexpr auto kStringStop = [] {
  std::array<bool, 256> stop{};
  for (int c = 0; c < 0x20; ++c) stop[c] = true;
  stop['"'] = stop['\\'] = true;
  return stop;
}();

// String runs are scanned a word at a time: eight bytes tested with a few integer operations
// (no SIMD intrinsics, so the code stays the same on every target). Byte order decides which
// bit marks the first byte of the word.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

std::uint64_t loadWord(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high bit of each byte below `limit` (<= 0x80). A borrow can mark bytes after the first
// marked one, never before it, so the lowest mark is exact; that is all the callers use.
std::uint64_t bytesBelow(std::uint64_t word, unsigned char limit) {
  return (word - kEachByte * limit) & ~word & kHighBits;
}

std::uint64_t bytesEqual(std::uint64_t word, unsigned char c) {
  return bytesBelow(word ^ (kEachByte * c), 1);
}

// Marks the bytes of `word` that kStringStop holds, and with `nonAscii` those >= 0x80 too.
std::uint64_t stringStops(std::uint64_t word, bool nonAscii) {
  const std::uint64_t stops = bytesEqual(word, '"') | bytesEqual(word, '\\') | bytesBelow(word, 0x20);
  return nonAscii ? stops | (word & kHighBits) : stops;
}

// The end of the run of bytes from p[i] that are neither string stops nor, with `nonAscii`,
// bytes >= 0x80.
std::size_t plainRunEnd(const unsigned char* p, std::size_t i, std::size_t n, bool nonAscii) {
  for (; n - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
    if (const std::uint64_t stops = stringStops(loadWord(p + i), nonAscii))
      return i + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
  }
  while (i < n && !kStringStop[p[i]] && !(nonAscii && p[i] >= 0x80)) ++i;
  return i;
}

// Whether a member name equals `lowerAscii` under Unicode simple case folding, as far as our
// names need it: ASCII letters fold to lower case; U+017F LONG S folds to 's' and U+212A KELVIN
// SIGN to 'k', the only non-ASCII characters whose simple folding lands on an ASCII letter. Any
// other non-ASCII character can match none of our names.
bool foldedEquals(std::string_view name, std::string_view lowerAscii) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < name.size(); ++j) {
    if (j >= lowerAscii.size()) return false;
    char c = name[i];
    if (isAsciiUpper(c)) {
      c = asciiLower(c);
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      ++i;
    } else if (name.substr(i, 2) == "\xC5\xBF") {
      c = 's';
      i += 2;
    } else if (name.substr(i, 3) == "\xE2\x84\xAA") {
      c = 'k';
      i += 3;
    } else {
      return false;
    }
    if (c != lowerAscii[j]) return false;
  }
  return j == lowerAscii.size();
}

}  // namespace

struct NodeInfoDecoder::Scanner {
  // Where a value goes: the record itself, one of its fields, or nowhere.
  enum class Slot : std::uint8_t { Root, NodeId, OsInfo, OemName, Skip };
  // A frame of the container stack.
  enum class Frame : std::uint8_t { Array, Object, RootObject, OsInfoObject };
  enum class State : std::uint8_t {
    BeginValue, BeginValueOrEmpty, BeginKey, BeginKeyOrEmpty, AfterKey, AfterValue,
    String, StringEscape, StringHex,
    NumberMinus, NumberZero, NumberInt, NumberDot, NumberFrac, NumberExp, NumberExpSign,
    NumberExpDigits, Literal,
    Done, Failed,
  };

  State state = State::BeginValue;
  Slot slot = Slot::Root;  // the slot of the value that begins next
  std::vector<Frame> frames;
  NodeInfo scratch;
  NodeInfo result;
  std::string error;
  std::string typeError;  // the first wrong kind met; reported once the value is complete

  // String being read.
  bool inKey = false;
  std::string* capture = nullptr;  // where decoded text goes; nullptr for a skipped string
  std::string key;
  std::uint32_t hex = 0;
  int hexDigits = 0;
  std::uint32_t pendingHigh = 0;  // a high surrogate awaiting its low half
  int utf8Need = 0;               // continuation bytes still expected
  unsigned char utf8Lo = 0x80, utf8Hi = 0xbf;
  char utf8Buf[4] = {};
  int utf8Len = 0;

  // Literal being read.
  std::string_view literal;
  std::size_t literalPos = 0;

  Scanner() { frames.reserve(16); }

  Status status() const {
    return state == State::Done ? Status::Done
                                : state == State::Failed ? Status::Failed : Status::NeedMore;
  }

  // The failure paths build strings; kept out of line, they leave the byte loops lean.
  [[gnu::cold]] void fail(std::string message) {
    error = std::move(message);
    state = State::Failed;
  }

  [[gnu::cold]] void syntaxError(unsigned char c, std::string_view context) {
    fail("invalid character " + quoteChar(c) + " " + std::string(context));
  }

  // Called for every value; most are skipped, so the test comes first and stays inline.
  void wrongKind(std::string_view kind) {
    if (slot != Slot::Skip && typeError.empty()) noteWrongKind(kind);
  }

  [[gnu::cold]] void noteWrongKind(std::string_view kind) {
    GETID_ASSERT(slot != Slot::Skip);  // a skipped value has no type to miss
    // By Slot: Root, NodeId, OsInfo, OemName.
    static constexpr std::string_view kInto[] = {
        "value of type NodeInfo", "field NodeInfo.nodeID of type string",
        "field NodeInfo.osInfo of type OsInfo", "field OsInfo.oemName of type string"};
    typeError = "cannot decode " + std::string(kind) + " into " + std::string(kInto[static_cast<int>(slot)]);
  }

  bool push(Frame frame) {
    if (frames.size() >= kMaxDepth) return tooDeep();
    frames.push_back(frame);
    return true;
  }

  [[gnu::cold]] bool tooDeep() {
    fail("exceeded max depth");
    return false;
  }

  // A value has ended: the top-level one completes the decoding.
  void endValue() {
    if (!frames.empty()) {
      state = State::AfterValue;
      return;
    }
    if (!typeError.empty()) {
      fail(typeError);
      return;
    }
    result = std::move(scratch);
    state = State::Done;
  }

  // Strings, the most common values by far, begin without the switch of the other kinds (and
  // without the register saves it needs, hence that is kept out of line).
  void beginValue(unsigned char c) {
    if (c == '"') beginString(false);
    else beginOtherValue(c);
  }

  [[gnu::noinline]] void beginOtherValue(unsigned char c) {
    switch (c) {
      case '{': {
        Frame frame = Frame::Object;
        if (slot == Slot::Root) frame = Frame::RootObject;
        else if (slot == Slot::OsInfo) frame = Frame::OsInfoObject;
        else wrongKind("object");
        if (push(frame)) state = State::BeginKeyOrEmpty;
        return;
      }
      case '[':
        wrongKind("array");
        if (push(Frame::Array)) {
          slot = Slot::Skip;
          state = State::BeginValueOrEmpty;
        }
        return;
      case '-':
        wrongKind("number");
        state = State::NumberMinus;
        return;
      case '0':
        wrongKind("number");
        state = State::NumberZero;
        return;
      case 't':
      case 'f':
        wrongKind("bool");
        beginLiteral(c == 't' ? "true" : "false");
        return;
      case 'n':
        beginLiteral("null");
        return;
      default:
        if (c >= '1' && c <= '9') {
          wrongKind("number");
          state = State::NumberInt;
          return;
        }
        syntaxError(c, "looking for beginning of value");
    }
  }

  void beginLiteral(std::string_view text) {
    literal = text;
    literalPos = 1;
    state = State::Literal;
  }

  void beginString(bool isKey) {
    inKey = isKey;
    capture = nullptr;
    if (isKey) {
      const Frame frame = frames.back();
      if (frame == Frame::RootObject || frame == Frame::OsInfoObject) {
        key.clear();
        capture = &key;
      }
    } else if (slot == Slot::NodeId || slot == Slot::OemName) {
      capture = slot == Slot::NodeId ? &scratch.NodeId : &scratch.OsInfo.OemName;
      capture->clear();
    } else {
      wrongKind("string");
    }
    pendingHigh = 0;
    utf8Need = 0;
    utf8Len = 0;
    state = State::String;
  }

  // The slot of the value that follows a key in the current object.
  Slot slotForKey() const {
    if (!capture) return Slot::Skip;
    if (frames.back() == Frame::RootObject) {
      if (foldedEquals(key, "nodeid")) return Slot::NodeId;
      if (foldedEquals(key, "osinfo")) return Slot::OsInfo;
    } else if (foldedEquals(key, "oemname")) {
      return Slot::OemName;
    }
    return Slot::Skip;
  }

  void flushPendingHigh() {
    if (pendingHigh != 0) {
      capture->append(kReplacement);
      pendingHigh = 0;
    }
  }

  // An unfinished UTF-8 sequence ends: one U+FFFD for its maximal subpart.
  void flushUtf8() {
    if (utf8Len != 0) {
      capture->append(kReplacement);
      utf8Len = 0;
      utf8Need = 0;
    }
  }

  void endString() {
    if (capture) {
      flushUtf8();
      flushPendingHigh();
    }
    if (inKey) {
      slot = slotForKey();
      state = State::AfterKey;
    } else {
      endValue();
    }
  }

  // One raw byte >= 0x80 of a captured string.
  void utf8Byte(unsigned char c) {
    if (utf8Need != 0) {
      if (c >= utf8Lo && c <= utf8Hi) {
        utf8Buf[utf8Len++] = static_cast<char>(c);
        utf8Lo = 0x80;
        utf8Hi = 0xbf;
        if (--utf8Need == 0) {
          capture->append(utf8Buf, static_cast<std::size_t>(utf8Len));
          utf8Len = 0;
        }
        return;
      }
      flushUtf8();
    }
    const Utf8Lead lead = utf8Lead(c);  // c >= 0x80: never an ASCII length of 1
    if (lead.length == 0) {
      capture->append(kReplacement);
      return;
    }
    utf8Buf[0] = static_cast<char>(c);
    utf8Len = 1;
    utf8Need = static_cast<int>(lead.length) - 1;
    utf8Lo = lead.low;
    utf8Hi = lead.high;
  }

  void escapedCodeUnit(std::uint32_t u) {
    if (pendingHigh != 0) {
      if (u >= 0xdc00 && u <= 0xdfff) {
        appendUtf8(*capture, 0x10000 + ((pendingHigh - 0xd800) << 10) + (u - 0xdc00));
        pendingHigh = 0;
        return;
      }
      flushPendingHigh();
    }
    if (u >= 0xd800 && u <= 0xdbff)
      pendingHigh = u;
    else if (u >= 0xdc00 && u <= 0xdfff)
      capture->append(kReplacement);
    else
      appendUtf8(*capture, u);
  }

  // Consumes a run of plain string bytes from p[i]; stops at a quote, a backslash, a control
  // character or the end of the chunk.
  std::size_t stringRun(const unsigned char* p, std::size_t i, std::size_t n) {
    if (!capture) return plainRunEnd(p, i, n, false);  // skipped: nothing to validate
    while (i < n) {
      const unsigned char c = p[i];
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c < 0x80) {
        flushUtf8();
        flushPendingHigh();
        const std::size_t end = plainRunEnd(p, i + 1, n, true);
        capture->append(reinterpret_cast<const char*>(p + i), end - i);
        i = end;
      } else {
        flushPendingHigh();
        utf8Byte(c);
        ++i;
      }
    }
    return i;
  }

  void escape(unsigned char c) {
    char decoded = 0;
    switch (c) {
      case '"': decoded = '"'; break;
      case '\\': decoded = '\\'; break;
      case '/': decoded = '/'; break;
      case 'b': decoded = '\b'; break;
      case 'f': decoded = '\f'; break;
      case 'n': decoded = '\n'; break;
      case 'r': decoded = '\r'; break;
      case 't': decoded = '\t'; break;
      case 'u':
        hex = 0;
        hexDigits = 0;
        state = State::StringHex;
        return;
      default:
        syntaxError(c, "in string escape code");
        return;
    }
    if (capture) {
      flushPendingHigh();
      capture->push_back(decoded);
    }
    state = State::String;
  }

  // The byte after a complete number; the number ends there unless the byte continues it.
  bool numberByte(unsigned char c) {
    switch (state) {
      case State::NumberMinus:
        if (c == '0') state = State::NumberZero;
        else if (isAsciiDigit(c)) state = State::NumberInt;
        else syntaxError(c, "in numeric literal");
        return true;
      case State::NumberInt:
        if (isAsciiDigit(c)) return true;
        [[fallthrough]];
      case State::NumberZero:
        if (c == '.') state = State::NumberDot;
        else if (c == 'e' || c == 'E') state = State::NumberExp;
        else return false;
        return true;
      case State::NumberDot:
        if (isAsciiDigit(c)) state = State::NumberFrac;
        else syntaxError(c, "after decimal point in numeric literal");
        return true;
      case State::NumberFrac:
        if (isAsciiDigit(c)) return true;
        if (c == 'e' || c == 'E') {
          state = State::NumberExp;
          return true;
        }
        return false;
      case State::NumberExp:
        if (c == '+' || c == '-') state = State::NumberExpSign;
        else if (isAsciiDigit(c)) state = State::NumberExpDigits;
        else syntaxError(c, "in exponent of numeric literal");
        return true;
      case State::NumberExpSign:
        if (isAsciiDigit(c)) state = State::NumberExpDigits;
        else syntaxError(c, "in exponent of numeric literal");
        return true;
      case State::NumberExpDigits:
        return isAsciiDigit(c);
      default:
        return false;
    }
  }

  static bool numberComplete(State s) {
    return s == State::NumberZero || s == State::NumberInt || s == State::NumberFrac ||
           s == State::NumberExpDigits;
  }

  void closeContainer() {
    frames.pop_back();
    endValue();
  }

  // The first byte that is not white space where a container's element, key or ':' is due.
  void punctuationByte(unsigned char c) {
    switch (state) {
      case State::AfterKey:
        if (c == ':') state = State::BeginValue;
        else syntaxError(c, "after object key");
        return;
      case State::BeginValueOrEmpty:
        if (c == ']') closeContainer();
        else beginValue(c);
        return;
      default:  // BeginKey, BeginKeyOrEmpty
        if (c == '"') beginString(true);
        else if (c == '}' && state == State::BeginKeyOrEmpty) closeContainer();
        else syntaxError(c, "looking for beginning of object key string");
    }
  }

  // After a value, when one has just ended or at a turn of feed's loop: the separators and
  // container ends that follow, up to the next element or key. Called as each value ends, so
  // the bytes after it need no turn of the loop of their own.
  std::size_t afterValue(const unsigned char* p, std::size_t i, std::size_t n) {
    while (i < n && state == State::AfterValue) {
      const unsigned char c = p[i++];
      if (isSpace(c)) continue;
      const bool inArray = frames.back() == Frame::Array;
      if (c == ',') return afterComma(inArray, p, i, n);
      if (c != (inArray ? ']' : '}')) {
        syntaxError(c, inArray ? "after array element" : "after object key:value pair");
        return i;
      }
      closeContainer();
    }
    return i;
  }

  // The next element or key most often follows a ',' at once: begun here, it skips a turn of
  // the loop (as do the key's ':' and the value's first byte in afterString).
  std::size_t afterComma(bool inArray, const unsigned char* p, std::size_t i, std::size_t n) {
    if (inArray) {
      slot = Slot::Skip;
      state = State::BeginValue;
      if (i < n && !isSpace(p[i])) beginValue(p[i++]);
    } else {
      state = State::BeginKey;
      if (i < n && p[i] == '"') {
        ++i;
        beginString(true);
      }
    }
    return i;
  }

  // Inside a string: plain runs and escapes up to its end and what follows it. Strings follow
  // each other (key, value, next key) without another value between them, so this goes on
  // while the state stays String: a member of string values takes one turn of feed's loop.
  std::size_t stringBytes(const unsigned char* p, std::size_t i, std::size_t n) {
    while (i < n && state == State::String) {
      i = stringRun(p, i, n);
      if (i == n) return i;
      const unsigned char c = p[i++];
      if (c == '"') {
        i = afterString(p, i, n);
      } else if (c == '\\') {
        if (capture) flushUtf8();
        state = State::StringEscape;
        i = escapeBytes(p, i, n);
      } else {
        syntaxError(c, "in string literal");
      }
    }
    return i;
  }

  // After a string's closing quote: a key's ':' and the value's first byte, or what follows a
  // value.
  std::size_t afterString(const unsigned char* p, std::size_t i, std::size_t n) {
    endString();
    if (state != State::AfterKey) return afterValue(p, i, n);
    if (i < n && p[i] == ':') {
      ++i;
      state = State::BeginValue;
      if (i < n && !isSpace(p[i])) beginValue(p[i++]);
    }
    return i;
  }

  // After a backslash: the escape, with the four digits of a \u as far as the chunk holds them.
  std::size_t escapeBytes(const unsigned char* p, std::size_t i, std::size_t n) {
    if (i < n && state == State::StringEscape) escape(p[i++]);
    while (i < n && state == State::StringHex) hexByte(p[i++]);
    return i;
  }

  // One of the four hex digits of a \u escape.
  void hexByte(unsigned char c) {
    const int v = hexDigitValue(static_cast<char>(c));
    if (v < 0) {
      syntaxError(c, "in \\u hexadecimal character escape");
      return;
    }
    hex = hex * 16 + static_cast<std::uint32_t>(v);
    if (++hexDigits == 4) {
      if (capture) escapedCodeUnit(hex);
      state = State::String;
    }
  }

  // The rest of a literal, then what follows it. A literal the chunk holds whole is matched at
  // once; otherwise byte by byte, which also finds the byte a message names.
  std::size_t literalBytes(const unsigned char* p, std::size_t i, std::size_t n) {
    const std::string_view rest = literal.substr(literalPos);
    if (n - i >= rest.size() && std::memcmp(p + i, rest.data(), rest.size()) == 0) {
      endValue();
      return afterValue(p, i + rest.size(), n);
    }
    while (i < n && state == State::Literal) literalByte(p[i++]);
    return afterValue(p, i, n);
  }

  void literalByte(unsigned char c) {
    const auto expected = static_cast<unsigned char>(literal[literalPos]);
    if (c != expected) {
      syntaxError(c, "in literal " + std::string(literal) + " (expecting " + quoteChar(expected) + ")");
    } else if (++literalPos == literal.size()) {
      endValue();
    }
  }

  static bool inDigitRun(State s) {
    return s == State::NumberInt || s == State::NumberFrac || s == State::NumberExpDigits;
  }

  // Inside a number: digits in runs, the bytes between them, then what follows the number.
  std::size_t numberBytes(const unsigned char* p, std::size_t i, std::size_t n) {
    while (i < n) {
      if (inDigitRun(state)) {
        while (i < n && isAsciiDigit(p[i])) ++i;
        if (i == n) return i;
      }
      if (!numberByte(p[i])) {
        endValue();  // the byte is looked at again after the number
        return afterValue(p, i, n);
      }
      if (state == State::Failed) return i + 1;
      ++i;
    }
    return i;
  }

  void feed(std::string_view chunk) {
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const std::size_t n = chunk.size();
    std::size_t i = 0;
    while (i < n) {
      const unsigned char c = p[i];
      switch (state) {
        case State::Done:
        case State::Failed:
          return;
        case State::BeginValue:
          if (!isSpace(c)) beginValue(c);
          ++i;
          break;
        case State::BeginValueOrEmpty:
        case State::BeginKeyOrEmpty:
        case State::BeginKey:
        case State::AfterKey:
          if (!isSpace(c)) punctuationByte(c);
          ++i;
          break;
        case State::AfterValue:
          i = afterValue(p, i, n);
          break;
        case State::String:
          i = stringBytes(p, i, n);
          break;
        case State::StringEscape:
        case State::StringHex:
          i = escapeBytes(p, i, n);
          break;
        case State::Literal:
          i = literalBytes(p, i, n);
          break;
        default:  // number states
          i = numberBytes(p, i, n);
          break;
      }
    }
  }

  void finish() {
    if (state == State::Done || state == State::Failed) return;
    if (numberComplete(state) && frames.empty()) {
      endValue();
      return;
    }
    if (state == State::BeginValue && frames.empty()) {
      fail("EOF");
      return;
    }
    fail("unexpected EOF");
  }
};

NodeInfoDecoder::NodeInfoDecoder() : scanner_(std::make_unique<Scanner>()) {}
NodeInfoDecoder::~NodeInfoDecoder() = default;

NodeInfoDecoder::Status NodeInfoDecoder::feed(std::string_view chunk) {
  scanner_->feed(chunk);
  return scanner_->status();
}

NodeInfoDecoder::Status NodeInfoDecoder::finish() {
  scanner_->finish();
  return scanner_->status();
}

const NodeInfo& NodeInfoDecoder::result() const { return scanner_->result; }
const std::string& NodeInfoDecoder::error() const { return scanner_->error; }

}  // namespace getid::device
