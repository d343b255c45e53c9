/*
 * Keeps a path box, a folder tree and a file list in step around folder_, the folder shown. A new
 * current tree item, a typed path and goTo all lead to showFolder, which lists the matching files
 * and emits folderChanged. A tree level is read from disk when first needed and then kept until
 * refresh. Changes of the list's selection are compared with selected_ and sent on as signals.
 * Paths and marks are stored on the items themselves, so a mark is lost when another folder is
 * listed.
 */
#include "ShellViews.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTreeWidget>

#include "ui/SlotGuard.h"

namespace legacin {
namespace {

namespace stdfs = std::filesystem;

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;
// Can share its number with kFilledRole, as that one is set on tree items and this one on list
// items.
constexpr int kMarkedRole = Qt::UserRole + 1;

stdfs::path pathOfFolder(const QTreeWidgetItem* item) { return item->data(0, kPathRole).toString().toStdString(); }

}  // namespace

ShellViews::ShellViews(const QString& pattern, QWidget* parent)
    : QObject(parent),
      patterns_(pattern.split(';', Qt::SkipEmptyParts)),
      pathBox_(new QLineEdit(parent)),
      folderView_(new QTreeWidget(parent)),
      fileView_(new QListWidget(parent)),
      folderIcon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)) {
  folderView_->setHeaderHidden(true);
  folderView_->setColumnCount(1);
  fileView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // folder_ is still empty here, so this only creates the root item and reads no folder; the owner
  // can set a filter before its first goTo.
  refresh();
  connect(folderView_, &QTreeWidget::itemExpanded, this,
          ui::guarded([this](QTreeWidgetItem* item) { fillFolder(item); }));
  connect(folderView_, &QTreeWidget::currentItemChanged, this, ui::guarded([this](QTreeWidgetItem* current) {
            if (current) showFolder(pathOfFolder(current));
          }));
  connect(pathBox_, &QLineEdit::returnPressed, this, ui::guarded([this] {
            const stdfs::path typed = pathBox_->text().toStdString();
            std::error_code error;
            if (stdfs::is_directory(typed, error)) goTo(typed);
          }));
  connect(fileView_, &QListWidget::itemSelectionChanged, this, ui::guarded([this] { followSelection(); }));
  connect(fileView_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { emit itemActivated(item); });
}

// Takes effect on levels filled from now on; those already filled need a refresh.
void ShellViews::setFolderFilter(std::function<bool(const stdfs::path&)> leaveOut) { leaveOut_ = std::move(leaveOut); }

// A filter that throws, for instance on an unreadable folder, leaves the folder in the tree.
bool ShellViews::leftOut(const stdfs::path& path) const {
  try {
    return leaveOut_ && leaveOut_(path);
  } catch (const std::exception&) { return false; }
}

QTreeWidgetItem* ShellViews::folderItem(QTreeWidgetItem* parent, const stdfs::path& path) {
  const QString name = path.has_filename() ? QString::fromStdString(path.filename().string()) : "/";
  auto* item = parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(folderView_, {name});
  item->setData(0, kPathRole, QString::fromStdString(path.string()));
  item->setIcon(0, folderIcon_);
  // Offers the expander before the folder has been read; fillFolder removes it if no subfolder
  // turns up.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

// Works once per item, since both goTo and an expansion ask for it and a second run would add the
// subfolders twice.
void ShellViews::fillFolder(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  const QDir dir(QString::fromStdString(pathOfFolder(item).string()));
  for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    const stdfs::path path = info.absoluteFilePath().toStdString();
    if (!leftOut(path)) folderItem(item, path);
  }
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Walks down from the root, filling each level on the way: "/data/xps" looks for "/data" among the
// root's children, then for "/data/xps" among that item's. Links and dots are resolved first so
// that the parts can match the tree's paths; if that fails, the folder is used as given.
void ShellViews::goTo(const stdfs::path& folder) {
  std::error_code error;
  stdfs::path target = stdfs::weakly_canonical(stdfs::absolute(folder), error);
  if (error) target = folder;
  QTreeWidgetItem* item = folderView_->topLevelItem(0);
  stdfs::path walked = target.root_path();
  for (const stdfs::path& part : target.relative_path()) {
    if (part.empty()) continue;
    walked /= part;
    fillFolder(item);
    QTreeWidgetItem* child = nullptr;
    for (int i = 0; i < item->childCount() && !child; ++i)
      if (pathOfFolder(item->child(i)) == walked) child = item->child(i);
    // A folder the tree leaves out is still shown when asked for by its path.
    item = child ? child : folderItem(item, walked);
  }
  for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
  folderView_->setCurrentItem(item);
  folderView_->scrollToItem(item);
  showFolder(target);
}

void ShellViews::refresh() {
  {
    // Clearing the tree would otherwise signal changes of the current item and switch the folder
    // shown.
    const QSignalBlocker blocker(folderView_);
    folderView_->clear();
    folderItem(nullptr, "/");
  }
  if (!folder_.empty()) goTo(folder_);
}

void ShellViews::showFolder(const stdfs::path& folder) {
  // goTo gets here twice, through currentItemChanged and by its own call. Returning early also
  // lets refresh keep the file list with its selection and marks when the folder is the same.
  if (folder == folder_) return;
  folder_ = folder;
  pathBox_->setText(QString::fromStdString(folder.string()));
  listFiles();
  emit folderChanged(pathBox_->text());
}

void ShellViews::listFiles() {
  {
    // clear deletes the items that selected_ points to, so the set is emptied with them and
    // signals are held back; otherwise followSelection could send out deleted items. No
    // deselection is reported, and listeners rely on folderChanged.
    const QSignalBlocker blocker(fileView_);
    fileView_->clear();
    selected_.clear();
    const QDir dir(QString::fromStdString(folder_.string()));
    for (const QFileInfo& info : dir.entryInfoList(patterns_, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
      auto* item = new QListWidgetItem(info.fileName(), fileView_);
      item->setData(kPathRole, info.absoluteFilePath());
    }
  }
  fileView_->viewport()->update();
}

// Qt's signal does not say which items changed, so the difference from selected_ is worked out.
// Going from a to b emits selectionChanged(a, false), selectionChanged(b, true) and
// itemSelected(b). selected_ is updated before the signals, so a listener that changes the
// selection is compared with the new state.
void ShellViews::followSelection() {
  std::set<QListWidgetItem*> now;
  std::vector<QListWidgetItem*> added;
  for (QListWidgetItem* item : selectedItems()) {
    now.insert(item);
    if (!selected_.count(item)) added.push_back(item);
  }
  std::vector<QListWidgetItem*> removed;
  for (QListWidgetItem* item : selected_)
    if (!now.count(item)) removed.push_back(item);
  selected_ = std::move(now);
  for (QListWidgetItem* item : removed) emit selectionChanged(item, false);
  for (QListWidgetItem* item : added) {
    emit selectionChanged(item, true);
    emit itemSelected(item);
  }
}

int ShellViews::itemCount() const { return fileView_->count(); }

QListWidgetItem* ShellViews::item(int index) const { return fileView_->item(index); }

std::vector<QListWidgetItem*> ShellViews::selectedItems() const {
  std::vector<QListWidgetItem*> items;
  for (int i = 0; i < fileView_->count(); ++i)
    if (fileView_->item(i)->isSelected()) items.push_back(fileView_->item(i));
  return items;
}

void ShellViews::setSelected(QListWidgetItem* item, bool selected) { item->setSelected(selected); }

stdfs::path ShellViews::pathOf(const QListWidgetItem* item) { return item->data(kPathRole).toString().toStdString(); }

bool ShellViews::isFileSystemFile(const QListWidgetItem* item) {
  std::error_code error;
  return stdfs::is_regular_file(pathOf(item), error);
}

void ShellViews::setMarksShown(bool shown) {
  marksShown_ = shown;
  for (int i = 0; i < fileView_->count(); ++i) showMark(fileView_->item(i));
}

void ShellViews::mark(QListWidgetItem* item) {
  item->setData(kMarkedRole, true);
  showMark(item);
}

bool ShellViews::isMarked(const QListWidgetItem* item) { return item->data(kMarkedRole).toBool(); }

// The icon is loaded when a mark is first shown; an empty QIcon takes the mark off the item but
// keeps its data.
void ShellViews::showMark(QListWidgetItem* item) {
  const bool shown = marksShown_ && isMarked(item);
  if (shown && markIcon_.isNull()) markIcon_ = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
  item->setIcon(shown ? markIcon_ : QIcon());
}

}  // namespace legacin
