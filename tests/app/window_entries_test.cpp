// The three entries: long text scrolls inside them, selecting by drag, double and triple click,
// the context menus as a secondary click opens them, and their texts in the user's language
// (the program is started again under each locale and lists its menus).
#include <gtest/gtest.h>

#include <QMenu>
#include <QProcess>
#include <cstdio>

#include "window_test_support.h"

namespace getid::test {
namespace {

using Items = std::vector<std::string>;

Items itemsOf(const QMenu& menu) {
  Items items;
  for (const QAction* action : menu.actions())
    items.push_back(action->isSeparator() ? "|" : action->text().toStdString());
  return items;
}

std::string joined(const Items& items) {
  std::string line;
  for (const std::string& item : items) line += (line.empty() ? "" : ",") + item;
  return line;
}

// A right click as the window system reports it, at the centre of `widget`: the press opens
// the menu, and the button comes up over the open menu, as a user's does. Returns the menu.
QMenu* secondaryClick(QWidget* widget) {
  QWindow* window = widget->window()->windowHandle();
  const QPointF local = windowPoint(widget);
  const QPointF global = window->mapToGlobal(local);
  QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::RightButton, Qt::RightButton,
                                           QEvent::MouseButtonPress);
  QMenu* menu = nullptr;
  waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
  QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, Qt::RightButton,
                                           QEvent::MouseButtonRelease);
  QCoreApplication::processEvents();
  return menu;
}

class WindowEntries : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.showActive()); }
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
  ScriptedLookup lookup;
  TestWindow window{lookup.function()};
};

TEST_F(WindowEntries, SecondaryClickInTheAddressFieldFocusesItAndOpensItsMenu) {
  ASSERT_NE(QApplication::focusWidget(), window->ipEntry());
  window->ipEntry()->setText("10.0.0.1");  // set by the program: nothing to undo
  QMenu* menu = secondaryClick(window->ipEntry());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemsOf(*menu), (Items{"Cut", "Copy", "Paste", "Select all"}));
  menu->close();
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == window->ipEntry(); }));

  // After typing, Undo leads the menu, set off by a separator.
  systemKey(window->ipEntry(), Qt::Key_End);
  systemKey(window->ipEntry(), Qt::Key_5, Qt::NoModifier, "5");
  ASSERT_TRUE(waitUntil([&] { return window->ipEntry()->text() == "10.0.0.15"; }));
  QTest::qWait(QApplication::doubleClickInterval() + 50);  // a second click, not a double click
  menu = secondaryClick(window->ipEntry());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemsOf(*menu), (Items{"Undo", "|", "Cut", "Copy", "Paste", "Select all"}));
}

TEST_F(WindowEntries, SecondaryClickInAReadOnlyEntryFocusesItAndKeepsTheSelection) {
  for (ReadOnlyEntry* entry : {window->consoleEntry(), window->idEntry()}) {
    SCOPED_TRACE(entry == window->consoleEntry() ? "consoleEntry" : "idEntry");
    entry->setText("[web console]: http://10.0.0.1:28889  [password]:567890");
    // Writing a read-only entry leaves a queued update that would drop a selection made
    // before it runs; a user's selection always comes later.
    QCoreApplication::processEvents();
    entry->setSelection(15, 7);
    window->ipEntry()->setFocus();
    QMenu* menu = secondaryClick(entry);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(itemsOf(*menu), (Items{"Copy", "Select all"}));
    EXPECT_EQ(entry->selectedText(), "http://");
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == entry; }));
    EXPECT_EQ(entry->selectedText(), "http://");
  }
}

TEST_F(WindowEntries, LongTextScrollsInsideAnEntryAndWidensNothing) {
  const QString text = "[web console]: http://" + QString(300, QChar('f')) + ":28889  [password]:567890";
  for (QLineEdit* entry : std::initializer_list<QLineEdit*>{window->ipEntry(), window->consoleEntry(),
                                                           window->idEntry()}) {
    SCOPED_TRACE(entry->metaObject()->className());
    const int entryWidth = entry->width(), entryHeight = entry->height();
    entry->setText(text);
    entry->end(false);
    QTest::qWait(50);
    EXPECT_EQ(window->width(), 600);
    EXPECT_EQ(entry->width(), entryWidth);
    EXPECT_EQ(entry->height(), entryHeight);  // one line, no wrapping
    // The view has scrolled to keep the caret, at the end of the text, inside the entry.
    const QRect caret = entry->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(entry->rect().contains(caret.center())) << caret.x() << " of " << entry->width();
  }
}

// Window-system mouse input at caret positions of a line edit's text. The points are taken
// before any input, since finding them moves the caret.
class EntryMouse {
 public:
  explicit EntryMouse(QLineEdit* entry) : window_(entry->window()->windowHandle()) {
    for (int position = 0; position <= entry->text().size(); ++position) {
      entry->setCursorPosition(position);
      const QPoint inside = entry->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
      points_.push_back(QPointF(entry->mapTo(entry->window(), inside)));
    }
    entry->setCursorPosition(0);
  }
  void press(int at) { send(at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress); }
  void release(int at) { send(at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease); }
  void moveHeld(int at) { send(at, Qt::LeftButton, Qt::NoButton, QEvent::MouseMove); }
  void clicks(int at, int count) {
    for (int i = 0; i < count; ++i) press(at), release(at);
  }

 private:
  void send(int at, Qt::MouseButtons buttons, Qt::MouseButton button, QEvent::Type type) {
    const QPointF local = points_.at(static_cast<size_t>(at));
    QWindowSystemInterface::handleMouseEvent(window_, local, window_->mapToGlobal(local), buttons,
                                             button, type);
    QCoreApplication::processEvents();
  }
  QWindow* window_;
  std::vector<QPointF> points_;
};

TEST_F(WindowEntries, DragDoubleAndTripleClickSelectInEveryEntry) {
  struct Gesture {
    const char* name;
    std::function<void(EntryMouse&)> act;
    std::string selected;
  };
  // "alpha beta gamma": "beta" starts at 6.
  const Gesture gestures[] = {
      {"drag", [](EntryMouse& m) { m.press(1); m.moveHeld(3); m.moveHeld(9); m.release(9); }, "lpha bet"},
      {"double click", [](EntryMouse& m) { m.clicks(8, 2); }, "beta"},
      {"triple click", [](EntryMouse& m) { m.clicks(8, 3); }, "alpha beta gamma"},
  };
  const std::vector<std::pair<const char*, QLineEdit*>> entries = {
      {"ipEntry", window->ipEntry()}, {"consoleEntry", window->consoleEntry()}, {"idEntry", window->idEntry()}};
  for (const auto& [name, entry] : entries) {
    for (const Gesture& g : gestures) {
      SCOPED_TRACE(std::string(name) + ", " + g.name);
      entry->setText("alpha beta gamma");
      QCoreApplication::processEvents();
      window->getIdButton()->setFocus();
      QTest::qWait(QApplication::doubleClickInterval() + 50);  // not part of the last gesture
      EntryMouse mouse(entry);
      g.act(mouse);
      EXPECT_EQ(entry->selectedText().toStdString(), g.selected);
      // A click gives the address field the focus; a read-only entry leaves it where it was.
      EXPECT_EQ(QApplication::focusWidget(), entry == window->ipEntry()
                                                  ? static_cast<QWidget*>(entry)
                                                  : static_cast<QWidget*>(window->getIdButton()));
    }
  }
}

// Child: prints the address field's menu (with Undo and Redo available) and a read-only
// entry's menu, one line each.
int printMenus(int, char**) {
  ScriptedLookup lookup;
  TestWindow window(lookup.function());
  if (!window.showActive()) return 4;
  AddressEntry* entry = window->ipEntry();
  entry->setFocus();
  QTest::keyClicks(entry, "10");
  entry->selectAll();
  QTest::keyClicks(entry, "9");
  entry->undo();
  const std::unique_ptr<QMenu> addressMenu(entry->makeContextMenu());
  const std::unique_ptr<QMenu> readOnlyMenu(window->idEntry()->makeContextMenu());
  std::printf("%s\n%s\n", joined(itemsOf(*addressMenu)).c_str(), joined(itemsOf(*readOnlyMenu)).c_str());
  return 0;
}
const bool printMenusRegistered = registerChildMode("print-menus", printMenus);

TEST(WindowMenuTexts, FollowTheLocaleInFiveLanguagesAndEnglishOtherwise) {
  ASSERT_TRUE(printMenusRegistered);
  struct Case {
    const char* locale;
    Items address;  // the read-only entries' menu is its Copy and Select all
  };
  const Case cases[] = {
      {"en_US.UTF-8", {"Undo", "Redo", "|", "Cut", "Copy", "Paste", "Select all"}},
      {"de_DE.UTF-8",
       {"R\xC3\xBC" "ckg\xC3\xA4ngig", "Wiederholen", "|", "Ausschneiden", "Kopieren", "Einf\xC3\xBCgen",
        "Alle ausw\xC3\xA4hlen"}},
      {"fr_FR.UTF-8",
       {"Annuler", "R\xC3\xA9tablir", "|", "Couper", "Copier", "Coller", "Tout s\xC3\xA9lectionner"}},
      {"pt_BR.UTF-8", {"Desfazer", "Refazer", "|", "Recortar", "Copiar", "Colar", "Selecionar tudo"}},
      {"sv_SE.UTF-8", {"\xC3\x85ngra", "G\xC3\xB6r om", "|", "Klipp ut", "Kopiera", "Klistra in", "Markera allt"}},
      {"zh_CN.UTF-8", {"Undo", "Redo", "|", "Cut", "Copy", "Paste", "Select all"}},
      {"es_ES.UTF-8", {"Undo", "Redo", "|", "Cut", "Copy", "Paste", "Select all"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LANG", "LC_MESSAGES"}) env.insert(name, c.locale);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--child", "print-menus"});
    ASSERT_TRUE(child.waitForFinished(15000));
    ASSERT_EQ(child.exitCode(), 0);
    QByteArray output = child.readAllStandardOutput();
#ifdef _WIN32
    output.replace("\r\n", "\n");  // the child's standard output is in text mode
#endif
    const QList<QByteArray> lines = output.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].toStdString(), joined(c.address));
    EXPECT_EQ(lines[1].toStdString(), c.address[4] + "," + c.address[6]);
  }
}

}  // namespace
}  // namespace getid::test
