#pragma once
// The save dialog's path buttons: one per part of the folder's path, the root first. Where the
// row is narrower than all of them, it keeps the root and the parts nearest the folder and
// leaves out the middle ("…"); a last part too long for the row alone is elided in its middle.
// So a deep path never widens the dialog.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace getid {

class PathBar : public QWidget {
 public:
  explicit PathBar(std::function<void(const QString& path)> onOpen, QWidget* parent = nullptr);

  // `names[i]` is shown for the folder `paths[i]`.
  void setParts(const QStringList& names, const QStringList& paths);
  QStringList names() const { return names_; }
  const std::vector<QPushButton*>& buttons() const { return buttons_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeButtons();
  int spacing() const { return 2; }

  std::function<void(const QString&)> onOpen_;
  QStringList names_;
  std::vector<QPushButton*> buttons_;
  QLabel* gap_ = nullptr;  // stands for the parts left out
};

}  // namespace getid
