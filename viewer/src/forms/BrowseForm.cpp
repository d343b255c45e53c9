/*
 * Lists the projects and experiments of a database in a tree and keeps the user's choice in public
 * fields. A changed path leads to FillList, which clears the tree, lets fill read the query and
 * reports failures in a message box. Clicking a node copies its data to proj, exp and desc, and
 * the two buttons only hide the window and set exitflag. The remembered path, olddbname, is what
 * decides whether a new path is worth another read.
 */
#include "BrowseForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <set>

#include "LoadSaveDoc.h"
#include "Placed.h"
#include "dao/Constants.h"
#include "dao/DBEngine.h"
#include "ui/DialogService.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vb/Strings.h"

namespace viewer {
namespace {

constexpr int keyRole = Qt::UserRole;
constexpr int tagRole = Qt::UserRole + 1;
// Counted in bytes of the UTF-8 text, without the leading key letter.
constexpr std::size_t longestProject = 150;

std::string rightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool sameText(const std::string& a, const std::string& b) { return vb::LCase(a) == vb::LCase(b); }

std::string textOf(const com::Variant& value) { return value.isNull() ? std::string() : value.toString(); }

}  // namespace

BrowseForm::BrowseForm() : ui::Form("frmbrowse") {
  setWindowTitle("Browse for experiment.");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(4935, 3810);
  auto* label = placed(new QLabel("Project Database:", this), "Label1", 120, 105, 1455, 225);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  dbname_ = placed(new QLineEdit(this), "dbname", 1605, 60, 2850, 315);
  browse_ = placed(new QToolButton(this), "DbBrowse", 4470, 30, 330, 345);
  browse_->setText("...");
  tree_ = placed(new QTreeWidget(this), "TreeView1", 60, 555, 4785, 2400);
  tree_->setHeaderHidden(true);
  cancel_ = placed(new QPushButton("&Cancel", this), "Cancelbtn", 2760, 3150, 900, 645);
  paste_ = placed(new QPushButton("&Paste", this), "PasteBtn", 3750, 3150, 900, 645);
  dbname_->installEventFilter(this);
  connect(browse_, &QToolButton::clicked, this, ui::guarded([this] {
            const auto chosen = ui::dialogs().openFile(
                {.title = "", .filter = "", .defaultExtension = ".mdb", .fileName = "*.mdb", .mustExist = true});
            dbname_->setText(QString::fromStdString(chosen.value_or("*.mdb")));
            FillList();
          }));
  connect(tree_, &QTreeWidget::itemClicked, this, ui::guarded([this](QTreeWidgetItem* node) { nodeClicked(node); }));
  connect(paste_, &QPushButton::clicked, this, ui::guarded([this] {
            hide();
            exitflag = 1;
          }));
  connect(cancel_, &QPushButton::clicked, this, ui::guarded([this] {
            hide();
            exitflag = 2;
          }));
}

void BrowseForm::setPrefix(const std::string& value) { prefix_ = checkedPrefix(com::Variant(value)); }

// The field is changed in any case; only the refill depends on the comparison with olddbname,
// which this method leaves as it was.
void BrowseForm::setDatabasePath(const std::string& value) {
  dbname_->setText(QString::fromStdString(value));
  if (!value.empty() && !sameText(value, olddbname)) FillList();
}

// Entering the field remembers its path and leaving it refills the tree if the path now differs by
// more than letter case. The event is still passed on, since the line edit needs it for its own
// focus handling.
bool BrowseForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbname_ && event->type() == QEvent::FocusIn) olddbname = DatabasePath();
  if (watched == dbname_ && event->type() == QEvent::FocusOut && !sameText(DatabasePath(), olddbname))
    ui::runGuarded([&] { FillList(); });
  return ui::Form::eventFilter(watched, event);
}

void BrowseForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) olddbname = DatabasePath();
  ui::Form::changeEvent(event);
}

void BrowseForm::FillList() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  tree_->clear();
  try {
    fill();
  } catch (const std::exception& error) {
    // Clears the thread's pending COM error object, so that a later caller does not pick up an
    // error already reported here.
    SetErrorInfo(0, nullptr);
    // Override cursors stack, so the one set above needs one restore on either way out. Here it
    // comes before the message box, which would otherwise show under the wait cursor.
    QApplication::restoreOverrideCursor();
    ui::msgBox("An error occured while trying to access project database: " + DatabasePath() + ".  The error was '" +
               errorText(error) + "'.");
    return;
  }
  QApplication::restoreOverrideCursor();
}

// The database is opened by its full path; the process's working folder stays where it is.
void BrowseForm::fill() {
  if (DatabasePath().empty()) return;
  auto db = dao::DBEngine::instance().OpenDatabase(DatabasePath());
  // The prefix selects the stored query: "" opens qryListProjects and "RAW" opens
  // qryListRAWProjects.
  auto rows = db->QueryDefs("qryList" + prefix_ + "Projects")->OpenRecordset(dao::dbOpenDynaset);
  std::set<std::string> keys;
  const auto addNode = [&](QTreeWidgetItem* node, const std::string& key) {
    // A repeated key raises an error that ends the whole fill and reaches the handler in FillList;
    // nodes added until then stay in the tree. The letters P and E keep a project and an
    // experiment with the same text apart.
    if (!keys.insert(key).second) throw com::vbError(35602, "TreeView1", "Key is not unique in collection");
    node->setData(0, keyRole, QString::fromStdString(key));
  };
  const auto addExperiment = [&](QTreeWidgetItem* project) {
    auto* node =
        new QTreeWidgetItem(project, {QString::fromStdString(textOf(rows->Fields("experiment name")->Value()))});
    addNode(node, "E" + rows->Fields("firstofID")->Value().changedTo(VT_BSTR).toString());
    const com::Variant comment = rows->Fields("Experiment Comment")->Value();
    node->setData(0, tagRole, comment.isNull() ? QVariant() : QVariant(QString::fromStdString(comment.toString())));
  };
  // MoveFirst needs a record, so an empty result ends here with an empty tree.
  if (rows->Bof() && rows->Eof()) return;
  rows->MoveFirst();
  std::string remembered = rightTrimmed(textOf(rows->Fields("project name")->Value()));
  // Each outer pass opens a project node, and the inner loop takes the following rows with the
  // same name, ignoring case and trailing spaces. Rows "Alpha", "alpha ", "Beta" give two nodes,
  // the first with both experiments. Rows of a project must therefore be adjacent: an "Alpha"
  // after "Beta" would repeat the key "PAlpha" and raise.
  while (!rows->Eof()) {
    const std::string project = textOf(rows->Fields("project name")->Value());
    auto* node = new QTreeWidgetItem(tree_, {QString::fromStdString(project)});
    addNode(node, "P" + project);
    // A null experiment name stands for a project without experiments, which gets a node with no
    // children.
    if (!rows->Fields("experiment name")->Value().isNull()) addExperiment(node);
    remembered = rightTrimmed(project);
    rows->MoveNext();
    while (!rows->Eof() && sameText(rightTrimmed(textOf(rows->Fields("project name")->Value())), remembered)) {
      addExperiment(node);
      rows->MoveNext();
    }
  }
}

void BrowseForm::nodeClicked(QTreeWidgetItem* node) {
  if (!node) return;
  const std::string key = node->data(0, keyRole).toString().toStdString();
  if (key.empty()) return;
  if (key[0] == 'P' || key[0] == 'p') {
    // Drops the key letter, so "PAlpha" gives "Alpha"; exp and desc keep their earlier values.
    proj = key.substr(1, longestProject);
  } else if (key[0] == 'E' || key[0] == 'e') {
    exp = node->text(0).toStdString();
    const QVariant tag = node->data(0, tagRole);
    desc = tag.isNull() ? std::string() : tag.toString().toStdString();
    // An experiment's key holds only its identifier, so the project name comes from the parent
    // node's key.
    if (node->parent()) proj = node->parent()->data(0, keyRole).toString().toStdString().substr(1, longestProject);
  }
}

}  // namespace viewer
