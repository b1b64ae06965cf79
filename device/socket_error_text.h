#pragma once
// The words for a socket error in the client's messages. Linux's texts are the reference; on
// Windows the common Winsock errors get the same words, so that a message reads alike on every
// platform ("connection refused" rather than the system's sentence about the target machine).
#include <boost/system/error_code.hpp>
#include <string>

namespace getid::device {

// The platform's text for `ec`, as Linux words it where the error has a Linux counterpart.
std::string socketErrorText(const boost::system::error_code& ec);

}  // namespace getid::device
