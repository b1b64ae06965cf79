#pragma once
#include <string>
#include <string_view>

namespace getid::device {

// The sign-in body: {"password":<password as a JSON string>}, without white space.
std::string signinBody(std::string_view password);

}  // namespace getid::device
