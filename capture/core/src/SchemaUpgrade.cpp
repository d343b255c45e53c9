/*
 * Brings older databases up to the current schema: it adds missing numeric columns, widens text
 * fields, allows empty texts, renames a template type and trims names. UpgradeDatabases drives it,
 * first on the template database and then on the project, with each larger step guarded so that
 * one failure does not stop the next. The steps look at the present state before changing columns,
 * so running them on an upgraded database adds nothing twice.
 */
#include "vorncore/SchemaUpgrade.h"

#include <array>
#include <functional>
#include <vector>

#include "dao/Transaction.h"
#include "ui/DialogService.h"

namespace vorncore {
namespace {

// One Double column to add; the default is text because DAO takes a default as an expression.
struct AddedField {
  const char* table;
  const char* name;
  const char* defaultValue;
};

// Runs only when its test field is missing: adds the fields that are missing and fills the
// spectrum rows, as one transaction.
struct FieldGroup {
  const char* spectrumTable;
  const char* testField;
  std::vector<AddedField> fields;
  const char* fill;
};

// On a table without YOffset this adds both columns and sets every existing row to 0 and 1. If
// YOffset is there, nothing runs, even when YScale is missing.
const FieldGroup kRawOffsets{"RawDataSets",
                             "YOffset",
                             {{"RawDataSets", "YOffset", "0"}, {"RawDataSets", "YScale", "1"}},
                             "UPDATE RawDataSets SET YOffset = 0, YScale = 1;"};
const FieldGroup kReducedOffsets{"DataSets",
                                 "YOffset",
                                 {{"DataSets", "YOffset", "0"}, {"DataSets", "YScale", "1"}},
                                 "UPDATE DataSets SET YOffset = 0, YScale = 1;"};
// The group spans two tables: SrcEnergy in the spectrum table decides for the peak table's
// CrossSec too.
const FieldGroup kRawSource{
    "RawDataSets",
    "SrcEnergy",
    {{"RawDataSets", "SrcEnergy", "1486.6"}, {"RawDataSets", "SenFactorExp", "0.7"}, {"RawPeakList", "CrossSec", "0"}},
    "UPDATE RawDataSets SET SrcEnergy = 1486.6, SenFactorExp = 0.7;"};
const FieldGroup kReducedSource{
    "DataSets",
    "SrcEnergy",
    {{"DataSets", "SrcEnergy", "1486.6"}, {"DataSets", "SenFactorExp", "0.7"}, {"PeakList", "CrossSec", "0"}},
    "UPDATE DataSets SET SrcEnergy = 1486.6, SenFactorExp = 0.7;"};

void runGroup(dao::Database& db, const FieldGroup& group) {
  // Columns and fill are committed together, so finding the test field means the group has already
  // run, and values edited since are not overwritten by the fill.
  if (db.TableDefs(group.spectrumTable)->Fields().find(group.testField)) return;
  dao::inTransaction(db, [&] {
    for (const AddedField& added : group.fields) {
      auto table = db.TableDefs(added.table);
      // Appending a name that exists would fail and roll back the whole group.
      if (table->Fields().find(added.name)) continue;
      auto field = table->CreateField(added.name, dao::dbDouble);
      field->DefaultValue(com::Variant(added.defaultValue));
      table->Fields().Append(field);
    }
    // A default applies only to rows added later; existing rows need this update.
    db.Execute(group.fill);
  });
}

// A step that fails is skipped; the next one runs.
void guarded(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {}
}

void allowZeroLength(dao::Database& db, const char* table, const char* field) {
  db.TableDefs(table)->Fields(field)->AllowZeroLength(true);
}

// Leaves exactly one 'PT M' template named Default. One row is left as it is, none means a new row
// is added, and with several the first is kept and reset to the standard values.
void ensureDefaultPositionTable(dao::Database& db) {
  auto rs = db.OpenRecordset(
      "SELECT tblTemplate.* From tblTemplate WHERE (((tblTemplate.TemplateType)='PT M') AND "
      "((tblTemplate.TemplateName)='Default'));");
  long rows = 0;
  for (; !rs->Eof(); rs->MoveNext()) ++rows;
  if (rows == 1) return;
  if (rows == 0) {
    rs->AddNew();
  } else {
    ui::msgBox(
        "The Database contains more than one position table named [Default].  One Default table is being "
        "established.",
        ui::vbOKOnly);
    rs->MoveFirst();
    // Starts at the second row: with three rows, the second and third are deleted.
    for (rs->MoveNext(); !rs->Eof(); rs->MoveNext()) rs->Delete();
    // Deleted rows stay in the open set until it is queried again; afterwards the one kept row is
    // first.
    rs->Requery();
    rs->MoveFirst();
    rs->Edit();
  }
  const std::array<std::pair<const char*, com::Variant>, 9> values{{{"TemplateType", "PT M"},
                                                                    {"templateName", "Default"},
                                                                    {"default", true},
                                                                    {"Xms", "MM"},
                                                                    {"Yms", "MM"},
                                                                    {"Zms", "MM"},
                                                                    {"RMS", "DEG"},
                                                                    {"o1", "Recipe"},
                                                                    {"o2", "Positions"}}};
  // Both AddNew and Edit have opened an edit buffer by now, so the same values and the one Update
  // serve either case.
  for (const auto& [field, value] : values) rs->Fields(field)->Value(value);
  rs->Update();
}

}  // namespace

// The WHERE clause limits the update to rows that trimming would shorten: ' Al ' has length 4
// against 2 and is changed. Null gives a Null comparison and is skipped. The field is bracketed
// and may contain spaces; the table name is not, so it may not.
std::string BuildTrimUpdateSql(const std::string& table, const std::string& field) {
  return "UPDATE " + table + " SET " + table + ".[" + field + "] = (Trim([" + field + "])) " + "WHERE(Len([" + field +
         "])<>Len(Trim([" + field + "])));";
}

void TrimNameFields(dao::Database& db) {
  for (const char* table : {"tblSavedExperiment", "tblExperiment"})
    for (const char* field : {"CProject Name", "CExperiment Name", "Project Name", "Experiment Name"})
      db.Execute(BuildTrimUpdateSql(table, field));
}

// DAO cannot resize an existing field, so a wider one takes its place. With Xms at size 2 and 4
// wanted, Xms becomes Xms_tmp, a new Xms of size 4 is appended, the values are copied and Xms_tmp
// is deleted. Table and field names go into the SQL without brackets, so they must not need any.
void WidenTextField(dao::Database& db, const std::string& table, const std::string& field, long size,
                    const std::string& defaultValue) {
  if (db.TableDefs(table)->Fields(field)->Size() < size) {
    dao::inTransaction(db, [&] {
      auto def = db.TableDefs(table);
      std::string kept = field + "_tmp";
      // Renaming first frees the name for the new field while the old values stay readable.
      def->Fields(field)->Name(kept);
      def->Fields().Append(def->CreateField(field, dao::dbText, size));
      db.Execute("UPDATE " + table + " SET " + table + "." + field + " = " + table + "." + kept + ";");
      def->Fields().Delete(kept);
    });
  }
  // Set outside the size check, so a field that was already wide enough gets the default too.
  db.TableDefs(table)->Fields(field)->DefaultValue(com::Variant(defaultValue));
}

void UpgradePositionTables(dao::Database& db) {
  WidenTextField(db, "tblTemplate", "Xms", 4, "MM");
  WidenTextField(db, "tblTemplate", "Yms", 4, "MM");
  WidenTextField(db, "tblTemplate", "Zms", 4, "MM");
  WidenTextField(db, "tblTemplate", "Rms", 4, "DEG");
  allowZeroLength(db, "tblTemplate", "TemplateType");
  allowZeroLength(db, "tblExpList", "funcType");
  auto positions = db.TableDefs("tblPositionTabls");
  positions->Fields("position")->DefaultValue(com::Variant("1"));
  positions->Fields("position")->AllowZeroLength(true);
  positions->Fields("Recipe")->AllowZeroLength(true);
  positions->Fields("TableName")->AllowZeroLength(true);
  positions->Fields("Sort")->DefaultValue(com::Variant("1"));
  db.CreateQueryDef("",
                    "UPDATE tblTemplate SET tblTemplate.TemplateType = 'PT M' "
                    "WHERE (((tblTemplate.TemplateType)='PT Single')); ")
      ->Execute();
  db.CreateQueryDef("",
                    "UPDATE tblExpList SET tblExpList.funcType = 'PT M' "
                    "WHERE (((tblExpList.funcType)='PT Single')); ")
      ->Execute();
  // Has to follow the type update above: a Default row that was still 'PT Single' would not be
  // counted, and a second one would be added.
  ensureDefaultPositionTable(db);
}

// Returns false only when the workspace or the project cannot be opened. A failed step does not
// show in the result, so true does not mean that every change was made.
bool UpgradeDatabases(ProgramDatabases& databases, const std::string& path) {
  dao::Workspace* workspace = nullptr;
  try {
    workspace = &EnsureSecuredWorkspace(databases);
  } catch (const std::exception&) { return false; }

  std::shared_ptr<dao::Database> db;
  try {
    // The template database is optional here: if it cannot be opened, db stays null and the
    // project is upgraded all the same.
    db = workspace->OpenDatabase(programFile("VornTemplate.mdb"));
  } catch (const std::exception&) {}
  if (db) {
    for (const FieldGroup* group : {&kRawOffsets, &kReducedOffsets, &kRawSource, &kReducedSource})
      guarded([&] { runGroup(*db, *group); });
    db->Close();
  }

  try {
    db = workspace->OpenDatabase(path);
  } catch (const std::exception&) { return false; }
  // One guard covers the whole call, so a failure inside skips the rest of the position changes,
  // but the column groups and the trimming still run.
  guarded([&] { UpgradePositionTables(*db); });
  for (const FieldGroup* group : {&kReducedOffsets, &kRawOffsets, &kRawSource, &kReducedSource})
    guarded([&] { runGroup(*db, *group); });
  guarded([&] { TrimNameFields(*db); });
  db->Close();
  return true;
}

}  // namespace vorncore
