#include "toolkit_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace getid {
namespace {

TEST(ToolkitLanguage, TheLocaleNamesLanguageFirstAndAnythingElseIsEnglish) {
  struct Case {
    const char* locale;
    ToolkitLanguage language;
  };
  const Case cases[] = {
      {"de_DE", ToolkitLanguage::German},
      {"de-AT", ToolkitLanguage::German},
      {"DE_ch", ToolkitLanguage::German},
      {"de", ToolkitLanguage::German},
      {"de_DE.UTF-8", ToolkitLanguage::German},
      {"fr_FR", ToolkitLanguage::French},
      {"fr_CA", ToolkitLanguage::French},
      {"pt_BR", ToolkitLanguage::BrazilianPortuguese},
      {"pt-PT", ToolkitLanguage::BrazilianPortuguese},
      {"sv_SE", ToolkitLanguage::Swedish},
      {"sv_FI", ToolkitLanguage::Swedish},
      {"en_US", ToolkitLanguage::English},
      {"zh_CN", ToolkitLanguage::English},
      {"ja_JP", ToolkitLanguage::English},
      {"C", ToolkitLanguage::English},
      {"", ToolkitLanguage::English},
      {"d", ToolkitLanguage::English},
      {"dsb_DE", ToolkitLanguage::English},  // Lower Sorbian, not German
      {"sva", ToolkitLanguage::English},
      {"ptx", ToolkitLanguage::English},
      {"es_ES", ToolkitLanguage::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(toolkitLanguageFor(c.locale), c.language);
  }
}

TEST(ToolkitTexts, TheSaveDialogsTextsInEveryLanguage) {
  using L = ToolkitLanguage;
  struct Row {
    ToolkitText text;
    std::array<const char*, 5> inLanguage;  // English, German, French, Brazilian Portuguese, Swedish
  };
  const Row rows[] = {
      {ToolkitText::Save, {"Save", "Speichern", "Enregistrer", "Salvar", "Spara"}},
      {ToolkitText::File, {"File", "Datei", "Fichier", "Arquivo", "Arkiv"}},
      {ToolkitText::Cancel, {"Cancel", "Abbrechen", "Annuler", "Cancelar", "Avbryt"}},
      {ToolkitText::EnterFilename,
       {"Enter filename", "Dateinamen eingeben", "Entrez un nom de fichier", "Digite o nome do arquivo",
        "Ange filnamn"}},
      {ToolkitText::ShowHiddenFiles,
       {"Show Hidden Files", "Versteckte Dateien anzeigen", "Afficher les fichiers cach\xC3\xA9s",
        "Mostrar Arquivos Ocultos", "Visa dolda filer"}},
      {ToolkitText::Parent,
       {"Parent", "\xC3\x9C" "bergeordneter Ordner", "Parent", "Origem", "\xC3\x96verordnad"}},
      {ToolkitText::NewFolder, {"New Folder", "Neuer Ordner", "Nouveau dossier", "Nova Pasta", "Ny mapp"}},
      {ToolkitText::CreateFolder,
       {"Create Folder", "Erstelle Ordner", "Cr\xC3\xA9" "er un dossier", "Criar Pasta", "Skapa mapp"}},
      {ToolkitText::Name, {"Name", "Name", "Nom", "Nome", "Namn"}},
      {ToolkitText::Yes, {"Yes", "Ja", "Oui", "Sim", "Ja"}},
      {ToolkitText::No, {"No", "Nein", "Non", "N\xC3\xA3o", "Nej"}},
      {ToolkitText::Ok, {"OK", "OK", "OK", "OK", "OK"}},
      {ToolkitText::Error, {"Error", "Fehler", "Erreur", "Erro", "Fel"}},
  };
  const L languages[] = {L::English, L::German, L::French, L::BrazilianPortuguese, L::Swedish};
  for (const Row& row : rows)
    for (size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(std::string(row.inLanguage[0]) + " in language " + std::to_string(i));
      EXPECT_EQ(toolkitText(row.text, languages[i]), row.inLanguage[i]);
    }
}

}  // namespace
}  // namespace getid
