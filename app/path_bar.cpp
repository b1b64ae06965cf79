#include "path_bar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace getid {

namespace {

struct Fit {
  int tail = 1;       // how many of the last parts show
  bool root = false;  // whether the first part shows too
};

// The root and as many of the last parts as fit, most first; else the last part alone.
Fit partsThatFit(const std::vector<int>& widths, int gapWidth, int spacing, int width) {
  const int n = static_cast<int>(widths.size());
  auto tailWidth = [&](int k) {
    int sum = 0;
    for (int i = n - k; i < n; ++i) sum += widths[i] + (i > n - k ? spacing : 0);
    return sum;
  };
  for (int k = n - 1; k >= 1; --k) {
    const int gap = k < n - 1 ? gapWidth + spacing : 0;
    if (widths[0] + spacing + gap + tailWidth(k) <= width) return {k, true};
  }
  return {};
}

}  // namespace

PathBar::PathBar(std::function<void(const QString& path)> onOpen, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)) {
  gap_ = new QLabel(QStringLiteral("\u2026"), this);
  gap_->setAlignment(Qt::AlignCenter);
  gap_->hide();
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PathBar::setParts(const QStringList& names, const QStringList& paths) {
  for (QPushButton* button : buttons_) {
    button->hide();
    button->deleteLater();  // it may be the button whose click brought us here
  }
  buttons_.clear();
  names_ = names;
  for (qsizetype i = 0; i < names.size(); ++i) {
    auto* button = new QPushButton(names[i], this);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setToolTip(paths[i]);
    connect(button, &QPushButton::clicked, this, [this, target = paths[i]] {
      QMetaObject::invokeMethod(this, [this, target] { onOpen_(target); }, Qt::QueuedConnection);
    });
    buttons_.push_back(button);
  }
  placeButtons();
  updateGeometry();
}

QSize PathBar::sizeHint() const {
  int width = 0;
  int height = gap_->sizeHint().height();
  for (qsizetype i = 0; i < names_.size(); ++i) {
    const QSize hint = buttons_[i]->sizeHint();
    width += hint.width() + (i ? spacing() : 0);
    height = std::max(height, hint.height());
  }
  return {width, height};
}

QSize PathBar::minimumSizeHint() const {
  return {gap_->sizeHint().width(), sizeHint().height()};
}

void PathBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeButtons();
}

void PathBar::placeButtons() {
  const int n = static_cast<int>(buttons_.size());
  gap_->hide();
  if (n == 0) return;
  std::vector<int> widths;
  for (int i = 0; i < n; ++i) {
    buttons_[i]->setText(names_[i]);
    widths.push_back(buttons_[i]->sizeHint().width());
  }
  const int gapWidth = gap_->sizeHint().width();
  const auto [tail, root] = partsThatFit(widths, gapWidth, spacing(), width());
  const bool gapShown = n - tail - (root ? 1 : 0) > 0;
  const int before = (root ? widths[0] + spacing() : 0) + (gapShown ? gapWidth + spacing() : 0);
  if (tail == 1 && before + widths[n - 1] > width()) {
    QPushButton* last = buttons_[n - 1];
    const int room = std::max(0, width() - before);
    const int frame = widths[n - 1] - last->fontMetrics().horizontalAdvance(names_[n - 1]);
    last->setText(last->fontMetrics().elidedText(names_[n - 1], Qt::ElideMiddle, std::max(0, room - frame)));
    widths[n - 1] = room;
  }

  int x = 0;
  const int h = height();
  for (int i = 0; i < n; ++i) {
    const bool shown = (i == 0 && root) || i >= n - tail;
    buttons_[i]->setVisible(shown);
    if (!shown) continue;
    buttons_[i]->setGeometry(x, 0, widths[i], h);
    x += widths[i] + spacing();
    if (i == 0 && gapShown) {
      gap_->setGeometry(x, 0, gapWidth, h);
      gap_->show();
      x += gapWidth + spacing();
    }
  }
  if (!root && gapShown) {  // the gap stands before the last part
    gap_->setGeometry(0, 0, gapWidth, h);
    gap_->show();
    buttons_[n - 1]->move(gapWidth + spacing(), 0);
  }
}

}  // namespace getid
