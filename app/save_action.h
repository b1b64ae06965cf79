#pragma once
// The "Save QR Code" action: checks for an image, opens our save dialog with the proposed name,
// and writes the PNG into the file that the dialog opened.
#include <QPointer>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "error.h"
#include "preferences.h"
#include "qr_image.h"
#include "save_file.h"

class QLabel;
class QWidget;

namespace getid {

class SaveAction {
 public:
  // image(): the QR image that qrImage holds now, or nullptr before the first QR code;
  // imageNodeId(): the node ID whose code that image is, which names the proposed file. It is
  // not lastNodeId: a lookup that fails at the QR step moves lastNodeId on but keeps the image.
  SaveAction(QWidget* window, QLabel* statusLabel, std::function<const IndexedImage*()> image,
             std::function<std::string()> imageNodeId, Preferences& preferences);

  void onSaveQrCode();

  // The dialog's completion: a writer when the user confirmed and the file is open, neither on
  // cancel, an error when opening failed (shown in the error dialog, as a failed write is).
  void onSaveTarget(std::optional<SaveFile> writer, std::optional<Error> error);

 private:
  QPointer<QWidget> window_;
  QPointer<QLabel> statusLabel_;
  std::function<const IndexedImage*()> image_;
  std::function<std::string()> imageNodeId_;
  Preferences& preferences_;
};

}  // namespace getid
