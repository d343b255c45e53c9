// The import dialogs' lists over a foreign project database made from the input: one line per row
// (serializetesting/FuzzRows.h), e a recipe of tblExperiment, t a position table row; a line "r"
// gives the database a recipe query of its own that does not sort the categories. Each dialog loads
// without an error escaping; over the delivered query every recipe is listed under its category
// and no error is shown, and the tables' list shows each named table once (names apart only by case being one).
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "serializetesting/FuzzRows.h"
#include "testing/TempMachineRoot.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vb/Strings.h"
#include "vorndialogs/ImportDlg.h"
#include "vorndialogs/ImportTables.h"

namespace {

namespace stdfs = std::filesystem;
using serialize::fuzz::Table;
using vorndialogs::ImportForm;

const Table tables[] = {
    {'e', "tblExperiment", {"project name", "experiment name", "experiment desc"}},
    {'t', "tblPositionTabls", {"TableName", "Sort", "position"}},
};

constexpr const char* kUnsorted = "SELECT [project name], [experiment name], [experiment desc], ID FROM tblExperiment";

std::string textOf(const com::Variant& value) {
  return value.isNull() || value.isEmpty() ? std::string() : value.toString();
}

bool showed(const ui::ScriptedDialogs& dialogs, std::string_view text) {
  for (const auto& line : dialogs.transcript())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The form loaded on the source, the file dialog answered with it.
template <class Dialog>
Dialog& load(const char* name, const std::string& source, ui::ScriptedDialogs& dialogs) {
  dialogs.expectOpenFile("Open", source);
  try {
    return dynamic_cast<Dialog&>(ui::forms().load(name));
  } catch (const std::exception&) { std::abort(); }
}

void checkRecipes(const std::string& source, bool sorted, dao::Database& db) {
  std::size_t recipes = 0;
  for (auto rows = db.OpenRecordset("tblExperiment", dao::dbOpenSnapshot); !rows->Eof(); rows->MoveNext())
    recipes += !(*rows)["experiment name"].Value().isNull();
  ui::ScriptedDialogs dialogs;
  auto& dialog = load<vorndialogs::ImportDlg>("ImportDlg", source, dialogs);
  const bool failed = showed(dialogs, "An error occured while trying to access project database");
  if (sorted && failed) std::abort();
  std::size_t listed = 0;
  for (int c = 0; c < dialog.TreeView1->topLevelItemCount(); ++c) {
    const QTreeWidgetItem* category = dialog.TreeView1->topLevelItem(c);
    if (category->text(0).left(3) != "(-)") std::abort();
    for (int r = 0; r < category->childCount(); ++r, ++listed)
      if (category->child(r)->text(0).left(3) != "(-)") std::abort();
  }
  if (!failed && listed != recipes) std::abort();
  delete &dialog;
}

void checkTables(const std::string& source, dao::Database& db) {
  std::set<std::string> names, namesWithoutCase;
  for (auto rows = db.OpenRecordset("tblPositionTabls", dao::dbOpenSnapshot); !rows->Eof(); rows->MoveNext())
    if (const auto value = (*rows)["TableName"].Value(); !value.isNull()) {
      names.insert(textOf(value));
      namesWithoutCase.insert(vb::UCase(textOf(value)));
    }
  ui::ScriptedDialogs dialogs;
  auto& dialog = load<vorndialogs::ImportTables>("ImportTables", source, dialogs);
  // Names apart only by case are one table to the engine.
  std::set<std::string> listed;
  for (int c = 0; c < dialog.TreeView1->topLevelItemCount(); ++c) {
    const std::string name = ImportForm::label(dialog.TreeView1->topLevelItem(c));
    if (!names.contains(name) || !listed.insert(vb::UCase(name)).second) std::abort();
  }
  if (listed != namesWithoutCase) std::abort();
  delete &dialog;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  static int argc = 1;
  static char name[] = "ImportListsFuzz";
  static char* argv[] = {name, nullptr};
  static const bool offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
  static QApplication application(argc, argv);
  static const bool defined = [] {
    ui::forms().define("ImportDlg", [] { return new vorndialogs::ImportDlg({}); });
    ui::forms().define("ImportTables", [] { return new vorndialogs::ImportTables; });
    return true;
  }();
  (void)offscreen;
  (void)defined;
  const auto lines = serialize::fuzz::split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
  const stdfs::path file = machineRoot.path() / "foreign.mdb";
  stdfs::remove(file);
  stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "VornTemplate.mdb", file);
  bool sorted = true;
  {
    auto db = dao::DBEngine::instance().OpenDatabase(file.string());
    serialize::fuzz::addRows(*db, tables, lines);
    for (const auto line : lines)
      if (line == "r") sorted = false;
    if (!sorted) db->QueryDefs("qryprojects")->SQL(kUnsorted);
    checkRecipes(file.string(), sorted, *db);
    checkTables(file.string(), *db);
    db->Close();
  }
  return 0;
}
