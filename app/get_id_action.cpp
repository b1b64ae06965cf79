#include "get_id_action.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <optional>

#include "address.h"
#include "lookup_outcome.h"

namespace getid {
namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

GetIdAction::GetIdAction(LookupTargets targets, InputQueue& inputQueue, DeviceLookup lookup)
    : targets_(targets), inputQueue_(inputQueue), lookup_(std::move(lookup)) {}

void GetIdAction::onGetId() {
  const std::expected<std::string, Error> address = checkAddress(targets_.ipEntry.text().toStdString());
  if (!address) {
    targets_.statusLabel.setText(fromUtf8(address.error().message));
    return;
  }

  const device::GetIdResult identity = waitForDevice(*address);
  if (!identity) {
    targets_.statusLabel.setText(fromUtf8(failedToGetIdMessage(identity.error())));
    return;
  }

  LookupOutcome outcome = lookupOutcome(*address, identity->oemName, identity->nodeId);
  targets_.lastNodeId = outcome.nodeId;
  targets_.qrContent = outcome.qrText;
  if (!outcome.image) {
    // The earlier image and both read-only entries stay as they were.
    targets_.statusLabel.setText(fromUtf8(outcome.image.error().message));
    return;
  }
  targets_.qrImage.setImage(std::move(*outcome.image), outcome.nodeId);
  targets_.idEntry.setText(fromUtf8(outcome.qrText));
  targets_.consoleEntry.setText(fromUtf8(outcome.consoleLine));
  // statusLabel keeps whatever an earlier lookup left there.
}

namespace {

// The wait cursor over the window while it takes no input, whatever the lookup's outcome. It
// is no input: the held clicks and keys stay held, and a close still ends the program at once.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

device::GetIdResult GetIdAction::waitForDevice(const std::string& address) {
  auto result = std::make_shared<std::optional<device::GetIdResult>>();
  running_ = true;
  inputQueue_.hold();
  const BusyCursor busy;
  lookup_(address, [result, receiver = &resultReceiver_](device::GetIdResult answer) {
    // Posting wakes the GUI thread's wait below and hands the result over on that thread.
    QMetaObject::invokeMethod(
        receiver, [result, answer = std::move(answer)] { *result = answer; }, Qt::QueuedConnection);
  });
  while (!result->has_value()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  inputQueue_.release();
  running_ = false;
  return std::move(**result);
}

}  // namespace getid
