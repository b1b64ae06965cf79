// Windows: OpenSSL is linked in statically, and the TLS code with it; nothing is loaded.
#include "tls_module.h"

namespace getid::device {

TlsModule* tlsModule() { return getid_tls_module(); }

}  // namespace getid::device
