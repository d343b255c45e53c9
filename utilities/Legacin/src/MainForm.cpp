/*
 * Lets the user pick data files and saves each one into a destination database through COM
 * objects. The Import button and a double click both end in importItem, which checks the
 * destination, has ImportFile do the work, adds the answer to the log and marks a saved file.
 * ImportFile keeps serializer_, veltrane_ and workspace_ between imports, while the engine and the
 * database are obtained anew for each file. The destination may be typed or filled in by browse
 * and newDatabase, and it is read from EdtDstPath_ at each use.
 */
#include "MainForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "ImportResult.h"
#include "MdbSelectDlg.h"
#include "ShellViews.h"
#include "TemplateCopy.h"
#include "com/Module.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "interfaces/DAO.h"
#include "interfaces/Spectrel.h"
#include "ui/BusyCursor.h"
#include "ui/DialogService.h"
#include "ui/SlotGuard.h"
#include "ui/StatusPanels.h"

namespace legacin {

// Stays in the log until an import first reaches ImportFile; importItem then starts the log over
// from "Messages:".
const char* const kHelpText =
    "Messages:\r\n\r\n"
    "Use the upper part of this window to locate Zuzivi data files you wish to import to the Corvane database "
    "format. The upper left pane traverses folders and disks similar to Windows Explorer, while the right hand pane "
    "will show the eligible files (if any). Double clicking on a file, or selecting the file and pressing the import "
    "button will import the file to the selected database.\r\n\r\n"
    "Select the destination database by either entering a location in the destination box, or using the browse "
    "button to locate one.\r\n\r\n"
    "A list of the imported files will be added to this text box.\r\n";

namespace {

namespace stdfs = std::filesystem;

// Falls back to what() when the exception is no COM error or its description is empty.
std::string descriptionOf(const std::exception& e) {
  if (const auto* error = dynamic_cast<const com::ComError*>(&e); error && !error->description().empty())
    return error->description();
  return e.what();
}

std::string docPath(IEDoc* doc) {
  com::Bstr path;
  COM_CHECK(doc->get_DocPath(path.out()));
  return path.str();
}

std::string databaseName(Database* db) {
  com::Bstr name;
  COM_CHECK(db->get_Name(name.out()));
  return name.str();
}

}  // namespace

MainForm::MainForm(stdfs::path startFolder) : ui::Form("MainForm"), startFolder_(std::move(startFolder)) {
  setWindowTitle("Zuzivi Xps file Import Utility for Corvane");
  layOut();
  // Sets the folder filter, so it must run before goTo: the tree fills a level only once, and
  // levels opened without the filter would keep the region folders until the next refresh.
  connectEvents();
  views_->goTo(startFolder_);
}

MainForm::~MainForm() = default;

// The widgets are children of this form or move into its panels and splitters when added there, so
// Qt deletes them and the raw member pointers own nothing.
void MainForm::layOut() {
  views_ = new ShellViews("*.mrs;*.dpr", this);
  views_->pathBox()->setObjectName("lbExplorer");
  views_->folderView()->setObjectName("fldview");
  views_->fileView()->setObjectName("fileview");
  auto named = [](auto* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
  };
  chkHideRegFolder_ = named(new QCheckBox("Hide mrs region subfolders", this), "chkHideRegFolder");
  chkHideRegFolder_->setChecked(true);
  SelectAll_ = named(new QPushButton("Select All Files", this), "SelectAll");
  ClearAll_ = named(new QPushButton("Clear All Files", this), "ClearAll");
  cmdImport_ = named(new QPushButton("Import", this), "cmdImport");
  // Off until fileItemSelected finds both a file and a destination, or selectAll turns it on.
  cmdImport_->setEnabled(false);
  Label1_ = named(new QLabel("Destination database:", this), "Label1");
  EdtDstPath_ = named(new QLineEdit(this), "EdtDstPath");
  cmdDestBrowse_ = named(new QPushButton("Browse...", this), "cmdDestBrowse");
  cmdNewMdb_ = named(new QPushButton("New...", this), "cmdNewMdb");
  edtMsg_ = named(new QPlainTextEdit(this), "edtMsg");
  edtMsg_->setReadOnly(true);
  StatusBar1_ = named(new ui::StatusPanels(this), "StatusBar1");
  StatusBar1_->addPanel();
  setLog(kHelpText);

  auto* folders = new QWidget(this);
  auto* folderLayout = new QVBoxLayout(folders);
  folderLayout->setContentsMargins(0, 0, 0, 0);
  folderLayout->addWidget(views_->pathBox());
  folderLayout->addWidget(views_->folderView(), 1);
  auto* browser = named(new QSplitter(Qt::Horizontal, this), "SSSplitter1");
  browser->addWidget(folders);
  browser->addWidget(views_->fileView());

  auto* panel = named(new QWidget(this), "SSPanel1");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkHideRegFolder_);
  buttons->addStretch();
  for (QPushButton* button : {SelectAll_, ClearAll_, cmdImport_}) buttons->addWidget(button);
  auto* target = new QHBoxLayout;
  target->addWidget(Label1_);
  target->addWidget(EdtDstPath_, 1);
  target->addWidget(cmdDestBrowse_);
  target->addWidget(cmdNewMdb_);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addLayout(buttons);
  panelLayout->addLayout(target);
  panelLayout->addWidget(edtMsg_, 1);

  auto* panes = named(new QSplitter(Qt::Vertical, this), "SSResizer1");
  panes->addWidget(browser);
  panes->addWidget(panel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panes, 1);
  layout->addWidget(StatusBar1_);
  QWidget::resize(820, 620);
}

void MainForm::connectEvents() {
  // Asked for each subfolder while a tree level is filled. The checkbox is tested first, so with
  // it off no folder is opened just for the filter. IsMrsRegionFolder throws on a folder it cannot
  // read; ShellViews::leftOut catches that and keeps the folder in the tree.
  views_->setFolderFilter([this](const stdfs::path& folder) {
    return chkHideRegFolder_->isChecked() && !folder.empty() && stdfs::is_directory(folder) &&
           IsMrsRegionFolder(folder);
  });
  connect(views_, &ShellViews::itemSelected, this,
          ui::guarded([this](QListWidgetItem* item) { fileItemSelected(item); }));
  connect(views_, &ShellViews::itemActivated, this, ui::guarded([this](QListWidgetItem* item) { importItem(item); }));
  // Filled tree levels are kept, so the new checkbox state shows only once refresh has built them
  // again.
  connect(chkHideRegFolder_, &QCheckBox::clicked, this, ui::guarded([this] { views_->refresh(); }));
  connect(cmdImport_, &QPushButton::clicked, this, ui::guarded([this] { importSelected(); }));
  connect(SelectAll_, &QPushButton::clicked, this, ui::guarded([this] { selectAll(); }));
  connect(ClearAll_, &QPushButton::clicked, this, ui::guarded([this] { clearAll(); }));
  connect(cmdDestBrowse_, &QPushButton::clicked, this, ui::guarded([this] { browse(); }));
  connect(cmdNewMdb_, &QPushButton::clicked, this, ui::guarded([this] { newDatabase(); }));
}

std::string MainForm::destination() const { return EdtDstPath_->text().toStdString(); }

// Only the box's copy is turned to plain LF; log_ keeps its CR LF. Scrolling comes after
// setPlainText, because the scroll range depends on the new text.
void MainForm::setLog(std::string text) {
  log_ = std::move(text);
  edtMsg_->setPlainText(QString::fromStdString(log_).replace("\r\n", "\n"));
  edtMsg_->verticalScrollBar()->setValue(edtMsg_->verticalScrollBar()->maximum());
}

void MainForm::showStatus(const std::string& text) { StatusBar1_->setPanelText(1, QString::fromStdString(text)); }

// Runs for each newly selected file in list order, so when several are added at once the last one
// decides the button's state. browse calls it too, since a new destination can enable the button
// without a change of selection.
void MainForm::fileItemSelected(QListWidgetItem* item) {
  try {
    cmdImport_->setEnabled(!destination().empty() && ShellViews::isFileSystemFile(item));
  } catch (const std::exception&) { showStatus("cannot parse " + ShellViews::pathOf(item).string()); }
}

// Turns an exception from the import into status text, so one failing file does not stop the loop
// in importSelected. An empty destination and a missing one each get their own box, while an item
// that is no longer a file is passed over without a message.
void MainForm::importItem(QListWidgetItem* item) {
  const std::string path = ShellViews::pathOf(item).string();
  try {
    views_->setMarksShown(true);
    const std::string target = destination();
    std::error_code error;
    const bool exists = !target.empty() && stdfs::is_regular_file(target, error);
    if (exists && ShellViews::isFileSystemFile(item)) {
      std::string result;
      {
        ui::BusyCursor busy;
        result = ImportFile(path, target);
      }
      // A result brings its own leading CR LF, so an empty line parts the entries: the first
      // import gives "Messages:\r\n\r\nSaved a.mrs to ...". The empty result of a failed import
      // adds a single CR LF and still replaces the help text.
      setLog((logStarted_ ? log_ : std::string("Messages:")) + "\r\n" + result);
      logStarted_ = true;
      // Depends on the exact start of ImportResult's text, so the two must change together.
      // "\r\nNot saved ..." and an empty result leave the file unmarked.
      if (result.starts_with("\r\nSaved ")) views_->mark(item);
    } else if (target.empty()) {
      ui::msgBox("Please select or create a destination database before importing files", ui::vbOKOnly);
    } else if (!exists) {
      ui::msgBox("The destination database '" + target + "' does not exist.\r\nPlease correct before importing data.",
                 ui::vbExclamation);
    }
  } catch (const std::exception& e) { showStatus("Import of " + path + " failed: " + descriptionOf(e)); }
}

// An exception while the engine or serializer is created passes on to importItem and ends up in
// the status bar. Errors from the import itself are shown in a box here and give an empty result.
std::string MainForm::ImportFile(const std::string& file, const std::string& destination) {
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  if (!serializer_) serializer_ = com::createObject<_EDocSerializer2>("Serdalon.EDocSerializer2");
  // Each pointer is fetched only while it is null, so after a failure the next import tries again
  // for what is still lacking. The catch leaves workspace_ null, which the test below reports.
  try {
    if (!veltrane_) veltrane_ = com::createObject<_Veltrane>("Serdalon.Veltrane");
    if (!workspace_) COM_CHECK(veltrane_->GetVeltraneWorkspace(workspace_.out()));
  } catch (const std::exception&) { workspace_.reset(); }
  if (!workspace_) {
    ui::msgBox("Sorry, unable to locate system database for manipulating databases", ui::vbCritical);
    return {};
  }
  std::string result;
  // Declared outside the try so that it can be closed after success and failure alike; it is still
  // null when the import or the opening failed.
  com::ComPtr<Database> db;
  try {
    com::ComPtr<IEDoc> doc;
    // The file is read before the database is opened, so a file that fails to import never touches
    // the destination.
    COM_CHECK(engine->ImportSpectra(com::Bstr(file), FileTypeUnspecified, doc.out()));
    COM_CHECK(workspace_->OpenDatabase(com::Bstr(destination), com::Variant::missing(), com::Variant::missing(),
                                       com::Variant::missing(), db.out()));
    // A document without a path of its own gets the imported file's, before the save so that the
    // serializer sees it.
    if (docPath(doc.get()).empty()) COM_CHECK(doc->put_DocPath(com::Bstr(file)));
    // The serializer can replace this string through the pointer, so Detach gives up ownership and
    // attach takes it back from whatever is there afterwards. The attach stands before COM_CHECK
    // so that the string is freed even when the check throws.
    BSTR message = com::Bstr("").Detach();
    LONG docId = 0;
    const HRESULT saved = serializer_->SaveZuziviImport(db.get(), doc.get(), &message, &docId);
    const std::string reason = com::Bstr::attach(message).str();
    COM_CHECK(saved);
    result = legacin::ImportResult(file, databaseName(db.get()), docId, reason, doc.get());
  } catch (const std::exception& e) { ui::msgBox("Error occurred: " + descriptionOf(e), ui::vbInformation); }
  if (db) db->Close();
  return result;
}

void MainForm::importSelected() {
  views_->setMarksShown(true);
  // selectedItems returns its own vector, so deselecting inside the loop does not disturb it. A
  // file is deselected after its turn whether or not it was saved; the marks tell which were.
  for (QListWidgetItem* item : views_->selectedItems()) {
    importItem(item);
    views_->setSelected(item, false);
  }
  cmdImport_->setEnabled(false);
}

void MainForm::selectAll() {
  for (int i = 0; i < views_->itemCount(); ++i) views_->setSelected(views_->item(i), true);
  // Must follow the loop: selecting a file runs fileItemSelected, which turns the button off while
  // there is no destination. importItem then asks for one.
  cmdImport_->setEnabled(true);
}

void MainForm::clearAll() {
  // Hides the marks without erasing them; the next import shows them again for files still listed.
  views_->setMarksShown(false);
  for (int i = 0; i < views_->itemCount(); ++i) views_->setSelected(views_->item(i), false);
  cmdImport_->setEnabled(false);
}

void MainForm::browse() {
  try {
    if (!dialog_) {
      dialog_ = new MdbSelectDlg(startFolder_);
      // setParent with the parent alone would clear the window flag and embed the dialog in this
      // form, so Qt::Window is passed along.
      dialog_->setParent(this, dialog_->windowFlags() | Qt::Window);
    }
    dialog_->show(true, this);
    // Empty after Cancel, which leaves the former destination in place.
    if (dialog_->FileName().empty()) return;
    EdtDstPath_->setText(QString::fromStdString(dialog_->FileName()));
    const auto selected = views_->selectedItems();
    if (!selected.empty()) fileItemSelected(selected.front());
  } catch (const std::exception&) {}
}

void MainForm::newDatabase() {
  ui::FileRequest request;
  request.title = "Create new destination database";
  request.filter = "database (*.mdb)|*.mdb";
  request.defaultExtension = "mdb";
  request.initialFolder = fs::dataFolder().string();
  request.fileName = "*.mdb";
  const std::optional<std::string> chosen = ui::dialogs().openFile(request);
  if (!chosen) return;
  try {
    // The destination changes only after a finished copy; keeping an existing file or an error
    // leaves the box as it was.
    if (NewProjectDatabase(*chosen)) EdtDstPath_->setText(QString::fromStdString(*chosen));
  } catch (const std::exception& e) { ui::msgBox("Error creating new database: " + descriptionOf(e), ui::vbOKOnly); }
}

bool MainForm::NewProjectDatabase(const std::string& path) {
  // The template is looked up first, so a missing one is reported before the user is asked about
  // overwriting.
  const stdfs::path source = fs::findCaseInsensitive(fs::programFolder() / "VornTemplate.mdb");
  std::error_code error;
  if (!stdfs::is_regular_file(source, error))
    throw com::vbError(53, "Legacin", "File not found: '" + source.string() + "'");
  if (stdfs::exists(path, error) &&
      ui::msgBox("File " + path + " already exists. Overwrite ?", ui::vbOKCancel | ui::vbExclamation) == ui::vbCancel)
    return false;
  copyTemplate(source, path);
  return true;
}

// Ends with false at the first subfolder or file with another extension; an empty folder never
// enters the loop and gives true. "A.REG" counts as a region file, but a file named just ".reg"
// has an empty extension and makes the answer false.
bool MainForm::IsMrsRegionFolder(const stdfs::path& folder) {
  for (const stdfs::directory_entry& entry : stdfs::directory_iterator(folder)) {
    if (entry.is_directory()) return false;
    std::string extension = entry.path().extension().string();
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // be, hence the unsigned char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".reg") return false;
  }
  return true;
}

}  // namespace legacin
