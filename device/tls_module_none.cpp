// A build without TLS: https is refused before any connection is made.
#include "tls_module.h"

namespace getid::device {

TlsModule* tlsModule() { return nullptr; }

}  // namespace getid::device
