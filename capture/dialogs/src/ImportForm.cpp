/*
 * Common ground of the import dialogs: a tree, a Copy and a Cancel button, and a mark kept in the
 * node text itself. A node reads "(-)Etch" or "(+)Etch"; marked and setMarked work on the
 * character at index 1 and label cuts the first three, so texts put into the tree need that
 * prefix. Copy is left for the derived dialog to connect.
 */
#include "vorndialogs/ImportForm.h"

#include <QKeyEvent>
#include <QStyle>

#include "Controls.h"
#include "dao/DBEngine.h"
#include "dao/Recordset.h"

namespace vorndialogs {

ImportForm::ImportForm(const char* name, const char* caption) : ui::Form(name) {
  using namespace controls;
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(340, 400);
  TreeView1 = placed(new ui::KeyedTree(this), "TreeView1", {8, 8, 324, 340});
  TreeView1->setHeaderHidden(true);
  TreeView1->installEventFilter(this);
  CopyBtn = button(this, "CopyBtn", "&Copy", {150, 360, 85, 30});
  CopyBtn->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  Cancelbtn = button(this, "Cancelbtn", "C&ancel", {245, 360, 85, 30});
  Cancelbtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  connect(Cancelbtn, &QPushButton::clicked, this, [this] { unload(); });
}

bool ImportForm::marked(const QTreeWidgetItem* node) { return node->text(0).mid(1, 1) == "+"; }

void ImportForm::setMarked(QTreeWidgetItem* node, bool mark) {
  QString text = node->text(0);
  text.replace(1, 1, mark ? "+" : "-");
  node->setText(0, text);
}

std::string ImportForm::label(const QTreeWidgetItem* node) { return node->text(0).mid(3).toStdString(); }

// Space toggles the selected node's mark and goes no further.
bool ImportForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    // With no current node the key press is still swallowed, so the tree does not see it.
    if (QTreeWidgetItem* node = TreeView1->currentItem()) setMarked(node, !marked(node));
    return true;
  }
  return ui::Form::eventFilter(watched, event);
}

std::shared_ptr<dao::Database> ImportForm::openDatabase(const std::string& path) {
  try {
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    // Opening this table is the test for a project database: a file that opens but lacks it throws
    // here and gives null, like one that does not open.
    db->OpenRecordset("tblDBDesc")->Close();
    return db;
  } catch (const std::exception&) { return nullptr; }
}

}  // namespace vorndialogs
