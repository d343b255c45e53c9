#pragma once
// "Bowse for experiment.": the recipes of a project database as a tree, categories ("P" +
// category) above recipes ("E" + ID), each tagged with a recipe row's ID. Paste and Cancel only
// hide it; its caller reads exitflag and the selected node.
#include <QLabel>
#include <QPushButton>
#include <string>

#include "ui/Form.h"
#include "ui/KeyedTree.h"
#include "ui/TextBox.h"

namespace vorndialogs {

class frmrecipebrowse final : public ui::Form {
 public:
  static constexpr short kPaste = 1;
  static constexpr short kCancel = 2;

  frmrecipebrowse();

  std::string DatabasePath() const;
  // Stores the path and, when it is not empty, fills the tree from that database.
  void DatabasePath(const std::string& path);
  // Fills the tree from the database named in dbname; a failure is shown and keeps the nodes
  // added before it.
  void FillList();

  short exitflag = 0;
  std::string olddbname;

  QLabel* Label1;
  ui::TextBox* dbname;
  QPushButton* DbBrowse;
  ui::KeyedTree* TreeView1;
  QPushButton* PasteBtn;
  QPushButton* Cancelbtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fill();
  void end(short flag);
};

}  // namespace vorndialogs
