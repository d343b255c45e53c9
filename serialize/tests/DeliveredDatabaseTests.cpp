/*
 * Checks the Access databases that go out with the program by opening them through DAO, adding
 * rows and reading back what their tables, defaults and stored queries return. Fixtures built on
 * SchemaTest open one database per test in SetUp, while tests on SchemaTest itself open what they
 * need. Much of the behaviour under test lives in the database rather than in C++: a test deletes
 * one parent row or runs one stored query, then counts what is left. Queries are driven in a fixed
 * order: fetch the QueryDef, set its parameters by name, then open or execute it.
 */
#include "schema/MdbUtils.h"
#include "schema/ProgramDatabases.h"
#include "SchemaTestSupport.h"
#include "fs/MachineRoot.h"

namespace serialize::test {
namespace {

using com::Variant;

class TemplateTest : public SchemaTest {
 protected:
  void SetUp() override { db = delivered("VornTemplate.mdb"); }

  // Returns the new row's key so the caller can link child rows to it. Tables whose key column is
  // not called ID must pass its name, as tblDoc does with DocID.
  long add(const std::string& table, std::initializer_list<std::pair<const char*, Variant>> values,
           const char* key = "ID") {
    return addRow(*db, table, values, key);
  }

  std::shared_ptr<dao::Database> db;
};

TEST_F(TemplateTest, IsCurrentAndItsUpgradeIsANoOp) {
  EXPECT_TRUE(IsDataVersionCurrent(*db));
  // Fetches the TableDef anew on each call, so the counts taken after the upgrade do not come from
  // an object held since before it.
  auto fieldsOf = [&](const char* table) { return db->TableDefs(table)->Fields().Count(); };
  long datasets = fieldsOf("DataSets"), raw = fieldsOf("RawDataSets");
  UpgradeDatasetFields(*db);
  EXPECT_EQ(fieldsOf("DataSets"), datasets);
  EXPECT_EQ(fieldsOf("RawDataSets"), raw);
  EXPECT_EQ(db->TableDefs("DataSets")->Fields("XRayType")->Type(), dao::dbMemo);
}

TEST_F(TemplateTest, RawAndReducedSpectrumTablesHaveTheSameFields) {
  auto raw = db->TableDefs("RawDataSets")->Fields().items();
  auto reduced = db->TableDefs("DataSets")->Fields().items();
  // Must be an ASSERT: the loop runs to raw.size() and indexes reduced with the same i, so going
  // on with unequal sizes could read past the end.
  ASSERT_EQ(raw.size(), reduced.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    EXPECT_EQ(raw[i]->Name(), reduced[i]->Name());
    EXPECT_EQ(raw[i]->Type(), reduced[i]->Type());
  }
}

// Builds a chain in which each row holds the key of the one before: raw document, document,
// spectrum, group, peak, constraint. Only the tblDoc row is then deleted by the test; the rows
// below it have to disappear through the database's own relations.
TEST_F(TemplateTest, ReplacingADocumentTakesItsSpectraGroupsPeaksAndConstraints) {
  long unit = add("RawtblDoc", {{"Project", Variant("P")}, {"Experiment", Variant("E")}}, "DocID");
  long doc = add("tblDoc",
                 {{"DocName", Variant("Fit")},
                  {"ParentID", Variant(unit)},
                  {"Project", Variant("P")},
                  {"Experiment", Variant("E")}},
                 "DocID");
  long spectrum = add("DataSets", {{"docId", Variant(doc)}, {"name", Variant("Cu 2p")}});
  long group = add("CompositionGroups", {{"DatasetID", Variant(spectrum)}}, "CompositionGroupID");
  long peak = add("PeakList", {{"PeakGroupID", Variant(group)}, {"XpsLine", Variant("Cu 2p3/2")}}, "PeakID");
  add("PeakFitConstraints", {{"PeakID", Variant(peak)}, {"MasterPeakID", Variant(-1)}}, "constraintid");
  // Proves the peak was really stored before the delete, so the zero counts below cannot come from
  // rows that were never there.
  EXPECT_EQ(db->OpenRecordset("PeakList")->Fields("XpsLine")->Value().toString(), "Cu 2p3/2");

  db->Execute("DELETE FROM tblDoc");
  for (const char* table : {"DataSets", "CompositionGroups", "PeakList", "PeakFitConstraints"})
    EXPECT_EQ(count(*db, std::string("SELECT Count(*) FROM ") + table), 0) << table;
  // The raw document is the parent, linked through ParentID, so deleting its child must leave it
  // in place.
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM RawtblDoc"), 1);
}

// Reads the defaults from the pending new row, between AddNew and any Update, so nothing has to be
// saved to see them.
TEST_F(TemplateTest, NewRowsTakeTheDocumentDefaults) {
  auto rs = db->OpenRecordset("RawtblDoc", dao::dbOpenTable);
  rs->AddNew();
  EXPECT_EQ(rs->Fields("Project")->Value().toString(), "Unknown Project");
  EXPECT_EQ(rs->Fields("DocType")->Value().toLong(), 0);
  rs->CancelUpdate();
  auto sets = db->OpenRecordset("DataSets", dao::dbOpenTable);
  sets->AddNew();
  EXPECT_FALSE(sets->Fields("obsolete")->Value().toBool());
  EXPECT_FALSE(sets->Fields("SatelliteSubtracted")->Value().toBool());
  EXPECT_EQ(sets->Fields("SpotType")->Value().toLong(), 0);
  EXPECT_TRUE(sets->Fields("Tag")->Value().isNull()) << "a field no one sets stays Null";
}

TEST_F(TemplateTest, RawExperimentQueryFindsLegacyRowsByNameWithoutCase) {
  long unit = add("RawtblDoc", {{"Project", Variant("P")}, {"Experiment", Variant("E")}}, "DocID");
  add("RawDataSets", {{"docId", Variant(unit)}, {"Project Name", Variant("P")}, {"experiment name", Variant("E")}});
  // This row has docId 0, unlike the one above, which points at a real document, so it has to be
  // found by its two names alone. The apostrophe checks that a quote inside a parameter value does
  // not disturb the query.
  add("RawDataSets", {{"docId", Variant(0)}, {"Project Name", Variant("Q")}, {"experiment name", Variant("it's")}});
  auto q = db->QueryDefs("qryRawExperimentbyName");
  struct Case {
    const char* project;
    const char* experiment;
    long rows;
  };
  for (const Case& c : {Case{"P", "E", 1}, Case{"p", "e", 1}, Case{"Q", "IT'S", 1}, Case{"P", "X", 0}}) {
    q->Parameters("pparm")->Value(Variant(c.project));
    q->Parameters("eparm")->Value(Variant(c.experiment));
    auto rs = q->OpenRecordset();
    // Compares only found against not found: rows is 1 for at least one match and 0 for none, not
    // a full count.
    EXPECT_EQ(rs->Eof() ? 0 : 1, c.rows) << c.project << "/" << c.experiment;
  }
}

TEST_F(TemplateTest, RecipesAndTheirLinesAreFoundByName) {
  long head = add("tblExperiment", {{"project name", Variant("Cat")}, {"experiment name", Variant("Rec")}});
  // Sort 2 is added before Sort 1 on purpose. In insertion order the first line would be Survey,
  // so reading Etch first shows that the query sorts.
  add("tblExpList", {{"experimentlink", Variant(head)}, {"Sort", Variant(2)}, {"funcType", Variant("Survey")}});
  add("tblExpList", {{"experimentlink", Variant(head)}, {"Sort", Variant(1)}, {"funcType", Variant("Etch")}});
  auto lines = db->QueryDefs("qryExplistByExperimentName");
  // Lower-case values against the stored Cat and Rec, so the match must ignore case here too.
  lines->Parameters("pparm")->Value(Variant("cat"));
  lines->Parameters("eparm")->Value(Variant("rec"));
  auto rs = lines->OpenRecordset();
  EXPECT_EQ(rs->Fields("funcType")->Value().toString(), "Etch") << "lines come in Sort order";
  db->Execute("DELETE FROM tblExperiment");
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM tblExpList"), 0) << "a head's lines go with it";
}

class ProgramDbTest : public SchemaTest {
 protected:
  void SetUp() override { db = delivered("programdb.mdb"); }
  std::shared_ptr<dao::Database> db;
};

TEST_F(ProgramDbTest, MostRecentListKeepsTheFiveNewest) {
  auto list = db->OpenRecordset("qrytblMostRecent");
  // Starting at 0 also requires the first assigned number to be positive.
  long previous = 0;
  for (int i = 1; i <= 12; ++i) {
    list->AddNew();
    list->Fields("ProjectName")->Value(Variant("/data/p" + std::to_string(i) + ".mdb"));
    long nbrsort = list->Fields("nbrsort")->Value().toLong();
    EXPECT_GT(nbrsort, previous) << "assigned as the row is added, growing";
    previous = nbrsort;
    list->Update();
  }
  auto newest = db->OpenRecordset("qryMostRecent");
  EXPECT_EQ(newest->Fields("ProjectName")->Value().toString(), "/data/p12.mdb");
  auto clean = db->QueryDefs("qryMostRecentClean");
  // The bound is the newest number less 4, and the row on the bound stays. If the twelve rows are
  // numbered 1 to 12, the bound is 8 and rows 8 to 12 remain, which makes five. The count relies
  // on the newest numbers having no gaps.
  clean->Parameters("oparm")->Value(Variant(newest->Fields("nbrsort")->Value().toLong() - 4));
  clean->Execute();
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM qryMostRecent"), 5);
}

TEST_F(ProgramDbTest, WorkingCopiesAreFoundByTheirFlags) {
  auto copies = db->OpenRecordset("qrytblExperiment");
  // Each row sets one flag and stores that flag's name as its experiment name, so the name read
  // back later tells which row a query picked.
  for (const char* flag : {"IsRunning", "islast", "isquick"}) {
    copies->AddNew();
    copies->Fields(flag)->Value(Variant(true));
    copies->Fields("experiment name")->Value(Variant(flag));
    copies->Update();
  }
  struct Case {
    const char* query;
    const char* copy;
  };
  // The query names do not match the flags word for word: qryGetLastExperiment returns the
  // IsRunning copy, while the islast copy comes from qryGetLastRun.
  for (const Case& c : {Case{"qryGetLastExperiment", "IsRunning"}, Case{"qryGetLastRun", "islast"},
                        Case{"qryGetLastQuick", "isquick"}}) {
    auto rs = db->OpenRecordset(c.query);
    EXPECT_EQ(rs->Fields("experiment name")->Value().toString(), c.copy) << c.query;
    EXPECT_EQ(rs->RecordCount(), 1);
  }
  // Takes one of the three copies away, and qrydelLocal then clears the remaining two.
  db->QueryDefs("qryDelLastRun")->Execute();
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM tblExperiment"), 2);
  db->QueryDefs("qrydelLocal")->Execute();
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM tblExperiment"), 0);
}

TEST_F(ProgramDbTest, ScofieldHasItsNineColumnsInOrder) {
  auto rs = db->OpenRecordset("select * from Scofield");
  const char* names[] = {"Element", "Atomic", "TipicalEv", "CrossSec", "Lbe", "Ube", "Symol", "Name", "Principle"};
  // Stops the test on a wrong count, since the loop below reads fields 0 to 8 by position. The
  // names are compared exactly as the table spells them, so a corrected spelling would fail here.
  ASSERT_EQ(rs->Fields().Count(), 9);
  for (long i = 0; i < 9; ++i) EXPECT_EQ(rs->Fields(i)->Name(), names[i]);
}

TEST_F(SchemaTest, QuickDatabaseHoldsTheQuickRecipes) {
  auto db = delivered("aquick.mdb");
  auto q = db->QueryDefs("qryExperimentbyName");
  for (const char* recipe : {"A Temp", "Quick spectrum"}) {
    q->Parameters("pparm")->Value(Variant("a quickie"));
    q->Parameters("eparm")->Value(Variant(recipe));
    EXPECT_FALSE(q->OpenRecordset()->Eof()) << recipe;
  }
}

// Installs twice with changes in between. The row added to programdb.mdb must survive the second
// install, while the emptied template must be replaced.
TEST_F(SchemaTest, InstallingKeepsTheProgramsDatabasesAndRenewsTheTemplate) {
  installProgramDatabases(TARNEX_DATABASES);
  auto program = fs::programFolder();
  {
    auto db = engine.OpenDatabase((program / "programdb.mdb").string());
    db->Execute("INSERT INTO tblMostRecent (ProjectName) VALUES ('/data/kept.mdb')");
    // Closed before the second install, so that the installer does not meet a database this test
    // still holds open.
    db->Close();
    // A file of zero bytes is no database, so opening the template further down can only work if
    // the second install wrote it again.
    std::filesystem::resize_file(program / "VornTemplate.mdb", 0);
  }
  installProgramDatabases(TARNEX_DATABASES);
  auto db = engine.OpenDatabase((program / "programdb.mdb").string());
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM tblMostRecent"), 1);
  auto again = engine.OpenDatabase((program / "VornTemplate.mdb").string());
  EXPECT_TRUE(IsDataVersionCurrent(*again));
  EXPECT_TRUE(std::filesystem::exists(program / "aquick.mdb"));
  // The picture is compared with its source by size only, not by content.
  EXPECT_EQ(std::filesystem::file_size(program / "pencil.BMP"),
            std::filesystem::file_size(std::filesystem::path(TARNEX_DATABASES) / "pencil.BMP"));
}

}  // namespace
}  // namespace serialize::test

namespace serialize::test {
namespace {

using com::Variant;

// Rows for the stored queries of a project database: two categories (one without
// recipes), saved scripts, templates, position tables, depth-profile regions and spectra.
constexpr const char* projectRows = R"(
INSERT INTO tblExperiment ([project name], [experiment name]) VALUES ('Metals', 'Cu survey');
INSERT INTO tblExperiment ([project name], [experiment name]) VALUES ('Empty', Null);
INSERT INTO tblExperiment ([project name], [experiment name], [experiment desc]) VALUES ('Metals', 'Au', 'gold');
INSERT INTO tblExpList (experimentlink, Sort, funcType, funcName) VALUES (1, 1, 'Etch', 'Short etch');
INSERT INTO tblExpList (experimentlink, Sort, funcType, funcName) VALUES (3, 1, 'Etch', 'Short etch');
INSERT INTO tblSavedExperiment ([cproject name], [cexperiment name]) VALUES ('P', 'E');
INSERT INTO tblSavedExpList (experimentlink, Sort, funcType) VALUES (1, 2, 'Survey');
INSERT INTO tblSavedExpList (experimentlink, Sort, funcType) VALUES (1, 1, 'Etch');
INSERT INTO tblTemplate (TemplateType, templateName) VALUES ('Etch', 'Short etch');
INSERT INTO tblTemplate (TemplateType, templateName) VALUES ('Survey', 'Wide');
INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Wafer', 1);
INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Wafer', 2);
INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Grid', 1);
INSERT INTO tblDepthProfile (TableName, RegionName) VALUES ('Profile', 'C 1s');
INSERT INTO RawDataSets ([Project Name], [experiment name]) VALUES ('P', 'E');
INSERT INTO RawDataSets ([Project Name], [experiment name]) VALUES ('P', 'E');
INSERT INTO RawDataSets ([Project Name], [experiment name]) VALUES ('P', 'F');
INSERT INTO RawDataSets ([Project Name], [experiment name]) VALUES ('Q', 'E');
)";

// One stored query with its input and expected result. Parameters are set by name, and the list
// stays empty for a query that takes none.
struct QueryCase {
  const char* query;
  std::vector<std::pair<const char*, Variant>> parameters;
  // Full number of rows, counted by walking the recordset to its end.
  long rows;
  // A null pointer here limits the case to its row count, as needed when no row is expected.
  const char* field;  // of the first row
  const char* value;  // "<null>" for Null
};

class ProjectQueryTest : public SchemaTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(ProjectQueryTest, GivesWhatItsCallersRead) {
  const QueryCase& c = GetParam();
  auto db = delivered("VornTemplate.mdb");
  // The links in the script are literal IDs, so the order of its inserts matters: recipe lines
  // with experimentlink 1 and 3 belong to Cu survey and Au, the first and third rows of
  // tblExperiment.
  dao::runDdl(*db, projectRows);
  auto q = db->QueryDefs(c.query);
  for (const auto& [name, value] : c.parameters) q->Parameters(name)->Value(value);
  // A snapshot can be walked to the end and then rewound, which the count followed by MoveFirst
  // depends on.
  auto rs = q->OpenRecordset(dao::dbOpenSnapshot);
  long rows = 0;
  for (; !rs->Eof(); rs->MoveNext()) ++rows;
  EXPECT_EQ(rows, c.rows);
  // Has to come before MoveFirst, which raises an error in DAO when the recordset is empty, as for
  // qryListProjects.
  if (!c.field) return;
  rs->MoveFirst();
  Variant value = rs->Fields(c.field)->Value();
  // Values are compared as text, so a numeric key is expected as "1", and Null is mapped to a
  // marker that keeps it apart from an empty string.
  EXPECT_EQ(value.isNull() ? "<null>" : value.toString(), c.value);
}

// The expected values follow from projectRows. Short etch is used by two recipe lines, so
// qryTemplateInUse gives one row with a count of 2. The four raw rows form three project and
// experiment pairs, P/E, P/F and Q/E, and the first pair starts at ID 1. Wafer appears twice but
// counts once in qryUniqueTables, with Grid ahead of it. Xms is not set by the script, so MM has
// to come from the table's default.
INSTANTIATE_TEST_SUITE_P(
    Stored, ProjectQueryTest,
    ::testing::Values(
        QueryCase{"qryprojects", {}, 3, "experiment name", "<null>"},
        QueryCase{"qryRecipeList", {}, 3, "project name", "Empty"},
        QueryCase{"qryExperimentbyName", {{"pparm", "metals"}, {"eparm", "au"}}, 1, "experiment desc", "gold"},
        QueryCase{"qryexperimentbyid", {{"eparm", 3}}, 1, "experiment name", "Au"},
        QueryCase{"qrySavedExperimentbyName", {{"pparm", "P"}, {"eparm", "E"}}, 1, "ID", "1"},
        QueryCase{"qrySavedExplistByExperimentName", {{"pparm", "P"}, {"eparm", "E"}}, 2, "funcType", "Etch"},
        QueryCase{"qrySaveexperimentbyid", {{"eparm", 1}}, 1, "cproject name", "P"},
        QueryCase{"qrytemplate", {{"tparm", "wide"}}, 1, "TemplateType", "Survey"},
        QueryCase{"qrytemplateSet", {{"tparm", "Etch"}}, 1, "Xms", "MM"},
        QueryCase{"qrytemplatesetAll", {}, 2, "templateName", "Short etch"},
        QueryCase{"qryTemplateInUse", {{"fparm", "Short etch"}}, 1, "CountOfFuncName", "2"},
        QueryCase{"qryUniqueTables", {}, 2, "TableName", "Grid"},
        QueryCase{"qryDepthProfile", {{"pname", "Profile"}}, 1, "RegionName", "C 1s"},
        QueryCase{"qryGetDepthPFList", {{"pparm", "Profile"}}, 1, "RegionName", "C 1s"},
        QueryCase{"qrytblrawdatasets", {}, 4, "Project Name", "P"},
        QueryCase{"qryListRawProjects", {}, 3, "firstofID", "1"},
        QueryCase{"qryListProjects", {}, 0, nullptr, nullptr}));

TEST_F(SchemaTest, MarkingOldTakesTheEarlierRowOutOfTheLoadersQuery) {
  auto db = delivered("VornTemplate.mdb");
  dao::runDdl(*db, projectRows);
  auto mark = db->QueryDefs("qryRawMarkOld");
  // Marks the second of the two P/E rows. The loader's query drops from four rows to three, but
  // the row itself stays in RawDataSets with obsolete set.
  mark->Parameters("iparm")->Value(Variant(2));
  mark->Execute();
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM qrytblrawdatasets"), 3);
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM RawDataSets WHERE obsolete = True"), 1);
}

TEST_F(SchemaTest, CategoriesAreRenamedThroughTheirQuery) {
  auto db = delivered("VornTemplate.mdb");
  dao::runDdl(*db, projectRows);
  // Fills in the missing descriptions: the script gives one only to Au, and the last check expects
  // no Null among the three rows.
  db->QueryDefs("qryCreateExperimentDefaults")->Execute();
  auto rs = db->OpenRecordset("qryprojects");
  // Runs through the whole recordset without stopping at the first match, because a category spans
  // several rows; Metals has two, and both must become Alloys.
  for (; !rs->Eof(); rs->MoveNext()) {
    if (rs->Fields("project name")->Value().toString() != "Metals") continue;
    // DAO needs Edit before a field is assigned and Update before moving on; without Update the
    // change is lost at MoveNext.
    rs->Edit();
    rs->Fields("project name")->Value(Variant("Alloys"));
    rs->Update();
  }
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM tblExperiment WHERE [project name] = 'Alloys'"), 2);
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM tblExperiment WHERE [experiment desc] Is Null"), 0);
}

// Scripts move between the databases field by field by name.
TEST_F(SchemaTest, ScriptTablesMatchFieldByFieldAcrossTheDatabases) {
  auto project = delivered("VornTemplate.mdb");
  auto program = delivered("programdb.mdb");
  auto quick = delivered("aquick.mdb");
  auto namesOf = [](dao::Database& db, const char* table) {
    std::vector<std::string> names;
    for (const auto& f : db.TableDefs(table)->Fields()) names.push_back(f->Name());
    return names;
  };
  for (auto [table, saved] : {std::pair{"tblExperiment", "tblSavedExperiment"}, {"tblExpList", "tblSavedExpList"}}) {
    SCOPED_TRACE(table);
    // The program database serves as the reference for the other three lists. Whole vectors are
    // compared, so the order of the fields has to agree as well as their names.
    auto working = namesOf(*program, table);
    EXPECT_EQ(namesOf(*project, table), working);
    EXPECT_EQ(namesOf(*quick, table), working);
    EXPECT_EQ(namesOf(*project, saved), working);
  }
}

TEST_F(SchemaTest, TheScriptGridLayoutPlacesTheFunctionTypeAndTemplateCells) {
  auto db = delivered("programdb.mdb");
  auto q = db->QueryDefs("qryGetOrderInsert");
  q->Parameters("nparm")->Value(Variant(short{1}));
  auto rs = q->OpenRecordset();
  std::vector<std::string> cells;
  std::string functionTypes;
  // Starts at -1, so a query returning fewer than two rows cannot pass the check for 2 by
  // accident.
  long rowCount = -1;
  for (long entry = 0; !rs->Eof(); rs->MoveNext(), ++entry) {
    // Packs each cell into one string as field@row,column:type, for example funcType@2,1:8. A cell
    // bound to no field begins with the @ sign.
    cells.push_back(rs->Fields("BndField")->Value().toString() + "@" + rs->Fields("Row")->Value().toString() + "," +
                    rs->Fields("Col")->Value().toString() + ":" + rs->Fields("FieldType")->Value().toString());
    // The second row is the funcType cell, whose drop-down list and row count are checked below.
    if (entry == 1) {
      functionTypes = rs->Fields("DDList")->Value().toString();
      rowCount = rs->Fields("RowCnt")->Value().toLong();
    }
  }
  std::vector<std::string> expected{"@1,1:1", "funcType@2,1:8", "funcName@3,1:8", "@3,2:7"};
  // The band under the option values; no cell on an option value (row 2, columns 2 to 21).
  for (int col = 3; col <= 19; ++col) expected.push_back("@3," + std::to_string(col) + ":1");
  EXPECT_EQ(cells, expected);
  EXPECT_EQ(rowCount, 2);
  // The list is one tab-separated string of 14 entries, so a change in their order or spelling
  // fails as surely as a missing one.
  EXPECT_EQ(functionTypes,
            "IOcontrol\tUnscanned\tScanned\tSurvey\tResHi\tDepth Profile\tHiSen\tiosystem\tEtch\tNeutralizer\tLabel\t"
            "XPause\tPT M\tBLoop");
}

}  // namespace
}  // namespace serialize::test
