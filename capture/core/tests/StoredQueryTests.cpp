/*
 * Runs the stored queries of the program database and of a new project against known rows, and
 * checks the fields and row counts that callers depend on. Each query is one contract in a table,
 * and check picks the way to run it from whether it has parameters and fields. The contracts of a
 * test share one database and run in order, so a query that deletes rows affects those after it.
 * Renaming a field or changing a filter in a stored query shows up here as a missing field or a
 * wrong count.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DatabaseFixture.h"
#include "dao/JetDdl.h"

namespace vorncore {
namespace {

using com::Variant;

// What callers rely on for one query. An empty field list is what marks an action query, so a
// query that returns rows must name at least one field.
struct QueryContract {
  const char* query;
  std::vector<std::pair<const char*, Variant>> parameters;
  std::vector<const char*> fields;  // read by the callers; none for an action query
  long rows;                        // rows returned, or rows changed by an action query
};

class StoredQueries : public test::DeliveredDatabasesTest {
 protected:
  // Takes one of three ways. A source with fields and no parameters is opened by name; anything
  // else goes through its query definition, which is executed if it has no fields and opened as a
  // recordset if it has.
  void check(dao::Database& db, const QueryContract& c) {
    SCOPED_TRACE(c.query);
    if (c.parameters.empty() && !c.fields.empty()) return checkRows(db.OpenRecordset(c.query, dao::dbOpenSnapshot), c);
    auto q = db.QueryDefs(c.query);
    // The values must be in place before the query is executed or opened below.
    for (const auto& [name, value] : c.parameters) q->Parameters(name)->Value(value);
    if (c.fields.empty()) {
      q->Execute();
      // An action query returns no rows, so its effect is measured by the number of rows it
      // changed.
      EXPECT_EQ(q->RecordsAffected(), c.rows);
      return;
    }
    checkRows(q->OpenRecordset(dao::dbOpenSnapshot), c);
  }

  // A table or a stored query.
  void checkRows(std::shared_ptr<dao::Recordset> rs, const QueryContract& c) {
    // Looks the fields up in the recordset and not in a row, so they are checked even when no row
    // comes back.
    for (const char* field : c.fields) EXPECT_TRUE(rs->Fields().find(field)) << field;
    long rows = 0;
    for (; !rs->Eof(); rs->MoveNext()) ++rows;
    EXPECT_EQ(rows, c.rows);
  }
};

// The experiment links 1 and 2 refer to the numbers given by insertion order, so Normal is 1 and
// Run is 2. Reordering the first three statements would attach the steps to other experiments.
// Each experiment carries a different flag, so the queries for the last, quick or running one can
// each be expected to find a single row.
constexpr const char* programRows = R"(
INSERT INTO tblExperiment ([project name], [experiment name], IsRunning) VALUES ('P', 'Normal', True);
INSERT INTO tblExperiment ([project name], [experiment name], islast, savedscannedscript) VALUES ('P', 'Run', True, False);
INSERT INTO tblExperiment ([project name], [experiment name], isquick) VALUES ('P', 'Quick', True);
INSERT INTO tblExpList (experimentlink, Sort, funcType, funcName) VALUES (1, 1, 'Survey', 'Wide');
INSERT INTO tblExpList (experimentlink, Sort, funcType, funcName) VALUES (1, 2, 'Etch', 'Short');
INSERT INTO tblExpList (experimentlink, Sort, funcType, funcName) VALUES (2, 1, 'Survey', 'Wide');
INSERT INTO tblMostRecent (ProjectName) VALUES ('a.mdb');
INSERT INTO tblMostRecent (ProjectName) VALUES ('b.mdb');
)";

TEST_F(StoredQueries, ProgramDatabase) {
  auto db = engine.OpenDatabase((fs::programFolder() / "programdb.mdb").string());
  dao::runDdl(*db, programRows);
  // The queries that change rows stand last, because the counts above them rely on all the
  // inserted rows. The counts 21 and 75 come from rows delivered with the database, as nothing is
  // inserted for them here. For qryExplistByExperiment, two of the three steps link to experiment
  // 1, which gives 2.
  const std::vector<QueryContract> contracts{
      {"qryMostRecent", {}, {"ProjectName", "nbrsort"}, 2},
      {"qrytblMostRecent", {}, {"ProjectName"}, 2},
      {"qrytblExperiment", {}, {"ID", "project name", "experiment name", "experimentloc", "IsRunning"}, 3},
      {"qrytblExperiments", {}, {"ID", "islast", "isquick", "IsDirty", "explink", "allowtosave"}, 3},
      {"qrytblExpList", {}, {"ID", "experimentlink", "funcType", "funcName", "O1", "OV20", "Sort"}, 3},
      {"qryExplistByExperiment", {{"eparm", 1L}}, {"funcType", "Sort"}, 2},
      {"qryGetLastExperiment", {}, {"project name", "experiment name"}, 1},
      {"qryGetLastExperimentNoRun", {}, {"ID"}, 1},
      {"qryGetLastQuick", {}, {"experiment name"}, 1},
      {"qryGetLastRun", {}, {"project name", "experiment name", "experimentloc", "savedscannedscript"}, 1},
      {"qryGetlastRunning", {}, {"experiment name"}, 1},
      {"qrytblexplistandname",
       {{"pname", "P"}, {"sName", "Normal"}},
       {"funcType", "funcName", "O1", "OV1", "O20", "OV20", "ID", "Sort", "project name", "experiment name"},
       2},
      {"qryGetOrderInsert",
       {{"nparm", short{1}}},
       {"ID", "BndField", "Capcol", "CapRow", "Caption", "CapColor", "CapBorder", "Row", "Col", "FieldColor",
        "FieldBorder", "FieldEnabled", "FieldType", "fname", "WR", "RowCnt", "DDList"},
       21},
      {"qrytblcolor", {}, {"C0", "C24"}, 1},
      {"qryCompTblNames", {}, {"colnumber", "heading", "visible", "width", "sheet"}, 75},
      {"qrytblprinter", {}, {"portrait", "Scale", "leftmargin", "RightMargin", "fittopage"}, 1},
      {"qryMostRecentClean", {{"oparm", 2L}}, {}, 1},
      {"qryDelLastRun", {}, {}, 1},
      {"qrydelLocal", {}, {}, 2},
  };
  for (const auto& c : contracts) check(*db, c);
}

TEST_F(StoredQueries, TheRunningCopyIsTheLastRunCopyWhicheverCopyItWasMadeFrom) {
  auto db = engine.OpenDatabase((fs::programFolder() / "programdb.mdb").string());
  // The row is marked as last but not as running, and the query must still return it, so its
  // filter can't depend on IsRunning.
  dao::runDdl(*db, "INSERT INTO tblExperiment ([experiment name], islast, IsRunning) VALUES ('Run', True, False);");
  auto rs = db->OpenRecordset("qryGetlastRunning", dao::dbOpenSnapshot);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Fields("experiment name")->Value().toString(), "Run");
}

// Wafer is used as a template name under two types and as a position table, so that filters by
// name and by type give different counts. Its positions go in as 2 and then 1 for the order test.
// The last data set has no ScriptCopyID, so that queries on saved scripts have a row to leave out.
constexpr const char* projectRows = R"(
INSERT INTO tblExperiment ([project name], [experiment name]) VALUES ('Metals', 'Au');
INSERT INTO tblExpList (experimentlink, Sort, funcType, funcName) VALUES (1, 1, 'PT M', 'Wafer');
INSERT INTO tblSavedExperiment ([cproject name], [cexperiment name]) VALUES ('P', 'E');
INSERT INTO tblSavedExperiment ([cproject name], [cexperiment name]) VALUES ('P', 'F');
INSERT INTO tblSavedExpList (experimentlink, Sort, funcType) VALUES (1, 1, 'Etch');
INSERT INTO tblTemplate (TemplateType, templateName) VALUES ('PT M', 'Wafer');
INSERT INTO tblTemplate (TemplateType, templateName) VALUES ('Survey', 'Wafer');
INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Wafer', 2);
INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Wafer', 1);
INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Grid', 1);
INSERT INTO tblDepthProfile (TableName, RegionName) VALUES ('Profile', 'C 1s');
INSERT INTO RawDataSets ([Project Name], [experiment name], ScriptCopyID) VALUES ('P', 'E', 1);
INSERT INTO RawDataSets ([Project Name], [experiment name], ScriptCopyID) VALUES ('P', 'F', 2);
INSERT INTO RawDataSets ([Project Name], [experiment name]) VALUES ('P', 'E');
)";

TEST_F(StoredQueries, ProjectDatabase) {
  auto db = engine.OpenDatabase(newProject("project.mdb"));
  dao::runDdl(*db, projectRows);
  // All three data sets belong to P, but only two have a script copy, so the list by document
  // gives 2 and adding experiment E narrows it to 1. Three position rows hold two table names, so
  // qryUniqueTables gives 2. The deletions come last: the one for the name Nothing matches no row
  // and changes 0, which leaves Au for the final one to delete.
  const std::vector<QueryContract> contracts{
      {"tbldbdesc", {}, {"ID"}, 1},
      {"qryprojects", {}, {"project name", "experiment name", "ID"}, 1},
      {"qrytblSavedExperiment", {}, {"ID", "cproject name", "cexperiment name"}, 2},
      {"qrytblsavedExperimentOnly", {}, {"ID"}, 2},
      {"qrytblsavedexplist", {}, {"experimentlink", "funcType"}, 1},
      {"qrytblExperiment", {}, {"ID", "project name", "experiment name", "experiment desc"}, 1},
      {"qrytblExpList", {}, {"id", "ExperimentLink", "funcType"}, 1},
      {"qrytblexplistandname",
       {{"pname", "Metals"}, {"sName", "Au"}},
       {"funcType", "funcName", "O1", "OV1", "ID", "Sort", "project name", "experiment name"},
       1},
      {"qryExperimentbyName", {{"pparm", "Metals"}, {"eparm", "Au"}}, {"ID"}, 1},
      {"qryExplistByExperimentName", {{"pparm", "Metals"}, {"eparm", "Au"}}, {"funcType"}, 1},
      {"qrySavedExperimentbyexperiment", {{"pparm", "P"}, {"eparm", "E"}}, {"ID"}, 1},
      {"qrySavedExperimentbyName", {{"pparm", "P"}, {"eparm", "E"}}, {"ID"}, 1},
      {"qrySavedExplistByExperimentName", {{"pparm", "P"}, {"eparm", "E"}}, {"funcType"}, 1},
      {"qryexperimentbyid", {{"eparm", 1L}}, {"experiment name"}, 1},
      {"qryListSavedScriptsfromDoc", {{"pparm", "P"}}, {"ScriptCopyID"}, 2},
      {"qryListSavedScriptsfromDocExp", {{"pparm", "P"}, {"eparm", "E"}}, {"ScriptCopyID"}, 1},
      {"qrytemplate", {{"tparm", "Wafer"}}, {"TemplateType"}, 2},
      {"qrytemplateSet", {{"tparm", "PT M"}}, {"templateName"}, 1},
      {"qrytemplatesetAll", {}, {"templateName"}, 2},
      {"qryTemplateInUse", {{"fparm", "Wafer"}}, {"CountOfFuncName"}, 1},
      {"qrytbltemplate", {{"tparm", "PT M"}, {"nparm", "Wafer"}}, {"Xms", "Yms", "Zms", "RMS", "o1", "o2"}, 1},
      {"qrytblpositiontabls", {{"tparm", "Wafer"}}, {"Sort", "position", "Recipe", "x", "y", "Z", "r", "TableName"}, 2},
      {"qryUniqueTables", {}, {"TableName"}, 2},
      {"qryrecipelist", {}, {"project name", "experiment name"}, 1},
      {"qryDepthProfile", {{"pname", "Profile"}}, {"RegionName"}, 1},
      {"qryGetDepthPFList", {{"pparm", "Profile"}}, {"RegionName"}, 1},
      {"qryCreateExperimentDefaults", {}, {}, 1},
      {"qryDelSavedExperimentbyProject", {{"pparm", "P"}, {"eparm", "E"}}, {}, 1},
      {"qryDelExperimentbyName", {{"pparm", "Metals"}, {"eparm", "Nothing"}}, {}, 0},
      {"qryDelExperimentbyNameAndExp", {{"pparm", "Metals"}, {"eparm", "Au"}}, {}, 1},
  };
  for (const auto& c : contracts) check(*db, c);
}

TEST_F(StoredQueries, PositionRowsComeInPositionOrder) {
  auto db = engine.OpenDatabase(newProject("project.mdb"));
  dao::runDdl(*db, projectRows);
  auto q = db->QueryDefs("qrytblpositiontabls");
  q->Parameters("tparm")->Value(Variant("Wafer"));
  auto rs = q->OpenRecordset(dao::dbOpenSnapshot);
  std::vector<long> sorts;
  // The rows were inserted as 2 and then 1, so reading 1 and then 2 shows that the query itself
  // sorts them.
  for (; !rs->Eof(); rs->MoveNext()) sorts.push_back(rs->Fields("Sort")->Value().toLong());
  EXPECT_EQ(sorts, (std::vector<long>{1, 2}));
}

}  // namespace
}  // namespace vorncore
