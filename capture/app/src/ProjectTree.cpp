/*
 * Shows the project database as a two-level tree and turns clicks, label edits, drops and the
 * Delete key into work on its rows. fill() keeps the recordset it read in rows_ and gives each
 * node its row position as tag; rowOf() leads from a node back to its row, so nodes and rows_
 * belong together and are replaced together. Node keys begin with P for a category and with E for
 * an entry below it, and the handlers branch on that letter. The option array selects the view,
 * which decides the query, the column names and which edits are allowed.
 */
#include "ProjectTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "ui/BusyCursor.h"
#include "ui/DialogService.h"
#include "ui/KeyPreview.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "vorncore/BoundQuery.h"
#include "vorncore/RecipeCopy.h"

namespace vorncap {
namespace {

// The Windows virtual-key code, not Qt's key value; eventFilter() converts the Qt key before
// comparing.
constexpr int kDeleteKey = 46;

// The two queries name their category and entry columns differently, so shared code reads them
// through this table.
struct View {
  const char* query;
  const char* project;
  const char* experiment;
};
constexpr View kRecipeView{"qryprojects", "project name", "experiment name"};
constexpr View kExperimentView{"qrytblSavedExperiment", "cproject name", "cexperiment name"};

// Null and Empty both become "", so a missing name can be compared like any other text.
std::string textOf(const com::Variant& value) { return value.isNull() || value.isEmpty() ? "" : value.toString(); }
QString qtext(const com::Variant& value) { return QString::fromStdString(textOf(value)); }

void report(const std::exception& failure) { ui::msgBox(failure.what(), ui::vbExclamation); }

}  // namespace

ProjectTree::ProjectTree(ProjectTreeParts parts) : parts_(std::move(parts)) {
  const QStyle* style = QApplication::style();
  // The order of adding matters: fill() refers to the images by number, 1 for a category and 2 for
  // an entry below it.
  images_.add("project", style->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16));
  images_.add("recipe", style->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16));
  auto& tree = parts_.tree;
  tree.setImageList(&images_);
  tree.installEventFilter(this);
  connect(&tree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* node) { ui::runGuarded([&] { nodeClick(node); }); });
  // The cancel flag comes by reference and is read after the signal returns, so this slot must run
  // directly within the emit and not through a queued connection.
  connect(&tree, &ui::KeyedTree::afterLabelEdit, this,
          [this](QTreeWidgetItem* node, const QString& text, bool& cancel) {
            ui::runGuarded([&] { afterLabelEdit(node, text, cancel); });
          });
  connect(&tree, &ui::KeyedTree::dragDrop, this, [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    ui::runGuarded([&] { dragDrop(dragged, target); });
  });
  connect(&parts_.recipeView, &ui::OptionArray::click, this, [this](int) { ui::runGuarded([&] { viewClick(); }); });
}

// The image list is a member and is destroyed right after this body, while the tree is only
// referenced and may live on. The tree must drop its pointer first.
ProjectTree::~ProjectTree() { parts_.tree.setImageList(nullptr); }

void ProjectTree::FillList() {
  const std::string& path = parts_.databases.CurrentProjectDbPath;
  // Without a project path the old nodes are left standing.
  if (path.empty()) return;
  ui::BusyCursor busy;
  try {
    fill();
  } catch (const std::exception& failure) {
    // The failure ends here and callers are not told. Nodes added before it stay in the tree.
    ui::msgBox("An error occured while trying to access project database: " + path + ".  The error was '" +
               failure.what() + "'.");
  }
}

// Rows of one category come together; the Experiment view makes one node of a run of rows
// with the same experiment name.
void ProjectTree::fill() {
  auto& tree = parts_.tree;
  // The old nodes go before rows_ is replaced, since their tags are positions in the old
  // recordset.
  tree.clearNodes();
  auto& db = *parts_.databases.CurrentProjectDb;
  // Runs on every refill and before the rows are opened, so that whatever it changes is already in
  // them.
  db.QueryDefs("qryCreateExperimentDefaults")->Execute();
  const View& view = experimentView() ? kExperimentView : kRecipeView;
  rows_ = db.OpenRecordset(view.query, dao::dbOpenDynaset);
  auto& rows = *rows_;
  long position = 0;  // of the current row
  // Row and counter must move together, as the counter becomes the node's tag. It starts at 0
  // because DAO's AbsolutePosition is zero-based.
  const auto next = [&] {
    rows.MoveNext();
    ++position;
  };
  const auto addExperiment = [&](const QString& projectKey) {
    auto* node = tree.addNode(projectKey, "E" + qtext(rows["ID"].Value()), qtext(rows[view.experiment].Value()),
                              QString::number(position));
    tree.setNodeImages(node, 2);
  };
  // The outer loop takes the first row of a category and the inner loop the rest of it. With rows
  // (A, x), (A, x), (A, y), (B, Null) at positions 0 to 3, the Experiment view gives A tag 0 with
  // x at 0 and y at 2, and B tag 3 without children. The Recipe view gives the second x a node of
  // its own with tag 1.
  while (!rows.Eof()) {
    const std::string project = textOf(rows[view.project].Value());
    const QString projectKey = "P" + QString::fromStdString(project);
    auto* node = tree.addNode({}, projectKey, QString::fromStdString(project), QString::number(position));
    tree.setNodeImages(node, 1);
    if (!rows[view.experiment].Value().isNull()) addExperiment(projectKey);
    std::string experiment = textOf(rows[view.experiment].Value());
    next();
    while (!rows.Eof() && ui::equalNoCase(textOf(rows[view.project].Value()), project)) {
      const std::string name = textOf(rows[view.experiment].Value());
      if (!experimentView() || !ui::equalNoCase(name, experiment)) {
        addExperiment(projectKey);
        experiment = name;
      }
      next();
    }
  }
}

void ProjectTree::SetTreeProject(const std::string& saved, const std::string& project, const std::string& experiment) {
  // Only "false", in any letter case, means the Recipe view; every other text selects the
  // Experiment view.
  const int view = ui::equalNoCase(saved, "false") ? 0 : 1;
  if (parts_.recipeView.value() != view) parts_.recipeView.setValue(view);
  // Keeps nodeClick() from loading a script while the tree is rebuilt and the node selected. It is
  // cleared again at the end of the method.
  SelectingTreeNode = true;
  FillList();
  QTreeWidgetItem* match = nullptr;
  for (QTreeWidgetItemIterator it(&parts_.tree); *it && !match; ++it) {
    QTreeWidgetItem* node = *it;
    // The category is compared as well, because the same recipe name may occur in several
    // categories. The first match ends the loop.
    if (ui::KeyedTree::key(node).startsWith('E') && node->parent() &&
        ui::equalNoCase(node->text(0).toStdString(), experiment) &&
        ui::equalNoCase(node->parent()->text(0).toStdString(), project))
      match = node;
  }
  if (!match) {
    FillList();
  } else {
    match->parent()->setExpanded(true);
    parts_.tree.scrollToItem(match);
    parts_.tree.setCurrentItem(match);
  }
  SelectingTreeNode = false;
}

std::shared_ptr<dao::Recordset> ProjectTree::rowOf(const QTreeWidgetItem* node) const {
  // A DAO clone has a current record of its own, so positioning it leaves rows_ and other clones
  // where they are. The tag fits only the recordset of the last fill.
  auto row = rows_->Clone();
  row->AbsolutePosition(ui::KeyedTree::tag(node).toLong());
  return row;
}

void ProjectTree::nodeClick(QTreeWidgetItem* node) {
  // A node with children loads nothing. The rows_ test covers the time before the first fill.
  if (SelectingTreeNode || !node || !rows_ || node->childCount() > 0) return;
  auto row = rowOf(node);
  const View& view = experimentView() ? kExperimentView : kRecipeView;
  ui::BusyCursor busy;
  parts_.window.stateEngine("LoadNewScript",
                            {com::Variant(parts_.databases.CurrentProjectDb->Name()), (*row)[view.project].Value(),
                             (*row)[view.experiment].Value(), com::Variant(experimentView())});
}

// Saved experiments keep their names: labels are edited in the Recipe view only.
void ProjectTree::afterLabelEdit(QTreeWidgetItem* node, const QString& text, bool& cancel) {
  // Refusal is the default: an early return or an exception puts the old label back, and only a
  // completed rename lets the new text stand.
  cancel = true;
  if (!node || !rows_ || experimentView() || text.isEmpty()) return;
  try {
    const std::string name = text.toStdString();
    cancel = ui::KeyedTree::key(node).startsWith('P') ? !renameCategory(node, name) : !renameRecipe(node, name);
  } catch (const std::exception& failure) { report(failure); }
}

// The recipe row the node stands for, through the working copy when it is that recipe.
bool ProjectTree::renameRecipe(const QTreeWidgetItem* node, const std::string& name) {
  auto row = rowOf(node);
  const com::Variant id = (*row)["ID"].Value();
  const com::Variant project = (*row)["project name"].Value();
  auto& db = *parts_.databases.CurrentProjectDb;
  // The recipe's own ID is left out of the search, so changing only the letter case of its name,
  // such as "Blank" to "blank", is no clash with itself.
  auto clash = vorncore::boundQuery(db,
                                    "PARAMETERS p1 Text, p2 Text, p3 Long; SELECT ID FROM tblExperiment "
                                    "WHERE [project name] = p1 AND [experiment name] = p2 AND ID <> p3",
                                    {project, com::Variant(name), id})
                   ->OpenRecordset();
  if (!clash->Eof()) {
    ui::msgBox("This recipe name is already in use.  Please choose another.");
    return false;
  }
  std::string database, category, recipe, saved;
  parts_.script.GetNormalScripDetails(database, category, recipe, saved);
  // The Normal copy is this recipe only if database, category and name agree and it is not a saved
  // experiment. The rename then goes through changeScriptName() in place of the UPDATE below, and
  // its refusal restores the label.
  if (ui::equalNoCase(database, parts_.databases.CurrentProjectDbPath) && ui::equalNoCase(saved, "false") &&
      ui::equalNoCase(category, textOf(project)) &&
      ui::equalNoCase(recipe, textOf((*row)["experiment name"].Value()))) {
    if (!parts_.script.changeScriptName("Normal", "Exp", name)) return false;
    parts_.showNameFields();
    return true;
  }
  vorncore::boundQuery(db, "PARAMETERS p1 Text, p2 Long; UPDATE tblExperiment SET [experiment name] = p1 WHERE ID = p2",
                       {com::Variant(name), id})
      ->Execute();
  return true;
}

bool ProjectTree::renameCategory(const QTreeWidgetItem* node, const std::string& name) {
  // The node's tag is the category's first row, which is enough because the name is the same
  // throughout the category.
  const com::Variant old = (*rowOf(node))["project name"].Value();
  auto& db = *parts_.databases.CurrentProjectDb;
  auto used = vorncore::boundQuery(db, "PARAMETERS p1 Text; SELECT ID FROM tblExperiment WHERE [project name] = p1",
                                   {com::Variant(name)})
                  ->OpenRecordset();
  // Any recipe already filed under the new name refuses the rename, so two categories cannot be
  // merged this way.
  if (!used->Eof()) {
    ui::msgBox("This project name is already in use.  Please choose another.");
    return false;
  }
  // One statement moves all recipes of the category, so they change name together.
  vorncore::boundQuery(
      db, "PARAMETERS p1 Text, p2 Text; UPDATE tblExperiment SET [project name] = p1 WHERE [project name] = p2",
      {com::Variant(name), old})
      ->Execute();
  return true;
}

bool ProjectTree::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && ui::virtualKeyCode(static_cast<QKeyEvent*>(event)->key()) == kDeleteKey) {
    ui::runGuarded([&] { deleteNode(); });
    // Returning true consumes the key, so the tree does not handle Delete itself, even if the
    // question was answered with No.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void ProjectTree::deleteNode() {
  QTreeWidgetItem* node = parts_.tree.currentItem();
  if (!node || !rows_) return;
  const QChar kind = ui::KeyedTree::key(node).front();
  if (kind != 'P' && kind != 'E') return;
  const bool recipe = kind == 'E';
  const bool experiments = experimentView();
  const std::string question = experiments
                                   ? (recipe ? "Are you absolutly sure that you want to delete the this experiment?"
                                             : "Are you absolutly sure that you want to delete the entire project?")
                                   : (recipe ? "Are you sure you want to delete this recipe? "
                                             : "Are you sure you want to delete the entire category? ");
  if (ui::msgBox(question, ui::vbYesNo | (experiments ? ui::vbCritical : ui::vbQuestion)) != ui::vbYes) return;
  try {
    auto row = rowOf(node);
    const std::string& path = parts_.databases.CurrentProjectDbPath;
    // In the Recipe view an entry goes by its ID and a category by its name. In the Experiment
    // view the document control deletes by database path and names.
    if (!experiments)
      deleteRecipes(recipe ? "ID" : "[project name]", (*row)[recipe ? "ID" : "project name"].Value());
    else if (recipe)
      parts_.documents.killAnExperiment(path, textOf((*row)["cproject name"].Value()),
                                        textOf((*row)["cexperiment name"].Value()));
    else
      parts_.documents.killAProject(path, textOf((*row)["cproject name"].Value()));
  } catch (const std::exception& failure) { report(failure); }
  // Refilled after a failure too: once rows are gone, the positions in the remaining tags may no
  // longer fit.
  FillList();
}

// The recipes whose field holds the value, with their script rows, in one transaction.
void ProjectTree::deleteRecipes(const char* field, const com::Variant& value) {
  auto& db = *parts_.databases.CurrentProjectDb;
  // The declared parameter type has to suit the value: a string gives Text for a category name,
  // anything else gives Long for an ID.
  const std::string type = value.type() == VT_BSTR ? "Text" : "Long";
  // The field name becomes part of the SQL text, so callers must pass a fixed column name, with
  // brackets if it contains a space. The value itself travels as a parameter.
  const std::string match = std::string(" WHERE ") + field + " = p1";
  db.BeginTrans();
  try {
    // The script rows go first, because the subquery finds them through the recipes that the next
    // statement deletes.
    vorncore::boundQuery(db,
                         "PARAMETERS p1 " + type +
                             "; DELETE FROM tblExpList WHERE ExperimentLink IN (SELECT ID FROM tblExperiment" + match +
                             ")",
                         {value})
        ->Execute();
    vorncore::boundQuery(db, "PARAMETERS p1 " + type + "; DELETE FROM tblExperiment" + match, {value})->Execute();
    db.CommitTrans();
  } catch (...) {
    // Undoes both deletions, then passes the error on for deleteNode() to report.
    db.Rollback();
    throw;
  }
}

// Copies the dragged node's recipe, found by its ID, with its rows into the target's category.
void ProjectTree::dragDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
  if (!target || !dragged || !rows_ || experimentView()) return;
  // A drop on a recipe counts as a drop on its category.
  if (ui::KeyedTree::key(target).startsWith('E')) target = target->parent();
  try {
    auto source = rowOf(dragged);
    // A category without recipes has a row with a Null name, and there is nothing to copy.
    if ((*source)["experiment name"].Value().isNull()) return;
    const com::Variant sourceId = (*source)["ID"].Value();
    const com::Variant category = (*rowOf(target))["project name"].Value();
    auto& db = *parts_.databases.CurrentProjectDb;
    vorncore::CopyRecipe(db, db, sourceId, category);
  } catch (const std::exception& failure) { report(failure); }
  // Reached after a failed copy as well, though not after the early returns.
  parts_.window.LoadProject(parts_.databases.CurrentProjectDbPath);
  parts_.tree.expandAll();
}

void ProjectTree::viewClick() {
  FillList();
  parts_.clearNameFields();
}

}  // namespace vorncap
