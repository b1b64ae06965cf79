// Focus, keys and mouse in the window: the submit rules of ipEntry, the buttons, Tab order,
// pasting, the read-only entries and the context menus.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include "window_test_support.h"

namespace getid::test {
namespace {

// Every lookup is answered at once; the count of calls tells how often onGetId got that far.
class WindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.showActive());
    window->ipEntry()->setText("10.0.0.1");
  }
  std::size_t lookups() const { return lookup.calls().size(); }
  QWidget* focused() const { return QApplication::focusWidget(); }
  bool noControlFocused() const { return !focused() || focused() == &*window; }

  ScriptedLookup lookup;
  TestWindow window{lookup.function()};
};

TEST_F(WindowKeys, NoControlHasTheFocusWhenTheWindowOpens) {
  QTest::qWait(50);
  EXPECT_TRUE(noControlFocused()) << focused()->metaObject()->className();
}

TEST_F(WindowKeys, EnterInTheAddressFieldSubmitsAloneOrWithShiftOnly) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool submits;
  };
  const Case cases[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier, true},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
      {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, true},
      {"Shift+keypad Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, true},
      {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false},
      {"Alt+Return", Qt::Key_Return, Qt::AltModifier, false},
      {"Meta+Return", Qt::Key_Return, Qt::MetaModifier, false},
      {"Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false},
      {"Ctrl+Shift+Return", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false},
  };
  window->ipEntry()->setFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = lookups();
    QTest::keyClick(window->ipEntry(), static_cast<Qt::Key>(c.key), c.modifiers);
    EXPECT_EQ(lookups(), before + (c.submits ? 1 : 0));
  }
}

TEST_F(WindowKeys, EveryAutoRepeatOfAHeldEnterSubmitsAgain) {
  window->ipEntry()->setFocus();
  for (int i = 0; i < 3; ++i) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", /*autorep=*/i > 0);
    QApplication::sendEvent(window->ipEntry(), &repeat);
  }
  EXPECT_EQ(lookups(), 3u);
}

TEST_F(WindowKeys, SubmittingRunsTheLookupWithoutPressingTheButton) {
  int pressed = 0;
  QObject::connect(window->getIdButton(), &QPushButton::pressed, [&] { ++pressed; });
  window->ipEntry()->setText("  10.0.0.7 ");
  window->ipEntry()->setFocus();
  QTest::keyClick(window->ipEntry(), Qt::Key_Return);
  ASSERT_EQ(lookups(), 1u);
  EXPECT_EQ(lookup.calls()[0].address, "10.0.0.7");
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(window->ipEntry()->text(), "  10.0.0.7 ");
}

TEST_F(WindowKeys, EnterElsewhereDoesNothingAndSpacePressesAFocusedButton) {
  struct Case {
    const char* name;
    std::function<QWidget*()> target;
    int key;
    std::size_t lookups;
  };
  const Case cases[] = {
      {"Enter on Get ID", [&] { return window->getIdButton(); }, Qt::Key_Return, 0},
      {"keypad Enter on Get ID", [&] { return window->getIdButton(); }, Qt::Key_Enter, 0},
      {"Enter on Save QR Code", [&] { return window->saveButton(); }, Qt::Key_Return, 0},
      {"Enter in a read-only entry", [&] { return window->idEntry(); }, Qt::Key_Return, 0},
      {"Enter with no control focused", [&] { return &*window; }, Qt::Key_Return, 0},
      {"Space on Get ID", [&] { return window->getIdButton(); }, Qt::Key_Space, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = lookups();
    QWidget* target = c.target();
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(c.key));
    EXPECT_EQ(lookups(), before + c.lookups);
  }
}

TEST_F(WindowKeys, SpaceOnSaveQrCodeRunsTheSaveAction) {
  window->saveButton()->setFocus();
  QTest::keyClick(window->saveButton(), Qt::Key_Space);
  EXPECT_EQ(window->statusLabel()->text(), "Error: No QR Code to save");
  EXPECT_EQ(lookups(), 0u);
}

TEST_F(WindowKeys, AButtonPressesOnlyOnAPrimaryClickReleasedOverIt) {
  struct Case {
    const char* name;
    Qt::MouseButton button;
    QPoint releaseAt;  // relative to the button; null means its centre
    std::size_t lookups;
  };
  const Case cases[] = {
      {"primary click", Qt::LeftButton, {}, 1},
      {"released outside", Qt::LeftButton, QPoint(-20, -20), 0},
      {"secondary click", Qt::RightButton, {}, 0},
      {"middle click", Qt::MiddleButton, {}, 0},
  };
  QPushButton* button = window->getIdButton();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = lookups();
    QTest::mousePress(button, c.button);
    QTest::mouseRelease(button, c.button, {}, c.releaseAt.isNull() ? button->rect().center() : c.releaseAt);
    EXPECT_EQ(lookups(), before + c.lookups);
  }
}

TEST_F(WindowKeys, TabCyclesThroughTheEntryAndTheButtonsSkippingReadOnlyEntries) {
  auto press = [&](int key) {
    QWidget* target = focused() ? focused() : &*window;
    QTest::keyClick(target, static_cast<Qt::Key>(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
  };
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<QWidget*> focus;
  };
  const Case cases[] = {
      {"Tab from nothing", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab},
       {window->ipEntry(), window->getIdButton(), window->saveButton(), window->ipEntry()}},
      {"Shift+Tab from nothing", {Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab},
       {window->saveButton(), window->getIdButton(), window->ipEntry(), window->saveButton()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->setFocus();  // back to "no control focused"
    ASSERT_TRUE(noControlFocused());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      press(c.keys[i]);
      EXPECT_EQ(focused(), c.focus[i]) << "after key " << i + 1;
    }
  }
}

TEST_F(WindowKeys, ClickingAReadOnlyEntryLeavesTheFocusWhereItWas) {
  for (QWidget* before : {static_cast<QWidget*>(window->ipEntry()), static_cast<QWidget*>(&*window)}) {
    SCOPED_TRACE(before->metaObject()->className());
    before->setFocus();
    QTest::mouseClick(window->consoleEntry(), Qt::LeftButton);
    QTest::mouseClick(window->idEntry(), Qt::LeftButton);
    EXPECT_EQ(focused(), before);
  }
  QTest::mouseClick(window->ipEntry(), Qt::LeftButton);
  EXPECT_EQ(focused(), window->ipEntry());
}

TEST_F(WindowKeys, PastingReplacesLineFeedsWithBlanks) {
  struct Case {
    const char* name;
    std::function<void()> paste;
  };
  const Case cases[] = {
      {"Ctrl+V", [&] { QTest::keyClick(window->ipEntry(), Qt::Key_V, Qt::ControlModifier); }},
      {"Shift+Insert", [&] { QTest::keyClick(window->ipEntry(), Qt::Key_Insert, Qt::ShiftModifier); }},
      {"context menu", [&] {
         std::unique_ptr<QMenu> menu(window->ipEntry()->makeContextMenu());
         for (QAction* action : menu->actions())
           if (action->text() == "Paste") action->trigger();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QGuiApplication::clipboard()->setText("10.0.\n0.1\n\n");
    window->ipEntry()->clear();
    window->ipEntry()->setFocus();
    c.paste();
    EXPECT_EQ(window->ipEntry()->text(), "10.0. 0.1  ");
  }
}

TEST_F(WindowKeys, EditingKeysInTheAddressField) {
  struct Case {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    QString text, clipboard;
  };
  const auto ctrl = Qt::ControlModifier;
  const auto shift = Qt::ShiftModifier;
  const Case cases[] = {
      {"Ctrl+A then Ctrl+X cuts everything", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}, "", "10.0.0.1"},
      {"Shift+Delete cuts", {{Qt::Key_A, ctrl}, {Qt::Key_Delete, shift}}, "", "10.0.0.1"},
      {"Ctrl+Insert copies", {{Qt::Key_A, ctrl}, {Qt::Key_Insert, ctrl}}, "10.0.0.1", "10.0.0.1"},
      {"Ctrl+Z undoes the cut", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}, {Qt::Key_Z, ctrl}}, "10.0.0.1", "10.0.0.1"},
      {"Ctrl+Y redoes it", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}, {Qt::Key_Z, ctrl}, {Qt::Key_Y, ctrl}},
       "", "10.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddressEntry entry(&*window);  // a fresh undo history each time
    entry.show();
    entry.setFocus();
    QTest::keyClicks(&entry, "10.0.0.1");
    QGuiApplication::clipboard()->clear();
    for (const auto& [key, modifiers] : c.keys) QTest::keyClick(&entry, key, modifiers);
    EXPECT_EQ(entry.text(), c.text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
  }
}

TEST_F(WindowKeys, APasteFromTheMenuIsItsOwnUndoStep) {
  struct Case {
    const char* name;
    std::function<void(QLineEdit&)> select;
    QString pasted, afterUndo;
  };
  const Case cases[] = {
      {"at the end", [](QLineEdit&) {}, "10.0.0.1.0.1", "10.0.0.1"},
      {"over a selection", [](QLineEdit& e) { e.setSelection(7, 1); }, "10.0.0..0.1", "10.0.0.1"},
      {"over a selection made backwards", [](QLineEdit& e) { e.setSelection(8, -1); }, "10.0.0..0.1", "10.0.0.1"},
      {"at the start", [](QLineEdit& e) { e.setCursorPosition(0); }, ".0.110.0.0.1", "10.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddressEntry entry(&*window);
    entry.show();
    entry.setFocus();
    QTest::keyClicks(&entry, "10.0.0.1");
    c.select(entry);
    QGuiApplication::clipboard()->setText(".0.1");
    std::unique_ptr<QMenu> menu(entry.makeContextMenu());
    for (QAction* action : menu->actions())
      if (action->text() == "Paste") action->trigger();
    EXPECT_EQ(entry.text(), c.pasted);
    QTest::keyClick(&entry, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(entry.text(), c.afterUndo);
  }
}

TEST_F(WindowKeys, ReadOnlyEntriesNeverChangeButCopy) {
  ReadOnlyEntry* entry = window->idEntry();
  entry->setText("N1234567");
  entry->setFocus();
  entry->setSelection(1, 3);
  QGuiApplication::clipboard()->setText("pasted");
  QTest::keyClicks(entry, "abc");
  QTest::keyClick(entry, Qt::Key_Backspace);
  QTest::keyClick(entry, Qt::Key_Delete);
  QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(entry, Qt::Key_Insert, Qt::ShiftModifier);
  QTest::keyClick(entry, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(entry, Qt::Key_Delete, Qt::ShiftModifier);
  QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(entry->text(), "N1234567");
  EXPECT_EQ(entry->selectedText(), "123");  // Ctrl+A selected nothing more
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "pasted");  // cutting copied nothing

  for (const auto& [key, modifiers] : {std::pair{Qt::Key_C, Qt::ControlModifier},
                                       std::pair{Qt::Key_Insert, Qt::ControlModifier}}) {
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(entry, key, modifiers);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "123");
  }
}

TEST_F(WindowKeys, ReadOnlyEntryShowsNoCaret) {
  ReadOnlyEntry* entry = window->consoleEntry();
  const QRect inside = entry->rect().adjusted(4, 4, -4, -4);
  const QImage unfocused = entry->grab(inside).toImage();
  entry->setFocus();
  ASSERT_TRUE(entry->hasFocus());
  // Across more than one blink period, the inside stays as it was without the focus.
  for (int i = 0; i < 12; ++i) {
    QTest::qWait(100);
    EXPECT_EQ(entry->grab(inside).toImage(), unfocused) << "frame " << i;
  }
}

TEST_F(WindowKeys, AReadOnlyEntryHighlightsItsSelectionOnlyWhileFocused) {
  ReadOnlyEntry* entry = window->idEntry();
  entry->setText("WWWWWWWWWWWW");
  entry->selectAll();
  const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
  auto highlighted = [&] {
    const QImage image = entry->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == highlight;
    return count;
  };
  EXPECT_EQ(highlighted(), 0);
  entry->setFocus();
  EXPECT_GT(highlighted(), 100);
  window->ipEntry()->setFocus();
  EXPECT_EQ(highlighted(), 0);
}

std::vector<std::string> itemsOf(QMenu& menu) {
  std::vector<std::string> items;
  for (QAction* action : menu.actions()) items.push_back(action->isSeparator() ? "|" : action->text().toStdString());
  return items;
}

TEST_F(WindowKeys, AddressMenuOffersUndoAndRedoOnlyWhenAvailable) {
  using Items = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(QLineEdit&)> before;
    Items items;
  };
  const Case cases[] = {
      {"fresh", [](QLineEdit& e) { e.clear(); e.setText(""); }, Items{"Cut", "Copy", "Paste", "Select all"}},
      {"after typing", [](QLineEdit& e) { QTest::keyClicks(&e, "10"); },
       Items{"Undo", "|", "Cut", "Copy", "Paste", "Select all"}},
      {"after typing and undoing it", [](QLineEdit& e) { QTest::keyClicks(&e, "10"); e.undo(); },
       Items{"Redo", "|", "Cut", "Copy", "Paste", "Select all"}},
      {"after two edits and one undo",
       [](QLineEdit& e) { QTest::keyClicks(&e, "10"); e.selectAll(); QTest::keyClicks(&e, "9"); e.undo(); },
       Items{"Undo", "Redo", "|", "Cut", "Copy", "Paste", "Select all"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new entry each time: setText resets the undo history only partly.
    AddressEntry entry(&*window);
    entry.show();
    entry.setFocus();
    c.before(entry);
    std::unique_ptr<QMenu> menu(entry.makeContextMenu());
    EXPECT_EQ(itemsOf(*menu), c.items);
  }
}

TEST_F(WindowKeys, SecondaryClickOnAReadOnlyEntryFocusesItKeepsTheSelectionAndOffersCopy) {
  ReadOnlyEntry* entry = window->consoleEntry();
  entry->setText("[web console]: http://10.0.0.1:28889");
  entry->setSelection(0, 5);
  window->ipEntry()->setFocus();

  QContextMenuEvent click(QContextMenuEvent::Mouse, entry->rect().center(), entry->mapToGlobal(entry->rect().center()));
  QApplication::sendEvent(entry, &click);
  QMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
  EXPECT_EQ(itemsOf(*menu), (std::vector<std::string>{"Copy", "Select all"}));
  EXPECT_EQ(entry->selectedText(), "[web ");
  menu->close();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == entry; }));

  // Select all, then Copy, as a user would from that menu.
  std::unique_ptr<QMenu> again(entry->makeContextMenu());
  again->actions()[1]->trigger();
  again.reset(entry->makeContextMenu());
  again->actions()[0]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), entry->text());
}

}  // namespace
}  // namespace getid::test
