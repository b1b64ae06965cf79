#pragma once
// onGetId: checks the typed address, asks the device for its identity and shows the outcome.
// The device answers on the client's own thread; the answer comes back through the event loop,
// which keeps the window drawn, while the input queue holds the user's input until it is shown.
#include <QObject>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>

#include "input_queue.h"
#include "node_client.h"
#include "qr_image_view.h"

namespace getid {

using DeviceLookup = device::LookupStarter;

// What onGetId reads and writes; all of it belongs to the window and outlives the action.
struct LookupTargets {
  QLineEdit& ipEntry;
  QLabel& statusLabel;
  std::string& lastNodeId;
  std::string& qrContent;
  QrImageView& qrImage;
  QLineEdit& idEntry;
  QLineEdit& consoleEntry;
};

// A QObject on the GUI thread: the answer is posted to it.
class GetIdAction : public QObject {
 public:
  GetIdAction(LookupTargets targets, InputQueue& inputQueue, DeviceLookup lookup);
  ~GetIdAction() override;

  // Starts the lookup and returns; its outcome is shown when the device has answered.
  void onGetId();

  // True while waiting for the device.
  bool running() const { return running_; }

 private:
  struct Handover;
  void finish(const std::string& address, const device::GetIdResult& identity);
  void show(const std::string& address, const device::GetIdResult& identity);

  LookupTargets targets_;
  InputQueue& inputQueue_;
  DeviceLookup lookup_;
  std::shared_ptr<Handover> handover_;
  bool running_ = false;
};

}  // namespace getid
