#include "save_action.h"

#include <QLabel>
#include <QWidget>

#include "error_dialog.h"
#include "save_dialog.h"

namespace getid {

SaveAction::SaveAction(QWidget* window, QLabel* statusLabel,
                       std::function<const IndexedImage*()> image,
                       std::function<std::string()> imageNodeId, Preferences& preferences)
    : window_(window),
      statusLabel_(statusLabel),
      image_(std::move(image)),
      imageNodeId_(std::move(imageNodeId)),
      preferences_(preferences) {}

void SaveAction::onSaveQrCode() {
  if (!image_()) {
    statusLabel_->setText("Error: No QR Code to save");
    return;
  }
  // The node ID comes from a device, so the proposal is made safe; a typed name is used as is.
  const QString proposed = QString::fromStdString(proposedFileName(imageNodeId_()));
  auto* dialog = new SaveDialog(window_, proposed, preferences_,
                                [this](std::optional<SaveFile> writer, std::optional<Error> error) {
                                  onSaveTarget(std::move(writer), std::move(error));
                                });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void SaveAction::onSaveTarget(std::optional<SaveFile> writer, std::optional<Error> error) {
  // A file that cannot be opened is a save that failed: said as a failed write is.
  if (error) {
    showErrorDialog(window_, *error);
    return;
  }
  if (!writer) return;
  // The image is read now, at confirmation, not when the button was pressed.
  const IndexedImage* image = image_();
  if (!image) return;  // the writer, never closed, leaves the old file
  // The file takes its name at close, so a failed rename is a failed save too.
  auto written = writePng(*image, *writer);
  if (written) written = writer->close();
  if (!written) showErrorDialog(window_, written.error());
}

}  // namespace getid
