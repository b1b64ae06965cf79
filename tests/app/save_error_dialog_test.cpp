/*
 * Checks the message dialogs and the text helper behind them. The table test calls capitaliseFirst
 * directly, while the fixture tests open error, question and information dialogs over one shared
 * parent window and inspect their child widgets. Dialogs open without blocking, so a test clicks
 * or rejects them itself and then calls settle to run queued work and deferred deletion. Each
 * dialog must be gone before the next opens, because onlyMessage returns null unless exactly one
 * is visible.
 */
#include "error_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QPushButton>
#include <QWidget>

#include "save_test_support.h"

namespace getid {
namespace {

TEST(CapitaliseFirst, RaisesTheFirstCharacterByUnicodeMapping) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Malformed UTF-8 must come back byte for byte. The overlong pair C1 A1 carries the bits of
  // 0x61, 'a', so a lenient decoder would wrongly raise it to 'A'; ED A0 80 would decode to the
  // surrogate U+D800.
  const Case cases[] = {
      {"ascii", "write /dev/full: No space left on device",
       "Write /dev/full: No space left on device"},
      {"already upper", "Folder cannot be created", "Folder cannot be created"},
      {"only the first", "ab cd", "Ab cd"},
      {"two-byte letter", "\xC3\xA4rger", "\xC3\x84rger"},             // ä -> Ä
      {"greek", "\xCF\x89mega", "\xCE\xA9mega"},                      // ω -> Ω
      {"no simple upper case", "\xC3\x9F", "\xC3\x9F"},                // ß stays
      {"digit", "42 left", "42 left"},
      {"empty", "", ""},
      {"invalid lead byte", "\xFFwrite", "\xFFwrite"},
      {"continuation byte first", "\x80write", "\x80write"},
      {"cut-off sequence", "\xC3", "\xC3"},
      {"overlong form", "\xC1\xA1x", "\xC1\xA1x"},
      {"surrogate", "\xED\xA0\x80x", "\xED\xA0\x80x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capitaliseFirst(c.text), c.expected);
  }
}

class MessageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { window.show(); }
  void TearDown() override {
    // A failed ASSERT leaves the test body early with its dialog still open, so leftovers are
    // closed here. visible returns its own vector, which closing a dialog does not change.
    for (auto* message : test::visible<MessageDialog>()) message->reject();
    test::settle();
  }
  QWidget window;
};

TEST_F(MessageDialogTest, TheErrorDialogShowsTheCapitalisedTextCentredAndWrapped) {
  MessageDialog* dialog = showErrorDialog(&window, Error{"write C:/x.png: disk full"});
  ASSERT_EQ(test::onlyMessage(), dialog);
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(dialog->parentWidget(), &window);
  EXPECT_EQ(dialog->windowTitle(), "Error");
  EXPECT_EQ(dialog->text(), "Write C:/x.png: disk full");
  auto* text = dialog->findChild<QLabel*>("messageText");
  ASSERT_NE(text, nullptr);
  // Alignment is a set of flags, so only the horizontal bit is tested and any vertical flag may
  // accompany it.
  EXPECT_TRUE(text->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(text->wordWrap());
  // Plain text keeps a message containing angle brackets from being rendered as markup.
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  auto* icon = dialog->findChild<QLabel*>("messageIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull());
  ASSERT_NE(dialog->okButton(), nullptr);
  EXPECT_EQ(dialog->okButton()->text(), "OK");
  EXPECT_EQ(dialog->yesButton(), nullptr);
  dialog->okButton()->click();
  test::settle();
  EXPECT_TRUE(test::visible<MessageDialog>().empty());
}

TEST_F(MessageDialogTest, TheQuestionRunsItsActionOnlyOnYes) {
  struct Case {
    const char* name;
    bool yes;
  };
  for (const auto& c : {Case{"yes", true}, Case{"no", false}}) {
    SCOPED_TRACE(c.name);
    int answered = 0;
    // The action captures a local by reference, so the dialog has to be finished before this
    // iteration ends.
    MessageDialog* dialog = askQuestion(&window, "Overwrite?", "sure?", [&] { ++answered; });
    ASSERT_EQ(test::onlyMessage(), dialog);
    EXPECT_EQ(dialog->kind(), MessageKind::Question);
    EXPECT_EQ(dialog->okButton(), nullptr);
    (c.yes ? dialog->yesButton() : dialog->noButton())->click();
    test::settle();
    EXPECT_EQ(answered, c.yes ? 1 : 0);
    EXPECT_TRUE(test::visible<MessageDialog>().empty());
  }
}

// A line the panel has room for is never broken: the label is as wide as its widest line.
// Only a line wider than the screen allows (a long typed name) wraps.
TEST_F(MessageDialogTest, ItsLinesStayWholeWhereTheyFit) {
  struct Case {
    const char* name;
    MessageKind kind;
    QString text;
    // Must not exceed the number of lines in text, since it bounds the index below. The long name
    // case has 1: its second line is 481 characters and may wrap.
    int wholeLines;  // the first lines, which must not wrap
  };
  const Case cases[] = {
      {"overwrite", MessageKind::Question,
       "Are you sure you want to overwrite the file\nN1-abcdef.png?", 2},
      {"overwrite with a long name", MessageKind::Question,
       "Are you sure you want to overwrite the file\n" + QString("a long name ").repeated(40) + "?", 1},
      {"cannot overwrite", MessageKind::Information,
       "Files cannot replace a directory,\ncheck the file name and try again", 2},
      {"error", MessageKind::Error, "Write /tmp/x/N1-abcdef.png: No space left on device", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageDialog* dialog =
        c.kind == MessageKind::Question      ? askQuestion(&window, "Overwrite?", c.text, [] {})
        : c.kind == MessageKind::Information ? showInformationDialog(&window, "Cannot overwrite", c.text)
                                             : showErrorDialog(&window, Error{c.text.toStdString()});
    // Widths are measured only once the window is exposed, when its layout has been applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* label = dialog->findChild<QLabel*>("messageText");
    ASSERT_NE(label, nullptr);
    const QFontMetrics metrics(label->font());
    const QStringList lines = c.text.split('\n');
    for (int i = 0; i < c.wholeLines; ++i) {
      SCOPED_TRACE(lines[i].left(60).toStdString());
      // A line whose advance fits the label's contents width has no need to wrap.
      EXPECT_LE(metrics.horizontalAdvance(lines[i]), label->contentsRect().width());
    }
    // Matters most for the long name, which has to wrap instead of stretching the dialog past the
    // usable screen.
    EXPECT_LE(dialog->frameGeometry().width(), dialog->screen()->availableGeometry().width());
    dialog->reject();
    test::settle();
  }
}

}  // namespace
}  // namespace getid
