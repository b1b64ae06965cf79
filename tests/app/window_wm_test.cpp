// The window as a window manager frames it (Xvfb with openbox, at QT_SCALE_FACTOR=1.5 on a
// screen 1200 pixels high): what neither the offscreen platform nor a bare X server shows. The
// save dialog's panel, the wait cursor and the start size bound are checked here as a user
// would see them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "save_dialog.h"
#include "window_test_support.h"
#include "x_display.h"

namespace getid::test {

const XTestSetup kXTestSetup{"1920x1200x24", true, "1.5"};

namespace {

// 800 units at 1.5 are the screen's whole height: the window shrinks so that its frame with
// the title bar fits, and keeps the start width.
TEST(WindowFramed, AtScaleOneAndAHalfTheFrameFitsAScreen1200PixelsHigh) {
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  const QRect available = window->screen()->availableGeometry();
  ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().height() > window->height(); }))
      << "the window manager put no frame around the window";
  EXPECT_TRUE(waitUntil([&] { return available.contains(window->frameGeometry()); }))
      << "frame " << window->frameGeometry().height() << " high on a screen of " << available.height();
  EXPECT_DOUBLE_EQ(window->scale(), 1.5);
  const double ratio = window->devicePixelRatioF();
  EXPECT_NEAR(window->width() * ratio, 600 * 1.5, ratio);
  EXPECT_GE(window->height(), window->minimumHeight());
}

bool xdotool(const QStringList& steps) { return QProcess::execute("xdotool", steps) == 0; }

// In the X server's pixels, which QT_SCALE_FACTOR makes 1.5 of Qt's.
QStringList pointAt(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(widget->rect().center()) * widget->devicePixelRatioF();
  return {"mousemove", QString::number(at.x()), QString::number(at.y())};
}

// A lookup started by a real click shows the wait cursor over the window while it waits, and
// the cursor is the window's own again afterwards.
TEST(WindowFramed, TheWaitCursorIsOverTheWindowWhileALookupWaits) {
  using namespace std::chrono_literals;
  ScriptedLookup lookup(300ms);
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  window->ipEntry()->setText("10.0.0.1");
  std::optional<Qt::CursorShape> shapeWhileWaiting;
  QWidget* underPointer = nullptr;
  lookup.duringWait = [&] {
    ASSERT_TRUE(xdotool(pointAt(window->qrImage())));
    QTest::qWait(100);
    underPointer = QApplication::widgetAt(QCursor::pos());
    if (const QCursor* cursor = QGuiApplication::overrideCursor()) shapeWhileWaiting = cursor->shape();
  };
  ASSERT_TRUE(xdotool(pointAt(window->getIdButton()) + QStringList{"click", "1"}));
  ASSERT_TRUE(waitUntil([&] { return lookup.calls().size() == 1 && !window->lookupRunning(); }, 10s));
  ASSERT_NE(underPointer, nullptr);
  EXPECT_EQ(underPointer->window(), &*window);
  EXPECT_EQ(shapeWhileWaiting, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::widgetAt(QCursor::pos())->cursor().shape(), Qt::ArrowCursor);
}

SaveDialog* openSaveDialog() {
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* dialog = qobject_cast<SaveDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// With a deep folder open, the save dialog's buttons lie inside the framed window on screen.
TEST(WindowFramed, TheSavePanelsButtonsLieInsideTheWindowWithADeepFolderOpen) {
  TempDir home;
  ScopedEnv homeEnv{"HOME", home.path().string()};
  std::filesystem::path deep = home.path();
  for (int level = 0; level < 12; ++level)
    deep /= "a folder with a rather long name " + std::to_string(level);
  std::filesystem::create_directories(deep);

  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  ASSERT_TRUE(window.showActive());
  const QRect available = window->screen()->availableGeometry();
  ASSERT_TRUE(waitUntil([&] { return available.contains(window->frameGeometry()); }));
  window->ipEntry()->setText("10.0.0.1");
  window->getIdButton()->click();
  ASSERT_NE(window->qrImage()->image(), nullptr);
  window->saveButton()->click();
  SaveDialog* dialog = openSaveDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->openFolder(QString::fromStdString(deep.string()));
  QTest::qWait(100);
  const QRect client = window->geometry();  // on the screen, inside the frame
  for (QWidget* control : {static_cast<QWidget*>(dialog->saveButton()),
                           static_cast<QWidget*>(dialog->cancelButton())}) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_TRUE(control->isVisible());
    const QRect onScreen(control->mapToGlobal(QPoint()), control->size());
    EXPECT_TRUE(client.contains(onScreen));
    EXPECT_TRUE(available.contains(onScreen));
  }
  dialog->reject();
}

}  // namespace
}  // namespace getid::test
