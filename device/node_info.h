#pragma once
#include <string>

namespace getid::device {

// The node-information reply as the client decodes it ("osInfo"."oemName", "nodeID").
struct OsInfo {
  std::string OemName;
};

struct NodeInfo {
  std::string NodeId;
  // Qualified: a member named like its type must not change what the name means in the class.
  ::getid::device::OsInfo OsInfo;
};

}  // namespace getid::device
