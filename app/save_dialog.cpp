/*
 * Builds a save dialog, lets the user move between folders, and turns a typed or picked name into
 * one opened file. A change of folder goes through openFolder(), which sets folder_ and then
 * rebuilds the path buttons and the listing from it. The name field, the Save button and a double
 * click on a file lead to saveAs(), which looks at the disk and may ask before openTarget() opens
 * the file. openTarget() and reject() share finished_, so the first of them to run hands out the
 * result. With a parent the dialog is a child widget above a Cover; without one it is a window.
 */
#include "save_dialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "dialog_paths.h"
#include "error_dialog.h"
#include "path_bar.h"
#include "storage.h"
#include "toolkit_texts.h"

namespace getid {
namespace fs = std::filesystem;

// One row of the listing. refresh() fills entries_ and listing_ in the same order, and the click
// handlers rely on it: row i of the widget is entries_[i].
struct SaveDialog::Entry {
  enum Kind { Parent, Folder, File };
  Kind kind;
  QString name;  // the entry's file name (for the parent: empty)
  QString path;
  // The row's label, which can differ from name: in the grid "a.png" reads "a", while a click
  // still puts "a.png" into the field.
  QString shown;
};

namespace {

// A string_view need not end in a zero byte, so the size goes along with the pointer.
QString text(ToolkitText which) {
  const std::string_view t = toolkitText(which);
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

QString workingFolder() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // The working folder may have been deleted; the error_code overload then gives an empty string,
  // which saveDialogStartFolder() skips, instead of an exception.
  if (ec) {
    qWarning("save dialog: the working folder is unknown: %s", ec.message().c_str());
    return {};
  }
  return fromPath(cwd);
}

// The folder with `name` appended as typed, with exactly one separator between them.
QString joined(const QString& folder, const QString& name) {
  // The root already ends in its separator: "/" and "a" give "/a", while "/x" and "a" give "/x/a".
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The file a typed name stands for, as every save dialog reads it: a name with a folder in it
// relative to the dialog's folder ("sub/a.png", "../a.png"), an absolute path as it is, a path
// from the drive's root on the dialog's drive, and "~" followed by a separator from the home
// folder. A name without a folder is the dialog's folder with that name, as before.
QString typedTarget(const QString& folder, const QString& name) {
  // Without a separator as second character the tilde belongs to the name, so "~" and "~a.png"
  // remain ordinary files of the dialog's folder.
  const bool fromHome = name.startsWith('~') && name.size() > 1 &&
                        (name[1] == '/' || name[1] == QDir::separator());
  // mid(2) drops the tilde and the separator: with the home folder /home/u, "~/a.png" becomes
  // /home/u/a.png. If no home folder is known, the text is read as a relative path below.
  if (fromHome && !homeFolder().isEmpty()) return joined(homeFolder(), name.mid(2));
  const fs::path typed = toPath(name);
  if (typed.is_absolute()) return fromPath(typed);
  // On Windows "\a.png" names a root but no drive and so is not absolute; a dialog in D:/x puts D:
  // in front of it. On Unix such a path has already returned above.
  if (typed.has_root_directory()) return fromPath(toPath(folder).root_name() / typed);
  return joined(folder, name);
}

// Files are shown without their last extension in the grid; a leading dot is no extension.
QString shownName(const QString& name, bool isFile, bool grid) {
  if (!isFile || !grid) return name;
  const qsizetype dot = name.lastIndexOf('.');
  // "a.tar.gz" becomes "a.tar"; ".profile" (dot at 0) and "README" (-1) stay whole.
  return dot > 0 ? name.left(dot) : name;
}

QIcon standardIcon(QWidget* widget, QStyle::StandardPixmap pixmap) {
  return widget->style()->standardIcon(pixmap, nullptr, widget);
}

QToolButton* iconButton(QWidget* parent, QStyle::StandardPixmap pixmap, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(standardIcon(parent, pixmap));
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// Each failure on the way gives an empty string, which makes the caller move on to its next
// candidate.
QString appFilesFolder() {
  const fs::path documents = documentsFolder();
  if (documents.empty()) return {};
  std::error_code ec;
  if (!fs::is_directory(documents, ec)) return {};
  fs::directory_iterator it(documents, ec);
  // An iterator that equals the end right after construction means an empty folder, so the entries
  // need not be walked.
  if (ec || it == fs::directory_iterator()) return {};
  return fromPath(documents);
}

QString saveDialogStartFolder() {
  // The braces evaluate all three candidates before the loop starts, so the warning about an
  // unknown working folder can appear even when an earlier candidate is used.
  for (const QString& folder : {appFilesFolder(), homeFolder(), workingFolder()})
    if (!folder.isEmpty()) return QDir::cleanPath(folder);
  return QDir::rootPath();
}

// Over the window's content while the panel is open: takes the clicks, the wheel and the
// hover meant for the controls beneath, and dims them.
class SaveDialog::Cover : public QWidget {
 public:
  explicit Cover(QWidget* window) : QWidget(window) {
    setObjectName("saveDialogCover");
    // Mouse events that the cover does not handle would otherwise travel on to its parent, the
    // window.
    setAttribute(Qt::WA_NoMousePropagation);
    // A click on the cover must not draw the focus away from the panel.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor shade = palette().color(QPalette::Window).darker(160);
    // 110 of 255 is about 43 percent opacity, so the controls beneath stay recognisable.
    shade.setAlpha(110);
    painter.fillRect(rect(), shade);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
  void wheelEvent(QWheelEvent* event) override { event->accept(); }
  void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
};

// Any widget may be passed as parent; its top-level window becomes the real one, so the panel can
// cover the whole window. The builders must run before connectControls(), setGridView() and
// openFolder(), which use the widgets they create.
SaveDialog::SaveDialog(QWidget* parent, const QString& proposedName, Preferences& preferences,
                       Completion onSaveTarget)
    : QDialog(parent ? parent->window() : nullptr),
      preferences_(preferences),
      onSaveTarget_(std::move(onSaveTarget)) {
  setObjectName("saveDialog");
  const QString title = text(ToolkitText::Save) + ' ' + text(ToolkitText::File);
  setWindowTitle(title);
  // Only the exact value "list" selects the list; an absent or unknown value means the grid.
  grid_ = preferences_.getString(kSaveDialogViewKey).value_or("grid") != "list";

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buildTopRow(title));
  auto* middle = new QHBoxLayout;
  middle->addWidget(buildPlaces());
  middle->addLayout(buildFolderView(), 1);
  layout->addLayout(middle, 1);
  layout->addLayout(buildBottomRow(proposedName));
  connectControls();

  // folder_ is still empty here, so this sets the view without reading a folder; openFolder() then
  // fills the listing once, with labels that suit the view.
  setGridView(grid_);
  openFolder(saveDialogStartFolder());
  if (parentWidget())
    becomePanel();
  else
    resize(sizeHint().expandedTo(kPanelSize));
}

QHBoxLayout* SaveDialog::buildTopRow(const QString& title) {
  title_ = new QLabel(title, this);
  title_->setObjectName("title");
  newFolder_ = iconButton(this, QStyle::SP_FileDialogNewFolder, "createFolderButton");
  view_ = iconButton(this, QStyle::SP_FileDialogListView, "viewButton");
  options_ = iconButton(this, QStyle::SP_FileDialogDetailedView, "optionsButton");
  auto* optionsMenu = new QMenu(options_);
  showHidden_ = optionsMenu->addAction(text(ToolkitText::ShowHiddenFiles));
  showHidden_->setObjectName("showHiddenFiles");
  showHidden_->setCheckable(true);
  // setMenu() does not take ownership; the menu is freed with options_ because that is its parent.
  options_->setMenu(optionsMenu);
  options_->setPopupMode(QToolButton::InstantPopup);
  auto* top = new QHBoxLayout;
  top->addWidget(title_, 1);
  top->addWidget(newFolder_);
  top->addWidget(view_);
  top->addWidget(options_);
  return top;
}

QListWidget* SaveDialog::buildPlaces() {
  places_ = new QListWidget(this);
  places_->setObjectName("places");
  places_->setMaximumWidth(160);
  places_->setMinimumWidth(60);
  const QString home = homeFolder();
  // The path travels in the item's UserRole data, where the click handler reads it, so the label
  // is free to differ from it.
  auto addPlace = [this](const QString& name, const QString& path) {
    auto* item = new QListWidgetItem(name, places_);
    item->setData(Qt::UserRole, path);
  };
  if (!home.isEmpty()) addPlace("Home", home);
  if (const QString appFiles = appFilesFolder(); !appFiles.isEmpty()) addPlace("App Files", appFiles);
  for (const QFileInfo& drive : QDir::drives()) {
    QString name = drive.absoluteFilePath();
    // "C:/" is shown as "C:", while the stored path keeps its slash. The size test leaves the Unix
    // root "/" from becoming an empty label.
    if (name.size() > 1 && name.endsWith('/')) name.chop(1);
    addPlace(name, drive.absoluteFilePath());
  }
  if (!home.isEmpty())
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"})
      if (QFileInfo(joined(home, name)).isDir()) addPlace(name, joined(home, name));
  return places_;
}

QVBoxLayout* SaveDialog::buildFolderView() {
  // The path bar reports a chosen folder through this callback, and openFolder() in turn gives it
  // new parts, so the bar and the listing stay on the same folder.
  pathBar_ = new PathBar([this](const QString& folder) { openFolder(folder); }, this);
  pathBar_->setObjectName("pathBar");
  listing_ = new QListWidget(this);
  listing_->setObjectName("listing");
  // What the listing would like; it scrolls in less, down to a few rows inside a small window.
  listing_->setMinimumSize(100, 80);
  listing_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* centre = new QVBoxLayout;
  centre->addWidget(pathBar_);
  centre->addWidget(listing_, 1);
  return centre;
}

QHBoxLayout* SaveDialog::buildBottomRow(const QString& proposedName) {
  fileName_ = new QLineEdit(proposedName, this);
  fileName_->setObjectName("fileName");
  fileName_->setPlaceholderText(text(ToolkitText::EnterFilename));
  cancel_ = new QPushButton(text(ToolkitText::Cancel), this);
  cancel_->setObjectName("cancelButton");
  // Push buttons in a QDialog are auto-default, so Cancel would take over the default emphasis
  // while it has the focus.
  cancel_->setAutoDefault(false);
  save_ = new QPushButton(text(ToolkitText::Save), this);
  save_->setObjectName("saveButton");
  save_->setDefault(true);  // the emphasis; Enter is handled by the field itself
  // textChanged is not connected yet, so the state for the proposed name is set by hand; later
  // edits go through connectControls().
  save_->setEnabled(!proposedName.isEmpty());
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(fileName_, 1);
  bottom->addWidget(cancel_);
  bottom->addWidget(save_);
  return bottom;
}

void SaveDialog::connectControls() {
  // Clicks change the listing or the path buttons they came from, so they run after the signal.
  connect(listing_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = listing_->row(item);
    if (row < 0 || row >= static_cast<int>(entries_.size())) return;
    // Example: a click on a folder at generation 4 stores 4, and activate() then refreshes to 5.
    // The double-click handler compares 5 with 4 and stops. A click on a file refreshes nothing,
    // both stay 4, and the double click saves.
    listingAtClick_ = listingGeneration_;
    // The entry is captured by value, because entries_ may be rebuilt before the queued call runs.
    // With this as the context object, the call is dropped if the dialog is destroyed first.
    QMetaObject::invokeMethod(this, [this, entry = entries_[row]] { activate(entry); },
                              Qt::QueuedConnection);
  });
  connect(listing_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const int row = listing_->row(item);
    if (row < 0 || row >= static_cast<int>(entries_.size())) return;
    // The double click's first click may have opened a folder: its second click then lands on
    // whatever the new listing shows there, which the user never aimed at.
    if (listingGeneration_ != listingAtClick_) return;
    // Folders and the parent entry were already opened by the single click.
    if (entries_[row].kind != Entry::File) return;
    QMetaObject::invokeMethod(this, [this, name = entries_[row].name] { saveAs(name); },
                              Qt::QueuedConnection);
  });
  connect(places_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    QMetaObject::invokeMethod(
        this, [this, path = item->data(Qt::UserRole).toString()] { openFolder(path); },
        Qt::QueuedConnection);
  });
  connect(fileName_, &QLineEdit::textChanged, this,
          [this](const QString& name) { save_->setEnabled(!name.isEmpty()); });
  connect(fileName_, &QLineEdit::returnPressed, this, &SaveDialog::onSave);
  connect(save_, &QPushButton::clicked, this, &SaveDialog::onSave);
  connect(cancel_, &QPushButton::clicked, this, &SaveDialog::reject);
  connect(view_, &QToolButton::clicked, this, [this] {
    setGridView(!grid_);
    // setGridView() has already updated grid_, so this stores the new view, not the one being
    // left.
    preferences_.setString(kSaveDialogViewKey, grid_ ? "grid" : "list");
  });
  connect(showHidden_, &QAction::toggled, this, &SaveDialog::refresh);
  connect(newFolder_, &QToolButton::clicked, this, &SaveDialog::openCreateFolderForm);
}

// A panel inside the window rather than a window of its own: it can never be larger than the
// window or lie outside it, and the window's own frame (closing it among others) stays usable.
void SaveDialog::becomePanel() {
  QWidget* window = parentWidget();
  // A QDialog is a window even with a parent. Clearing that flag makes isWindow() false, which is
  // what the other methods test to tell a panel from a window.
  setWindowFlags(Qt::Widget);
  // A child widget does not paint its own background by default, so the cover would show through
  // the panel.
  setAutoFillBackground(true);
  cover_ = new Cover(window);
  cover_->hide();
  // Lets eventFilter() see the window's resizes, which a child is not told about.
  window->installEventFilter(this);
}

// A window has the system's frame; a panel draws its own edge to stand apart from the cover.
void SaveDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (isWindow()) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  // With a one-pixel pen drawRect() reaches one pixel beyond the rectangle's size, so without the
  // -1 the right and bottom edges would fall outside the panel.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SaveDialog::placeOverWindow() {
  QWidget* window = parentWidget();
  if (!window || !cover_) return;
  cover_->setGeometry(window->rect());
  // The margin is 1/24 of the shorter side. A 480 by 360 window gives 15, which leaves room for
  // 450 by 330; the panel wants at least 620 by 420 and is cut down to that room. In a larger
  // window it gets its wanted size, centred.
  const int margin = std::min(window->width(), window->height()) / 24;
  const QRect room = window->rect().adjusted(margin, margin, -margin, -margin);
  const QSize wanted = sizeHint().expandedTo(kPanelSize);
  QRect panel(QPoint(), wanted.boundedTo(room.size()));
  panel.moveCenter(room.center());
  setGeometry(panel);
}

// A real window leaves modality to QDialog. For a panel the cover takes that part, so it is simply
// shown and the call returns at once.
void SaveDialog::open() {
  if (isWindow() || !cover_) {
    QDialog::open();
    return;
  }
  // The window's focus returns where it was when the panel closes.
  QWidget* focused = QApplication::focusWidget();
  // Must be read before show(), since showEvent() moves the focus to the name field. A focused
  // widget in another window is not remembered.
  focusBefore_ = focused && focused->window() == parentWidget()->window() ? focused : nullptr;
  placeOverWindow();
  cover_->show();
  // The cover goes to the top first and the panel above it; in the other order the cover would
  // swallow the panel's clicks.
  cover_->raise();
  show();
  raise();
}

bool SaveDialog::eventFilter(QObject* watched, QEvent* event) {
  // While the panel is hidden nothing needs placing, as open() does it anew. The event is only
  // observed and still reaches the window.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
    placeOverWindow();
  return QDialog::eventFilter(watched, event);
}

// Runs however the panel closes, so the cover cannot stay behind after a save or a cancel.
// focusBefore_ is a QPointer and reads as null if its widget was deleted meanwhile.
void SaveDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (isWindow()) return;
  if (cover_) cover_->hide();
  if (focusBefore_)
    focusBefore_->setFocus(Qt::OtherFocusReason);
  else if (QWidget* window = parentWidget())
    window->setFocus(Qt::OtherFocusReason);  // as before: no control has the focus
}

// Tab and Shift+Tab go round the panel's own controls, never to the window's beneath it.
bool SaveDialog::focusNextPrevChild(bool next) {
  // The focus chain belongs to the whole window, so a panel has to pick its own controls out of
  // it.
  if (isWindow()) return QDialog::focusNextPrevChild(next);
  QWidget* from = focusWidget() ? focusWidget() : this;
  QWidget* candidate = from;
  // Walks the ring until it is back at the start, skipping what lies outside the panel or is
  // hidden, disabled or not reachable by Tab. The starting widget is tested last, so a sole usable
  // control keeps the focus.
  do {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    if (candidate != this && isAncestorOf(candidate) && candidate->isVisibleTo(this) &&
        candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  } while (candidate != from);
  return false;
}

// The cover is the window's child, so destroying the panel would not remove it. If the window has
// already deleted it, the QPointer is null and delete does nothing.
SaveDialog::~SaveDialog() { delete cover_; }

void SaveDialog::openFolder(const QString& folder) {
  // Keeps folder_ absolute and free of "..", which rebuildPathButtons() needs to split it into one
  // button per folder. It must be set before the two calls below, as both read it.
  folder_ = QDir::cleanPath(QDir(folder).absolutePath());
  rebuildPathButtons();
  refresh();
}

QStringList SaveDialog::places() const {
  QStringList names;
  for (int i = 0; i < places_->count(); ++i) names << places_->item(i)->text();
  return names;
}

QStringList SaveDialog::pathButtons() const { return pathBar_->names(); }

QStringList SaveDialog::listedEntries() const {
  QStringList texts;
  for (const Entry& entry : entries_) texts << entry.shown;
  return texts;
}

// activate() may refresh the listing, so it gets a copy of the entry.
void SaveDialog::clickEntry(const QString& shownText) {
  if (const Entry* entry = entryShownAs(shownText)) activate(Entry(*entry));
}

void SaveDialog::doubleClickEntry(const QString& shownText) {
  const Entry* entry = entryShownAs(shownText);
  if (!entry) return;
  if (entry->kind != Entry::File) {
    activate(Entry(*entry));
    return;
  }
  const QString name = entry->name;
  // A real double click fills the field with its first click; here that is done by hand.
  fileName_->setText(name);
  saveAs(name);
}

// The first match in listing order wins. The pointer leads into entries_ and is valid only until
// the next refresh().
const SaveDialog::Entry* SaveDialog::entryShownAs(const QString& shownText) const {
  for (const Entry& entry : entries_)
    if (entry.shown == shownText) return &entry;
  return nullptr;
}

void SaveDialog::activate(const Entry& entry) {
  if (entry.kind == Entry::File)
    fileName_->setText(entry.name);
  else
    openFolder(entry.path);
}

void SaveDialog::refresh() {
  // Tells a pending double click that the rows under the pointer are no longer the ones it aimed
  // at.
  ++listingGeneration_;
  entries_.clear();
  // Deletes the items, which is why the click handlers queue their work instead of refreshing
  // inside the item's own signal.
  listing_->clear();
  const QDir dir(folder_);
  if (!dir.isRoot()) {
    QDir parent = dir;
    parent.cdUp();
    entries_.push_back({Entry::Parent, {}, parent.absolutePath(),
                        '(' + text(ToolkitText::Parent) + ')'});
  }
  if (!dir.isReadable()) qWarning("save dialog: cannot list %s", qPrintable(folder_));

  // Hidden entries are requested regardless and filtered below by the menu's setting. No order is
  // asked for, since the sort below sets it.
  const QFileInfoList infos = dir.entryInfoList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
  std::vector<Entry> children;
  for (const QFileInfo& info : infos) {
    if (info.isHidden() && !showHidden_->isChecked()) continue;
    // isDir() follows symbolic links, so a link to a folder opens like a folder; whatever is not a
    // folder counts as a file.
    const bool isFile = !info.isDir();
    children.push_back({isFile ? Entry::File : Entry::Folder, info.fileName(),
                        info.absoluteFilePath(), shownName(info.fileName(), isFile, grid_)});
  }
  // Byte order of UTF-8 is code point order; UTF-16 order would misplace characters above U+FFFF.
  std::sort(children.begin(), children.end(), [](const Entry& a, const Entry& b) {
    // Compares the full name, not the label, so both views have the same order. Folders and files
    // are mixed in it.
    return a.name.toStdString() < b.name.toStdString();
  });
  // Appended after the parent entry, which therefore stays first and out of the sorting.
  entries_.insert(entries_.end(), children.begin(), children.end());

  for (const Entry& entry : entries_) {
    const QStyle::StandardPixmap icon = entry.kind == Entry::Parent   ? QStyle::SP_FileDialogToParent
                                        : entry.kind == Entry::Folder ? QStyle::SP_DirIcon
                                                                      : QStyle::SP_FileIcon;
    // Giving listing_ as parent appends the item and hands over its ownership.
    new QListWidgetItem(standardIcon(this, icon), entry.shown, listing_);
  }
}

// Example: "/a/b" gives the buttons "/", "a", "b" for /, /a and /a/b; "C:/a" gives "C:" and "a"
// for C:/ and C:/a.
void SaveDialog::rebuildPathButtons() {
  // "/" or a drive such as "C:" first, then one button per folder on the way down.
  QString path;
  QStringList names;
  QStringList paths;
  if (folder_.startsWith('/')) {
    path = "/";
    names << "/";
    paths << path;
  }
  for (const QString& part : folder_.split('/', Qt::SkipEmptyParts)) {
    // path is empty only for a first part without a leading slash, such as a drive. It gets its
    // slash because "C:" alone means the current folder on that drive, not its root.
    path = path.isEmpty() ? part + '/' : joined(path, part);
    names << part;
    paths << path;
  }
  pathBar_->setParts(names, paths);
}

void SaveDialog::setGridView(bool grid) {
  grid_ = grid;
  if (grid) {
    listing_->setViewMode(QListView::IconMode);
    listing_->setGridSize(QSize(104, 72));
    listing_->setWordWrap(true);
  } else {
    listing_->setViewMode(QListView::ListMode);
    // An invalid size switches the fixed grid cells off.
    listing_->setGridSize(QSize());
    listing_->setWordWrap(false);
  }
  // setViewMode() brings its own movement and resize settings, free movement in icon mode, so
  // these two calls must follow it or the icons could be dragged about.
  listing_->setMovement(QListView::Static);
  listing_->setResizeMode(QListView::Adjust);
  // The icon shows the view that a click would switch to, not the current one.
  view_->setIcon(standardIcon(this, grid ? QStyle::SP_FileDialogListView
                                         : QStyle::SP_FileDialogContentsView));
  // The labels depend on grid_, so the listing is rebuilt; an empty folder_ means that the
  // constructor has not opened one yet.
  if (!folder_.isEmpty()) refresh();
}

void SaveDialog::onSave() {
  const QString name = fileName_->text();
  // Save is disabled for an empty field, but Enter in the field arrives here as well.
  if (!name.isEmpty()) saveAs(name);
}

void SaveDialog::saveAs(const QString& name) {
  const QString target = typedTarget(folder_, name);
  const fs::path path = toPath(target);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A failed existence test counts as absence: opening then reports what is wrong.
  if (ec || !fs::exists(status)) {
    openTarget(target);
    return;
  }
  if (fs::is_directory(status)) {
    fs::directory_iterator listable(path, ec);
    if (!ec) {
      showInformationDialog(this, "Cannot overwrite",
                            "Files cannot replace a directory,\ncheck the file name and try again");
      return;
    }
  }
  // The question shows the name as typed, while the callback keeps the resolved target by value:
  // it may run after this method has returned, and a later change of folder or field does not
  // redirect it.
  askQuestion(this, "Overwrite?", "Are you sure you want to overwrite the file\n" + name + '?',
              [this, target] { openTarget(target); });
}

void SaveDialog::openTarget(const QString& target) {
  if (finished_) return;
  // Set before done(), which hides the panel and emits signals; a reject() or second openTarget()
  // reached from there then finds the dialog finished.
  finished_ = true;
  QDialog::done(QDialog::Accepted);
  auto file = SaveFile::open(toPath(target));
  // The completion is moved to a local so that it outlives the dialog if it happens to destroy it;
  // nothing after this line touches a member.
  Completion completion = std::move(onSaveTarget_);
  if (file)
    completion(std::move(*file), std::nullopt);
  else
    completion(std::nullopt, std::move(file.error()));
}

void SaveDialog::reject() {
  // After a result has been delivered, a further reject() only closes the dialog. On the first one
  // the completion gets neither a file nor an error, which means cancelled.
  const bool first = !finished_;
  finished_ = true;
  QDialog::reject();
  if (first) {
    Completion completion = std::move(onSaveTarget_);
    completion(std::nullopt, std::nullopt);
  }
}

void SaveDialog::keyPressEvent(QKeyEvent* event) {
  // Enter saves only from the file-name field (its returnPressed); an Enter that the listing or
  // the places pass on must not press the default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  // Escape gets through to QDialog, which turns it into reject().
  QDialog::keyPressEvent(event);
}

void SaveDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fileName_->setFocus();
}

bool SaveDialog::createFolder(const QString& name) {
  if (name.isEmpty()) return true;
  std::error_code ec;
  // Intermediate folders are created too, so "a/b" makes both, and a folder that already exists is
  // no error. The name goes through joined(), not typedTarget(), so a leading "~" has no special
  // meaning here.
  fs::create_directories(toPath(joined(folder_, name)), ec);
  if (ec) {
    qWarning("save dialog: cannot create %s: %s", qPrintable(joined(folder_, name)),
             ec.message().c_str());
    showErrorDialog(this, Error{"folder cannot be created"});
    return false;
  }
  refresh();
  return true;
}

void SaveDialog::openCreateFolderForm() {
  auto* form = new QDialog(this);
  form->setObjectName("newFolderForm");
  // The form frees itself on closing; otherwise each use would leave one more child on the dialog.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->setWindowTitle(text(ToolkitText::NewFolder));
  auto* title = new QLabel(text(ToolkitText::NewFolder), form);
  auto* label = new QLabel(text(ToolkitText::Name), form);
  auto* name = new QLineEdit(form);
  name->setObjectName("newFolderName");
  label->setBuddy(name);
  auto* cancel = new QPushButton(text(ToolkitText::Cancel), form);
  cancel->setObjectName("newFolderCancel");
  cancel->setAutoDefault(false);
  auto* create = new QPushButton(text(ToolkitText::CreateFolder), form);
  create->setObjectName("newFolderCreate");
  create->setDefault(true);

  auto* field = new QHBoxLayout;
  field->addWidget(label);
  field->addWidget(name, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(create);
  auto* layout = new QVBoxLayout(form);
  layout->addWidget(title);
  layout->addLayout(field);
  layout->addLayout(buttons);

  connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
  connect(create, &QPushButton::clicked, form, [this, form, name] {
    if (name->text().isEmpty()) return;
    // The text is copied before accept() closes the form and so schedules its deletion. Closing it
    // first also keeps it from lying under an error dialog of createFolder().
    const QString folder = name->text();
    form->accept();
    createFolder(folder);
  });
  // Returns at once; the folder is created later by the handler above.
  form->open();
}

}  // namespace getid
