// The save action in the real window after lookups that failed at different steps: the proposed
// name follows lastNodeId, the saved image follows what qrImage shows.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>

#include "save_png_checks.h"
#include "save_test_support.h"
#include "window_test_support.h"

namespace getid::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kHomeVariable = "USERPROFILE";  // the profile folder is the home folder
#else
constexpr const char* kHomeVariable = "HOME";
#endif

// The saved file is the QR code of `text`. Windows has neither pngcheck nor a QR code reader:
// there the chunks are read here, and the pixels are compared with the code's image as anywhere.
void expectSavedCode(const fs::path& path, const std::string& text) {
#ifdef _WIN32
  SCOPED_TRACE(path.string());
  const std::vector<std::uint8_t> png = readBytes(path);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(png.size(), sizeof signature);
  ASSERT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  std::vector<std::string> chunks;
  std::vector<std::uint8_t> header;
  for (std::size_t at = sizeof signature; at + 12 <= png.size();) {
    const std::uint32_t length = std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                 std::uint32_t(png[at + 2]) << 8 | png[at + 3];
    ASSERT_LE(at + 12 + length, png.size());
    chunks.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
    if (chunks.back() == "IHDR") header.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  // 256 x 256, 1 bit per pixel, palette, no interlacing.
  EXPECT_EQ(header, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 1, 0, 1, 3, 0, 0, 0}));
  expectDecodesTo(path, qrImageFor(text));
#else
  expectSavedQrCode(path, qrImageFor(text), text);
#endif
}

// Answers each lookup at once with the next scripted result.
class Answers {
 public:
  void push(device::GetIdResult result) { answers_.push_back(std::move(result)); }
  DeviceLookup function() {
    return [this](std::string, std::function<void(device::GetIdResult)> done) {
      device::GetIdResult next = device::DeviceIdentity{"X", "UNSCRIPTED"};
      if (!answers_.empty()) {
        next = std::move(answers_.front());
        answers_.pop_front();
      }
      done(std::move(next));
    };
  }

 private:
  std::deque<device::GetIdResult> answers_;
};

class SaveAfterLookups : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.showActive()); }
  void TearDown() override {
    for (auto* message : visible<MessageDialog>()) message->reject();
    for (auto* dialog : visible<SaveDialog>()) dialog->reject();
    settle();
  }

  void lookUp(const QString& address, std::optional<device::GetIdResult> answer = std::nullopt) {
    if (answer) answers.push(std::move(*answer));
    window->ipEntry()->setText(address);
    window->getIdButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !window->lookupRunning(); }));
  }

  // Presses "Save QR Code", checks the proposed name and saves under it.
  void saveExpecting(const QString& proposed) {
    window->saveButton()->click();
    SaveDialog* dialog = onlySaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileNameField()->text(), proposed);
    dialog->saveButton()->click();
    settle();
    EXPECT_TRUE(visible<SaveDialog>().empty());
    EXPECT_TRUE(visible<MessageDialog>().empty());
  }

  TempDir home;
  TempDir data;
  ScopedEnv homeEnv{kHomeVariable, home.path().string()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", data.path().string()};
  Answers answers;
  TestWindow window{answers.function()};
};

TEST_F(SaveAfterLookups, LookupsThatFailBeforeTheQrStepLeaveTheEarlierNameAndImage) {
  lookUp("10.0.0.1", device::DeviceIdentity{"X", "EARLIER-123456"});
  struct Case {
    const char* name;
    QString address;
    std::optional<device::GetIdResult> answer;
  };
  const Case cases[] = {
      {"empty address", "  ", std::nullopt},
      {"invalid address", "10.0.0.256", std::nullopt},
      {"public address", "8.8.8.8", std::nullopt},
      {"device failure", "10.0.0.2", std::unexpected(Error{"401 Unauthorized"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lookUp(c.address, c.answer);
    ASSERT_NE(window->statusLabel()->text(), "");
    const QString statusBefore = window->statusLabel()->text();
    saveExpecting("EARLIER-123456.png");
    expectSavedCode(home.path() / "EARLIER-123456.png", "EARLIER-123456");
    EXPECT_EQ(window->statusLabel()->text(), statusBefore);  // a save reports nothing
    fs::remove(home.path() / "EARLIER-123456.png");
  }
}

TEST_F(SaveAfterLookups, ALookupThatFailsAtTheQrStepLeavesTheNameWithTheImageItBelongsTo) {
  // The newer node ID is in lastNodeId, but the image held is the earlier device's: the file
  // proposed and written is the earlier device's code under the earlier device's name, so no
  // label ever carries one device's name and another's code.
  struct Case {
    const char* name;
    std::string newerNodeId;
  };
  const Case cases[] = {{"too long for a QR code", std::string(2400, 'l')}, {"empty node ID", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lookUp("10.0.0.1", device::DeviceIdentity{"X", "EARLIER-123456"});
    lookUp("10.0.0.2", device::DeviceIdentity{"X", c.newerNodeId});
    ASSERT_TRUE(window->statusLabel()->text().startsWith("Failed to generate QR code: "));
    ASSERT_EQ(window->lastNodeId(), c.newerNodeId);
    window->saveButton()->click();
    SaveDialog* dialog = onlySaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileNameField()->text(), "EARLIER-123456.png");
    dialog->saveButton()->click();
    settle();
    expectSavedCode(home.path() / "EARLIER-123456.png", "EARLIER-123456");
    fs::remove(home.path() / "EARLIER-123456.png");
  }
}

// A folder twelve levels below the home folder, each with a long name.
fs::path deepFolder(const fs::path& home) {
  fs::path folder = home;
  for (int level = 0; level < 12; ++level)
    folder /= "a folder with a rather long name " + std::to_string(level);
  fs::create_directories(folder);
  return folder;
}

QString q(const fs::path& path) { return QString::fromStdU16String(path.generic_u16string()); }

// The dialog is a panel inside the window: in the window at its start size and at its
// smallest, with a deep folder open, its buttons stay inside the window and its path buttons
// keep to its width, the last one (the folder itself) always shown.
TEST_F(SaveAfterLookups, TheDialogIsAPanelInsideTheWindowWithItsButtonsInSightForADeepFolder) {
  lookUp("10.0.0.1", device::DeviceIdentity{"X", "PANEL-123456"});
  const fs::path deep = deepFolder(home.path());
  struct Case {
    const char* name;
    bool smallest;
  };
  for (const Case& c : {Case{"start size", false}, Case{"smallest window", true}}) {
    SCOPED_TRACE(c.name);
    if (c.smallest) {
      window->resize(window->minimumSize());
      ASSERT_TRUE(waitUntil([&] { return window->size() == window->minimumSize(); }));
    }
    window->saveButton()->click();
    SaveDialog* dialog = onlySaveDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->openFolder(q(deep));
    settle();
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->window(), &*window);
    const QRect inside = window->rect();
    for (QWidget* button : {static_cast<QWidget*>(dialog->saveButton()),
                            static_cast<QWidget*>(dialog->cancelButton()),
                            static_cast<QWidget*>(dialog->fileNameField())}) {
      SCOPED_TRACE(button->objectName().toStdString());
      EXPECT_TRUE(button->isVisible());
      const QRect at(button->mapTo(&*window, QPoint()), button->size());
      EXPECT_TRUE(inside.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x"
                                       << at.height() << " in " << inside.width() << "x" << inside.height();
    }
    ASSERT_GT(dialog->pathButtons().size(), 12);
    EXPECT_EQ(dialog->pathButtons().back(), "a folder with a rather long name 11");
    auto* bar = dialog->findChild<QWidget*>("pathBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(bar->width(), dialog->width());
    QPushButton* last = nullptr;
    for (auto* button : bar->findChildren<QPushButton*>())
      if (button->isVisible()) {
        EXPECT_LE(button->geometry().right(), bar->width());
        if (!last || button->x() > last->x()) last = button;
      }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->toolTip(), q(deep));
    dialog->reject();
    settle();
  }
}

// The panel keeps the dialog's keys: Tab goes round its own controls only, Escape cancels, and
// the focus goes back where it was.
TEST_F(SaveAfterLookups, ThePanelKeepsTheFocusAmongItsControlsAndEscapeGivesItBack) {
  lookUp("10.0.0.1", device::DeviceIdentity{"X", "PANEL-123456"});
  window->saveButton()->setFocus();
  window->saveButton()->click();
  SaveDialog* dialog = onlySaveDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog->fileNameField(); }));
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
    std::vector<QWidget*> visited;
    for (int press = 0; press < 20; ++press) {
      systemKey(&*window, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                forward ? Qt::NoModifier : Qt::ShiftModifier);
      QCoreApplication::processEvents();
      QWidget* focused = QApplication::focusWidget();
      ASSERT_NE(focused, nullptr);
      EXPECT_TRUE(dialog->isAncestorOf(focused)) << focused->metaObject()->className();
      visited.push_back(focused);
    }
    EXPECT_NE(std::find(visited.begin(), visited.end(), dialog->saveButton()), visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), dialog->fileNameField()), visited.end());
  }
  dialog->fileNameField()->setFocus();
  systemKey(&*window, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(visible<SaveDialog>().empty());
  EXPECT_EQ(QApplication::focusWidget(), window->saveButton());
  EXPECT_TRUE(fs::is_empty(home.path()));
}

// Child: the window with the save panel open is closed.
int closeWithSavePanel(int argc, char** argv) {
  if (argc < 4) return 2;
  const fs::path folder = argv[3];
  ScopedEnv homeEnv{kHomeVariable, folder.string()};
  PreferencesStore store(folder / "preferences.json");
  Answers answers;
  LookupWindow window(store, answers.function(), folder / "settings.json");
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 4;
  window.ipEntry()->setText("10.0.0.1");
  window.getIdButton()->click();
  window.saveButton()->click();
  if (!onlySaveDialog()) return 5;
  QTimer::singleShot(100, [&] { QWindowSystemInterface::handleCloseEvent(window.windowHandle()); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });  // the close did not end it
  return QApplication::exec();
}
const bool closeWithSavePanelRegistered = registerChildMode("close-with-save-panel", closeWithSavePanel);

TEST(SavePanelClose, ClosingTheWindowWithThePanelOpenEndsTheProgramWithStatusZero) {
  ASSERT_TRUE(closeWithSavePanelRegistered);
  TempDir folder;
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {"--child", "close-with-save-panel", QString::fromStdString(folder.path().string())});
  ASSERT_TRUE(child.waitForFinished(20000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
}

// Shows the window and runs one lookup that gets a QR code, so that Save has an image.
::testing::AssertionResult showWithAQrCode(LookupWindow& window, Answers& answers) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return ::testing::AssertionFailure() << "not shown";
  answers.push(device::DeviceIdentity{"X", "VIEW-123456"});
  window.ipEntry()->setText("10.0.0.1");
  window.getIdButton()->click();
  if (!waitUntil([&] { return !window.lookupRunning(); }))
    return ::testing::AssertionFailure() << "the lookup did not end";
  return ::testing::AssertionSuccess();
}

TEST(SaveViewAcrossRuns, TheWindowsPreferencesFileCarriesTheViewChoiceToTheNextRun) {
  TempDir folder, home, data;
  ScopedEnv homeEnv{kHomeVariable, home.path().string()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", data.path().string()};
  const fs::path file = folder.path() / "preferences.json";
  Answers answers;
  for (const bool gridExpected : {true, false, false}) {
    SCOPED_TRACE(gridExpected ? "first run" : "later run");
    PreferencesStore store(file);
    LookupWindow window(store, answers.function(), folder.path() / "settings.json");
    ASSERT_TRUE(showWithAQrCode(window, answers));
    for (int dialogs = 0; dialogs < 2; ++dialogs) {  // every dialog of the run, not just the first
      window.saveButton()->click();
      SaveDialog* dialog = onlySaveDialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->isGridView(), gridExpected);
      if (gridExpected && dialogs == 1) dialog->viewButton()->click();  // the choice for later runs
      dialog->reject();
      settle();
    }
    QWindowSystemInterface::handleCloseEvent(window.windowHandle());
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  }
}

TEST(SaveViewAcrossRuns, TheViewChosenInThisRunSurvivesAnotherProgramReplacingTheFile) {
  TempDir folder, home, data;
  ScopedEnv homeEnv{kHomeVariable, home.path().string()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", data.path().string()};
  const fs::path file = folder.path() / "preferences.json";
  Answers answers;
  PreferencesStore store(file);
  LookupWindow window(store, answers.function(), folder.path() / "settings.json");
  ASSERT_TRUE(showWithAQrCode(window, answers));
  window.saveButton()->click();
  SaveDialog* dialog = onlySaveDialog();
  ASSERT_NE(dialog, nullptr);
  const bool chosen = !dialog->isGridView();
  dialog->viewButton()->click();
  dialog->reject();
  settle();

  // Another program writes its own file over ours, without the view.
  Preferences theirs;
  theirs.setString("signinPassword", "theirs");
  ASSERT_TRUE(theirs.save(file));
  ASSERT_TRUE(waitUntil([&] { return store.preferences().getString("signinPassword") == "theirs"; }));

  window.saveButton()->click();
  dialog = onlySaveDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->isGridView(), chosen);
  dialog->reject();
  settle();
  QWindowSystemInterface::handleCloseEvent(window.windowHandle());
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  // Written back at close: their password and our view.
  const Preferences written = Preferences::load(file);
  EXPECT_EQ(written.getString("signinPassword"), "theirs");
  EXPECT_TRUE(written.getString("saveDialogView").has_value());
}

}  // namespace
}  // namespace getid::test
