#pragma once
// The project tree: the categories of the current project database with their recipes (Recipe
// view) or with the experiments saved with a script copy (Experiment view). A click loads the
// recipe, a label edit renames, Delete deletes and a drop copies a recipe into a category.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "ui/ImageList.h"
#include "ui/KeyedTree.h"
#include "ui/OptionArray.h"
#include "vorncore/DocumentControlPort.h"
#include "vorncore/MainWindowPort.h"
#include "vorncore/ProgramDatabase.h"
#include "vorncore/ScriptPort.h"

namespace dao {
class Recordset;
}

namespace vorncap {

struct ProjectTreeParts {
  ui::KeyedTree& tree;
  // 0 "Recipe", 1 "Experiment".
  ui::OptionArray& recipeView;
  vorncore::ProgramDatabases& databases;
  vorncore::MainWindowPort& window;
  vorncore::DocumentControlPort& documents;
  vorncore::ScriptPort& script;
  // Empties the recipe's name fields when the view changes; shows them again after the working
  // copy was renamed.
  std::function<void()> clearNameFields;
  std::function<void()> showNameFields;
};

class ProjectTree : public QObject {
 public:
  explicit ProjectTree(ProjectTreeParts parts);
  ~ProjectTree() override;

  void FillList();
  void SetTreeProject(const std::string& saved, const std::string& project, const std::string& experiment);
  // The recordset the nodes were built from; their tags are its row positions.
  std::shared_ptr<dao::Recordset> ProjectsDB() const { return rows_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool experimentView() const { return parts_.recipeView.value() == 1; }
  void fill();
  // A copy of the tree's recordset on the node's row.
  std::shared_ptr<dao::Recordset> rowOf(const QTreeWidgetItem* node) const;
  void nodeClick(QTreeWidgetItem* node);
  void afterLabelEdit(QTreeWidgetItem* node, const QString& text, bool& cancel);
  bool renameRecipe(const QTreeWidgetItem* node, const std::string& name);
  bool renameCategory(const QTreeWidgetItem* node, const std::string& name);
  void deleteNode();
  void deleteRecipes(const char* field, const com::Variant& value);
  void dragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
  void viewClick();

  ProjectTreeParts parts_;
  ui::ImageList images_;
  std::shared_ptr<dao::Recordset> rows_;
  bool SelectingTreeNode = false;
};

}  // namespace vorncap
