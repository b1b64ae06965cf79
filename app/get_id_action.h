#pragma once
// onGetId: checks the typed address, asks the device for its identity and shows the outcome.
// The device answers on the client's own thread; meanwhile the event loop keeps turning so the
// window is drawn, while the input queue holds the user's input until the lookup is over.
#include <QObject>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <string>

#include "input_queue.h"
#include "node_client.h"
#include "qr_image_view.h"

namespace getid {

// Starts a lookup and calls `done` exactly once, on any thread.
using DeviceLookup =
    std::function<void(std::string address, std::function<void(device::GetIdResult)> done)>;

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

class GetIdAction {
 public:
  GetIdAction(LookupTargets targets, InputQueue& inputQueue, DeviceLookup lookup);

  void onGetId();

  // True while waiting for the device.
  bool running() const { return running_; }

 private:
  device::GetIdResult waitForDevice(const std::string& address);

  LookupTargets targets_;
  InputQueue& inputQueue_;
  DeviceLookup lookup_;
  QObject resultReceiver_;  // lives on the GUI thread; the result is posted to it
  bool running_ = false;
};

}  // namespace getid
