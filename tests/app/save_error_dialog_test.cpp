#include "error_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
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
  EXPECT_TRUE(text->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(text->wordWrap());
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

}  // namespace
}  // namespace getid
