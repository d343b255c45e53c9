#pragma once
// The frame of the import dialogs: a tree of nodes marked and unmarked by the space key, "&Copy"
// and "C&ancel", and the other project database, opened as the dialog loads.
#include <QPushButton>
#include <memory>
#include <string>

#include "dao/Database.h"
#include "ui/Form.h"
#include "ui/KeyedTree.h"

namespace vorndialogs {

class ImportForm : public ui::Form {
 public:
  ImportForm(const char* name, const char* caption);

  // A node's mark: the second character of its text.
  static bool marked(const QTreeWidgetItem* node);
  static void setMarked(QTreeWidgetItem* node, bool mark);
  // The node's text without its mark.
  static std::string label(const QTreeWidgetItem* node);

  ui::KeyedTree* TreeView1;
  QPushButton *CopyBtn, *Cancelbtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The database at `path` with its table "tblDBDesc", or null when it cannot be opened.
  static std::shared_ptr<dao::Database> openDatabase(const std::string& path);

  std::shared_ptr<dao::Database> source_;
  std::string sourcePath_;
};

}  // namespace vorndialogs
