// POSIX: the TLS module is a shared library loaded at the first https request.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "tls_module.h"

namespace getid::device {
namespace {

constexpr const char* kModuleName = "libgetid_tls.so";

// Beside the program first, where an installation puts it; programs elsewhere in the build tree
// take the one the build made.
void* openModule() {
  std::string program(PATH_MAX, '\0');
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
  if (length > 0) {
    program.resize(static_cast<std::size_t>(length));
    const std::string beside = program.substr(0, program.rfind('/') + 1) + kModuleName;
    if (void* handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  const std::string built = std::string(GETID_TLS_MODULE_BUILD_DIR) + "/" + kModuleName;
  return dlopen(built.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

TlsModule* tlsModule() {
  static TlsModule* const module = []() -> TlsModule* {
    void* const handle = openModule();  // never closed: its streams live until exit
    if (!handle) return nullptr;
    const auto entry = reinterpret_cast<TlsModule* (*)()>(dlsym(handle, "getid_tls_module"));
    return entry ? entry() : nullptr;
  }();
  return module;
}

}  // namespace getid::device
