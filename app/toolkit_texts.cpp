#include "toolkit_texts.h"

#include <QLocale>
#include <array>

#include "ascii.h"

namespace getid {
namespace {

constexpr int kLanguages = 5;
using Row = std::array<std::string_view, kLanguages>;

// English, German, French, Brazilian Portuguese, Swedish; in the order of ToolkitText.
constexpr std::array<Row, 19> kTexts{{
    {"Undo", "Rückgängig", "Annuler", "Desfazer", "Ångra"},
    {"Redo", "Wiederholen", "Rétablir", "Refazer", "Gör om"},
    {"Cut", "Ausschneiden", "Couper", "Recortar", "Klipp ut"},
    {"Copy", "Kopieren", "Copier", "Copiar", "Kopiera"},
    {"Paste", "Einfügen", "Coller", "Colar", "Klistra in"},
    {"Select all", "Alle auswählen", "Tout sélectionner", "Selecionar tudo", "Markera allt"},
    {"Save", "Speichern", "Enregistrer", "Salvar", "Spara"},
    {"File", "Datei", "Fichier", "Arquivo", "Arkiv"},
    {"Cancel", "Abbrechen", "Annuler", "Cancelar", "Avbryt"},
    {"Enter filename", "Dateinamen eingeben", "Entrez un nom de fichier",
     "Digite o nome do arquivo", "Ange filnamn"},
    {"Show Hidden Files", "Versteckte Dateien anzeigen", "Afficher les fichiers cachés",
     "Mostrar Arquivos Ocultos", "Visa dolda filer"},
    {"Parent", "Übergeordneter Ordner", "Parent", "Origem", "Överordnad"},
    {"New Folder", "Neuer Ordner", "Nouveau dossier", "Nova Pasta", "Ny mapp"},
    {"Create Folder", "Erstelle Ordner", "Créer un dossier", "Criar Pasta", "Skapa mapp"},
    {"Name", "Name", "Nom", "Nome", "Namn"},
    {"Yes", "Ja", "Oui", "Sim", "Ja"},
    {"No", "Nein", "Non", "Não", "Nej"},
    {"OK", "OK", "OK", "OK", "OK"},
    {"Error", "Fehler", "Erreur", "Erro", "Fel"},
}};

bool startsWithLanguage(std::string_view locale, std::string_view language) {
  if (!equalsIgnoringAsciiCase(locale.substr(0, language.size()), language)) return false;
  return locale.size() == language.size() || locale[language.size()] == '_' ||
         locale[language.size()] == '-' || locale[language.size()] == '.';
}

}  // namespace

ToolkitLanguage toolkitLanguageFor(std::string_view locale) {
  if (startsWithLanguage(locale, "de")) return ToolkitLanguage::German;
  if (startsWithLanguage(locale, "fr")) return ToolkitLanguage::French;
  // Portuguese of any region reads the Brazilian texts, the only Portuguese we carry.
  if (startsWithLanguage(locale, "pt")) return ToolkitLanguage::BrazilianPortuguese;
  if (startsWithLanguage(locale, "sv")) return ToolkitLanguage::Swedish;
  return ToolkitLanguage::English;
}

ToolkitLanguage currentToolkitLanguage() {
  static const ToolkitLanguage language =
      toolkitLanguageFor(QLocale::system().name().toStdString());
  return language;
}

std::string_view toolkitText(ToolkitText text, ToolkitLanguage language) {
  return kTexts[static_cast<size_t>(text)][static_cast<size_t>(language)];
}

}  // namespace getid
