#pragma once
#include <string>

namespace getid {

// A failure as a value: its message is fit for display as it stands.
struct Error {
  std::string message;
};

}  // namespace getid
