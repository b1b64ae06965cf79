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

#include "utf8.h"

#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

namespace getid::fuzz {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
using getid::isValidUtf8;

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
