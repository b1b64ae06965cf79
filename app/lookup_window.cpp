#include "lookup_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "theme_setting.h"
#include "ui_scale.h"

#include "save_action.h"

namespace getid {
namespace {

// Theme values, in units.
constexpr double kPadding = 4;
constexpr double kInnerPadding = 8;
constexpr double kTextSize = 14;
constexpr double kImageSide = 256;
constexpr double kStartWidth = 600;
constexpr double kStartHeight = 800;

// QLineEdit keeps this much space beside its text inside the frame on its own.
constexpr int kLineEditOwnMargin = 2;

}  // namespace

LookupWindow::LookupWindow(PreferencesStore& preferences, DeviceLookup lookup,
                           std::filesystem::path settingsFile, QWidget* parent)
    : QWidget(parent), preferences_(preferences), settingsFile_(std::move(settingsFile)) {
  setWindowTitle(QString::fromUtf16(u"ID \u67E5\u770B"));
  buildColumn();

  getIdAction_ = std::make_unique<GetIdAction>(
      LookupTargets{*ipEntry_, *statusLabel_, lastNodeId_, qrContent_, *qrImage_, *idEntry_,
                    *consoleEntry_},
      inputQueue_, std::move(lookup));
  getIdPressHandler_ = [this] { getIdAction_->onGetId(); };
  connect(getIdButton_, &QPushButton::clicked, this, [this] { getIdPressHandler_(); });
  connect(ipEntry_, &AddressEntry::submitted, this, &LookupWindow::onIpSubmitted);

  saveAction_ = std::make_unique<SaveAction>(
      this, statusLabel_, [this] { return qrImage_->image(); }, [this] { return qrImage_->nodeId(); },
      preferences_.preferences());
  connect(saveButton_, &QPushButton::clicked, this, [this] { saveAction_->onSaveQrCode(); });

  applyScale();
  resize(startSize());
  constructedSize_ = size();
  // Qt focuses the first focusable control when a window is activated; the window holding the
  // focus itself means no control has it, and Tab still starts at ipEntry.
  setFocus(Qt::OtherFocusReason);
}

LookupWindow::~LookupWindow() = default;

void LookupWindow::buildColumn() {
  ipEntry_ = new AddressEntry(this);
  ipEntry_->setPlaceholderText(QStringLiteral("IP Address"));
  getIdButton_ = new QPushButton(QStringLiteral("Get ID"), this);
  consoleEntry_ = new ReadOnlyEntry(this);
  qrImage_ = new QrImageView(this);
  saveButton_ = new QPushButton(QStringLiteral("Save QR Code"), this);
  idEntry_ = new ReadOnlyEntry(this);
  statusLabel_ = new StatusLabel(this);

  for (QPushButton* button : {getIdButton_, saveButton_}) {
    button->setAutoDefault(false);  // Enter on a focused button does nothing
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  column_ = new QVBoxLayout(this);
  for (QWidget* control : std::initializer_list<QWidget*>{
           ipEntry_, getIdButton_, consoleEntry_, qrImage_, saveButton_, idEntry_, statusLabel_})
    column_->addWidget(control);
  column_->addStretch(1);  // height beyond the column's stays empty below statusLabel

  setTabOrder(ipEntry_, getIdButton_);
  setTabOrder(getIdButton_, saveButton_);
}

int LookupWindow::unitsToPixels(double units) const {
  return getid::unitsToPixels(units, unitFactor_);
}

void LookupWindow::applyScale() {
  monitorScaling_ = screen() ? screen()->devicePixelRatio() : 1.0;
  scale_ = windowScale(monitorScaling_, readUserSettings(settingsFile_).scale);
  unitFactor_ = unitFactor(scale_, monitorScaling_);

  QFont textFont = font();
  textFont.setPixelSize(unitsToPixels(kTextSize));
  setFont(textFont);

  const int padding = unitsToPixels(kPadding);
  const int innerPadding = unitsToPixels(kInnerPadding);
  column_->setContentsMargins(padding, padding, padding, padding);
  column_->setSpacing(padding);

  // Every text control is one line of text plus the inner padding above and below.
  const int controlHeight = QFontMetrics(textFont).height() + 2 * innerPadding;
  for (QLineEdit* entry : std::initializer_list<QLineEdit*>{ipEntry_, consoleEntry_, idEntry_}) {
    const int frame = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, entry);
    const int side = std::max(0, innerPadding - frame - kLineEditOwnMargin);
    entry->setTextMargins(side, 0, side, 0);
    entry->setFixedHeight(controlHeight);
  }
  getIdButton_->setFixedHeight(controlHeight);
  saveButton_->setFixedHeight(controlHeight);
  statusLabel_->setContentsMargins(innerPadding, 0, innerPadding, 0);
  statusLabel_->setFixedHeight(controlHeight);
  qrImage_->setSide(unitsToPixels(kImageSide));
  limitStatusWidth();
}

// The start size in pixels, no larger than the screen's free area less the frame, where the
// column's minimum allows: at a high scale 800 units can be taller than the screen.
QSize LookupWindow::startSize() const {
  QSize size(unitsToPixels(kStartWidth), unitsToPixels(kStartHeight));
  if (const QScreen* current = screen()) {
    const QSize frame = frameExtra();
    size = size.boundedTo(current->availableGeometry().size() - frame);
  }
  return size.expandedTo(minimumSizeHint());
}

// What the frame adds to the client area; nothing while the window system does not tell.
QSize LookupWindow::frameExtra() const {
  const QWindow* handle = windowHandle();
  if (!handle) return {};
  const QMargins margins = handle->frameMargins();
  return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

// Some window systems tell the frame only once the window is up (X11, from the window
// manager): then a start size that fits only without its frame shrinks, and the frame moves
// into the free area where it started past its edge.
void LookupWindow::fitStartFrame() {
  const QScreen* current = screen();
  if (!current || !isVisible()) return;
  const QRect available = current->availableGeometry();
  const QSize frame = frameExtra();
  const QSize fitted = size().boundedTo(available.size() - frame).expandedTo(minimumSizeHint());
  if (fitted != size()) resize(fitted);
  const QRect outer(frameGeometry().topLeft(), fitted + frame);
  QPoint at = outer.topLeft();
  if (outer.bottom() > available.bottom())
    at.setY(std::max(available.top(), available.bottom() + 1 - outer.height()));
  if (outer.right() > available.right())
    at.setX(std::max(available.left(), available.right() + 1 - outer.width()));
  if (at != outer.topLeft()) move(at);
}

void LookupWindow::limitStatusWidth() {
  const QScreen* current = screen();
  if (!current) return;
  const int frameExtra = isVisible() ? frameGeometry().width() - geometry().width() : 0;
  const int padding = unitsToPixels(kPadding);
  statusLabel_->setWidthLimit(current->availableGeometry().width() - frameExtra - 2 * padding);
}

// The width limit keeps the window no wider than its screen, but a window that grows keeps its
// left edge: one placed or moved away from the screen's left edge would run past the right one.
void LookupWindow::keepOnScreen() {
  const QScreen* current = screen();
  if (!current || !isVisible()) return;
  const QRect available = current->availableGeometry();
  const QRect frame = frameGeometry();
  const int overflow = frame.right() - available.right();
  if (overflow > 0 && frame.left() > available.left())
    move(std::max(available.left(), frame.left() - overflow), frame.top());
}

void LookupWindow::followScreen() {
  QWindow* handle = windowHandle();
  if (screenFollowed_ || !handle) return;
  screenFollowed_ = true;
  connect(handle, &QWindow::screenChanged, this, [this](QScreen* now) {
    applyScale();
    if (now) connect(now, &QScreen::availableGeometryChanged, this, &LookupWindow::limitStatusWidth, Qt::UniqueConnection);
  });
  if (QScreen* current = handle->screen())
    connect(current, &QScreen::availableGeometryChanged, this, &LookupWindow::limitStatusWidth, Qt::UniqueConnection);
}

void LookupWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The scale was taken on the screen the window was built for; the window system may open it
  // on a monitor of another density. Then it takes that monitor's scale and opens at the start
  // size in it (this runs before the window appears).
  if (!screenFollowed_ && screen()) {
    const bool otherDensity = screen()->devicePixelRatio() != monitorScaling_;
    if (otherDensity) applyScale();
    if (otherDensity || size() == constructedSize_) resize(startSize());
    startFitPending_ = true;
  }
  followScreen();
  limitStatusWidth();
}

void LookupWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // By its first activation the window system has placed and framed the window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && startFitPending_) {
    fitStartFrame();
    startFitPending_ = false;
  }
}

void LookupWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (startFitPending_) fitStartFrame();
}

void LookupWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (startFitPending_) fitStartFrame();
  // Only growth the content forced (the window at its minimum width, which the message raised);
  // a user who widens the window across a second screen is left alone.
  if (event->oldSize().isValid() && event->size().width() > event->oldSize().width() &&
      width() == minimumWidth())
    keepOnScreen();
}

void LookupWindow::onIpSubmitted(const QString& /*text*/) {
  if (getIdPressHandler_) getIdPressHandler_();
}

void LookupWindow::closeEvent(QCloseEvent* event) {
  if (auto saved = preferences_.save(); !saved)
    qWarning("%s", saved.error().message.c_str());
  // The program ends without waiting for a lookup under way; the input queued for it is dropped.
  inputQueue_.drop();
  event->accept();
}

}  // namespace getid
