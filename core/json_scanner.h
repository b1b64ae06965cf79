#pragma once
// A strict JSON (RFC 8259) reader for preferences.json: it validates the whole text and keeps the
// text of each top-level member, so that writing the object back reproduces every value exactly.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace getid {

struct JsonMember {
  std::string rawKey;    // the key token as written, quotes and escapes included
  std::string key;       // decoded, for look-ups
  std::string rawValue;  // the value's own text without the white space between its tokens, so
                         // numbers like 1.50 or 1e3 stay as written
};

// What a file accepts beyond RFC 8259's grammar and valid UTF-8.
struct JsonLimits {
  int maxDepth = 512;          // containers nested inside the top-level object
  bool loneSurrogates = true;  // an unpaired surrogate escape decodes to U+FFFD; else refused
};

// The whole text as one object with nothing but white space around it, its members in order
// (duplicates kept); nullopt for anything else, invalid UTF-8 and nesting deeper than allowed
// included.
std::optional<std::vector<JsonMember>> scanJsonObject(std::string_view text, JsonLimits limits = {});

// The whole text as one string token, decoded; an unpaired surrogate escape becomes U+FFFD.
std::optional<std::string> scanJsonString(std::string_view text);

}  // namespace getid
