#include "error_dialog.h"

#include <QChar>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "toolkit_texts.h"
#include "utf8.h"

namespace getid {
namespace {

QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStyle::StandardPixmap iconFor(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error: return QStyle::SP_MessageBoxCritical;
    case MessageKind::Information: return QStyle::SP_MessageBoxInformation;
    case MessageKind::Question: return QStyle::SP_MessageBoxQuestion;
  }
  return QStyle::SP_MessageBoxInformation;
}

QPushButton* addButton(QDialog* dialog, QHBoxLayout* row, ToolkitText text, const char* name) {
  auto* button = new QPushButton(qText(toolkitText(text)), dialog);
  button->setObjectName(name);
  row->addWidget(button);
  return button;
}

// A word-wrapped label picks a narrow width and breaks lines that would fit ("Are you sure you
// want to overwrite the file" came out on two). It is made as wide as its widest line, up to
// two thirds of the screen, beyond which a line (a long typed name) wraps.
void keepLinesWhole(QLabel* label) {
  const QFontMetrics metrics(label->font());
  int widest = 0;
  for (const QString& line : label->text().split('\n'))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const QScreen* screen = label->screen();
  const int limit = screen ? screen->availableGeometry().width() * 2 / 3 : widest;
  label->setMinimumWidth(std::min(widest, limit) + label->contentsMargins().left() +
                         label->contentsMargins().right());
}

MessageDialog* openDialog(MessageDialog* dialog) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace

std::string capitaliseFirst(std::string_view text) {
  const Utf8Char first = decodeUtf8Char(text);
  if (first.length == 0) return std::string(text);
  std::string out;
  appendUtf8(out, QChar::toUpper(first.codePoint));
  out.append(text.substr(first.length));
  return out;
}

MessageDialog::MessageDialog(QWidget* parent, MessageKind kind, const QString& title,
                             const QString& text)
    : QDialog(parent), kind_(kind) {
  setWindowTitle(title);
  setObjectName("messageDialog");

  auto* icon = new QLabel(this);
  icon->setObjectName("messageIcon");
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(iconFor(kind), nullptr, this).pixmap(side, side));
  icon->setAlignment(Qt::AlignCenter);

  text_ = new QLabel(text, this);
  text_->setObjectName("messageText");
  text_->setTextFormat(Qt::PlainText);  // the text may come from a device or the system
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  keepLinesWhole(text_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  if (kind == MessageKind::Question) {
    no_ = addButton(this, buttons, ToolkitText::No, "noButton");
    yes_ = addButton(this, buttons, ToolkitText::Yes, "yesButton");
    yes_->setDefault(true);
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);
    connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  } else {
    ok_ = addButton(this, buttons, ToolkitText::Ok, "okButton");
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  }
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(icon);
  layout->addWidget(text_);
  layout->addLayout(buttons);
}

QString MessageDialog::text() const { return text_->text(); }

MessageDialog* showErrorDialog(QWidget* parent, const Error& error) {
  return openDialog(new MessageDialog(parent, MessageKind::Error,
                                      qText(toolkitText(ToolkitText::Error)),
                                      qText(capitaliseFirst(error.message))));
}

MessageDialog* showInformationDialog(QWidget* parent, const QString& title, const QString& text) {
  return openDialog(new MessageDialog(parent, MessageKind::Information, title, text));
}

MessageDialog* askQuestion(QWidget* parent, const QString& title, const QString& text,
                           std::function<void()> onYes) {
  auto* dialog = new MessageDialog(parent, MessageKind::Question, title, text);
  QObject::connect(dialog, &QDialog::accepted, dialog, [onYes = std::move(onYes)] { onYes(); });
  return openDialog(dialog);
}

}  // namespace getid
