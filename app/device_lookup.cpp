#include "device_lookup.h"

namespace getid {

DeviceLookup deviceClientLookup() {
  return [](std::string address, std::function<void(device::GetIdResult)> done) {
    device::asyncGetId(std::move(address), device::GetIdOptions{}, std::move(done));
  };
}

}  // namespace getid
