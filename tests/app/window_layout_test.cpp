// The column: the seven controls, their texts and order, and their sizes in units.
#include <gtest/gtest.h>

#include <QLayout>
#include <QScreen>

#include "window_test_support.h"

namespace getid::test {
namespace {

std::vector<QWidget*> controlsInOrder(const LookupWindow& w) {
  return {w.ipEntry(), w.getIdButton(), w.consoleEntry(), w.qrImage(),
          w.saveButton(), w.idEntry(), w.statusLabel()};
}

class WindowLayout : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.showActive()); }
  ScriptedLookup lookup;
  TestWindow window{lookup.function()};
};

TEST_F(WindowLayout, StartsWithTheSevenControlsTheirTextsAndNothingElse) {
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("ID \xE6\x9F\xA5\xE7\x9C\x8B"));
  EXPECT_EQ(window->ipEntry()->placeholderText(), "IP Address");
  EXPECT_TRUE(window->ipEntry()->text().isEmpty());
  EXPECT_FALSE(window->ipEntry()->isReadOnly());
  EXPECT_EQ(window->getIdButton()->text(), "Get ID");
  EXPECT_EQ(window->saveButton()->text(), "Save QR Code");
  for (QLineEdit* entry : {static_cast<QLineEdit*>(window->consoleEntry()),
                           static_cast<QLineEdit*>(window->idEntry())}) {
    EXPECT_TRUE(entry->isReadOnly());
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(entry->placeholderText().isEmpty());
  }
  EXPECT_TRUE(window->statusLabel()->text().isEmpty());
  EXPECT_EQ(window->qrImage()->image(), nullptr);
  EXPECT_TRUE(window->lastNodeId().empty());
  EXPECT_TRUE(window->qrContent().empty());
}

TEST_F(WindowLayout, ControlsStandInOneColumnInTableOrderWithFourUnitGaps) {
  const std::vector<QWidget*> controls = controlsInOrder(*window);
  int expectedTop = 4;
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->metaObject()->className());
    EXPECT_EQ(control->y(), expectedTop);
    EXPECT_EQ(control->x(), 4);
    EXPECT_EQ(control->width(), window->width() - 8);
    expectedTop += control->height() + 4;
  }
}

TEST_F(WindowLayout, ClientAreaStartsAt600By800AndCannotGoBelowTheColumn) {
  EXPECT_EQ(window->width(), 600);
  EXPECT_EQ(window->height(), 800);
  int column = 0;
  for (QWidget* control : controlsInOrder(*window)) column += control->minimumHeight();
  column += 6 * 4;
  EXPECT_EQ(window->minimumWidth(), 264);
  EXPECT_EQ(window->minimumHeight(), column + 8);

  window->resize(100, 100);
  QCoreApplication::processEvents();
  EXPECT_GE(window->width(), 264);
  EXPECT_GE(window->height(), column + 8);
}

TEST_F(WindowLayout, ControlsKeepTheirHeightAndExtraHeightStaysBelowTheLabel) {
  const std::vector<QWidget*> controls = controlsInOrder(*window);
  std::vector<int> heights;
  for (QWidget* control : controls) heights.push_back(control->height());

  window->resize(1000, 1400);
  ASSERT_TRUE(waitUntil([&] { return window->width() == 1000 && window->height() == 1400; }));
  QCoreApplication::processEvents();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(controls[i]->metaObject()->className());
    EXPECT_EQ(controls[i]->height(), heights[i]);
    EXPECT_EQ(controls[i]->height(), controls[i]->minimumHeight());
    EXPECT_EQ(controls[i]->height(), controls[i]->maximumHeight());
    EXPECT_EQ(controls[i]->width(), 1000 - 8);
  }
  EXPECT_EQ(window->qrImage()->height(), 256);
  const QWidget* label = window->statusLabel();
  EXPECT_LT(label->geometry().bottom(), 1400 / 2);
}

TEST_F(WindowLayout, TextIsFourteenUnitsAndEveryTextControlOneLinePlusInnerPadding) {
  const int line = QFontMetrics(window->ipEntry()->font()).height();
  EXPECT_EQ(window->ipEntry()->font().pixelSize(), 14);
  for (QWidget* control : controlsInOrder(*window)) {
    if (control == window->qrImage()) continue;
    SCOPED_TRACE(control->metaObject()->className());
    EXPECT_EQ(control->font().pixelSize(), 14);
    EXPECT_EQ(control->height(), line + 2 * 8);
  }
}

TEST_F(WindowLayout, LongMessageWidensTheWindowWhichStaysWideAfterAShortOne) {
  // Wider than the window, narrower than the screen.
  const QFontMetrics metrics(window->statusLabel()->font());
  QString message = "Failed to get ID: ";
  while (metrics.horizontalAdvance(message) < 650) message += 'w';
  const int textWidth = metrics.horizontalAdvance(message);
  ASSERT_LT(textWidth + 40, window->screen()->availableGeometry().width());
  window->statusLabel()->setText(message);
  ASSERT_TRUE(waitUntil([&] { return window->width() > 600; }));
  QCoreApplication::processEvents();
  EXPECT_GE(window->statusLabel()->width(), textWidth);
  const int widened = window->width();

  window->statusLabel()->setText("IP address is empty");
  QTest::qWait(50);
  EXPECT_EQ(window->width(), widened);
}

TEST_F(WindowLayout, MessageWiderThanTheScreenStopsAtTheScreenWidth) {
  // A device chooses this text; it must not push the window off its screen.
  window->statusLabel()->setText(QString("Failed to get ID: ") + QString(5000, QChar('w')));
  const int screenWidth = window->screen()->availableGeometry().width();
  ASSERT_TRUE(waitUntil([&] { return window->width() > 600; }));
  QTest::qWait(50);
  EXPECT_LE(window->frameGeometry().width(), screenWidth);
  EXPECT_GT(window->width(), screenWidth - 100);
}

// Whatever a device puts in a message, however long, the window stays on its screen: short,
// wide, megabytes long (a reason phrase is shown verbatim), many lines, wide characters.
TEST_F(WindowLayout, AMessageOfAnyLengthKeepsTheWindowWithinTheScreen) {
  struct Case {
    const char* name;
    QString message;
  };
  const Case cases[] = {
      {"empty", ""},
      {"short", "IP address is empty"},
      {"a little wider than the window", "Failed to get ID: " + QString(120, QChar('m'))},
      {"thousands of characters", "Failed to get ID: " + QString(5000, QChar('w'))},
      {"megabytes", "Failed to get ID: 401 " + QString(3 << 20, QChar('R'))},
      {"thousands of lines", "Failed to get ID: " + QString("line\n").repeated(5000)},
      {"wide characters", "Failed to get ID: " + QString(20000, QChar(0x4E2D))},
      {"replacement characters", "Failed to get ID: " + QString::fromUtf8(QByteArray(20000, '\xFF'))},
      {"short again", "IP address is empty"},
  };
  // The height is the column's and no message changes it; the width is the message's, up to
  // the screen's.
  const QRect screen = window->screen()->availableGeometry();
  const int height = window->height();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->statusLabel()->setText(c.message);
    QTest::qWait(50);
    const QRect frame = window->frameGeometry();
    EXPECT_GE(frame.left(), screen.left());
    EXPECT_LE(frame.right(), screen.right()) << "window " << frame.width() << " wide on a screen of " << screen.width();
    EXPECT_EQ(window->height(), height);
    EXPECT_GE(window->width(), 600);
  }
}

// A window the user moved away from the left edge, widened by a message to the screen's width,
// moves back left as far as it must to end at the screen's right edge, and no further.
TEST_F(WindowLayout, AWindowWidenedByAMessageMovesBackOntoItsScreen) {
  const QRect screen = window->screen()->availableGeometry();
  window->move(screen.left() + 150, screen.top() + 30);
  ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().left() == screen.left() + 150; }));

  window->statusLabel()->setText("Failed to get ID: " + QString(100, QChar('m')));
  ASSERT_TRUE(waitUntil([&] { return window->width() > 600; }));
  QTest::qWait(50);
  const QRect wider = window->frameGeometry();
  ASSERT_LE(wider.width(), screen.width());
  EXPECT_EQ(wider.left(), std::min(screen.left() + 150, screen.right() + 1 - wider.width()));
  EXPECT_EQ(wider.top(), screen.top() + 30);

  window->statusLabel()->setText("Failed to get ID: " + QString(5000, QChar('w')));
  QTest::qWait(50);
  const QRect widest = window->frameGeometry();
  EXPECT_EQ(widest.left(), screen.left());
  EXPECT_EQ(widest.right(), screen.right());
  EXPECT_EQ(widest.top(), screen.top() + 30);
}

// Widening the window by hand (onto a second screen, say) is the user's choice: it stays put.
TEST_F(WindowLayout, AWindowTheUserWidensStaysWhereItIs) {
  const QRect screen = window->screen()->availableGeometry();
  window->move(screen.left() + 150, screen.top() + 30);
  ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().left() == screen.left() + 150; }));
  window->resize(screen.width(), window->height());
  ASSERT_TRUE(waitUntil([&] { return window->width() == screen.width(); }));
  QTest::qWait(50);
  EXPECT_EQ(window->frameGeometry().left(), screen.left() + 150);
}

TEST_F(WindowLayout, MessagesAreShownAsPlainText) {
  // Device texts end up in the label; markup in them must not be interpreted.
  const QString message = "Failed to get ID: <b>bold</b><img src=\"x\">";
  window->statusLabel()->setText(message);
  const QFontMetrics metrics(window->statusLabel()->font());
  EXPECT_GE(window->statusLabel()->sizeHint().width(), metrics.horizontalAdvance(message));
}

TEST_F(WindowLayout, QrImageIsDrawnAsACentredSquareAndNothingWithoutAnImage) {
  QrImageView* view = window->qrImage();
  const QImage empty = view->grab().toImage();
  const QColor background = window->palette().color(QPalette::Window);
  EXPECT_EQ(empty.pixelColor(empty.width() / 2, 128), background);

  IndexedImage image{256, 256, {{255, 255, 255}, {0, 0, 0}}, std::vector<std::uint8_t>(256 * 256, 1)};
  view->setImage(image, "N1");
  const QImage shown = view->grab().toImage();
  const int left = (view->width() - 256) / 2;
  EXPECT_EQ(shown.pixelColor(left - 1, 128), background);
  EXPECT_EQ(shown.pixelColor(left, 128), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(left + 255, 0), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(left + 256, 128), background);
  ASSERT_NE(view->image(), nullptr);
  EXPECT_EQ(view->image()->pixels, image.pixels);
}

}  // namespace
}  // namespace getid::test
