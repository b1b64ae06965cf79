#include "get_id_action.h"

#include <QGuiApplication>
#include <mutex>

#include "address.h"
#include "lookup_outcome.h"

namespace getid {

// What the client's thread reaches the action through. The action may be gone by the answer
// (the window closed, the program ending); then the answer is dropped. Recursive: an answer
// given at once is shown on the caller's thread, and what it replays may start the next lookup.
struct GetIdAction::Handover {
  std::recursive_mutex mutex;
  GetIdAction* action;
};

GetIdAction::GetIdAction(LookupTargets targets, InputQueue& inputQueue, DeviceLookup lookup)
    : targets_(targets), inputQueue_(inputQueue), lookup_(std::move(lookup)),
      handover_(new Handover{{}, this}) {}

GetIdAction::~GetIdAction() {
  const std::lock_guard lock(handover_->mutex);
  handover_->action = nullptr;
  if (running_) QGuiApplication::restoreOverrideCursor();
}

void GetIdAction::onGetId() {
  // A press that came past the input queue (a screen reader's, say) still waits its turn.
  if (running_) return inputQueue_.defer([this] { onGetId(); });
  const std::expected<std::string, Error> address = checkAddress(targets_.ipEntry.text().toStdString());
  if (!address) {
    targets_.statusLabel.setText(QString::fromStdString(address.error().message));
    return;
  }

  running_ = true;
  inputQueue_.hold();
  // The wait cursor is no input: the held clicks and keys stay held, and a close still passes.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  lookup_(*address, [handover = handover_, address = *address](device::GetIdResult answer) {
    const std::lock_guard lock(handover->mutex);
    if (GetIdAction* action = handover->action)
      QMetaObject::invokeMethod(action, [action, address, answer = std::move(answer)] {
        action->finish(address, answer);
      });
  });
}

void GetIdAction::finish(const std::string& address, const device::GetIdResult& identity) {
  running_ = false;
  QGuiApplication::restoreOverrideCursor();
  show(address, identity);
  inputQueue_.release();  // the held input now sees the outcome
}

void GetIdAction::show(const std::string& address, const device::GetIdResult& identity) {
  if (!identity) {
    targets_.statusLabel.setText(QString::fromStdString(failedToGetIdMessage(identity.error())));
    return;
  }
  LookupOutcome outcome = lookupOutcome(address, identity->oemName, identity->nodeId);
  targets_.lastNodeId = outcome.nodeId;
  targets_.qrContent = outcome.qrText;
  if (!outcome.image) {
    // The earlier image and both read-only entries stay as they were.
    targets_.statusLabel.setText(QString::fromStdString(outcome.image.error().message));
    return;
  }
  targets_.qrImage.setImage(std::move(*outcome.image), outcome.nodeId);
  targets_.idEntry.setText(QString::fromStdString(outcome.qrText));
  targets_.consoleEntry.setText(QString::fromStdString(outcome.consoleLine));
  // statusLabel keeps whatever an earlier lookup left there.
}

}  // namespace getid
