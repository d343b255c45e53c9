/*
 * Asks for a database file and lists the table names that qryUniqueTables returns, one top-level
 * node each, with the prefix that the base class uses for marks. Cancelling, a missing file or a
 * database that fails to open shows a message and unloads the window, without a second try.
 */
#include "vorndialogs/ImportTables.h"

#include <filesystem>

#include "dao/Field.h"
#include "dao/Recordset.h"
#include "ui/DialogService.h"

namespace vorndialogs {

ImportTables::ImportTables() : ImportForm("ImportTables", "Import Tables") {
  connect(CopyBtn, &QPushButton::clicked, this, [this] { unload(); });
}

void ImportTables::formLoad() {
  const std::string name = ui::dialogs().openFile({.title = "Open", .filter = "*.mdb|*.mdb"}).value_or("");
  if (name.empty() || !std::filesystem::is_regular_file(name)) {
    ui::msgBox("No file selected.  Get operation aborted.");
    unload();
    return;
  }
  if (!(source_ = openDatabase(name))) {
    ui::msgBox(
        "The database you have selected can not be opened.  Either it is not a valid database or you may not "
        "have permission to use it.");
    unload();
    return;
  }
  sourcePath_ = name;
  fillList();
}

void ImportTables::fillList() {
  // Goes from the last node to the first, since removing a node moves the later ones down an
  // index.
  for (int i = TreeView1->topLevelItemCount() - 1; i >= 0; --i)
    TreeView1->removeNode(ui::KeyedTree::key(TreeView1->topLevelItem(i)));
  for (auto rows = source_->OpenRecordset("qryUniqueTables", dao::dbOpenSnapshot); !rows->Eof(); rows->MoveNext()) {
    // A row without a table name is no table.
    const com::Variant name = (*rows)["TableName"].Value();
    if (name.isNull()) continue;
    const QString table = QString::fromStdString(name.toString());
    TreeView1->addNode({}, "P" + table, "(-)" + table);
  }
}

}  // namespace vorndialogs
