#pragma once
#include "get_id_action.h"

namespace getid {

// Lookups through the device client, with its default limits and the password from the
// preferences file read at each call.
DeviceLookup deviceClientLookup();

}  // namespace getid
