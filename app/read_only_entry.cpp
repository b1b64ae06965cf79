#include "read_only_entry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "entry_menu.h"

namespace getid {

ReadOnlyEntry::ReadOnlyEntry(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  applyDisabledLook();
}

// The disabled colours of the application palette in every colour group. The selection is
// highlighted only while the entry has the focus, as in the editable entry.
void ReadOnlyEntry::applyDisabledLook() {
  if (applyingLook_) return;
  applyingLook_ = true;
  const QPalette base = QApplication::palette(this);
  // Only the active and inactive colours are set here; the disabled ones stay inherited, so a
  // new application palette (a light/dark switch) arrives as a palette change.
  QPalette look;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto colorRole = static_cast<QPalette::ColorRole>(role);
      if (colorRole == QPalette::Highlight || colorRole == QPalette::HighlightedText) continue;
      look.setBrush(group, colorRole, base.brush(QPalette::Disabled, colorRole));
    }
    if (!showSelection_) {
      look.setBrush(group, QPalette::Highlight, base.brush(QPalette::Disabled, QPalette::Base));
      look.setBrush(group, QPalette::HighlightedText, base.brush(QPalette::Disabled, QPalette::Text));
    }
  }
  setPalette(look);
  applyingLook_ = false;
}

void ReadOnlyEntry::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
    applyDisabledLook();
}

void ReadOnlyEntry::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  showSelection_ = true;
  applyDisabledLook();
}

void ReadOnlyEntry::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The context menu takes the focus while it is open; the selection stays visible under it.
  if (event->reason() == Qt::PopupFocusReason) return;
  showSelection_ = false;
  applyDisabledLook();
}

void ReadOnlyEntry::keyPressEvent(QKeyEvent* event) {
  // Copying is the one thing the keyboard does here; Ctrl+A, typing and editing do nothing.
  if (event->matches(QKeySequence::Copy)) copy();
  event->accept();
}

QMenu* ReadOnlyEntry::makeContextMenu() {
  auto* menu = new QMenu(this);
  addMenuItem(menu, ToolkitText::Copy, hasSelectedText(), this, &QLineEdit::copy);
  addMenuItem(menu, ToolkitText::SelectAll, !text().isEmpty() && selectedText() != text(), this,
              &QLineEdit::selectAll);
  return menu;
}

void ReadOnlyEntry::contextMenuEvent(QContextMenuEvent* event) {
  popUpContextMenu(this, makeContextMenu(), event);
}

}  // namespace getid
