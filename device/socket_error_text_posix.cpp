// POSIX systems: the system's own text (strerror) is the reference wording.
#include "socket_error_text.h"

namespace getid::device {

std::string socketErrorText(const boost::system::error_code& ec) { return ec.message(); }

}  // namespace getid::device
