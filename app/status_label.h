#pragma once
// statusLabel: one line, left-aligned, neither wrapped nor elided. Its natural width is its
// text's, which widens the window; a width limit keeps a long message (a device's text) from
// pushing the window past its screen, and the label then shows the message's start.
#include <QLabel>

namespace getid {

class StatusLabel : public QLabel {
 public:
  explicit StatusLabel(QWidget* parent = nullptr);

  // The widest the label may ask to be, in logical pixels.
  void setWidthLimit(int limit);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int widthLimit_ = QWIDGETSIZE_MAX;
};

}  // namespace getid
