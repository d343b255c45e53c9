/*
 * Lets one database file be picked and holds it in fileName_, which is empty or named a regular
 * file when it was set. Selecting a file sets the choice and loads it into the browser control;
 * deselecting it or changing the folder empties both. Select and a double click go through
 * itemActivated, which sets the choice again and hides the dialog, while Cancel empties the choice
 * first, so callers read FileName() once the dialog is hidden.
 */
#include "MdbSelectDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ShellViews.h"
#include "com/Dispatch.h"
#include "ui/BusyCursor.h"
#include "ui/HostedControls.h"
#include "ui/SlotGuard.h"

namespace legacin {

MdbSelectDlg::MdbSelectDlg(const std::filesystem::path& startFolder) : ui::Form("MdbSelectDlg") {
  setWindowTitle("Browse for destination database");
  views_ = new ShellViews("*.mdb", this);
  // ShellViews allows several selected files by default; this dialog yields one.
  views_->fileView()->setSelectionMode(QAbstractItemView::SingleSelection);
  PrjBrowse1_ = new ui::ControlHost("Serdalon.PrjBrowse", std::make_shared<ui::PropertyBag>(), this);
  PrjBrowse1_->setObjectName("PrjBrowse1");
  OKButton_ = new QPushButton("Select", this);
  OKButton_->setObjectName("OKButton");
  OKButton_->setEnabled(false);
  CancelButton_ = new QPushButton("Cancel", this);
  CancelButton_->setObjectName("CancelButton");

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(views_->folderView());
  splitter->addWidget(views_->fileView());
  splitter->addWidget(PrjBrowse1_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton_);
  buttons->addWidget(CancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(views_->pathBox());
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);
  QWidget::resize(760, 420);

  connect(views_, &ShellViews::itemSelected, this, ui::guarded([this](QListWidgetItem* item) { itemSelected(item); }));
  connect(views_, &ShellViews::selectionChanged, this,
          ui::guarded([this](QListWidgetItem* item, bool selected) { selectionChanged(item, selected); }));
  connect(views_, &ShellViews::itemActivated, this,
          ui::guarded([this](QListWidgetItem* item) { itemActivated(item); }));
  connect(views_, &ShellViews::folderChanged, this, ui::guarded([this] { clearChoice(); }));
  // Takes the file from the list and not from fileName_, because Cancel empties fileName_ but
  // leaves the list's selection for the next showing.
  connect(OKButton_, &QPushButton::clicked, this, ui::guarded([this] {
            auto selected = views_->selectedItems();
            if (!selected.empty()) itemActivated(selected.front());
          }));
  connect(CancelButton_, &QPushButton::clicked, this, ui::guarded([this] {
            SetSelectedFile("");
            hide();
          }));

  views_->goTo(startFolder);
  SetSelectedFile("");
}

bool MdbSelectDlg::SetSelectedFile(const std::string& path) {
  std::error_code error;
  // With the error_code a path that cannot be examined counts as missing and does not throw.
  const bool exists = !path.empty() && std::filesystem::is_regular_file(path, error);
  fileName_ = exists ? path : std::string();
  return exists;
}

void MdbSelectDlg::showDatabase(const std::string& path) {
  com::putProperty(PrjBrowse1_->control(), "CurrentDatabase", com::Variant(path));
}

void MdbSelectDlg::clearChoice() {
  SetSelectedFile("");
  showDatabase("");
}

// Comes right after selectionChanged(item, true) for the same file. If the browser control throws
// on the database, the choice is emptied again.
void MdbSelectDlg::itemSelected(QListWidgetItem* item) {
  if (!ShellViews::isFileSystemFile(item)) {
    OKButton_->setEnabled(false);
    return;
  }
  try {
    if (!SetSelectedFile(ShellViews::pathOf(item).string())) return;
    ui::BusyCursor busy;
    showDatabase(fileName_);
    OKButton_->setEnabled(true);
  } catch (const std::exception&) { SetSelectedFile(""); }
}

// ShellViews reports deselected files before selected ones. Going from a.mdb to b.mdb thus runs
// clearChoice first, and itemSelected then sets b.mdb; the other order would erase the new choice.
void MdbSelectDlg::selectionChanged(QListWidgetItem* item, bool selected) {
  if (selected) {
    OKButton_->setEnabled(ShellViews::isFileSystemFile(item));
    return;
  }
  clearChoice();
}

// A file that has vanished from the disk leaves the dialog open.
void MdbSelectDlg::itemActivated(QListWidgetItem* item) {
  if (ShellViews::isFileSystemFile(item) && SetSelectedFile(ShellViews::pathOf(item).string())) hide();
}

}  // namespace legacin
