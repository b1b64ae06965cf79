#pragma once
// qrImage: shows the QR image in the largest centred square that fits, smoothly scaled; with no
// image it paints nothing, so the window's background shows through.
#include <QImage>
#include <QWidget>
#include <optional>
#include <string>

#include "qr_image.h"

namespace getid {

class QrImageView : public QWidget {
 public:
  explicit QrImageView(QWidget* parent = nullptr);

  // Replaces the image (the indexed one is kept for saving) and redraws. nodeId is the node ID
  // whose QR code the image is: a save names the file after the image it writes.
  void setImage(IndexedImage image, std::string nodeId);
  const IndexedImage* image() const { return indexed_ ? &*indexed_ : nullptr; }
  const std::string& nodeId() const { return nodeId_; }

  // The view's minimum size and fixed height, in logical pixels.
  void setSide(int side);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<IndexedImage> indexed_;
  std::string nodeId_;
  QImage shown_;
  int side_ = 256;
};

// The same pixels as a Qt image for painting (8-bit indexed, the image's palette).
QImage toQImage(const IndexedImage& image);

}  // namespace getid
