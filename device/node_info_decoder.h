#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "node_info.h"

namespace getid::device {

// Streaming decoder of the node-information JSON value. Our own scanner: packaged parsers refuse
// lone surrogates and cannot give the messages the client reports.
class NodeInfoDecoder {
 public:
  enum class Status { NeedMore, Done, Failed };

  NodeInfoDecoder();
  ~NodeInfoDecoder();
  NodeInfoDecoder(const NodeInfoDecoder&) = delete;
  NodeInfoDecoder& operator=(const NodeInfoDecoder&) = delete;

  // After Done or Failed further input is ignored (trailing bytes are never examined).
  Status feed(std::string_view chunk);
  // The end of the body has been reached.
  Status finish();
  const NodeInfo& result() const;     // after Done
  const std::string& error() const;   // after Failed

 private:
  struct Scanner;
  std::unique_ptr<Scanner> scanner_;
};

}  // namespace getid::device
