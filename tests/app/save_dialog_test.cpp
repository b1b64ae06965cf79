/*
 * Exercises SaveDialog alone, with no parent window and no action behind it. makeDialog() shows a
 * dialog over a temporary home folder and counts the calls of its completion, noting whether the
 * last one brought a writer or an error. Tests act through accessors, mouse or keyboard, call
 * test::settle() where an event has to take effect, and compare listing, current folder and disk.
 * The dialogs of one test share the fixture's preferences, which is how a view choice passes from
 * one to the next.
 */
#include "save_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QAction>
#include <fstream>
#include <memory>
#include <QMouseEvent>
#ifdef _WIN32
#include <windows.h>
#endif

#include "storage.h"
#include "save_test_support.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

// A path as the dialog shows it: forward slashes on every platform.
QString q(const fs::path& path) { return QString::fromStdU16String(path.generic_u16string()); }

// A path from UTF-8 text, whatever the platform's narrow encoding.
fs::path u8(const char* text) { return fs::path(reinterpret_cast<const char8_t*>(text)); }

#ifdef _WIN32
// The profile folder is the home folder; the storage folder lies inside it.
constexpr const char* kHomeVariable = "USERPROFILE";
#else
// The fixture points this variable at a temporary folder, so the dialog starts there and not in
// the real home folder.
constexpr const char* kHomeVariable = "HOME";
#endif

// The first button of a path: "/" or the drive, such as "C:".
QString rootButton(const fs::path& path) {
  // Only a Windows path has a root name; a POSIX path has just a root directory and takes the
  // second branch.
  return path.has_root_name() ? q(path.root_name()) : QString("/");
}

// A dialog over a fresh home folder with the storage folder elsewhere; records its completion.
class SaveDialogTest : public ::testing::Test {
 protected:
  // Only messages need closing here. The save dialogs belong to unique_ptrs in the test bodies and
  // are gone by now.
  void TearDown() override {
    for (auto* message : test::visible<MessageDialog>()) message->reject();
    test::settle();
  }

  std::unique_ptr<SaveDialog> makeDialog(const QString& proposed = "N1.png") {
    // The null parent makes the dialog a window of its own. The completion writes to the fixture's
    // fields, so a dialog must not outlive the fixture. The writer arrives by value and is dropped
    // unclosed when the callback returns, so a save in these tests gets as far as opening the file
    // and writes no content.
    auto dialog = std::make_unique<SaveDialog>(
        nullptr, proposed, preferences,
        [this](std::optional<SaveFile> writer, std::optional<Error> error) {
          ++completions;
          gotWriter = writer.has_value();
          gotError = error.has_value();
        });
    dialog->show();
    return dialog;
  }

  // One byte is enough to recognise the file later: a size of 1 means that nothing replaced it.
  void touch(const fs::path& path) { std::ofstream(path) << "x"; }

  test::TempDir home;
  test::TempDir data;
  test::ScopedEnv homeEnv{kHomeVariable, home.path().string()};
  test::ScopedEnv dataEnv{"XDG_DATA_HOME", data.path().string()};
  Preferences preferences;
  // A count rather than a flag, so that a second report from the same dialog shows. The two flags
  // below describe the last report; after a cancel both are false.
  int completions = 0;
  bool gotWriter = false;
  bool gotError = false;
};

// Restores the working folder after a case moved it.
struct WorkingFolderGuard {
  // Read when the guard is built, before the test moves anywhere. The destructor brings the
  // process back even when an assertion ends the test early.
  fs::path saved = fs::current_path();
  ~WorkingFolderGuard() { fs::current_path(saved); }
};

TEST_F(SaveDialogTest, StartsInTheFirstFolderOfTheRulesThatApplies) {
  WorkingFolderGuard guard;
  struct Case {
    const char* name;
    bool documents;          // make the application's documents folder
    const char* inDocuments; // and put this entry in it (nullptr: leave it empty)
    bool hasHome;
    bool workingFolderGone;
    const char* expected;    // "documents", "home", "working" or "root"
  };
  // The rules in their order: the documents folder if it has any entry, else the home folder, else
  // the working folder, else the root. A hidden file or a folder counts as an entry, while an
  // empty documents folder is passed over as if it were absent.
  const Case cases[] = {
      {"documents with a file", true, "earlier.png", true, false, "documents"},
      {"documents with a hidden file only", true, ".x", true, false, "documents"},
      {"documents with a folder only", true, "sub/", true, false, "documents"},
      {"empty documents", true, nullptr, true, false, "home"},
      {"no documents", false, nullptr, true, false, "home"},
      {"no home", false, nullptr, false, false, "working"},
#ifndef _WIN32  // Windows refuses to remove a folder that is a working folder
      {"no home, working folder gone", false, nullptr, false, true, "root"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir caseHome;
    test::TempDir caseData;
    test::TempDir working;
    test::ScopedEnv homeVariable{kHomeVariable, caseHome.path().string()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", caseData.path().string()};
    // Optional, so that only the cases without a home folder build it. Being declared after
    // homeVariable it is destroyed first, and the two changes to the same variable are undone in
    // reverse order.
    std::optional<test::ScopedEnv> noHome;
    if (!c.hasHome) noHome.emplace(kHomeVariable, std::nullopt);
    // Asked only after the environment points at this case's folders, because the answer depends
    // on it.
    const fs::path documents = documentsFolder();
    if (c.documents) fs::create_directories(documents);
    if (c.inDocuments) {
      const std::string entry = c.inDocuments;
      // A slash at the end marks an entry that is a folder: "sub/" is cut to "sub" and created as
      // one, anything else becomes a file.
      if (entry.ends_with('/'))
        fs::create_directory(documents / entry.substr(0, entry.size() - 1));
      else
        touch(documents / entry);
    }
    fs::current_path(working.path());
    fs::path gone;
    // POSIX lets a process remove the folder it works in. Asking for the working folder fails from
    // then on, which leaves only the root.
    if (c.workingFolderGone) {
      gone = working.path() / "gone";
      fs::create_directory(gone);
      fs::current_path(gone);
      fs::remove(gone);
    }
    const std::string expected = c.expected;
    const QString folder = expected == "documents" ? q(documents)
                           : expected == "home"    ? q(caseHome.path())
                           : expected == "working" ? q(working.path())
                                                   : QString("/");
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->currentFolder(), folder);
    EXPECT_EQ(saveDialogStartFolder(), folder);
    EXPECT_EQ(dialog->places().contains("App Files"), expected == "documents");
    // The process must leave the temporary folder before the end of this pass removes it; Windows
    // would refuse to remove a working folder.
    fs::current_path(guard.saved);
  }
}

// The roots that the places list names: "/", or on Windows every drive, such as "C:".
QStringList roots() {
#ifdef _WIN32
  QStringList drives;
  // One bit for each drive, starting with A at bit 0. A mask of 12 has bits 2 and 3 set and gives
  // "C:" and "D:".
  const DWORD present = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (present & (1u << i)) drives << QString(QChar('A' + i)) + ':';
  return drives;
#else
  return {"/"};
#endif
}

TEST_F(SaveDialogTest, PlacesAreHomeAppFilesTheRootAndTheUsualFoldersThatExist) {
  fs::create_directory(home.path() / "Music");
  fs::create_directory(home.path() / "Desktop");
  touch(home.path() / "Videos");  // a file, not a folder
  fs::create_directory(home.path() / "Templates");
  // Videos drops out because it is a file, and Templates because it is not one of the usual
  // folders. Desktop stands before Music although it was created second, so the order is the
  // dialog's own.
  const QStringList usual{"Desktop", "Music"};
  EXPECT_EQ(makeDialog()->places(), QStringList{"Home"} + roots() + usual);

  fs::create_directories(documentsFolder());
  touch(documentsFolder() / "a.png");
  auto dialog = makeDialog();
  EXPECT_EQ(dialog->places(), (QStringList{"Home", "App Files"} + roots() + usual));
  // This dialog already started in the documents folder, so it has to move away first for the
  // click on App Files to change anything.
  dialog->openFolder(q(home.path().root_path()));
  // The place's own click, as the user makes it.
  QListWidget* places = dialog->placesList();
  // Row 1 is App Files, right behind Home in the list compared above.
  QListWidgetItem* appFiles = places->item(1);
  QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualItemRect(appFiles).center());
  test::settle();
  EXPECT_EQ(dialog->currentFolder(), q(documentsFolder()));
}

class ListingTest : public SaveDialogTest {
 protected:
  void SetUp() override {
    // The escapes are UTF-8 bytes, which u8() turns into paths without going through the
    // platform's narrow encoding. b.txt and B.png differ in more than case, so they stay two files
    // on a file system that ignores case.
    for (const char* file : {"b.txt", "B.png", "a", "\xC3\x84.png", "\xEF\xBD\x9E", "\xF0\x9F\x98\x80.png",
                             ".hidden", "archive.tar.gz"})
      touch(home.path() / u8(file));
    for (const char* folder : {"c-folder", "d.dir", ".config"}) fs::create_directory(home.path() / folder);
#ifdef _WIN32
    // Windows hides by the attribute, not by a leading dot.
    for (const char* hidden : {".hidden", ".config"})
      ASSERT_TRUE(::SetFileAttributesW((home.path() / hidden).c_str(),
                                       ::GetFileAttributesW((home.path() / hidden).c_str()) |
                                           FILE_ATTRIBUTE_HIDDEN));
#endif
  }
};

// Capitals sort before small letters, as B is U+0042 and a is U+0061. In UTF-16, U+1F600 begins
// with the unit D83D, which is below FF5E, so comparing unit by unit would put those two names the
// wrong way round.
TEST_F(ListingTest, FoldersAndFilesTogetherByCodePointAfterTheParent) {
  struct Case {
    const char* name;
    bool list;
    bool showHidden;
    QStringList expected;
  };
  // U+FF5E before U+1F600: code point order, which UTF-16 order would reverse.
  const Case cases[] = {
      {"grid shows file names without extension", false, false,
       {"(Parent)", "B", "a", "archive.tar", "b", "c-folder", "d.dir", "\u00C4", "\uFF5E",
        "\U0001F600"}},
      {"list shows whole names", true, false,
       {"(Parent)", "B.png", "a", "archive.tar.gz", "b.txt", "c-folder", "d.dir", "\u00C4.png",
        "\uFF5E", "\U0001F600.png"}},
      {"hidden entries when shown", true, true,
       {"(Parent)", ".config", ".hidden", "B.png", "a", "archive.tar.gz", "b.txt", "c-folder",
        "d.dir", "\u00C4.png", "\uFF5E", "\U0001F600.png"}},
      {"hidden entries in the grid keep their dot", false, true,
       {"(Parent)", ".config", ".hidden", "B", "a", "archive.tar", "b", "c-folder", "d.dir",
        "\u00C4", "\uFF5E", "\U0001F600"}},
  };
  // In the grid a file loses its last extension only: archive.tar.gz becomes archive.tar. The
  // folder d.dir keeps its whole name, and the leading dot of .hidden does not begin an extension.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is stored before the dialog is made, so that the dialog opens in it.
    preferences.setString(kSaveDialogViewKey, c.list ? "list" : "grid");
    auto dialog = makeDialog();
    EXPECT_FALSE(dialog->showHiddenFilesAction()->isChecked());
    dialog->showHiddenFilesAction()->setChecked(c.showHidden);
    EXPECT_EQ(dialog->listedEntries(), c.expected);
    // The widget must have a row for each expected name. A mismatch ends the test here, because
    // item(0) of an empty list would be null.
    ASSERT_EQ(dialog->listing()->count(), c.expected.size());
    EXPECT_EQ(dialog->listing()->item(0)->text(), "(Parent)");
  }
}

TEST_F(ListingTest, TheRootHasNoParentEntryAndParentGoesUp) {
  auto dialog = makeDialog();
  dialog->clickEntry("c-folder");
  EXPECT_EQ(dialog->currentFolder(), q(home.path() / "c-folder"));
  EXPECT_EQ(dialog->listedEntries(), QStringList{"(Parent)"});
  dialog->clickEntry("(Parent)");
  EXPECT_EQ(dialog->currentFolder(), q(home.path()));
  // The root of the home folder's drive lists the first folder on the way down to it.
  dialog->openFolder(q(home.path().root_path()));
  ASSERT_FALSE(dialog->listedEntries().isEmpty());
  EXPECT_NE(dialog->listedEntries().front(), "(Parent)");
  // relative_path() drops the root, so its first element is the top folder: for /tmp/x that is
  // "tmp".
  EXPECT_TRUE(dialog->listedEntries().contains(q(*home.path().relative_path().begin())));
}

TEST_F(ListingTest, ClicksOpenFoldersAndCopyFileNames) {
  auto dialog = makeDialog();
  QListWidget* listing = dialog->listing();
  auto click = [&](const QString& shown) {
    // The rows stand in the order of listedEntries(), so an index there is also a row number. A
    // text that is not listed gives -1, which has no item to click.
    const int row = dialog->listedEntries().indexOf(shown);
    ASSERT_GE(row, 0);
    QTest::mouseClick(listing->viewport(), Qt::LeftButton, {},
                      listing->visualItemRect(listing->item(row)).center());
    test::settle();
  };
  click("archive.tar");  // the grid's text; the field gets the whole name
  EXPECT_EQ(dialog->fileNameField()->text(), "archive.tar.gz");
  EXPECT_EQ(dialog->currentFolder(), q(home.path()));
  // Opening a folder leaves the field alone, so a name taken from one folder can be used to save
  // in another.
  click("d.dir");
  EXPECT_EQ(dialog->currentFolder(), q(home.path() / "d.dir"));
  EXPECT_EQ(dialog->fileNameField()->text(), "archive.tar.gz");
  EXPECT_EQ(completions, 0);
}

// A user's double click: the first click is handled before the second one arrives.
void userDoubleClick(QListWidget* listing, int row) {
  QWidget* viewport = listing->viewport();
  // The point is worked out once, before the first click. If that click opens a folder the rows
  // change, and the second click still lands on the same spot, on whatever row is there now, as it
  // would under a hand that does not move.
  const QPoint at = listing->visualItemRect(listing->item(row)).center();
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  test::settle();
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  test::settle();
}

TEST_F(ListingTest, ADoubleClickOnAFolderOnlyOpensIt) {
  // Files everywhere in the folder, so the second click lands on one wherever it falls.
  for (int i = 0; i < 40; ++i) touch(home.path() / "d.dir" / ("inner" + std::to_string(i) + ".png"));
  auto dialog = makeDialog();
  userDoubleClick(dialog->listing(), static_cast<int>(dialog->listedEntries().indexOf("d.dir")));
  EXPECT_EQ(dialog->currentFolder(), q(home.path() / "d.dir"));
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
  // Had the second click been taken for one on an inner file, that file's name would stand here
  // and an overwrite question would be open.
  EXPECT_EQ(dialog->fileNameField()->text(), "N1.png");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(completions, 0);
}

TEST_F(ListingTest, ADoubleClickOnAFileSavesUnderItsName) {
  auto dialog = makeDialog();
  userDoubleClick(dialog->listing(), static_cast<int>(dialog->listedEntries().indexOf("b")));
  EXPECT_EQ(dialog->fileNameField()->text(), "b.txt");
  MessageDialog* question = test::onlyMessage();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "Are you sure you want to overwrite the file\nb.txt?");
  // Yes closes the dialog and hands a writer to the completion, which drops it at once without
  // writing.
  question->yesButton()->click();
  test::settle();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(gotWriter);
  EXPECT_EQ(fs::file_size(home.path() / "b.txt"), 1u);  // a writer dropped unclosed keeps the old file
}

// A folder that can be listed is refused with a message of its own. This one cannot be read, so
// the dialog treats it like an existing file: it asks, and only the attempt to open it fails.
TEST_F(SaveDialogTest, AFolderThatCannotBeListedIsAskedAboutAsAFile) {
  test::PermissionBitsApply permissions;
  ASSERT_TRUE(permissions.active()) << "cannot drop CAP_DAC_OVERRIDE";
  const fs::path folder = home.path() / "N1.png";
  fs::create_directory(folder);
  touch(folder / "inside");
  // Search permission stays, so paths through the folder still resolve; only listing its entries
  // is refused.
  fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);  // no reading

  auto dialog = makeDialog("N1.png");
  dialog->saveButton()->click();
  test::settle();
  MessageDialog* question = test::onlyMessage();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->windowTitle(), "Overwrite?");
  question->yesButton()->click();
  test::settle();
  // Opening a folder as a file fails: reported to the completion, nothing shown.
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(gotWriter);
  EXPECT_TRUE(gotError);
  EXPECT_TRUE(test::visible<MessageDialog>().empty());

  // Its listing has nothing to show but the way back.
  auto second = makeDialog();
  second->openFolder(q(folder));
  EXPECT_EQ(second->listedEntries(), QStringList{"(Parent)"});
  // Reading is allowed again so that the temporary home folder can be removed together with what
  // is inside.
  fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(SaveDialogTest, PathButtonsNameEachPartAndOpenIt) {
  fs::create_directories(home.path() / "a" / "b");
  auto dialog = makeDialog();
  dialog->openFolder(q(home.path() / "a" / "b"));
  // The root comes first, then one button for each folder: a home folder /tmp/h gives "/", "tmp",
  // "h", "a" and "b".
  QStringList expected{rootButton(home.path())};
  for (const auto& part : (home.path() / "a" / "b").relative_path()) expected << q(part);
  EXPECT_EQ(dialog->pathButtons(), expected);
  test::settle();

  QPushButton* a = nullptr;
  // Looked up by its text among all the push buttons of the dialog; hidden ones are skipped
  // because the click below needs a button on the screen.
  for (auto* button : dialog->findChildren<QPushButton*>())
    if (button->text() == "a" && button->isVisible()) a = button;
  ASSERT_NE(a, nullptr);
  QTest::mouseClick(a, Qt::LeftButton);
  test::settle();
  EXPECT_EQ(dialog->currentFolder(), q(home.path() / "a"));
  EXPECT_EQ(dialog->pathButtons().back(), "a");
}

TEST_F(SaveDialogTest, TheBottomRowHoldsTheProposedNameWithTheFocusAndSaveEnabledWhileNotEmpty) {
  auto dialog = makeDialog("N1.png");
  QLineEdit* field = dialog->fileNameField();
  EXPECT_EQ(field->text(), "N1.png");
  EXPECT_EQ(field->placeholderText(), "Enter filename");
  EXPECT_EQ(dialog->focusWidget(), field);
  EXPECT_EQ(dialog->titleLabel()->text(), "Save File");
  EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
  EXPECT_EQ(dialog->saveButton()->text(), "Save");
  EXPECT_TRUE(dialog->saveButton()->isDefault());
  EXPECT_EQ(dialog->showHiddenFilesAction()->text(), "Show Hidden Files");
  EXPECT_TRUE(dialog->saveButton()->isEnabled());

  struct Case {
    const char* name;
    QString text;
    bool enabled;
  };
  // The cases run in order on one field, so the last shows that the button is disabled again after
  // having been enabled. A single blank counts as a name: the text is not trimmed before the test
  // for emptiness.
  const Case cases[] = {
      {"emptied", "", false}, {"one blank", " ", true}, {"typed", "x", true}, {"emptied again", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field->setText(c.text);
    EXPECT_EQ(dialog->saveButton()->isEnabled(), c.enabled);
  }
  // Enter in an empty field saves nothing and keeps the dialog.
  QTest::keyClick(field, Qt::Key_Return);
  test::settle();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(completions, 0);
}

TEST_F(SaveDialogTest, EnterOutsideTheFileNameFieldDoesNotSave) {
  touch(home.path() / "N1.png");
  auto dialog = makeDialog("new.png");
  // Save is the default button, which a QDialog clicks when Enter reaches it from a child widget.
  // Neither list may let that happen. The casts give both elements the one type that a braced list
  // in a loop needs.
  for (QWidget* widget : {static_cast<QWidget*>(dialog->listing()),
                          static_cast<QWidget*>(dialog->placesList())}) {
    SCOPED_TRACE(widget->objectName().toStdString());
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Return);
    test::settle();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(completions, 0);
  }
  EXPECT_FALSE(fs::exists(home.path() / "new.png"));
}

TEST_F(SaveDialogTest, TheViewChoiceIsStoredAndUsedByLaterDialogsAlsoAfterARestart) {
  touch(home.path() / "qr.png");
  {
    // Destroyed at the end of the block, so the next dialog can learn of the choice through
    // preferences only.
    auto dialog = makeDialog();
    EXPECT_TRUE(dialog->isGridView());
    EXPECT_TRUE(dialog->listedEntries().contains("qr"));
    dialog->viewButton()->click();
    EXPECT_FALSE(dialog->isGridView());
    EXPECT_TRUE(dialog->listedEntries().contains("qr.png"));
    EXPECT_EQ(preferences.getString(kSaveDialogViewKey), "list");
  }
  EXPECT_FALSE(makeDialog()->isGridView());

  const fs::path file = data.path() / "preferences.json";
  // Saving and loading again stands for a restart: only what reached the file survives. The result
  // is assigned to the same object, which is the one that makeDialog() passes on.
  ASSERT_TRUE(preferences.save(file).has_value());
  preferences = Preferences::load(file);
  {
    auto dialog = makeDialog();
    EXPECT_FALSE(dialog->isGridView());
    EXPECT_TRUE(dialog->listedEntries().contains("qr.png"));
    dialog->viewButton()->click();
    EXPECT_EQ(preferences.getString(kSaveDialogViewKey), "grid");
  }
  EXPECT_TRUE(makeDialog()->isGridView());
}

class CreateFolderTest : public SaveDialogTest {
 protected:
  QDialog* openForm(SaveDialog* dialog) {
    dialog->createFolderButton()->click();
    test::settle();
    // Forms that are not visible are passed over, so null means that the click on the button
    // brought up no form.
    for (auto* form : dialog->findChildren<QDialog*>("newFolderForm"))
      if (form->isVisible()) return form;
    return nullptr;
  }
  void create(QDialog* form, const QString& name) {
    form->findChild<QLineEdit*>("newFolderName")->setText(name);
    form->findChild<QPushButton*>("newFolderCreate")->click();
    test::settle();
  }
};

TEST_F(CreateFolderTest, TheFormCreatesTheFolderWithItsParentsAndRefreshes) {
  auto dialog = makeDialog();
  QDialog* form = openForm(dialog.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "New Folder");
  EXPECT_TRUE(form->isModal());
  EXPECT_EQ(form->findChild<QPushButton*>("newFolderCreate")->text(), "Create Folder");
  EXPECT_EQ(form->findChild<QPushButton*>("newFolderCancel")->text(), "Cancel");
  bool hasNameLabel = false;
  for (auto* label : form->findChildren<QLabel*>()) hasNameLabel |= label->text() == "Name";
  EXPECT_TRUE(hasNameLabel);

  // An empty name creates nothing and leaves the form open, which is why the same form can be used
  // again below.
  create(form, "");
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(fs::is_empty(home.path()));

  // Both levels are created in one go. The dialog stays in the home folder, so its refreshed
  // listing gains "x" and not "y".
  create(form, "x/y");
  EXPECT_TRUE(fs::is_directory(home.path() / "x" / "y"));
  EXPECT_TRUE(dialog->listedEntries().contains("x"));
  EXPECT_EQ(dialog->currentFolder(), q(home.path()));
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(completions, 0);
}

TEST_F(CreateFolderTest, CancelClosesTheFormAndCreatesNothing) {
  auto dialog = makeDialog();
  QDialog* form = openForm(dialog.get());
  ASSERT_NE(form, nullptr);
  form->findChild<QLineEdit*>("newFolderName")->setText("never");
  form->findChild<QPushButton*>("newFolderCancel")->click();
  test::settle();
  EXPECT_TRUE(dialog->findChildren<QDialog*>("newFolderForm").empty());  // closed and gone
  EXPECT_TRUE(fs::is_empty(home.path()));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(completions, 0);
}

TEST_F(CreateFolderTest, AFailureShowsTheErrorDialog) {
  touch(home.path() / "plain");
  auto dialog = makeDialog();
  QDialog* form = openForm(dialog.get());
  ASSERT_NE(form, nullptr);
  // No folder can be made below a regular file, so this fails whatever the permissions are.
  create(form, "plain/sub");
  MessageDialog* error = test::onlyMessage();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->windowTitle(), "Error");
  EXPECT_EQ(error->text(), "Folder cannot be created");
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SaveDialogTest, TheCompletionRunsOnceWithTheOutcome) {
  struct Case {
    const char* name;
    std::function<void(SaveDialog*)> close;
    bool writer;
    bool error;
  };
  // Cancelling reports neither a writer nor an error, a save reports a writer, and a file that
  // cannot be opened reports an error. The third case shows that such a failure closes the dialog
  // as well and leaves the message to whoever receives the completion.
  const Case cases[] = {
      {"cancel", [](SaveDialog* d) { d->cancelButton()->click(); }, false, false},
      {"save", [](SaveDialog* d) { d->saveButton()->click(); }, true, false},
      {"save into a missing folder",
       [](SaveDialog* d) {
         d->fileNameField()->setText("missing/x.png");
         d->saveButton()->click();
       },
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    completions = 0;
    {
      // The dialog is destroyed before the count is read, so a report made by its destructor would
      // be counted too.
      auto dialog = makeDialog("once.png");
      c.close(dialog.get());
      test::settle();
      EXPECT_FALSE(dialog->isVisible());
      dialog->reject();  // a late close must not report a second outcome
    }
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(gotWriter, c.writer);
    EXPECT_EQ(gotError, c.error);
  }
}

}  // namespace
}  // namespace getid
