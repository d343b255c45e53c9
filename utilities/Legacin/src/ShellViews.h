#pragma once
// The shell's three views over the file system, bound together: a box with the path of the
// folder shown, a tree of folders and the list of the shown folder's files that match a
// pattern. A file of the list can carry a mark (an imported file), shown while marks are on.
#include <QIcon>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace legacin {

class ShellViews : public QObject {
  Q_OBJECT
 public:
  // pattern: name patterns separated by ';', matched without regard to case ("*.mrs;*.dpr").
  ShellViews(const QString& pattern, QWidget* parent);

  QLineEdit* pathBox() const { return pathBox_; }
  QTreeWidget* folderView() const { return folderView_; }
  QListWidget* fileView() const { return fileView_; }

  // Shows the folder, opening the tree down to it.
  void goTo(const std::filesystem::path& folder);
  std::filesystem::path folder() const { return folder_; }
  // Lists the folders again (asking the filter anew), keeping the folder shown.
  void refresh();
  // Asked for each folder the tree lists; true leaves it out.
  void setFolderFilter(std::function<bool(const std::filesystem::path&)> leaveOut);

  int itemCount() const;
  QListWidgetItem* item(int index) const;
  // The selected files, in the list's order.
  std::vector<QListWidgetItem*> selectedItems() const;
  void setSelected(QListWidgetItem* item, bool selected);
  static std::filesystem::path pathOf(const QListWidgetItem* item);
  // A listed file that is still a file of the file system.
  static bool isFileSystemFile(const QListWidgetItem* item);

  void setMarksShown(bool shown);
  void mark(QListWidgetItem* item);
  static bool isMarked(const QListWidgetItem* item);

 signals:
  void itemSelected(QListWidgetItem* item);
  void itemActivated(QListWidgetItem* item);
  void selectionChanged(QListWidgetItem* item, bool selected);
  void folderChanged(const QString& path);

 private:
  QTreeWidgetItem* folderItem(QTreeWidgetItem* parent, const std::filesystem::path& path);
  void fillFolder(QTreeWidgetItem* item);
  bool leftOut(const std::filesystem::path& path) const;
  void showFolder(const std::filesystem::path& folder);
  void listFiles();
  void followSelection();
  void showMark(QListWidgetItem* item);

  QStringList patterns_;
  QLineEdit* pathBox_;
  QTreeWidget* folderView_;
  QListWidget* fileView_;
  // One icon for every folder: each of the style's icons loads its images anew.
  QIcon folderIcon_;
  std::function<bool(const std::filesystem::path&)> leaveOut_;
  std::filesystem::path folder_;
  std::set<QListWidgetItem*> selected_;
  bool marksShown_ = false;
  QIcon markIcon_;
};

}  // namespace legacin
