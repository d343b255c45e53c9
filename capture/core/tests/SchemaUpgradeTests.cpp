/*
 * Builds databases with an old table layout, runs the upgrade on them and reads back both the
 * fields and the rows. The usual path is to create and close a file, hand its path to
 * UpgradeDatabases and open it again to see what was stored. Some tests first take away the
 * template, the workgroup file or the ability to change rows, to fix what happens when the upgrade
 * can't do all its work. The upgrade also works on the template in the program folder, so a test
 * that replaces or removes that file must do so before the call.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <string>

#include "DatabaseFixture.h"
#include "dao/JetDdl.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncore/SchemaUpgrade.h"

namespace vorncore {
namespace {

using com::Variant;

// The layout of an old project database.
constexpr const char* legacyLayout = R"(
CREATE TABLE RawDataSets (ID COUNTER PRIMARY KEY, [Project Name] TEXT(255));
CREATE TABLE DataSets (ID COUNTER PRIMARY KEY, [Project Name] TEXT(255));
CREATE TABLE RawPeakList (PeakID COUNTER PRIMARY KEY, Area DOUBLE);
CREATE TABLE PeakList (PeakID COUNTER PRIMARY KEY, Area DOUBLE);
CREATE TABLE tblTemplate (ID COUNTER PRIMARY KEY, TemplateType TEXT(50), templateName TEXT(255), o1 TEXT(255),
                          o2 TEXT(255), [default] YESNO DEFAULT False, Xms TEXT(2), Yms TEXT(10), Zms TEXT(2),
                          Rms TEXT(3));
CREATE TABLE tblExperiment (ID COUNTER PRIMARY KEY, [project name] TEXT(255), [experiment name] TEXT(255),
                            [cproject name] TEXT(255), [cexperiment name] TEXT(255));
CREATE TABLE tblSavedExperiment (ID COUNTER PRIMARY KEY, [project name] TEXT(255), [experiment name] TEXT(255),
                                 [cproject name] TEXT(255), [cexperiment name] TEXT(255));
CREATE TABLE tblExpList (ID COUNTER PRIMARY KEY, experimentlink LONG, funcType TEXT(50));
CREATE TABLE tblPositionTabls (ID COUNTER PRIMARY KEY, TableName TEXT(255), Sort LONG, position TEXT(50),
                               Recipe TEXT(255));
INSERT INTO RawDataSets ([Project Name]) VALUES ('a');
INSERT INTO RawDataSets ([Project Name]) VALUES ('b');
INSERT INTO DataSets ([Project Name]) VALUES ('c');
INSERT INTO RawPeakList (Area) VALUES (1);
INSERT INTO tblTemplate (TemplateType, templateName, Xms, Yms, Zms, Rms) VALUES ('PT Single', 'T1', 'mm', 'in', 'MM', 'DEG');
INSERT INTO tblExpList (experimentlink, funcType) VALUES (1, 'PT Single');
INSERT INTO tblExpList (experimentlink, funcType) VALUES (1, 'Survey');
INSERT INTO tblExperiment ([project name], [experiment name]) VALUES ('  Metals ', 'Au');
INSERT INTO tblSavedExperiment ([cproject name], [cexperiment name]) VALUES (' P', 'E  ');
)";

// Shares the builder of old files, the means to make updates fail and a query reader among the
// tests. The engine, the database access and the machine root come from the base class.
class SchemaUpgrade : public test::DeliveredDatabasesTest {
 protected:
  // The extra statements run after the layout in one script, so they can insert into its tables.
  // The file name is fixed, so every call in a test means the same file. It is closed before the
  // path is returned, so that the upgrade or a raw SQLite connection can open it afresh.
  std::string legacy(const std::string& extra = {}) {
    std::string path = (machineRootPath() / "legacy.mdb").string();
    auto db = engine.CreateDatabase(path);
    dao::runDdl(*db, std::string(legacyLayout) + extra);
    db->Close();
    return path;
  }

  // Every later change of the table's rows fails, as the copy step of a widening would on a full disk.
  static void refuseRowChanges(const std::string& path, const std::string& table) {
    // Opens the file with SQLite itself, because the trigger is written in SQLite's own SQL.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // The trigger is stored in the file, so it outlives this connection and also acts on those
    // opened later. It fires for each row an UPDATE touches, and ABORT undoes that statement.
    // Inserts and deletes do not fire it, nor does an UPDATE that matches no row.
    std::string sql =
        "CREATE TRIGGER refused BEFORE UPDATE ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }

  std::shared_ptr<dao::Database> open(const std::string& path) { return engine.OpenDatabase(path); }

  // Turns a query result into one string for a single comparison: a bar after each value and a
  // line break after each row, so a row of 0 and 1 gives "0|1|" and a line break.
  static std::string text(dao::Database& db, const std::string& sql) {
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    std::string out;
    for (; !rs->Eof(); rs->MoveNext()) {
      for (long c = 0; c < rs->Fields().Count(); ++c) {
        Variant v = rs->Fields(c)->Value();
        // Null is written as a word, so that it differs from empty text, which leaves nothing
        // before its bar.
        out += (v.isNull() ? "Null" : v.toString()) + "|";
      }
      out += "\n";
    }
    return out;
  }
};

TEST_F(SchemaUpgrade, AddsAndFillsTheMissingGroupsAndKeepsToTheLayout) {
  std::string path = legacy();
  ui::ScriptedDialogs dialogs;
  ASSERT_TRUE(UpgradeDatabases(databases, path));
  auto db = open(path);
  // Both rows existed before the fields did, so this shows that old rows are filled as well as
  // given a default for later ones.
  EXPECT_EQ(text(*db, "SELECT YOffset, YScale, SrcEnergy, SenFactorExp FROM RawDataSets ORDER BY ID"),
            "0|1|1486.6|0.7|\n0|1|1486.6|0.7|\n");
  EXPECT_EQ(text(*db, "SELECT YOffset, YScale, SrcEnergy, SenFactorExp FROM DataSets"), "0|1|1486.6|0.7|\n");
  EXPECT_EQ(text(*db, "SELECT CrossSec FROM RawPeakList"), "Null|\n") << "peak rows get no value";
  for (const char* table : {"RawDataSets", "DataSets"}) {
    auto def = db->TableDefs(table);
    EXPECT_EQ(def->Fields("YOffset")->Type(), dao::dbDouble);
    EXPECT_EQ(def->Fields("SrcEnergy")->DefaultValue(), "1486.6");
    EXPECT_EQ(def->Fields("SenFactorExp")->DefaultValue(), "0.7");
    EXPECT_EQ(def->Fields("YScale")->DefaultValue(), "1");
  }
  // The default serves rows added later. Filling old rows is a separate step, which the spectrum
  // tables get and the peak row above does not.
  EXPECT_EQ(db->TableDefs("PeakList")->Fields("CrossSec")->DefaultValue(), "0");

  auto templates = db->TableDefs("tblTemplate");
  // The layout gives Xms two characters and Yms ten. The upgrade asks for four, so Xms grows and
  // Yms must not shrink.
  EXPECT_EQ(templates->Fields("Xms")->Size(), 4);
  EXPECT_EQ(templates->Fields("Yms")->Size(), 10) << "a longer field keeps its size";
  EXPECT_EQ(templates->Fields("Xms")->DefaultValue(), "MM");
  EXPECT_EQ(templates->Fields("Yms")->DefaultValue(), "MM");
  EXPECT_EQ(templates->Fields("Rms")->DefaultValue(), "DEG");
  EXPECT_TRUE(templates->Fields("TemplateType")->AllowZeroLength());
  EXPECT_TRUE(db->TableDefs("tblExpList")->Fields("funcType")->AllowZeroLength());
  auto positions = db->TableDefs("tblPositionTabls");
  EXPECT_EQ(positions->Fields("position")->DefaultValue(), "1");
  EXPECT_TRUE(positions->Fields("position")->AllowZeroLength());
  EXPECT_TRUE(positions->Fields("Recipe")->AllowZeroLength());
  EXPECT_TRUE(positions->Fields("TableName")->AllowZeroLength());
  EXPECT_EQ(positions->Fields("Sort")->DefaultValue(), "1");

  // The old row turns from PT Single into PT M but keeps its own units, even where they differ
  // from the new default MM. The second row is the one the upgrade adds, and it takes the
  // defaults.
  EXPECT_EQ(text(*db, "SELECT TemplateType, templateName, Xms, Yms, Rms FROM tblTemplate ORDER BY ID"),
            "PT M|T1|mm|in|DEG|\nPT M|Default|MM|MM|DEG|\n")
      << "mm survives the widening; one Default table is made";
  EXPECT_EQ(text(*db, "SELECT [default], o1, o2 FROM tblTemplate WHERE templateName = 'Default'"),
            "True|Recipe|Positions|\n");
  // Only the PT Single step is renamed; Survey stays as it was.
  EXPECT_EQ(text(*db, "SELECT funcType FROM tblExpList ORDER BY ID"), "PT M|\nSurvey|\n");
  EXPECT_EQ(text(*db, "SELECT [project name] FROM tblExperiment"), "Metals|\n");
  EXPECT_EQ(text(*db, "SELECT [cproject name], [cexperiment name] FROM tblSavedExperiment"), "P|E|\n");
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SchemaUpgrade, ASecondRunChangesNothing) {
  std::string path = legacy();
  ASSERT_TRUE(UpgradeDatabases(databases, path));
  // Opens the file on each call and lets go of it on return, so no connection is held here while
  // the second upgrade runs. Selecting every column also covers the fields that the first run
  // added.
  auto before = [&] {
    auto db = open(path);
    return text(*db, "SELECT * FROM tblTemplate ORDER BY ID") + text(*db, "SELECT * FROM RawDataSets ORDER BY ID") +
           text(*db, "SELECT * FROM tblExperiment");
  };
  std::string first = before();
  ASSERT_TRUE(UpgradeDatabases(databases, path));
  EXPECT_EQ(before(), first);
}

TEST_F(SchemaUpgrade, APresentTestFieldKeepsItsGroupAsItIs) {
  std::string path = legacy();
  {
    // YOffset alone tells the upgrade whether the group is there. With it present, YScale is not
    // added and the old rows stay Null, so a group that was added only in part is not completed.
    auto def = open(path)->TableDefs("RawDataSets");
    def->Fields().Append(def->CreateField("YOffset", dao::dbDouble));
  }
  ASSERT_TRUE(UpgradeDatabases(databases, path));
  auto db = open(path);
  EXPECT_FALSE(db->TableDefs("RawDataSets")->Fields().find("YScale"));
  EXPECT_EQ(text(*db, "SELECT YOffset FROM RawDataSets"), "Null|\nNull|\n");
}

TEST_F(SchemaUpgrade, DuplicateDefaultTablesAreReducedToOne) {
  std::string rows;
  // All three rows have x in o1, while the check expects Recipe and Positions, so the row that
  // remains must have its captions set and is not just one of these kept as it was.
  for (int i = 0; i < 3; ++i)
    rows += "INSERT INTO tblTemplate (TemplateType, templateName, o1) VALUES ('PT M', 'Default', 'x');\n";
  std::string path = legacy(rows);
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox(
      "The Database contains more than one position table named [Default].  One Default table is being established.",
      ui::vbOK);
  ASSERT_TRUE(UpgradeDatabases(databases, path));
  auto db = open(path);
  EXPECT_EQ(text(*db, "SELECT o1, o2 FROM tblTemplate WHERE templateName = 'Default'"), "Recipe|Positions|\n");
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SchemaUpgrade, TrimsOnlyWhereBlanksAre) {
  // The length test limits the update to rows that have blanks to lose. Without it every row would
  // be rewritten and the affected count would say nothing about blanks.
  EXPECT_EQ(BuildTrimUpdateSql("tblExperiment", "Project Name"),
            "UPDATE tblExperiment SET tblExperiment.[Project Name] = (Trim([Project Name])) "
            "WHERE(Len([Project Name])<>Len(Trim([Project Name])));");
  auto db = engine.OpenDatabase(legacy("INSERT INTO tblExperiment ([project name]) VALUES ('Clean');"));
  TrimNameFields(*db);
  EXPECT_EQ(db->RecordsAffected(), 0) << "the last statement: no blanks in experiment names";
  // TrimNameFields has already cleaned the name with blanks from the layout, so the same statement
  // now finds no row.
  db->Execute(BuildTrimUpdateSql("tblExperiment", "Project Name"));
  EXPECT_EQ(db->RecordsAffected(), 0);
  // The text ' x' has length 2 and trims to length 1, so this is the one row that the next
  // statement changes.
  db->Execute("UPDATE tblExperiment SET [project name] = ' x' WHERE [project name] = 'Clean';");
  db->Execute(BuildTrimUpdateSql("tblExperiment", "Project Name"));
  EXPECT_EQ(db->RecordsAffected(), 1);
}

TEST_F(SchemaUpgrade, AFailedWideningLeavesTheFieldAsItWas) {
  std::string path = legacy();
  // The table holds one row, so copying its value into a wider field has to update it, and the
  // trigger refuses that.
  refuseRowChanges(path, "tblTemplate");
  auto db = open(path);
  EXPECT_ANY_THROW(WidenTextField(*db, "tblTemplate", "Xms", 4, "MM"));
  // Opened again so that the checks below read what the file holds after the failure.
  db->Close();
  db = open(path);
  auto field = db->TableDefs("tblTemplate")->Fields("Xms");
  EXPECT_EQ(field->Size(), 2);
  // The widening must be undone as a whole: no helper field may be left, the size stays 2 and the
  // old value is still in place.
  EXPECT_FALSE(db->TableDefs("tblTemplate")->Fields().find("Xms_tmp"));
  EXPECT_EQ(text(*db, "SELECT Xms FROM tblTemplate"), "mm|\n");
}

TEST_F(SchemaUpgrade, WhatIsNotADatabaseGivesFalse) {
  auto path = machineRootPath() / "notes.mdb";
  std::ofstream(path) << "not a database";
  // Both the text file and the missing file must give false. An exception leaving the call would
  // fail the test too.
  EXPECT_FALSE(UpgradeDatabases(databases, path.string()));
  EXPECT_FALSE(UpgradeDatabases(databases, (machineRootPath() / "missing.mdb").string()));
}

TEST_F(SchemaUpgrade, WithoutTheTemplateTheProjectIsStillUpgraded) {
  // A missing template does not count as a failure of the project's own upgrade, so the call still
  // returns true.
  std::filesystem::remove(fs::programFolder() / "VornTemplate.mdb");
  std::string path = legacy();
  ASSERT_TRUE(UpgradeDatabases(databases, path));
  EXPECT_TRUE(open(path)->TableDefs("RawDataSets")->Fields().find("YScale"));
}

TEST_F(SchemaUpgrade, WithoutTheWorkgroupNothingIsOpened) {
  std::filesystem::remove(fs::programFolder() / "Veltrane.mdw");
  std::string path = legacy();
  // The workgroup file is needed before any work starts. The call returns false, and the project
  // still lacks the field that an upgrade adds.
  EXPECT_FALSE(UpgradeDatabases(databases, path));
  EXPECT_FALSE(open(path)->TableDefs("RawDataSets")->Fields().find("YScale"));
}

TEST_F(SchemaUpgrade, TheTemplateGainsTheSpectrumGroupsOnly) {
  auto templatePath = fs::programFolder() / "VornTemplate.mdb";
  // Puts an old-layout file in place of the delivered template, so that there is something to
  // upgrade. The block below lets go of its connection before the upgrade runs.
  std::filesystem::remove(templatePath);
  {
    auto db = engine.CreateDatabase(templatePath.string());
    dao::runDdl(*db, std::string(legacyLayout));
  }
  ASSERT_TRUE(UpgradeDatabases(databases, legacy()));
  auto db = open(templatePath.string());
  EXPECT_TRUE(db->TableDefs("DataSets")->Fields().find("YScale"));
  // In a project this row would become PT M and a Default row would join it. Here it stays alone
  // and unchanged.
  EXPECT_EQ(text(*db, "SELECT TemplateType FROM tblTemplate"), "PT Single|\n") << "no position-table pass";
}

}  // namespace
}  // namespace vorncore
