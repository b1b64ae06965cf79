#pragma once
// ipEntry: the editable address field. Enter submits (alone or with Shift, auto-repeats too),
// pasting (keys, menu, or an X11 middle click) keeps the text on one line, and the context menu
// carries our toolkit texts.
#include <QLineEdit>

class QMenu;

namespace getid {

class AddressEntry : public QLineEdit {
  Q_OBJECT
 public:
  explicit AddressEntry(QWidget* parent = nullptr);

  // Pastes the clipboard's text with every line feed replaced by a blank.
  void pasteAsOneLine();

  // The context menu as the secondary click shows it; the caller owns it.
  QMenu* makeContextMenu();

 signals:
  void submitted(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void insertAsOneLine(QString text);
  void startUndoStep();
};

}  // namespace getid
