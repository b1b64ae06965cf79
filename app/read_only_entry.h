#pragma once
// consoleEntry and idEntry: text the program writes and the user may only select and copy.
// A disabled QLineEdit would refuse selection and copying altogether, so this is a read-only
// one that wears the disabled colours, takes no focus from Tab or a click, and gets it only
// from a secondary click (to show its selection while its menu is open).
#include <QLineEdit>

class QMenu;

namespace getid {

class ReadOnlyEntry : public QLineEdit {
  Q_OBJECT
 public:
  explicit ReadOnlyEntry(QWidget* parent = nullptr);

  // "Copy" and "Select all"; the caller owns it.
  QMenu* makeContextMenu();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void applyDisabledLook();
  bool applyingLook_ = false;
  bool showSelection_ = false;
};

}  // namespace getid
