#pragma once
// The one window: seven controls in a column, the two text cells, and the handlers bound to
// them. Everything here lives as long as the window.
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "address_entry.h"
#include "get_id_action.h"
#include "input_queue.h"
#include "preferences_store.h"
#include "qr_image_view.h"
#include "read_only_entry.h"
#include "status_label.h"

namespace getid {

class SaveAction;

class LookupWindow : public QWidget {
  Q_OBJECT
 public:
  // `settingsFile` is our user-wide settings file (its "scale" enters the window's scale).
  LookupWindow(PreferencesStore& preferences, DeviceLookup lookup,
               std::filesystem::path settingsFile, QWidget* parent = nullptr);
  ~LookupWindow() override;

  AddressEntry* ipEntry() const { return ipEntry_; }
  QPushButton* getIdButton() const { return getIdButton_; }
  ReadOnlyEntry* consoleEntry() const { return consoleEntry_; }
  QrImageView* qrImage() const { return qrImage_; }
  QPushButton* saveButton() const { return saveButton_; }
  ReadOnlyEntry* idEntry() const { return idEntry_; }
  StatusLabel* statusLabel() const { return statusLabel_; }
  const std::string& lastNodeId() const { return lastNodeId_; }
  const std::string& qrContent() const { return qrContent_; }
  bool lookupRunning() const { return getIdAction_->running(); }

  // The window's scale and what one unit is in logical pixels.
  double scale() const { return scale_; }
  int unitsToPixels(double units) const;

  // The submit handler of ipEntry: runs whatever getIdButton's press handler is now, directly.
  void onIpSubmitted(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildColumn();
  void applyScale();
  void limitStatusWidth();
  void keepOnScreen();
  QSize startSize() const;
  QSize frameExtra() const;
  void fitStartFrame();
  void followScreen();

  PreferencesStore& preferences_;
  std::filesystem::path settingsFile_;
  InputQueue inputQueue_;
  QVBoxLayout* column_ = nullptr;
  AddressEntry* ipEntry_ = nullptr;
  QPushButton* getIdButton_ = nullptr;
  ReadOnlyEntry* consoleEntry_ = nullptr;
  QrImageView* qrImage_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  ReadOnlyEntry* idEntry_ = nullptr;
  StatusLabel* statusLabel_ = nullptr;
  std::string lastNodeId_;
  std::string qrContent_;
  std::unique_ptr<GetIdAction> getIdAction_;
  std::unique_ptr<SaveAction> saveAction_;
  std::function<void()> getIdPressHandler_;  // what getIdButton runs when pressed
  double scale_ = 1.0;
  double unitFactor_ = 1.0;
  double monitorScaling_ = 1.0;  // the device pixel ratio that the scale was taken at
  bool screenFollowed_ = false;
  QSize constructedSize_;         // the start size as the constructor set it
  bool startFitPending_ = false;  // from the first show to the first activation
};

}  // namespace getid
