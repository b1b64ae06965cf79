// Input given while a lookup waits for its device is held and handled afterwards, in order;
// closing the window is not held and ends the program at once.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QMimeData>
#include <qpa/qplatformdrag.h>
#include <QProcess>
#include <QTimer>
#include <fstream>
#include <optional>
#include <sstream>

#include "save_dialog.h"
#include "window_test_support.h"

namespace getid::test {
namespace {

using namespace std::chrono_literals;

SaveDialog* openSaveDialog() {
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* dialog = qobject_cast<SaveDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

class WindowQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.showActive());
    window->ipEntry()->setText("10.0.0.1");
  }
  bool allAnswered(std::size_t n) const {
    return lookup.calls().size() == n && !window->lookupRunning();
  }

  ScriptedLookup lookup{300ms};
  TestWindow window{lookup.function()};
};

TEST_F(WindowQueue, TwoClicksDuringALookupRunTwoLookupsOneAfterTheOther) {
  std::vector<std::size_t> callsSeenWhileWaiting;
  lookup.duringWait = [&] { callsSeenWhileWaiting.push_back(lookup.calls().size()); };
  systemClick(window->getIdButton());
  systemClick(window->getIdButton());
  systemClick(window->getIdButton());
  ASSERT_TRUE(waitUntil([&] { return allAnswered(3); }));
  const auto calls = lookup.calls();
  EXPECT_GE(calls[1].started, calls[0].answered);
  EXPECT_GE(calls[2].started, calls[1].answered);
  EXPECT_EQ(callsSeenWhileWaiting, (std::vector<std::size_t>{1, 2, 3}));
}

TEST_F(WindowQueue, TextTypedDuringALookupShowsAfterwardsAndTheQueuedLookupReadsIt) {
  QString textWhileWaiting;
  lookup.duringWait = [&] {
    if (textWhileWaiting.isNull()) textWhileWaiting = window->ipEntry()->text();
  };
  systemClick(window->getIdButton());
  systemClick(window->ipEntry());
  systemKey(window->ipEntry(), Qt::Key_End);
  systemKey(window->ipEntry(), Qt::Key_5, Qt::NoModifier, "5");
  systemKey(window->ipEntry(), Qt::Key_Return, Qt::NoModifier, "\r");
  ASSERT_TRUE(waitUntil([&] { return allAnswered(2); }));
  EXPECT_EQ(textWhileWaiting, "10.0.0.1");
  EXPECT_EQ(window->ipEntry()->text(), "10.0.0.15");
  EXPECT_EQ(QApplication::focusWidget(), window->ipEntry());
  const auto calls = lookup.calls();
  EXPECT_EQ(calls[0].address, "10.0.0.1");
  EXPECT_EQ(calls[1].address, "10.0.0.15");
}

// An input method (a Chinese IME, say) sends its text to the focused widget, not the window;
// that text waits too, and the Enter after it looks up the address with it.
TEST_F(WindowQueue, InputMethodTextDuringALookupArrivesAfterIt) {
  QString textWhileWaiting;
  lookup.duringWait = [&] {
    if (lookup.calls().size() != 1) return;
    QInputMethodEvent composing("5", {});
    QCoreApplication::sendEvent(window->ipEntry(), &composing);
    QInputMethodEvent committed;
    committed.setCommitString("5");
    QCoreApplication::sendEvent(window->ipEntry(), &committed);
    systemKey(window->ipEntry(), Qt::Key_Return, Qt::NoModifier, "\r");
    QTest::qWait(50);
    textWhileWaiting = window->ipEntry()->text();
  };
  window->ipEntry()->setFocus();
  window->ipEntry()->end(false);
  systemKey(window->ipEntry(), Qt::Key_Return, Qt::NoModifier, "\r");
  ASSERT_TRUE(waitUntil([&] { return allAnswered(2); }));
  EXPECT_EQ(textWhileWaiting, "10.0.0.1");
  EXPECT_EQ(window->ipEntry()->text(), "10.0.0.15");
  const auto calls = lookup.calls();
  EXPECT_EQ(calls[0].address, "10.0.0.1");
  EXPECT_EQ(calls[1].address, "10.0.0.15");
}

// Text dragged from another program and dropped on the address field during a lookup lands
// after it, and the Enter after the drop looks up the address with that text.
TEST_F(WindowQueue, TextDroppedDuringALookupLandsAfterIt) {
  QString textWhileWaiting;
  lookup.duringWait = [&] {
    if (lookup.calls().size() != 1) return;
    QMimeData dragged;
    dragged.setText("5");
    QLineEdit* entry = window->ipEntry();
    const QPoint at = windowPoint(entry, QPoint(entry->width() - 4, entry->height() / 2)).toPoint();
    QWindow* handle = window->windowHandle();
    QWindowSystemInterface::handleDrag(handle, &dragged, at, Qt::CopyAction, Qt::LeftButton, {});
    QWindowSystemInterface::handleDrop(handle, &dragged, at, Qt::CopyAction, Qt::LeftButton, {});
    systemKey(entry, Qt::Key_Return, Qt::NoModifier, "\r");
    QTest::qWait(50);
    textWhileWaiting = entry->text();
  };
  window->ipEntry()->setFocus();
  systemKey(window->ipEntry(), Qt::Key_Return, Qt::NoModifier, "\r");
  ASSERT_TRUE(waitUntil([&] { return allAnswered(2); }));
  EXPECT_EQ(textWhileWaiting, "10.0.0.1");
  EXPECT_EQ(window->ipEntry()->text(), "10.0.0.15");
  const auto calls = lookup.calls();
  EXPECT_EQ(calls[0].address, "10.0.0.1");
  EXPECT_EQ(calls[1].address, "10.0.0.15");
}

TEST_F(WindowQueue, WindowIsResizedAndRedrawnWhileInputWaits) {
  QSize sizeWhileWaiting;
  QString messageWhileWaiting;
  lookup.duringWait = [&] {
    sizeWhileWaiting = window->size();
    messageWhileWaiting = window->statusLabel()->text();
  };
  window->statusLabel()->setText("before");
  systemClick(window->getIdButton());
  QWindow* handle = window->windowHandle();
  QWindowSystemInterface::handleGeometryChange(handle, QRect(handle->position(), QSize(700, 900)));
  ASSERT_TRUE(waitUntil([&] { return allAnswered(1); }));
  EXPECT_EQ(sizeWhileWaiting, QSize(700, 900));
  EXPECT_EQ(messageWhileWaiting, "before");
}

TEST_F(WindowQueue, SaveClickedDuringALookupOpensTheDialogAfterItOnThatLookupsResult) {
  bool dialogWhileWaiting = true;
  lookup.duringWait = [&] { dialogWhileWaiting = openSaveDialog() != nullptr; };
  systemClick(window->getIdButton());
  systemClick(window->saveButton());
  systemClick(window->getIdButton());  // covered by the dialog by the time it is replayed
  SaveDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = openSaveDialog()) != nullptr; }));
  EXPECT_FALSE(dialogWhileWaiting);
  QTest::qWait(100);
  EXPECT_EQ(lookup.calls().size(), 1u);
  ASSERT_NE(window->qrImage()->image(), nullptr);  // the dialog has that lookup's code to save
  EXPECT_EQ(window->lastNodeId(), "N1234567");
  dialog->reject();
}

// The wait cursor shows while a lookup waits and is gone after it, whether the device answered
// or the lookup failed. (The queue cases above run with it too.)
TEST(WindowBusy, TheWaitCursorShowsWhileALookupWaitsAndNotAfterIt) {
  struct Case {
    const char* name;
    device::GetIdResult answer;
  };
  const Case cases[] = {
      {"answered", device::DeviceIdentity{"X", "N1234567"}},
      {"failed", std::unexpected(Error{"connect: Connection refused"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLookup lookup(100ms, c.answer);
    TestWindow window(lookup.function());
    ASSERT_TRUE(window.showActive());
    window->ipEntry()->setText("10.0.0.1");
    std::optional<Qt::CursorShape> shapeWhileWaiting;
    lookup.duringWait = [&] {
      if (const QCursor* cursor = QGuiApplication::overrideCursor()) shapeWhileWaiting = cursor->shape();
    };
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    window->getIdButton()->click();
    waitUntil([&] { return !window->lookupRunning(); });
    ASSERT_EQ(lookup.calls().size(), 1u);
    EXPECT_EQ(shapeWhileWaiting, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->statusLabel()->text().isEmpty(), c.answer.has_value());
  }
}

// Child: a window whose lookup never ends; the window is closed while it waits.
int closeDuringLookup(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::filesystem::path folder = argv[3];
  PreferencesStore preferences(folder / "preferences.json");
  std::vector<std::function<void(device::GetIdResult)>> pending;
  LookupWindow window(
      preferences,
      [&](std::string, std::function<void(device::GetIdResult)> done) {
        pending.push_back(std::move(done));
        QTimer::singleShot(200, [&] { QWindowSystemInterface::handleCloseEvent(window.windowHandle()); });
      },
      folder / "settings.json");
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 4;
  window.ipEntry()->setText("10.0.0.1");
  systemClick(window.getIdButton());
  systemClick(window.getIdButton());  // queued input that the close drops
  QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });  // the close did not end it
  return QApplication::exec();
}
const bool closeRegistered = registerChildMode("close-during-lookup", closeDuringLookup);

TEST(WindowClose, ClosingDuringALookupEndsTheProgramAtOnceWithStatusZero) {
  ASSERT_TRUE(closeRegistered);
  TempDir folder;
  {
    Preferences stored;
    stored.setString("signinPassword", "secret");
    ASSERT_TRUE(stored.save(folder.path() / "preferences.json"));
  }
  const auto before = [&] {
    std::ifstream in(folder.path() / "preferences.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const auto started = Clock::now();
  child.start(QCoreApplication::applicationFilePath(),
              {"--child", "close-during-lookup", QString::fromStdString(folder.path().string())});
  ASSERT_TRUE(child.waitForFinished(15000));
  const auto took = Clock::now() - started;
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_LT(took, 10s);  // the lookup itself would never have ended

  std::ifstream in(folder.path() / "preferences.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

}  // namespace
}  // namespace getid::test
