// Windows: Winsock errors, and the Win32 errors that overlapped sockets report, in Linux's words.
#include <winsock2.h>
#include <windows.h>

#include <string_view>

#include "socket_error_text.h"

namespace getid::device {
namespace {

struct Wording {
  int code;
  std::string_view text;
};

constexpr Wording kWordings[] = {
    {WSAECONNREFUSED, "Connection refused"},
    {ERROR_CONNECTION_REFUSED, "Connection refused"},
    {ERROR_PORT_UNREACHABLE, "Connection refused"},
    {WSAECONNRESET, "Connection reset by peer"},
    {ERROR_NETNAME_DELETED, "Connection reset by peer"},
    {WSAECONNABORTED, "Software caused connection abort"},
    {ERROR_CONNECTION_ABORTED, "Software caused connection abort"},
    {WSAETIMEDOUT, "Connection timed out"},
    {ERROR_SEM_TIMEOUT, "Connection timed out"},
    {WSAENETUNREACH, "Network is unreachable"},
    {ERROR_NETWORK_UNREACHABLE, "Network is unreachable"},
    {WSAEHOSTUNREACH, "No route to host"},
    {ERROR_HOST_UNREACHABLE, "No route to host"},
    {WSAENETDOWN, "Network is down"},
    {WSAENETRESET, "Network dropped connection on reset"},
    {WSAEHOSTDOWN, "Host is down"},
    {WSAESHUTDOWN, "Cannot send after transport endpoint shutdown"},
    {WSAENOTCONN, "Transport endpoint is not connected"},
    {WSAEADDRINUSE, "Address already in use"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
    {WSAEACCES, "Permission denied"},
    {WSAENOBUFS, "No buffer space available"},
    {WSAEMFILE, "Too many open files"},
    {ERROR_BROKEN_PIPE, "Broken pipe"},
};

}  // namespace

std::string socketErrorText(const boost::system::error_code& ec) {
  if (ec.category() == boost::system::system_category())
    for (const auto& wording : kWordings)
      if (wording.code == ec.value()) return std::string(wording.text);
  // Anything else in the system's words, without the sentence's full stop and line break.
  std::string text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.'))
    text.pop_back();
  return text;
}

}  // namespace getid::device
