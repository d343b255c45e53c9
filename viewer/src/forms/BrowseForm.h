#pragma once
// "Browse for experiment.": the projects of a project database and their experiments as a
// tree; the caller reads the choice and the button that closed the window.
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <string>

#include "ui/Form.h"

namespace viewer {

class BrowseForm : public ui::Form {
 public:
  BrowseForm();

  // 1 after "&Paste", 2 after "&Cancel"; kept until set again.
  int exitflag = 0;
  std::string proj;
  std::string exp;
  std::string desc;
  std::string olddbname;

  const std::string& prefix() const { return prefix_; }
  // "", "RAW" or "Raw" in any case; anything else is refused.
  void setPrefix(const std::string& value);
  std::string DatabasePath() const { return dbname_->text().toStdString(); }
  // Fills the tree again when the path differs from the remembered one and is not empty.
  void setDatabasePath(const std::string& value);
  void FillList();

  QLineEdit& dbname() { return *dbname_; }
  QToolButton& dbBrowse() { return *browse_; }
  QTreeWidget& treeView() { return *tree_; }
  QPushButton& pasteButton() { return *paste_; }
  QPushButton& cancelButton() { return *cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void nodeClicked(QTreeWidgetItem* node);
  void fill();

  std::string prefix_;
  QLineEdit* dbname_;
  QToolButton* browse_;
  QTreeWidget* tree_;
  QPushButton* cancel_;
  QPushButton* paste_;
};

}  // namespace viewer
