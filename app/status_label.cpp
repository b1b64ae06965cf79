/*
 * Caps the width that a text label asks its layout for, in the preferred and the minimum size
 * alike, and leaves the height alone.
 */
#include "status_label.h"

#include <algorithm>

namespace getid {

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setWordWrap(false);
  setTextFormat(Qt::PlainText);  // messages carry device text; never interpret it as markup
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusLabel::setWidthLimit(int limit) {
  if (limit == widthLimit_) return;
  // A negative limit counts as 0.
  widthLimit_ = std::max(limit, 0);
  // Layouts cache size hints and must be told to ask again.
  updateGeometry();
}

QSize StatusLabel::sizeHint() const {
  QSize size = QLabel::sizeHint();
  size.setWidth(std::min(size.width(), widthLimit_));
  return size;
}

QSize StatusLabel::minimumSizeHint() const {
  QSize size = QLabel::minimumSizeHint();
  size.setWidth(std::min(size.width(), widthLimit_));
  return size;
}

}  // namespace getid
