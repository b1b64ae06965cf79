#include "input_queue.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <memory>

namespace getid {

namespace {

// Input that the platform sends to a window; Qt passes it on to the widgets.
bool isWindowInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Input that needs holding where it is sent: windows get the input above, and an input method
// (a Chinese IME, say) sends its composed text straight to the focused widget.
bool mustBeHeld(const QObject* receiver, QEvent::Type type) {
  if (type == QEvent::InputMethod) return true;
  return receiver->isWindowType() && isWindowInput(type);
}

template <typename Event>
std::unique_ptr<QEvent> stamped(std::unique_ptr<Event> event, quint64 timestamp) {
  event->setTimestamp(timestamp);
  return event;
}

using Rebuilder = std::function<std::unique_ptr<QEvent>()>;

Rebuilder mouseRebuilder(const QMouseEvent* e) {
  return [type = e->type(), local = e->position(), scene = e->scenePosition(),
          global = e->globalPosition(), button = e->button(), buttons = e->buttons(),
          modifiers = e->modifiers(), device = e->pointingDevice(), timestamp = e->timestamp()] {
    return stamped(std::make_unique<QMouseEvent>(type, local, scene, global, button, buttons,
                                                 modifiers, device),
                   timestamp);
  };
}

Rebuilder keyRebuilder(const QKeyEvent* e) {
  return [type = e->type(), key = e->key(), modifiers = e->modifiers(),
          scanCode = e->nativeScanCode(), virtualKey = e->nativeVirtualKey(),
          nativeModifiers = e->nativeModifiers(), text = e->text(), autoRepeat = e->isAutoRepeat(),
          count = static_cast<quint16>(e->count()), device = e->device(),
          timestamp = e->timestamp()] {
    return stamped(std::make_unique<QKeyEvent>(type, key, modifiers, scanCode, virtualKey,
                                               nativeModifiers, text, autoRepeat, count, device),
                   timestamp);
  };
}

Rebuilder wheelRebuilder(const QWheelEvent* e) {
  return [local = e->position(), global = e->globalPosition(), pixelDelta = e->pixelDelta(),
          angleDelta = e->angleDelta(), buttons = e->buttons(), modifiers = e->modifiers(),
          phase = e->phase(), inverted = e->inverted(), device = e->pointingDevice(),
          timestamp = e->timestamp()] {
    return stamped(std::make_unique<QWheelEvent>(local, global, pixelDelta, angleDelta, buttons,
                                                 modifiers, phase, inverted,
                                                 Qt::MouseEventNotSynthesized, device),
                   timestamp);
  };
}

// The dragged data belongs to the drag, which is over by the replay: it is copied.
Rebuilder dropRebuilder(const QDropEvent* e) {
  auto data = std::make_shared<QMimeData>();
  for (const QString& format : e->mimeData()->formats()) data->setData(format, e->mimeData()->data(format));
  return [type = e->type(), at = e->position().toPoint(), actions = e->possibleActions(), data,
          buttons = e->buttons(), modifiers = e->modifiers()]() -> std::unique_ptr<QEvent> {
    if (type == QEvent::Drop) return std::make_unique<QDropEvent>(at, actions, data.get(), buttons, modifiers);
    if (type == QEvent::DragMove) return std::make_unique<QDragMoveEvent>(at, actions, data.get(), buttons, modifiers);
    return std::make_unique<QDragEnterEvent>(at, actions, data.get(), buttons, modifiers);
  };
}

// Events are rebuilt at replay rather than cloned: a cloned pointer event shares its point with
// the live pointer and would report where the mouse is now.
Rebuilder rebuilderFor(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return mouseRebuilder(static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return keyRebuilder(static_cast<QKeyEvent*>(event));
    case QEvent::Wheel:
      return wheelRebuilder(static_cast<QWheelEvent*>(event));
    case QEvent::Enter: {
      const auto* e = static_cast<QEnterEvent*>(event);
      return [local = e->position(), scene = e->scenePosition(), global = e->globalPosition(),
              device = e->pointingDevice()]() -> std::unique_ptr<QEvent> {
        return std::make_unique<QEnterEvent>(local, scene, global, device);
      };
    }
    case QEvent::InputMethod: {
      const std::shared_ptr<QInputMethodEvent> copy(static_cast<QInputMethodEvent*>(event)->clone());
      return [copy]() -> std::unique_ptr<QEvent> { return std::unique_ptr<QEvent>(copy->clone()); };
    }
    case QEvent::ContextMenu: {
      const auto* e = static_cast<QContextMenuEvent*>(event);
      return [reason = e->reason(), pos = e->pos(), global = e->globalPos(),
              modifiers = e->modifiers()]() -> std::unique_ptr<QEvent> {
        return std::make_unique<QContextMenuEvent>(reason, pos, global, modifiers);
      };
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return dropRebuilder(static_cast<QDropEvent*>(event));
    case QEvent::DragLeave:
      return []() -> std::unique_ptr<QEvent> { return std::make_unique<QDragLeaveEvent>(); };
    default: {
      const QEvent::Type type = event->type();
      return [type]() { return std::make_unique<QEvent>(type); };
    }
  }
}

}  // namespace

InputQueue::InputQueue(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputQueue::~InputQueue() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void InputQueue::hold() { holding_ = true; }

void InputQueue::defer(std::function<void()> call) { held_.push_back(std::move(call)); }

void InputQueue::release() {
  holding_ = false;
  // A replayed input whose handler released again (a lookup answered at once) returns to the
  // replay under way, which goes on after it: the next action never starts inside the one before.
  if (replaying_) return;
  replaying_ = true;
  while (!holding_ && !held_.empty()) {
    const std::function<void()> next = std::move(held_.front());
    held_.pop_front();
    next();
  }
  replaying_ = false;
}

bool InputQueue::eventFilter(QObject* receiver, QEvent* event) {
  if (!holding_ || !mustBeHeld(receiver, event->type())) return false;
  held_.push_back([target = QPointer<QObject>(receiver), rebuild = rebuilderFor(event)] {
    // Input for a window or widget that is gone is dropped. Qt itself drops what reaches a
    // window that a dialog opened by an earlier replayed input now blocks, as with live input.
    if (target) QCoreApplication::sendEvent(target, rebuild().get());
  });
  return true;
}

}  // namespace getid
