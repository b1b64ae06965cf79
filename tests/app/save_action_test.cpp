/*
 * Drives SaveAction through its dialogs and checks the files on disk, the messages and the status
 * label afterwards. A test sets nodeId and image, which the action reads through callbacks, calls
 * press() to get the save dialog, types or clicks in it, and calls test::settle() before it looks
 * at the result. The home and data folders are temporary and reached through environment
 * variables. Failures are brought about by real conditions: folder permissions, a file size limit,
 * /dev/full and a small tmpfs.
 */
#include "save_action.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>

#include "png_writer.h"
#include "save_png_checks.h"
#include "storage.h"
#include "save_test_support.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator gives entries in no fixed order; callers compare the result
// with a whole expected vector. Names with a leading dot are included, so a temporary file left
// behind makes such a comparison fail.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A window with the action bound as the lookup window binds it; the home folder is a fresh
// folder (so the dialog starts there) and the storage folder lies outside it.
class SaveActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(600, 500);  // the dialog is a panel inside it
    window.show();
  }
  // Closes what a test leaves open, be it after a failed assertion or on purpose. It runs while
  // window and action still exist, so a rejected dialog can still report to them.
  void TearDown() override {
    for (auto* message : test::visible<MessageDialog>()) message->reject();
    for (auto* dialog : test::visible<SaveDialog>()) dialog->reject();
    test::settle();
  }

  // Stands in for a finished lookup by setting both values the action asks for. Tests that need
  // the two to disagree assign one of them alone.
  void showQrCodeFor(const std::string& id) {
    nodeId = id;
    image = test::qrImageFor(id);
  }

  // Gives null when the press opened no save dialog, which is what the test without an image
  // expects; the other tests assert on the result before they use it.
  SaveDialog* press() {
    action.onSaveQrCode();
    return test::onlySaveDialog();
  }

  // Types the name, presses Save, and when the overwrite question comes answers it.
  void saveAs(SaveDialog* dialog, const QString& name) {
    dialog->fileNameField()->setText(name);
    // An overwrite question that comes up is still open on return; the caller fetches it with
    // test::onlyMessage() and clicks the answer.
    dialog->saveButton()->click();
    test::settle();
  }

  // The order of the members matters. The folders exist before the environment names them, and
  // action comes last because it is built from the window, the label and the preferences, and its
  // callbacks read image and nodeId. Destruction runs the other way round, so action goes first
  // and the folders go last.
  test::TempDir home;
  test::TempDir data;
  test::ScopedEnv homeEnv{"HOME", home.path().string()};
  test::ScopedEnv dataEnv{"XDG_DATA_HOME", data.path().string()};
  QWidget window;
  // The window owns the label as its parent. The text is a marker: a test that still finds
  // "earlier message" knows that the action did not touch the label.
  QLabel* statusLabel = new QLabel("earlier message", &window);
  std::optional<IndexedImage> image;
  std::string nodeId;
  Preferences preferences;
  // The callbacks look at image and nodeId at each call instead of holding a copy, so a test can
  // change either while a dialog is open. An empty image is handed over as a null pointer.
  SaveAction action{&window, statusLabel, [this] { return image ? &*image : nullptr; },
                    [this] { return nodeId; }, preferences};
};

TEST_F(SaveActionTest, WithoutAQrCodeOnlyTheStatusLabelSaysSo) {
  nodeId = "N1";  // a node ID alone (the QR step failed) is not enough
  EXPECT_EQ(press(), nullptr);
  EXPECT_EQ(statusLabel->text(), "Error: No QR Code to save");
  EXPECT_TRUE(test::visible<SaveDialog>().empty());
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
  EXPECT_TRUE(namesIn(home.path()).empty());
}

TEST_F(SaveActionTest, ConfirmingWritesTheImageUnderTheProposedNameAndShowsNothing) {
  showQrCodeFor("N1-abcdef");
  SaveDialog* dialog = press();
  ASSERT_NE(dialog, nullptr);
  // A panel over the window, whose controls it covers: a click there meets the cover.
  EXPECT_FALSE(dialog->isWindow());
  // The dialog is a child widget, so its geometry is in the window's coordinates and can be
  // compared with window.rect() directly.
  EXPECT_TRUE(window.rect().contains(dialog->geometry()));
  // With the label in the window's top left corner, the point (1, 1) lies on it unless something
  // is stacked above. The widget found there must be neither the label nor a part of the dialog,
  // which leaves the cover between the two.
  ASSERT_EQ(statusLabel->geometry().topLeft(), QPoint(0, 0));
  QWidget* atLabel = QApplication::widgetAt(window.mapToGlobal(QPoint(1, 1)));
  ASSERT_NE(atLabel, nullptr);
  EXPECT_NE(atLabel, statusLabel);
  EXPECT_FALSE(dialog->isAncestorOf(atLabel));
  EXPECT_EQ(dialog->fileNameField()->text(), "N1-abcdef.png");
  EXPECT_EQ(dialog->currentFolder(), QString::fromStdString(home.path().string()));
  dialog->saveButton()->click();
  test::settle();

  EXPECT_TRUE(test::visible<SaveDialog>().empty());
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
  EXPECT_EQ(statusLabel->text(), "earlier message");
  test::expectSavedQrCode(home.path() / "N1-abcdef.png", *image, "N1-abcdef");
}

TEST_F(SaveActionTest, TheProposedNameIsTheNodeIdWithPngMadeSafe) {
  struct Case {
    const char* name;
    std::string nodeId;
    QString proposed;
  };
  // In "../../etc/x" the leading dot and each slash become underscores while the other dots stay,
  // which gives "_._.._etc_x" before ".png" is added. Carriage return and line feed are replaced
  // one by one, hence two underscores in "a__b.png". An empty ID still yields a usable name,
  // "_.png".
  const Case cases[] = {
      {"plain", "0123456789abcdef", "0123456789abcdef.png"},
      {"path in the id", "../../etc/x", "_._.._etc_x.png"},
      {"control characters", "a\r\nb", "a__b.png"},
      {"empty id", "", "_.png"},
  };
  // One image serves all the cases, since the proposed name depends on nodeId alone.
  image = test::qrImageFor("N1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nodeId = c.nodeId;
    SaveDialog* dialog = press();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileNameField()->text(), c.proposed);
    // The dialog has to be closed before the next case, because press() expects to find a single
    // one.
    dialog->cancelButton()->click();
    test::settle();
  }
  EXPECT_TRUE(namesIn(home.path()).empty());
}

TEST_F(SaveActionTest, ATypedNameIsUsedExactlyWithoutAddingAnExtension) {
  showQrCodeFor("N1");
  SaveDialog* dialog = press();
  ASSERT_NE(dialog, nullptr);
  saveAs(dialog, "qr code");
  // Comparing the whole listing also rules out a second file such as "qr code.png" or the proposed
  // "N1.png".
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"qr code"});
  test::expectSavedQrCode(home.path() / "qr code", *image, "N1");
}

TEST_F(SaveActionTest, EnterInTheFileNameFieldSavesOnce) {
  showQrCodeFor("N1");
  SaveDialog* dialog = press();
  ASSERT_NE(dialog, nullptr);
  // Enter can act twice in a Qt dialog: the line edit reports it, and the dialog clicks its
  // default button for it.
  QTest::keyClick(dialog->fileNameField(), Qt::Key_Return);
  test::settle();
  // A second save from the same Enter would find the file and ask to overwrite it.
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
  EXPECT_TRUE(test::visible<SaveDialog>().empty());
  test::expectSavedQrCode(home.path() / "N1.png", *image, "N1");
}

TEST_F(SaveActionTest, TheImageIsReadAtConfirmationNotAtThePress) {
  showQrCodeFor("OLD");
  SaveDialog* dialog = press();
  ASSERT_NE(dialog, nullptr);
  image = test::qrImageFor("NEW");
  dialog->saveButton()->click();
  test::settle();
  // The name was proposed at the press and stays OLD.png, while the content is that of the image
  // assigned after it.
  test::expectSavedQrCode(home.path() / "OLD.png", *image, "NEW");
}

TEST_F(SaveActionTest, ASaveIntoTheAppFilesMakesLaterDialogsStartThere) {
  showQrCodeFor("N1");
  fs::create_directories(documentsFolder());  // empty: not yet the start folder
  SaveDialog* first = press();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->currentFolder(), QString::fromStdString(home.path().string()));
  first->openFolder(QString::fromStdString(documentsFolder().string()));
  saveAs(first, "N1.png");

  // The first save put a file into documentsFolder(). A folder that is not empty becomes the start
  // folder and gains its entry among the places, so the second dialog differs from the first
  // without any setting being changed.
  SaveDialog* second = press();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->currentFolder(), QString::fromStdString(documentsFolder().string()));
  EXPECT_TRUE(second->places().contains("App Files"));
}

TEST_F(SaveActionTest, CancelWritesNothingAndShowsNothing) {
  showQrCodeFor("N1");
  struct Case {
    const char* name;
    std::function<void(SaveDialog*)> cancel;
  };
  // A button, a key and a plain close() reach the dialog by different routes and must all end the
  // same way. A route that left the dialog open would also disturb the next press().
  const Case cases[] = {
      {"Cancel button", [](SaveDialog* d) { d->cancelButton()->click(); }},
      {"Escape", [](SaveDialog* d) { QTest::keyClick(d->fileNameField(), Qt::Key_Escape); }},
      {"closing the panel", [](SaveDialog* d) { d->close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveDialog* dialog = press();
    ASSERT_NE(dialog, nullptr);
    c.cancel(dialog);
    test::settle();
    EXPECT_TRUE(test::visible<SaveDialog>().empty());
    EXPECT_TRUE(test::visible<MessageDialog>().empty());
    EXPECT_EQ(statusLabel->text(), "earlier message");
  }
  EXPECT_TRUE(namesIn(home.path()).empty());
}

TEST_F(SaveActionTest, TheNameOfAnExistingFolderCannotBeOverwrittenAndTheDialogStays) {
  showQrCodeFor("N1");
  // The folder bears the proposed name, so pressing Save without typing is enough to meet it.
  fs::create_directory(home.path() / "N1.png");
  SaveDialog* dialog = press();
  ASSERT_NE(dialog, nullptr);
  dialog->saveButton()->click();
  test::settle();

  MessageDialog* message = test::onlyMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->kind(), MessageKind::Information);
  EXPECT_EQ(message->windowTitle(), "Cannot overwrite");
  EXPECT_EQ(message->text(), "Files cannot replace a directory,\ncheck the file name and try again");
  EXPECT_EQ(message->okButton()->text(), "OK");
  message->okButton()->click();
  test::settle();
  // Comparing pointers shows that the first dialog stayed open rather than a new one taking its
  // place, so the user can go on and pick another name.
  EXPECT_EQ(test::onlySaveDialog(), dialog);
  EXPECT_TRUE(fs::is_empty(home.path() / "N1.png"));
}

// Starts each test with a file under the name that the dialog will propose, so Save without typing
// runs into it.
class OverwriteTest : public SaveActionTest {
 protected:
  void SetUp() override {
    SaveActionTest::SetUp();
    showQrCodeFor("N1");
    // The unnamed stream is closed at the end of this statement, so the whole content is on disk
    // before the test begins. oldContent is declared further down but initialised with the object,
    // well before SetUp runs.
    std::ofstream(home.path() / "N1.png") << oldContent;
  }
  // Presses Save on the existing name and returns the overwrite question.
  MessageDialog* askToOverwrite() {
    // Kept in the member, so a test can check after the answer whether this same dialog is still
    // open.
    dialog = press();
    if (!dialog) return nullptr;
    dialog->saveButton()->click();
    test::settle();
    return test::onlyMessage();
  }
  const std::string oldContent = std::string(200000, 'x');  // longer than any QR code's PNG
  SaveDialog* dialog = nullptr;
};

TEST_F(OverwriteTest, AnExistingFileIsOnlyReplacedAfterAskingWithYesOnTheRight) {
  MessageDialog* question = askToOverwrite();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->kind(), MessageKind::Question);
  EXPECT_EQ(question->windowTitle(), "Overwrite?");
  EXPECT_EQ(question->text(), "Are you sure you want to overwrite the file\nN1.png?");
  EXPECT_EQ(question->noButton()->text(), "No");
  EXPECT_EQ(question->yesButton()->text(), "Yes");
  EXPECT_TRUE(question->yesButton()->isDefault());
  EXPECT_LT(question->noButton()->geometry().x(), question->yesButton()->geometry().x());
  // The question alone must not open the file for writing: truncation at this point would lose the
  // old content even if the user answered No.
  EXPECT_EQ(test::readFile(home.path() / "N1.png"), oldContent);
}

TEST_F(OverwriteTest, NoLeavesTheFileUntouchedAndTheDialogOpen) {
  MessageDialog* question = askToOverwrite();
  ASSERT_NE(question, nullptr);
  question->noButton()->click();
  test::settle();
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
  EXPECT_EQ(test::onlySaveDialog(), dialog);
  EXPECT_EQ(test::readFile(home.path() / "N1.png"), oldContent);
}

TEST_F(OverwriteTest, YesReplacesTheWholeFile) {
  MessageDialog* question = askToOverwrite();
  ASSERT_NE(question, nullptr);
  question->yesButton()->click();
  test::settle();
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
  EXPECT_TRUE(test::visible<SaveDialog>().empty());
  // Encoding the image again gives the exact bytes to expect. As the old file was longer, any of
  // its bytes left behind the new ones would make the comparison fail.
  const auto png = encodePngBytes(*image);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(test::readFile(home.path() / "N1.png"), *png);  // truncated, never appended
  test::expectSavedQrCode(home.path() / "N1.png", *image, "N1");
  EXPECT_EQ(statusLabel->text(), "earlier message");
}

TEST_F(OverwriteTest, AWriteFailureAfterYesKeepsTheOldFileWhole) {
  MessageDialog* question = askToOverwrite();
  ASSERT_NE(question, nullptr);
  // A file size limit makes the write fail part way, as a full disk would.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // While SIGXFSZ is ignored, a write beyond the limit fails with EFBIG instead of ending the
  // process.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  // Only the soft limit goes down. A process may raise that again up to its hard limit, so the old
  // value can be put back below. The limit has to be smaller than the PNG, or the write would
  // succeed.
  tight.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  question->yesButton()->click();
  test::settle();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit is lifted first and the signal put back second, so no write meets the limit with the
  // default action in force. Both come before the next assertion, because one that fails leaves
  // the test at once and would pass the limit on to later tests.
  std::signal(SIGXFSZ, previous);

  MessageDialog* error = test::onlyMessage();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->windowTitle(), "Error");
  EXPECT_EQ(error->text(), "Write " + QString::fromStdString((home.path() / "N1.png").generic_string()) +
                               ": File too large");
  // The part written went to a temporary file, removed with it: the old file and nothing else.
  EXPECT_EQ(test::readFile(home.path() / "N1.png"), oldContent);
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"N1.png"});
  EXPECT_EQ(statusLabel->text(), "earlier message");
}

TEST_F(OverwriteTest, DoubleClickOnAFileSavesUnderItsName) {
  dialog = press();
  ASSERT_NE(dialog, nullptr);
  // A different name in the field shows that the double click replaces it before the save: the
  // question names N1.png and no other.png appears.
  dialog->fileNameField()->setText("other.png");
  dialog->doubleClickEntry("N1");  // the grid shows the name without its extension
  test::settle();
  EXPECT_EQ(dialog->fileNameField()->text(), "N1.png");
  MessageDialog* question = test::onlyMessage();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), "Are you sure you want to overwrite the file\nN1.png?");
  question->yesButton()->click();
  test::settle();
  test::expectSavedQrCode(home.path() / "N1.png", *image, "N1");
  EXPECT_FALSE(fs::exists(home.path() / "other.png"));
}

// The error dialog of a file that could not be opened: its text names the path and the reason.
void expectOpenErrorDialog(QWidget* window, const std::string& path, const char* reason) {
  MessageDialog* error = test::onlyMessage();
  // A failed ASSERT returns from this helper only; the calling test carries on after the call.
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind(), MessageKind::Error);
  EXPECT_EQ(error->text().toStdString(), "Open " + path + ": " + reason);
  EXPECT_EQ(error->parentWidget(), window);
  // Closing the message here lets a loop go on to its next case with no message left over.
  error->okButton()->click();
  test::settle();
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
}

TEST_F(SaveActionTest, AFileThatCannotBeOpenedSaysSoAndLeavesNothing) {
  showQrCodeFor("N1");
  std::ofstream(home.path() / "plain") << "x";
  struct Case {
    const char* name;
    QString typed;
    const char* reason;
  };
  // Neither target exists, so no overwrite question comes and the open itself fails: with ENOTDIR
  // where "plain" is a file used as a folder, with ENOENT where the folder is absent. The dialog
  // has closed by then, so the message belongs to the window.
  const Case cases[] = {
      {"parent is a regular file", "plain/N1.png", "Not a directory"},
      {"missing folder", "missing/N1.png", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveDialog* dialog = press();
    ASSERT_NE(dialog, nullptr);
    saveAs(dialog, c.typed);
    EXPECT_TRUE(test::visible<SaveDialog>().empty());
    expectOpenErrorDialog(&window, (home.path() / c.typed.toStdString()).generic_string(), c.reason);
    EXPECT_EQ(statusLabel->text(), "earlier message");
  }
  // Nothing was created on the way, not even the absent folder, and the file used as a folder kept
  // its one byte.
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"plain"});
  EXPECT_EQ(test::readFile(home.path() / "plain"), "x");
}

TEST_F(SaveActionTest, ATypedPathIsReadAsEverySaveDialogReadsIt) {
  showQrCodeFor("N1");
  fs::create_directories(home.path() / "sub");
  fs::create_directories(home.path() / "labels");
  fs::create_directories(home.path() / "abs");
  const QString homeFolder = QString::fromStdString(home.path().generic_string());
  struct Case {
    const char* name;
    QString startFolder;
    QString typed;
    fs::path written;
  };
  // From the folder "sub", "../up.png" lands in the home folder, and "~/labels/c.png" starts at
  // the home folder whatever the dialog shows. The tilde counts only in front of a slash: "~d.png"
  // is an ordinary name and stays in the dialog's folder.
  const Case cases[] = {
      {"a folder under the dialog's folder", homeFolder, "sub/a.png", home.path() / "sub" / "a.png"},
      {"up from the dialog's folder", homeFolder + "/sub", "../up.png", home.path() / "up.png"},
      {"an absolute path", homeFolder + "/sub",
       QString::fromStdString((home.path() / "abs" / "b.png").generic_string()), home.path() / "abs" / "b.png"},
      {"from the home folder", homeFolder + "/sub", "~/labels/c.png", home.path() / "labels" / "c.png"},
      {"a name alone stays in the dialog's folder", homeFolder + "/labels", "~d.png",
       home.path() / "labels" / "~d.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveDialog* dialog = press();
    ASSERT_NE(dialog, nullptr);
    dialog->openFolder(c.startFolder);
    saveAs(dialog, c.typed);
    EXPECT_TRUE(test::visible<SaveDialog>().empty());
    EXPECT_TRUE(test::visible<MessageDialog>().empty());
    test::expectSavedQrCode(c.written, test::qrImageFor("N1"), "N1");
  }
  // An existing file reached through a typed path asks first, as one in the dialog's folder does.
  SaveDialog* dialog = press();
  ASSERT_NE(dialog, nullptr);
  dialog->openFolder(homeFolder);
  // This file was written by the first case of the loop, so the step depends on the loop having
  // run. The question stays open at the end and TearDown rejects it.
  saveAs(dialog, "sub/a.png");
  MessageDialog* question = test::onlyMessage();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->windowTitle(), "Overwrite?");
}

TEST_F(SaveActionTest, SavingIntoAFolderWithoutAccessSaysSoAndLeavesNothing) {
  // Lives until the end of the test body, so all the saves below run with reduced capabilities,
  // while TearDown and the removal of the temporary folders have the original ones.
  test::PermissionBitsApply permissions;
  ASSERT_TRUE(permissions.active()) << "cannot drop CAP_DAC_OVERRIDE";
  showQrCodeFor("N1");
  struct Case {
    const char* name;
    fs::perms perms;
    bool openFolderFirst;  // else the name is typed with the folder in front
  };
  // With read and search permission the dialog can see that N1.png is absent and asks nothing;
  // creating it then fails with EACCES.
  const Case cases[] = {
      {"no write permission, opened in the dialog", fs::perms::owner_read | fs::perms::owner_exec, true},
      {"no write permission, typed", fs::perms::owner_read | fs::perms::owner_exec, false},
      // The existence test itself fails there, which counts as absence; then opening fails.
      {"no search permission, typed", fs::perms::owner_read | fs::perms::owner_write, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path locked = home.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, c.perms);
    SaveDialog* dialog = press();
    ASSERT_NE(dialog, nullptr);
    // Either way the target is locked/N1.png: an opened folder is joined with the proposed name,
    // which the field still holds.
    if (c.openFolderFirst)
      dialog->openFolder(QString::fromStdString(locked.string()));
    else
      dialog->fileNameField()->setText("locked/N1.png");
    dialog->saveButton()->click();
    test::settle();
    EXPECT_TRUE(test::visible<SaveDialog>().empty());
    expectOpenErrorDialog(&window, (locked / "N1.png").generic_string(), "Permission denied");
    EXPECT_EQ(statusLabel->text(), "earlier message");
    // Full access returns before the folder is inspected and removed, so each case starts from a
    // newly made one.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(locked));
    fs::remove(locked);
  }
}

TEST_F(SaveActionTest, AFailedWriteOpensTheErrorDialogWithTheCapitalisedReason) {
  showQrCodeFor("N1");
  SaveDialog* dialog = press();
  ASSERT_NE(dialog, nullptr);
  // /dev/full is a Linux device that can be opened but fails writes with ENOSPC. Because it
  // exists, the overwrite question comes before the error.
  dialog->openFolder("/dev");
  saveAs(dialog, "full");
  MessageDialog* question = test::onlyMessage();
  ASSERT_NE(question, nullptr);
  ASSERT_EQ(question->windowTitle(), "Overwrite?");
  question->yesButton()->click();
  test::settle();

  EXPECT_TRUE(test::visible<SaveDialog>().empty());
  MessageDialog* error = test::onlyMessage();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind(), MessageKind::Error);
  EXPECT_EQ(error->windowTitle(), "Error");
  EXPECT_EQ(error->text(), "Write /dev/full: No space left on device");
  EXPECT_EQ(error->parentWidget(), &window);
  EXPECT_TRUE(error->isModal());
  EXPECT_EQ(statusLabel->text(), "earlier message");
  error->okButton()->click();
  test::settle();
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
}

// QR codes saved into a small disk of their own (a tmpfs mounted on the dialog's start folder,
// in a mount namespace of this test process) until one does not fit: that save says why and
// leaves no part file, every earlier one is whole, and an overwrite that does not fit keeps the
// old file.
TEST_F(SaveActionTest, OnAFullDiskTheSaveSaysSoAndLeavesNoPartFile) {
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << "needs root for a mount namespace: " << std::strerror(errno);
  // Marking every mount private keeps the mount below from spreading to the namespace this one was
  // copied from, so it must happen before the tmpfs is mounted.
  ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::mount("tmpfs", home.path().c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
  // A local object detaches the tmpfs even when an assertion leaves the test early, and does so
  // before the fixture removes the home folder beneath it. MNT_DETACH also works while something
  // still uses the mount.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{home.path()};

  // Each file takes at least a page of the 64, so the disk is full long before the bound.
  std::vector<std::string> saved;
  std::optional<QString> failure;
  std::string failedName;
  for (int i = 0; i < 200 && !failure; ++i) {
    const std::string id = "NODE-" + std::to_string(i);
    showQrCodeFor(id);
    SaveDialog* dialog = press();
    ASSERT_NE(dialog, nullptr);
    saveAs(dialog, QString::fromStdString(id + ".png"));
    // Each name is new, so no overwrite question can come up here: a message means that the write
    // failed, and none means that the file fitted.
    if (MessageDialog* error = test::onlyMessage()) {
      failure = error->text();
      failedName = id + ".png";
      error->okButton()->click();
      test::settle();
    } else {
      saved.push_back(id + ".png");
    }
  }
  ASSERT_TRUE(failure.has_value()) << saved.size() << " saves fitted";
  EXPECT_EQ(failure->toStdString(),
            "Write " + (home.path() / failedName).generic_string() + ": No space left on device");
  // Shows that the disk really filled up, and that saving did not simply fail from the start.
  EXPECT_GT(saved.size(), 10u);
  std::vector<std::string> expected = saved;
  // The names were collected in numeric order but are compared as text, where NODE-10.png comes
  // before NODE-2.png.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(home.path()), expected);  // no part file, no temporary file

  // Replacing a file needs room for the new content while the old file is still there, and the
  // full disk has none.
  showQrCodeFor("OTHER");
  SaveDialog* dialog = press();
  ASSERT_NE(dialog, nullptr);
  saveAs(dialog, "NODE-0.png");
  MessageDialog* question = test::onlyMessage();
  ASSERT_NE(question, nullptr);
  ASSERT_EQ(question->windowTitle(), "Overwrite?");
  question->yesButton()->click();
  test::settle();
  MessageDialog* error = test::onlyMessage();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text().toStdString(),
            "Write " + (home.path() / "NODE-0.png").generic_string() + ": No space left on device");
  error->okButton()->click();
  test::settle();
  EXPECT_EQ(namesIn(home.path()), expected);

  // Cutting the four characters of ".png" gives the ID back: "NODE-12.png" has 11 characters and
  // leaves "NODE-12". NODE-0.png is among the files, so this also proves that the refused
  // overwrite kept its old QR code.
  for (const std::string& name : saved) {
    const std::string id = name.substr(0, name.size() - 4);
    test::expectSavedQrCode(home.path() / name, test::qrImageFor(id), id);
  }
}

}  // namespace
}  // namespace getid
