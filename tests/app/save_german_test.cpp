// Runs with a German locale (see save_german_main.cpp).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAction>

#include "save_dialog.h"
#include "save_test_support.h"
#include "test_support.h"

namespace getid {
namespace {

// The language cannot be switched inside a test: main sets the locale before it creates the
// application object, so German expectations need this separate program.
TEST(SaveDialogGerman, TheToolkitTextsFollowTheLocale) {
  test::TempDir home;
  // Set before the dialog is constructed, so that a home folder lookup finds the empty temporary
  // folder.
  test::ScopedEnv homeEnv{"HOME", home.path().string()};
  Preferences preferences;
  SaveDialog dialog(nullptr, "N1.png", preferences, [](auto, auto) {});
  dialog.show();
  EXPECT_EQ(dialog.titleLabel()->text(), "Speichern Datei");
  EXPECT_EQ(dialog.fileNameField()->placeholderText(), "Dateinamen eingeben");
  EXPECT_EQ(dialog.cancelButton()->text(), "Abbrechen");
  EXPECT_EQ(dialog.saveButton()->text(), "Speichern");
  EXPECT_EQ(dialog.showHiddenFilesAction()->text(), "Versteckte Dateien anzeigen");
  // Stops the test here if the list is empty, because front() on an empty list is undefined.
  ASSERT_FALSE(dialog.listedEntries().isEmpty());
  EXPECT_EQ(dialog.listedEntries().front(), "(\u00DCbergeordneter Ordner)");

  MessageDialog* error = showErrorDialog(&dialog, Error{"folder cannot be created"});
  EXPECT_EQ(error->windowTitle(), "Fehler");
  EXPECT_EQ(error->text(), "Folder cannot be created");  // our own texts stay English
  // Rejecting does not settle yet; the single settle at the end clears both message dialogs.
  error->reject();
  MessageDialog* question = askQuestion(&dialog, "Overwrite?", "x", [] {});
  EXPECT_EQ(question->yesButton()->text(), "Ja");
  EXPECT_EQ(question->noButton()->text(), "Nein");
  question->reject();
  test::settle();
}

}  // namespace
}  // namespace getid
