/*
 * Lets the user pick a recipe from a project database, shown as a tree of categories with their
 * recipes below. A caller clears exitflag, sets DatabasePath, which fills the tree, shows the
 * form, and reads exitflag once it is hidden. The tree is also refilled after another database is
 * chosen or the path box is left with a changed text.
 */
#include "vorndialogs/frmrecipebrowse.h"

#include <QEvent>

#include "Controls.h"
#include "RecipeRows.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "ui/BusyCursor.h"
#include "ui/SlotGuard.h"

namespace vorndialogs {
namespace {

// Null becomes empty text, so a recipe "Gold" without a description is listed as "Gold: ".
QString text(const com::Variant& value) {
  return value.isNull() ? QString() : QString::fromStdString(value.toString());
}

}  // namespace

frmrecipebrowse::frmrecipebrowse() : ui::Form("frmrecipebrowse") {
  setWindowTitle("Bowse for experiment.");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setFixedSize(420, 360);
  using namespace controls;
  Label1 = label(this, "Label1", "Project Database:", {8, 8, 120, 20});
  dbname = textBox(this, "dbname", {8, 28, 370, 22});
  DbBrowse = button(this, "DbBrowse", "...", {384, 27, 28, 24});
  TreeView1 = placed(new ui::KeyedTree(this), "TreeView1", {8, 58, 404, 254});
  TreeView1->setHeaderHidden(true);
  PasteBtn = button(this, "PasteBtn", "&Paste", {240, 322, 80, 28});
  Cancelbtn = button(this, "Cancelbtn", "&Cancel", {332, 322, 80, 28});
  dbname->installEventFilter(this);

  connect(PasteBtn, &QPushButton::clicked, this, [this] { end(kPaste); });
  connect(Cancelbtn, &QPushButton::clicked, this, [this] { end(kCancel); });
  connect(DbBrowse, &QPushButton::clicked, this, ui::guarded([this] {
            if (chooseDatabase(*dbname, false)) FillList();
          }));
}

std::string frmrecipebrowse::DatabasePath() const { return dbname->text().toStdString(); }

void frmrecipebrowse::DatabasePath(const std::string& path) {
  dbname->setText(QString::fromStdString(path));
  if (!path.empty()) FillList();
}

void frmrecipebrowse::FillList() {
  ui::BusyCursor busy;
  // Cleared before the database is touched, so an empty or unopenable path does not leave the
  // recipes of the former one on display.
  TreeView1->clearNodes();
  if (dbname->text().isEmpty()) return;
  try {
    fill();
  } catch (const std::exception& e) {
    ui::msgBox("An error occured while trying to access project database: " + DatabasePath() + ".  The error was '" +
                   errorText(e) + "'.",
               ui::vbOKOnly);
  }
}

// Reads the query in one pass, starting a node whenever the category changes. Rows (1, Films,
// Gold) and (2, Films, Silver) give node "PFilms" with children "E1" and "E2"; the prefixes keep
// category and recipe keys apart.
void frmrecipebrowse::fill() {
  auto db = dao::DBEngine::instance().OpenDatabase(DatabasePath(), false, true);
  auto rows = db->OpenRecordset("qryrecipelist");
  auto addRecipe = [&](const QString& categoryKey) {
    const QString id = text((*rows)["ID"].Value());
    TreeView1->addNode(categoryKey, "E" + id,
                       text((*rows)["experiment name"].Value()) + ": " + text((*rows)["experiment desc"].Value()), id);
  };
  while (!rows->Eof()) {
    const QString category = text((*rows)["project name"].Value());
    const QString key = "P" + category;
    TreeView1->addNode({}, key, category, text((*rows)["ID"].Value()));
    // A null name marks a category without a recipe on this row, so its node gets no child from
    // it.
    if (!(*rows)["experiment name"].Value().isNull()) addRecipe(key);
    rows->MoveNext();
    // The rows of one category follow each other; letter case tells categories apart.
    while (!rows->Eof() && text((*rows)["project name"].Value()) == category) {
      addRecipe(key);
      rows->MoveNext();
    }
  }
}

void frmrecipebrowse::end(short flag) {
  exitflag = flag;
  hide();
}

// FocusIn remembers the path and FocusOut compares with it, so merely tabbing through the box does
// not reopen the database. The event is passed on in both cases, so the box keeps its normal
// behaviour.
bool frmrecipebrowse::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbname) {
    if (event->type() == QEvent::FocusIn) olddbname = DatabasePath();
    if (event->type() == QEvent::FocusOut && DatabasePath() != olddbname) ui::runGuarded([this] { FillList(); });
  }
  return ui::Form::eventFilter(watched, event);
}

void frmrecipebrowse::changeEvent(QEvent* event) {
  // The text can also be set from code without a FocusIn, so activation takes the current path as
  // the one to compare with.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) olddbname = DatabasePath();
  ui::Form::changeEvent(event);
}

void frmrecipebrowse::showEvent(QShowEvent* event) {
  if (QWidget* owner = parentWidget()) {
    QRect frame(QPoint(), size());
    // For an owner centred at (600, 500), the 420 by 360 form lands at (391, 321).
    frame.moveCenter(owner->geometry().center());
    QWidget::move(frame.topLeft());
  }
  ui::Form::showEvent(event);
}

}  // namespace vorndialogs
