#pragma once
// The import utility's window: old-format data files chosen in a folder tree and file list
// are imported into a destination project database, each import logged.
#include <filesystem>
#include <memory>
#include <string>

#include "com/Com.h"
#include "interfaces/Serdalon.h"
#include "ui/Form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace ui {
class StatusPanels;
}

namespace legacin {

class MdbSelectDlg;
class ShellViews;

// The log's text before the first import.
extern const char* const kHelpText;

class MainForm : public ui::Form {
 public:
  // startFolder: where the folder view and the file dialog start.
  explicit MainForm(std::filesystem::path startFolder);
  ~MainForm() override;

  // Imports the file into the database; the log's line for it ("\r\nSaved ..."), or empty
  // text when it failed (the failure shown in a box).
  std::string ImportFile(const std::string& file, const std::string& destination);
  // Copies the template database to path; false when the user keeps an existing file.
  bool NewProjectDatabase(const std::string& path);
  // A folder of region files only (or an empty one): a multi-region file's own folder.
  static bool IsMrsRegionFolder(const std::filesystem::path& folder);

  // The log as written, lines ending in CR LF.
  const std::string& logText() const { return log_; }
  ShellViews& views() const { return *views_; }

 private:
  void layOut();
  void connectEvents();
  void fileItemSelected(QListWidgetItem* item);
  void importItem(QListWidgetItem* item);
  void importSelected();
  void selectAll();
  void clearAll();
  void browse();
  void newDatabase();
  void setLog(std::string text);
  void showStatus(const std::string& text);
  std::string destination() const;

  std::filesystem::path startFolder_;
  ShellViews* views_;
  QCheckBox* chkHideRegFolder_;
  QPushButton* SelectAll_;
  QPushButton* ClearAll_;
  QPushButton* cmdImport_;
  QLabel* Label1_;
  QLineEdit* EdtDstPath_;
  QPushButton* cmdDestBrowse_;
  QPushButton* cmdNewMdb_;
  QPlainTextEdit* edtMsg_;
  ui::StatusPanels* StatusBar1_;
  MdbSelectDlg* dialog_ = nullptr;
  com::ComPtr<_Veltrane> veltrane_;
  // Kept for the imports of the session: the secured workspace, and the serializer that
  // brings a destination up to date once.
  com::ComPtr<Workspace> workspace_;
  com::ComPtr<_EDocSerializer2> serializer_;
  std::string log_;
  bool logStarted_ = false;
};

}  // namespace legacin
