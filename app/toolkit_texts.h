#pragma once
// The toolkit's own texts in the window's context menus and the save dialog, in the five
// languages we carry; every other locale gets English.
#include <string_view>

namespace getid {

enum class ToolkitLanguage { English, German, French, BrazilianPortuguese, Swedish };

enum class ToolkitText {
  Undo, Redo, Cut, Copy, Paste, SelectAll,                       // context menus
  Save, File, Cancel, EnterFilename, ShowHiddenFiles, Parent,    // save dialog
  NewFolder, CreateFolder, Name, Yes, No, Ok, Error,
};

// Matches a locale name such as "de_DE", "pt-BR" or "sv" (language first) to our languages.
ToolkitLanguage toolkitLanguageFor(std::string_view localeName);

// The language chosen once from the user's locale at first use.
ToolkitLanguage currentToolkitLanguage();

// UTF-8.
std::string_view toolkitText(ToolkitText text, ToolkitLanguage language);
inline std::string_view toolkitText(ToolkitText text) {
  return toolkitText(text, currentToolkitLanguage());
}

}  // namespace getid
