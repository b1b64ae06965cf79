#pragma once
// Shared by the fuzz targets: a check that stops the run with its reason, the UTF-8 test, and a
// way to cut an input into chunks so that streaming code sees every kind of split.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

namespace getid::fuzz {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char lead = at(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length || at(i + 1) < low || at(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if (at(i + k) < 0x80 || at(i + k) > 0xBF) return false;
    i += length;
  }
  return true;
}

// The input's first byte picks chunk sizes (1 to 16 bytes, cycling through its bits); the rest
// is the payload. With no first byte the payload is empty.
struct Chunked {
  std::string_view payload;
  std::vector<std::string_view> chunks;
};

inline Chunked splitInput(const std::uint8_t* data, std::size_t size) {
  Chunked result;
  if (size == 0) return result;
  const unsigned seed = data[0];
  result.payload = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t at = 0;
  for (unsigned round = 0; at < result.payload.size(); ++round) {
    const std::size_t length = 1 + ((seed >> (round % 5)) & 15);
    result.chunks.push_back(result.payload.substr(at, length));
    at += length;
  }
  return result;
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace getid::fuzz
