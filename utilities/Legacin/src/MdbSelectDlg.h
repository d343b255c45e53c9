#pragma once
// The dialog that chooses a destination database: a folder tree and the list of its "*.mdb"
// files, with the chosen file's projects shown in the project browser. Made once and then
// hidden and shown again, so that it keeps its folder and its choice.
#include <filesystem>
#include <string>

#include "ui/Form.h"

class QListWidgetItem;
class QPushButton;

namespace ui {
class ControlHost;
}

namespace legacin {

class ShellViews;

class MdbSelectDlg : public ui::Form {
 public:
  explicit MdbSelectDlg(const std::filesystem::path& startFolder);

  // The chosen database, empty when none.
  const std::string& FileName() const { return fileName_; }
  // Chooses the file when it exists; else the choice is empty and the answer false.
  bool SetSelectedFile(const std::string& path);

  ShellViews& views() const { return *views_; }
  ui::ControlHost& browser() const { return *PrjBrowse1_; }
  QPushButton* selectButton() const { return OKButton_; }
  QPushButton* cancelButton() const { return CancelButton_; }

 private:
  void itemSelected(QListWidgetItem* item);
  void selectionChanged(QListWidgetItem* item, bool selected);
  void itemActivated(QListWidgetItem* item);
  void clearChoice();
  void showDatabase(const std::string& path);

  ShellViews* views_;
  ui::ControlHost* PrjBrowse1_;
  QPushButton* OKButton_;
  QPushButton* CancelButton_;
  std::string fileName_;
};

}  // namespace legacin
