// The window on a real X server (Xvfb, started per test process on a display it picks itself,
// reachable only through its local socket): what the offscreen platform cannot show, such as
// the primary selection that a middle click pastes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QRawFont>
#include <algorithm>
#include <QProcess>
#include <cstdlib>

#include "window_test_support.h"
#include "x_display.h"

namespace getid::test {

const XTestSetup kXTestSetup{"1600x1200x24", false, nullptr};

namespace {

TEST(WindowOnX11, NoControlHasTheFocusWhenTheWindowOpens) {
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  QTest::qWait(100);
  const QWidget* focused = QApplication::focusWidget();
  EXPECT_TRUE(!focused || focused == &*window) << focused->metaObject()->className();
}

TEST(WindowOnX11, EveryCharacterOfTheTitleHasAGlyphInAnInstalledFont) {
  // Without a CJK font a fresh Debian draws the title's Chinese characters as boxes.
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  const QString title = window->windowTitle();
  ASSERT_EQ(title, QString::fromUtf8("ID \u67E5\u770B"));
  const QStringList families = QFontDatabase::families();
  for (const QChar ch : title) {
    if (ch.isSpace()) continue;
    SCOPED_TRACE(QString(ch).toStdString());
    const bool covered = std::any_of(families.begin(), families.end(), [&](const QString& family) {
      return QRawFont::fromFont(QFont(family)).supportsCharacter(ch);
    });
    EXPECT_TRUE(covered) << "no installed font has a glyph for it (scripts/install-deps build)";
  }
}

TEST(WindowOnX11, MiddleClickPastesThePrimarySelectionOnOneLine) {
  ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  struct Case {
    const char* name;
    QString before, selection, after;
  };
  const Case cases[] = {
      {"a line feed inside", "10.0.", "0.\n1", "10.0.0. 1"},
      {"several, and at the end", "", "10.0.\n0.1\n\n", "10.0. 0.1  "},
      {"no line feed", "10.", "0.0.1", "10.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->ipEntry()->setText(c.before);
    QGuiApplication::clipboard()->setText(c.selection, QClipboard::Selection);
    ASSERT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), c.selection);
    // The click lands right of the short text, so the caret goes to its end.
    systemClick(window->ipEntry(), Qt::MiddleButton);
    EXPECT_TRUE(waitUntil([&] { return window->ipEntry()->text() != c.before; }, std::chrono::seconds(2)));
    EXPECT_EQ(window->ipEntry()->text().toStdString(), c.after.toStdString());
  }

  // Read-only entries take no paste.
  window->idEntry()->setText("N1234567");
  QGuiApplication::clipboard()->setText("pasted", QClipboard::Selection);
  systemClick(window->idEntry(), Qt::MiddleButton);
  QTest::qWait(100);
  EXPECT_EQ(window->idEntry()->text(), "N1234567");
}

// Real X input through the XTEST extension (xdotool), as a user gives it. `steps` are xdotool
// commands; a point is the centre of a widget in screen coordinates.
bool xdotool(const QStringList& steps) { return QProcess::execute("xdotool", steps) == 0; }

QStringList clickOn(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(widget->rect().center());
  return {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"};
}

// Clicks and keys that reach the X server while a lookup waits are held, then handled in order
// once it has ended, with no further X event needed to start them.
TEST(WindowOnX11, RealClicksAndKeysDuringALookupRunAfterItInOrder) {
  using namespace std::chrono_literals;
  ScriptedLookup lookup(300ms);
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  window->ipEntry()->setText("10.0.0.1");

  bool heldWhileWaiting = false;
  lookup.duringWait = [&] {
    if (lookup.calls().size() != 1) return;
    // A second Get ID, then typing into the field and Enter there.
    ASSERT_TRUE(xdotool(clickOn(window->getIdButton()) + clickOn(window->ipEntry()) +
                        QStringList{"key", "End", "5", "Return"}));
    QTest::qWait(300);  // the events arrive and wait
    heldWhileWaiting = lookup.calls().size() == 1 && window->ipEntry()->text() == "10.0.0.1" &&
                       QApplication::focusWidget() != window->ipEntry();
  };
  ASSERT_TRUE(xdotool(clickOn(window->getIdButton())));
  ASSERT_TRUE(waitUntil([&] { return lookup.calls().size() == 3 && !window->lookupRunning(); }, 10s));
  EXPECT_TRUE(heldWhileWaiting);
  const auto calls = lookup.calls();
  EXPECT_EQ(calls[0].address, "10.0.0.1");
  EXPECT_EQ(calls[1].address, "10.0.0.1");
  EXPECT_EQ(calls[2].address, "10.0.0.15");
  EXPECT_GE(calls[1].started, calls[0].answered);
  EXPECT_GE(calls[2].started, calls[1].answered);
  EXPECT_EQ(window->ipEntry()->text(), "10.0.0.15");
}

}  // namespace
}  // namespace getid::test
