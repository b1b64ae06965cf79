#include "node_info_decoder.h"

#include <array>
#include <cstdint>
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

  void fail(std::string message) {
    error = std::move(message);
    state = State::Failed;
  }

  void syntaxError(unsigned char c, std::string_view context) {
    fail("invalid character " + quoteChar(c) + " " + std::string(context));
  }

  // Called for every value; most are skipped, so the test comes first and stays inline.
  void wrongKind(std::string_view kind) {
    if (slot != Slot::Skip && typeError.empty()) noteWrongKind(kind);
  }

  void noteWrongKind(std::string_view kind) {
    GETID_ASSERT(slot != Slot::Skip);  // a skipped value has no type to miss
    // By Slot: Root, NodeId, OsInfo, OemName.
    static constexpr std::string_view kInto[] = {
        "value of type NodeInfo", "field NodeInfo.nodeID of type string",
        "field NodeInfo.osInfo of type OsInfo", "field OsInfo.oemName of type string"};
    typeError = "cannot decode " + std::string(kind) + " into " + std::string(kInto[static_cast<int>(slot)]);
  }

  bool push(Frame frame) {
    if (frames.size() >= kMaxDepth) {
      fail("exceeded max depth");
      return false;
    }
    frames.push_back(frame);
    return true;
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

  void beginValue(unsigned char c) {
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
      case '"':
        beginString(false);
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
    if (!capture) {
      while (i < n && !kStringStop[p[i]]) ++i;
      return i;
    }
    while (i < n) {
      const unsigned char c = p[i];
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c < 0x80) {
        flushUtf8();
        flushPendingHigh();
        std::size_t end = i + 1;
        while (end < n && p[end] < 0x80 && !kStringStop[p[end]]) ++end;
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

  // After a value inside a container: a separator, or the container's end.
  std::size_t afterValue(const unsigned char* p, std::size_t i, std::size_t n) {
    const unsigned char c = p[i++];
    if (isSpace(c)) return i;
    const bool inArray = frames.back() == Frame::Array;
    if (c == ',') {
      // The next element or key most often follows at once: begun here, it skips a turn
      // of the loop (as do the key's ':' and the value's first byte in stringBytes).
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
    } else if (c == (inArray ? ']' : '}')) {
      closeContainer();
    } else {
      syntaxError(c, inArray ? "after array element" : "after object key:value pair");
    }
    return i;
  }

  // Inside a string: plain bytes up to its end or an escape.
  std::size_t stringBytes(const unsigned char* p, std::size_t i, std::size_t n) {
    i = stringRun(p, i, n);
    if (i == n) return i;
    if (p[i] == '"') {
      endString();
      ++i;
      if (state == State::AfterKey && i < n && p[i] == ':') {
        ++i;
        state = State::BeginValue;
        if (i < n && !isSpace(p[i])) beginValue(p[i++]);
      }
      return i;
    }
    if (p[i] == '\\') {
      if (capture) flushUtf8();
      state = State::StringEscape;
    } else {
      syntaxError(p[i], "in string literal");
    }
    return i + 1;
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

  void literalByte(unsigned char c) {
    const auto expected = static_cast<unsigned char>(literal[literalPos]);
    if (c != expected) {
      syntaxError(c, "in literal " + std::string(literal) + " (expecting " + quoteChar(expected) + ")");
    } else if (++literalPos == literal.size()) {
      endValue();
    }
  }

  // Inside a number: its digits in a run, then the byte that continues or ends it.
  std::size_t numberBytes(const unsigned char* p, std::size_t i, std::size_t n) {
    if (state == State::NumberInt || state == State::NumberFrac || state == State::NumberExpDigits) {
      while (i < n && isAsciiDigit(p[i])) ++i;
      if (i == n) return i;
    }
    if (numberByte(p[i])) return i + 1;
    endValue();  // the byte is looked at again after the number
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
          escape(c);
          ++i;
          break;
        case State::StringHex:
          hexByte(c);
          ++i;
          break;
        case State::Literal:
          literalByte(c);
          ++i;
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
