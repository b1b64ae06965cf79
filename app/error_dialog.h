#pragma once
// The modal message panels of the save path: error, information and question, each with an
// icon, a centred word-wrapped text and its buttons. They are shown without blocking (open())
// and delete themselves when closed.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "error.h"

class QLabel;
class QPushButton;

namespace getid {

// The text with its first character raised to upper case (Unicode simple mapping). An empty
// text, or one whose first character is not valid UTF-8, comes back unchanged.
std::string capitaliseFirst(std::string_view text);

enum class MessageKind { Error, Information, Question };

class MessageDialog : public QDialog {
  Q_OBJECT

 public:
  MessageDialog(QWidget* parent, MessageKind kind, const QString& title, const QString& text);

  MessageKind kind() const { return kind_; }
  QString text() const;
  QPushButton* okButton() const { return ok_; }    // error and information
  QPushButton* yesButton() const { return yes_; }  // question
  QPushButton* noButton() const { return no_; }    // question

 private:
  MessageKind kind_;
  QLabel* text_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
};

// Titled "Error"; shows the error's text capitalised.
MessageDialog* showErrorDialog(QWidget* parent, const Error& error);
MessageDialog* showInformationDialog(QWidget* parent, const QString& title, const QString& text);
// onYes runs after the panel has closed with Yes; No, Escape or closing runs nothing.
MessageDialog* askQuestion(QWidget* parent, const QString& title, const QString& text,
                           std::function<void()> onYes);

}  // namespace getid
