#pragma once
#include <string>

namespace getid::device {

// The node-information reply as the client decodes it ("osInfo"."oemName", "nodeID").
struct OsInfo {
  std::string OemName;
};

struct NodeInfo {
  std::string NodeId;
  OsInfo OsInfo;
};

}  // namespace getid::device
