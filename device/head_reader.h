#pragma once
#include <cstddef>
#include <expected>
#include <string>

#include "transport.h"

namespace getid::device {

inline constexpr std::size_t kMaxResponseHead = 10u << 20;

struct HeadBytes {
  std::string head;  // up to and including the blank line
  std::string rest;  // what arrived after it: the start of the body
};

struct HeadFailure {
  std::string cause;
  ErrorCode error;             // of the failed read; empty when the head was too large
  bool nothingReceived = false;
};

// Reads from `connection` until a complete response head has arrived, at most kMaxResponseHead.
// `received`: bytes already read that the head starts with (what followed an interim response).
Task<std::expected<HeadBytes, HeadFailure>> readHead(Connection& connection,
                                                     std::string received = {});

}  // namespace getid::device
