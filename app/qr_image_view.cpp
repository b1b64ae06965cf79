#include "qr_image_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace getid {

QImage toQImage(const IndexedImage& image) {
  QImage out(image.width, image.height, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (const Rgb& c : image.palette) colours.push_back(qRgb(c.r, c.g, c.b));
  out.setColorTable(colours);
  for (int y = 0; y < image.height; ++y)
    std::memcpy(out.scanLine(y), image.pixels.data() + static_cast<size_t>(y) * image.width,
                static_cast<size_t>(image.width));
  return out;
}

QrImageView::QrImageView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setSide(side_);
}

void QrImageView::setImage(IndexedImage image, std::string nodeId) {
  shown_ = toQImage(image);
  indexed_ = std::move(image);
  nodeId_ = std::move(nodeId);
  update();
}

void QrImageView::setSide(int side) {
  side_ = side;
  setMinimumWidth(side);
  setFixedHeight(side);
  updateGeometry();
}

QSize QrImageView::sizeHint() const { return {side_, side_}; }
QSize QrImageView::minimumSizeHint() const { return {side_, side_}; }

void QrImageView::paintEvent(QPaintEvent*) {
  if (shown_.isNull() || shown_.width() <= 0 || shown_.height() <= 0) return;
  // The largest box with the image's proportions that fits, centred both ways.
  const double scale = std::min(double(width()) / shown_.width(), double(height()) / shown_.height());
  const QSizeF box(shown_.width() * scale, shown_.height() * scale);
  // A whole-pixel origin keeps the module edges sharp when no scaling is needed.
  const QPointF origin(std::floor((width() - box.width()) / 2), std::floor((height() - box.height()) / 2));
  const QRectF target(origin, box);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, shown_);
}

}  // namespace getid
