#pragma once
#include <QString>

#include "toolkit_texts.h"

namespace getid {

// A toolkit text for a menu item, in the user's language.
inline QString menuText(ToolkitText text) {
  const std::string_view utf8 = toolkitText(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace getid
