#pragma once
// Our own modal save dialog, a panel over the window's content (a window of its own only when
// it has no parent): it starts in a folder chosen by fixed rules, lists folders and
// files by code point, checks the typed name against what exists, and hands the opened file (or
// the reason it could not be opened, or nothing on cancel) to its completion exactly once.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "error.h"
#include "preferences.h"
#include "save_file.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace getid {

class PathBar;

// The application's documents folder when it exists and holds at least one entry, else empty.
QString appFilesFolder();
// The first of: appFilesFolder(), the home folder, the working folder, the root.
QString saveDialogStartFolder();

// The preferences key of the listing's view: "grid" (default) or "list".
inline constexpr std::string_view kSaveDialogViewKey = "saveDialogView";

class SaveDialog : public QDialog {
  Q_OBJECT

 public:
  using Completion = std::function<void(std::optional<SaveFile>, std::optional<Error>)>;

  SaveDialog(QWidget* parent, const QString& proposedName, Preferences& preferences,
             Completion onSaveTarget);
  ~SaveDialog() override;

  // Navigation and the current state, also the seam that tests drive the dialog through.
  void openFolder(const QString& folder);
  QString currentFolder() const { return folder_; }
  QStringList places() const;          // names in the places list, in order
  QStringList pathButtons() const;     // texts of the path buttons, in order
  QStringList listedEntries() const;   // texts of the listing, in order
  bool isGridView() const { return grid_; }
  void clickEntry(const QString& shownText);        // as a click on that entry
  void doubleClickEntry(const QString& shownText);  // as a double click on that entry

  QLineEdit* fileNameField() const { return fileName_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  QToolButton* createFolderButton() const { return newFolder_; }
  QToolButton* viewButton() const { return view_; }
  QAction* showHiddenFilesAction() const { return showHidden_; }
  QListWidget* listing() const { return listing_; }
  QListWidget* placesList() const { return places_; }
  QLabel* titleLabel() const { return title_; }

  // Shows the panel over the window, which it covers until it closes.
  void open() override;

  // The create-folder form's step: an empty name does nothing; false when creation failed
  // (the error dialog is then open).
  bool createFolder(const QString& name);

 public slots:
  void reject() override;  // Cancel, Escape and closing the panel

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct Entry;
  class Cover;
  // The least the dialog asks for where there is room: a few rows of the grid.
  static constexpr QSize kPanelSize{620, 420};

  QHBoxLayout* buildTopRow(const QString& title);
  QListWidget* buildPlaces();
  QVBoxLayout* buildFolderView();
  QHBoxLayout* buildBottomRow(const QString& proposedName);
  void connectControls();
  void becomePanel();
  void placeOverWindow();
  void onSave();
  void saveAs(const QString& name);
  void openTarget(const QString& target);
  void finish(std::optional<SaveFile> writer, std::optional<Error> error);
  void refresh();
  void rebuildPathButtons();
  void setGridView(bool grid);
  void openCreateFolderForm();
  const Entry* entryShownAs(const QString& shownText) const;
  void activate(const Entry& entry);

  Preferences& preferences_;
  Completion onSaveTarget_;
  bool finished_ = false;
  bool grid_ = true;
  QString folder_;
  std::vector<Entry> entries_;  // in the order of the listing
  unsigned listingGeneration_ = 0;  // counts refreshes of the listing
  unsigned listingAtClick_ = 0;     // the generation that the last click on an entry saw

  QLabel* title_ = nullptr;
  QToolButton* newFolder_ = nullptr;
  QToolButton* view_ = nullptr;
  QToolButton* options_ = nullptr;
  QAction* showHidden_ = nullptr;
  QListWidget* places_ = nullptr;
  PathBar* pathBar_ = nullptr;
  QPointer<Cover> cover_;  // while a panel; the window's child, deleted with the panel
  QPointer<QWidget> focusBefore_;
  QListWidget* listing_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace getid
