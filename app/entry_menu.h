#pragma once
// The pieces of a context menu that the editable and the read-only entries share.
#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QString>

#include "toolkit_texts.h"

namespace getid {

// A toolkit text for a menu item, in the user's language.
inline QString menuText(ToolkitText text) {
  const std::string_view utf8 = toolkitText(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Adds the item `text`, enabled or not, that runs `slot` on `entry`.
template <typename Entry, typename Slot>
QAction* addMenuItem(QMenu* menu, ToolkitText text, bool enabled, Entry* entry, Slot slot) {
  QAction* action = menu->addAction(menuText(text));
  action->setEnabled(enabled);
  QObject::connect(action, &QAction::triggered, entry, slot);
  return action;
}

// Shows `menu` where the event asks, after giving `entry` the focus. A mouse reason keeps the
// selection made before the click (Tab would select everything). The menu deletes itself.
inline void popUpContextMenu(QLineEdit* entry, QMenu* menu, QContextMenuEvent* event) {
  entry->setFocus(Qt::MouseFocusReason);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
  event->accept();
}

}  // namespace getid
