#include "address_entry.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "entry_menu.h"

namespace getid {
namespace {

bool isEnter(const QKeyEvent& event) {
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

AddressEntry::AddressEntry(QWidget* parent) : QLineEdit(parent) {}

void AddressEntry::pasteAsOneLine() {
  insertAsOneLine(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

void AddressEntry::insertAsOneLine(QString text) {
  if (isReadOnly()) return;
  if (text.isEmpty() && !hasSelectedText()) return;
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  startUndoStep();
  insert(text);
}

// QLineEdit::insert() joins the typing before it in one undo step, where its own paste starts
// a new one. Moving the caret is what starts a step, so the caret steps aside and back, and the
// selection that the paste replaces is put back as it was.
void AddressEntry::startUndoStep() {
  const int caret = cursorPosition();
  const int selectionStart = this->selectionStart();
  const int selectionLength = static_cast<int>(selectedText().size());
  const int aside = caret > 0 ? caret - 1 : caret + 1;
  if (aside > text().size()) return;  // an empty field has nothing to join with
  setCursorPosition(aside);
  if (selectionStart < 0)
    setCursorPosition(caret);
  else if (caret == selectionStart)
    setSelection(selectionStart + selectionLength, -selectionLength);
  else
    setSelection(selectionStart, selectionLength);
}

void AddressEntry::keyPressEvent(QKeyEvent* event) {
  if (isEnter(*event)) {
    // QLineEdit submits with Ctrl, Alt and Meta too; those combinations are left unbound.
    const Qt::KeyboardModifiers blocking = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!(event->modifiers() & blocking)) emit submitted(text());
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    pasteAsOneLine();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// Where the window system has a primary selection (X11), a middle click pastes it at the caret
// that the press placed. QLineEdit would insert it with its line feeds.
void AddressEntry::mouseReleaseEvent(QMouseEvent* event) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
    deselect();
    insertAsOneLine(clipboard->text(QClipboard::Selection));
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

QMenu* AddressEntry::makeContextMenu() {
  auto* menu = new QMenu(this);
  const bool canUndo = isUndoAvailable();
  const bool canRedo = isRedoAvailable();
  if (canUndo) addMenuItem(menu, ToolkitText::Undo, true, this, &QLineEdit::undo);
  if (canRedo) addMenuItem(menu, ToolkitText::Redo, true, this, &QLineEdit::redo);
  if (canUndo || canRedo) menu->addSeparator();
  addMenuItem(menu, ToolkitText::Cut, hasSelectedText(), this, &QLineEdit::cut);
  addMenuItem(menu, ToolkitText::Copy, hasSelectedText(), this, &QLineEdit::copy);
  addMenuItem(menu, ToolkitText::Paste, !QGuiApplication::clipboard()->text().isEmpty(), this,
              &AddressEntry::pasteAsOneLine);
  addMenuItem(menu, ToolkitText::SelectAll, !text().isEmpty() && selectedText() != text(), this,
              &QLineEdit::selectAll);
  return menu;
}

void AddressEntry::contextMenuEvent(QContextMenuEvent* event) {
  popUpContextMenu(this, makeContextMenu(), event);
}

}  // namespace getid
