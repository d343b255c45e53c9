// Every Jet statement and stored query that the system sends, run on a small project
// database; the rows (or the rows left after an action) are Jet's result.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "Catalog.h"
#include "JetText.h"
#include "JetTranslator.h"
#include "SqliteConnection.h"
#include "dao/JetError.h"
#include "testing/MachineRootTest.h"

namespace dao {
namespace {

ColumnInfo col(const char* name, DataTypeEnum type, long size = 0) {
  ColumnInfo c;
  c.name = name;
  c.type = type;
  c.size = size;
  // Empty text is allowed throughout the fixture because its rows use it: composition group 2 has
  // '' as XPSLine and raw spectrum 7 has '' as project name, and both must stay distinct from
  // Null.
  c.allowZeroLength = true;
  return c;
}

// A counter is a Long with the auto-increment attribute. An insert that leaves it out gets the
// next number: with 3, 5, 8 and 12 in tblMostRecent, the InsertWithValues case expects 13.
ColumnInfo counter(const char* name) {
  ColumnInfo c = col(name, dbLong);
  c.attributes = dbAutoIncrField;
  return c;
}

// Creates a table whose primary key is its first column, so the column list must not be empty and
// the values of the first column must be unique. For Scofield that key is the text column Element;
// the other tables start with a counter.
void table(Catalog& cat, const char* name, std::vector<ColumnInfo> columns) {
  TableInfo t;
  t.name = name;
  t.columns = std::move(columns);
  IndexInfo pk;
  pk.name = "PrimaryKey";
  pk.primary = true;
  pk.fields.push_back({t.columns[0].name, false});
  cat.createTable(t, {pk});
}

// RawDataSets and DataSets share this list. Its DocID and DocDate also occur in the document
// tables, which makes these names ambiguous in a joined SELECT of both stars unless they are
// qualified. Names with blanks and a slash need brackets in Jet SQL and double quotes in the
// SQLite queries of the cases.
std::vector<ColumnInfo> spectrumColumns() {
  return {counter("ID"),
          col("DocID", dbLong),
          col("name", dbText, 50),
          col("Project Name", dbText, 255),
          col("Experiment Name", dbText, 255),
          col("Experiment Comment", dbText, 255),
          col("DocDate", dbDate),
          col("GroupID", dbLong),
          col("EvStep/dbe", dbDouble),
          col("EndTime", dbDate),
          col("BeShift", dbDouble),
          col("obsolete", dbBoolean),
          col("Data", dbLongBinary)};
}

// The project database of the cases below.
void buildFixture(SqliteConnection& db) {
  // The catalog stores what it is given in the database itself: run() later opens a copy of the
  // file, makes a new Catalog on it and finds the tables and queries there.
  Catalog cat(db);
  // Top of the document tree. Rows 1 and 4 are both Steel/run1, the duplicate that the
  // DuplicateRawUnits case brings together by sorting. Rows 3 and 4 have neither spectra nor
  // reduced documents, so DeleteEmptyRawUnits leaves 1 and 2.
  table(cat, "RawtblDoc",
        {counter("DocID"), col("DocPath", dbText, 255), col("DocDate", dbDate), col("Project", dbText, 255),
         col("Experiment", dbText, 255), col("DocDesc", dbText, 255), col("DocType", dbLong)});
  // ParentID refers to RawtblDoc.DocID. Documents 1 and 2 hang under raw unit 1 and document 3
  // under unit 2, so ReducedDocumentsQuery for Steel/run1 gives 1|1 and 1|2. DocID, DocDate,
  // Project and Experiment exist in both tables, and the ambiguous-field check further down
  // depends on the shared DocID.
  table(cat, "tblDoc",
        {counter("DocID"), col("DocName", dbText, 255), col("DocDate", dbDate), col("ParentID", dbLong),
         col("Project", dbText, 255), col("Experiment", dbText, 255)});
  // DocID refers to RawtblDoc here. Rows 4 to 7 have DocID 0, which matches no unit, so they can
  // be tied to one only by project and experiment name. Those names differ in case and blanks:
  // 'STEEL' equals 'Steel' in a Jet comparison, but '  Steel ' does not until it is trimmed.
  table(cat, "RawDataSets", spectrumColumns());
  // DocID refers to tblDoc here. Spectrum 13 names document 99 and spectra 14 and 15 name 0,
  // neither of which exists, so DeleteOrphans keeps 10, 11 and 12.
  table(cat, "DataSets", spectrumColumns());
  table(cat, "CompositionGroups",
        {counter("CompositionGroupID"), col("DatasetID", dbLong), col("XPSLine", dbText, 20), col("Area", dbDouble)});
  // PeakGroupID refers to CompositionGroups. XpsLine starts as Null in the three rows and is
  // filled by CopyXpsLineThroughLeftJoin, which updates the right side of a left join: peaks 1 and
  // 2 take 'C 1s' from group 1 and peak 3 takes 'O 1s' from group 3. Group 2 has no peak, so its
  // joined row has nothing to update.
  table(cat, "PeakList",
        {counter("PeakID"), col("PeakGroupID", dbLong), col("DisplayName", dbText, 50), col("XpsLine", dbText, 6)});
  table(cat, "PeakFitConstraints", {counter("constraintid"), col("PeakID", dbLong), col("MasterPeakID", dbLong)});
  // Annotationtype decides which table Parent refers to: 0 is DataSets.ID, 1 is PeakList.PeakID
  // and 2 is tblDoc.DocID. Parent alone is therefore not enough, as annotation 2 sits on peak 1
  // and annotation 3 on document 1. Parents 97 to 99 exist in none of these tables, one for each
  // type, so each orphan deletion removes a single row.
  table(cat, "Annotations",
        {counter("annotationid"), col("Parent", dbLong), col("Annotationtype", dbLong), col("Caption", dbText, 255)});
  // Xms and Xms_tmp stand side by side as in the middle of widening a field. Copying turns 'mm'
  // into 'MM' or 'IN', so the distinct values show that rows took their own text. The types 'PT M'
  // and 'pt m' count as the same in a Jet comparison.
  table(cat, "tblTemplate",
        {counter("ID"), col("TemplateType", dbText, 50), col("templateName", dbText, 50), col("Xms", dbText, 2),
         col("Xms_tmp", dbText, 2), col("default", dbBoolean), col("CreateDate", dbDate)});
  // Yes is stored as -1 and No as 0. InsertFromSelect writes 1 into IsRunning and expects -1 back,
  // so a Boolean has to be normalised on its way in.
  table(cat, "tblExperiment",
        {counter("ID"), col("project name", dbText, 255), col("experiment name", dbText, 255),
         col("IsRunning", dbBoolean), col("islast", dbBoolean)});
  // experimentlink refers to tblExperiment.ID. For experiment 1 the IDs run against Sort (ID 2 has
  // Sort 1), so a lost ORDER BY shows in the result.
  table(cat, "tblExpList",
        {counter("ID"), col("experimentlink", dbLong), col("funcType", dbText, 50), col("funcName", dbText, 50),
         col("ov1", dbText, 255), col("Sort", dbInteger)});
  // ' Steel ' has a length of 7 against 5 after Trim, which selects row 1 for the update, while
  // 'Glass' is left as it is.
  table(cat, "tblSavedExperiment",
        {counter("ID"), col("CProject Name", dbText, 255), col("CExperiment Name", dbText, 255)});
  table(cat, "tblMostRecent", {counter("nbrsort"), col("ProjectName", dbText, 255)});
  table(cat, "Scofield", {col("Element", dbText, 20), col("Atomic", dbLong), col("TipicalEv", dbDouble)});
  // TableName is 'Default' in one row and 'default' in the next; the query for 'DEFAULT' must
  // return both, Recipe B first because its Sort is 1.
  table(cat, "tblPositionTabls",
        {counter("ID"), col("position", dbText, 20), col("Recipe", dbText, 255), col("x", dbDouble), col("y", dbDouble),
         col("Z", dbDouble), col("r", dbDouble), col("TableName", dbText, 50), col("Sort", dbLong)});

  // Plain SQLite inserts that bypass the translator, so the values have to be in stored form:
  // dates as days since 30 December 1899, Booleans as 0 and -1. 36526 is 1 January 2000, so the
  // DateLiteral case, from #1/2/2000# up to but not including #2000-01-04#, covers 36527 and 36528
  // and finds units 2 and 3. The keys are written out because rows of other tables refer to them.
  db.exec(R"(
    INSERT INTO RawtblDoc VALUES (1, 'p.mdb', 36526, 'Steel', 'run1', 'first', 1),
                                 (2, 'p.mdb', 36527, 'steel', 'Run2', NULL, 101),
                                 (3, 'p.mdb', 36528, 'Glass', 'g1', 'third', 0),
                                 (4, 'p.mdb', 36529, 'Steel', 'run1', 'dup', 1);
    INSERT INTO tblDoc VALUES (1, 'DR1', 36530, 1, 'Steel', 'run1'), (2, 'DR2', 36531, 1, 'Steel', 'run1'),
                              (3, 'Fit', 36532, 2, 'steel', 'Run2');
    INSERT INTO RawDataSets (ID, DocID, name, "Project Name", "Experiment Name", DocDate, GroupID, EndTime, BeShift,
                             obsolete) VALUES
      (1, 1, 'C 1s', 'Steel', 'run1', 36526, 101, 36526.5, 0.5, 0),
      (2, 1, 'O 1s', 'Steel', 'run1', 36526, 101, 36526.25, NULL, 0),
      (3, 2, NULL, 'steel', 'Run2', 36527, 2, 36527.5, NULL, 0),
      (4, 0, 'old', 'STEEL', 'RUN1', 36500, 3, 36500.5, 1, 0),
      (5, 0, 'older', '  Steel ', 'legacy', 36400, 3, 36400.5, 1, 0),
      (6, 0, 'gone', 'Steel', 'legacy', 36400, 3, 36400.2, 1, -1),
      (7, 0, 'blank', '', 'blank', 36400, 3, 36400.1, 1, 0);
    INSERT INTO DataSets (ID, DocID, name, "Project Name", "Experiment Name", DocDate, GroupID, obsolete) VALUES
      (10, 1, 'C 1s', 'Steel', 'run1', 36526, 101, 0),
      (11, 1, 'O 1s', 'Steel', 'run1', 36526, 101, 0),
      (12, 2, 'C 1s', 'Steel', 'run1', 36526, 101, 0),
      (13, 99, 'orphan', 'Steel', 'run1', 36526, 101, 0),
      (14, 0, 'legacy', 'Steel', 'run1', 36526, 101, 0),
      (15, 0, 'legacy2', 'Steel', 'run1', 36526, 101, -1);
    INSERT INTO CompositionGroups VALUES (1, 10, 'C 1s', 5.5), (2, 10, '', 1.0), (3, 12, 'O 1s', 2.0);
    INSERT INTO PeakList VALUES (1, 1, 'C-C', NULL), (2, 1, 'C-O', NULL), (3, 3, 'O', NULL);
    INSERT INTO PeakFitConstraints VALUES (1, 1, 2), (2, 3, 0);
    INSERT INTO Annotations VALUES (1, 10, 0, 'on spectrum'), (2, 1, 1, 'on peak'), (3, 1, 2, 'on doc'),
                                   (4, 99, 0, 'lost spectrum'), (5, 98, 1, 'lost peak'), (6, 97, 2, 'lost doc'),
                                   (7, 12, 0, 'other doc'), (8, 3, 1, 'other peak');
    INSERT INTO tblTemplate VALUES (1, 'PT Single', 'Default', 'mm', 'MM', 0, 36526),
                                   (2, 'PT M', 'Default', 'mm', 'IN', -1, 36527),
                                   (3, 'Etch', 'E1', 'mm', 'MM', 0, 36528),
                                   (4, 'pt m', 'default', 'mm', 'MM', 0, 36529);
    INSERT INTO tblExperiment VALUES (1, 'Proj', 'Recipe A', -1, 0), (2, 'Proj', 'Recipe B', 0, -1),
                                     (3, 'Other', 'Recipe C', 0, 0);
    INSERT INTO tblExpList VALUES (1, 1, 'PT Single', 'E1', 'ALL', 2), (2, 1, 'Survey', 'S1', '1,3-5', 1),
                                  (3, 2, 'label', 'L', 'loop', 1), (4, 2, 'Etch', 'e1', NULL, 2);
    INSERT INTO tblSavedExperiment VALUES (1, ' Steel ', 'run1 '), (2, 'Glass', 'g1');
    INSERT INTO tblMostRecent VALUES (3, 'a.mdb'), (5, 'b.mdb'), (8, 'c.mdb'), (12, 'D.MDB');
    INSERT INTO tblPositionTabls VALUES (1, '1', 'Proj:Recipe A', 0, 0, 0, 0, 'Default', 2),
                                        (2, '2', 'Proj:Recipe B', 1, 1, 0, 0, 'default', 1),
                                        (3, '1', ' ', 0, 0, 0, 0, 'Table 2', 1);
    INSERT INTO Scofield VALUES ('Au 4f7', 79, 84.0), ('C 1s', 6, 284.6), ('Cu a', 29, 568.0);
  )");

  // The outer statement SELECT * FROM qryRawExperimentbyName mentions no parameters, so those
  // declared here have to come up through the translation to be bound. With 'steel' and 'RUN1' it
  // gives spectra 1, 2 and 4, in spite of the different spelling.
  cat.saveQuery("qryRawExperimentbyName",
                "PARAMETERS pparm Text ( 255 ), eparm Text ( 255 ); SELECT RawDataSets.* FROM RawDataSets "
                "WHERE (((RawDataSets.[Project Name])=[pparm]) AND ((RawDataSets.[Experiment Name])=[eparm]));");
  cat.saveQuery("qrytblExperiment", "SELECT tblExperiment.* FROM tblExperiment;");
  // The order belongs to the stored query and has to survive the outer SELECT: for experimentlink
  // = 1 the rows come as ID 2, then ID 1.
  cat.saveQuery("qrytblExpList",
                "SELECT tblExpList.* FROM tblExpList ORDER BY tblExpList.experimentlink, tblExpList.Sort;");
  cat.saveQuery("qryExplistByExperiment",
                "PARAMETERS eparm Long; SELECT tblExpList.* FROM tblExpList WHERE tblExpList.experimentlink=[eparm] "
                "ORDER BY tblExpList.Sort;");
  // The star covers tblExpList alone and the two names come from tblExperiment, so ID stays
  // unambiguous. Two tables take part, so the query has no single base table.
  cat.saveQuery("qrytblexplistandname",
                "SELECT tblExpList.*, tblExperiment.[project name], tblExperiment.[experiment name] FROM tblExperiment "
                "INNER JOIN tblExpList ON tblExperiment.ID = tblExpList.experimentlink ORDER BY tblExpList.Sort;");
  cat.saveQuery("qryTemplateInUse",
                "PARAMETERS fparm Text ( 255 ); SELECT Count(tblExpList.funcName) AS CountOfFuncName FROM tblExpList "
                "WHERE tblExpList.funcName=[fparm];");
  cat.saveQuery("qrytemplateSet",
                "PARAMETERS tparm Text ( 255 ); SELECT tblTemplate.* FROM tblTemplate "
                "WHERE tblTemplate.TemplateType=[tparm] ORDER BY tblTemplate.ID;");
  // Of the rows with DocID above 0, spectra 1 and 2 form the group Steel/run1 and spectrum 3 the
  // group steel/Run2; First takes ID 1 from the pair. Spectrum 4, STEEL/RUN1, is shut out by its
  // DocID of 0 before the grouping.
  cat.saveQuery("qryListRawProjects",
                "SELECT RawDataSets.[Project Name], RawDataSets.[Experiment Name], First(RawDataSets.ID) AS firstofID "
                "FROM RawDataSets WHERE RawDataSets.DocID > 0 GROUP BY RawDataSets.[Project Name], "
                "RawDataSets.[Experiment Name] ORDER BY RawDataSets.[Project Name], RawDataSets.[Experiment Name];");
  cat.saveQuery("qryMostRecent",
                "SELECT tblMostRecent.ProjectName, tblMostRecent.nbrsort FROM tblMostRecent "
                "ORDER BY tblMostRecent.nbrsort DESC;");
  // Deletes by value: with oparm = 8 the rows 3 and 5 go while 8 itself stays, as the comparison
  // is strict. The StoredActionQueryRunsAsTable case sends the same condition as a statement of
  // its own.
  cat.saveQuery(
      "qryMostRecentClean",
      "PARAMETERS oparm Long; DELETE tblMostRecent.* FROM tblMostRecent WHERE tblMostRecent.nbrsort < [oparm];");
  // Has no ORDER BY of its own; TOP 2 means the two highest nbrsort, 12 and 8, because the inner
  // query is sorted downwards. The limit must therefore be applied after the inner order.
  cat.saveQuery("qryRecentOfRecent", "SELECT TOP 2 ProjectName FROM qryMostRecent;");
}

// One statement with its expected outcome. An expected row is the shown fields joined with a bar,
// so 2||10 has empty text in the middle, while a missing value reads Null. The number and order of
// rows count as well, since the whole list is compared.
struct Case {
  const char* label;
  const char* sql;
  // Keys match parameter names without regard to case. Every parameter the translation reports
  // must have a value here; an entry that no parameter asks for is passed over without notice.
  std::map<std::string, SqlValue> params;
  const char* show;  // SELECT: fields to show, comma separated; action: a SQLite query of the result
  std::vector<std::string> rows;
};

SqlValue i(std::int64_t v) { return SqlValue::integer(v); }
SqlValue s(const char* v) { return SqlValue::text(v); }

// Turns a value into comparable text. The text 'Null' and a real Null look alike. Reals go through
// %g with six significant digits, so 3.5 stays 3.5, 8.0 becomes 8 and cannot be told from the
// integer, and 36526.25 would lose its last digit.
std::string render(const SqlValue& v) {
  if (v.isNull()) return "Null";
  if (v.isInteger()) return std::to_string(v.asInteger());
  if (v.isReal()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v.asReal());
    return buf;
  }
  if (v.isText()) return v.asText();
  return "<blob>";
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  // With <= an empty piece after a final comma is still added, and an empty list gives one empty
  // name. For "x,y" pos goes 0, 2, 4 and the loop ends because 4 is beyond the length 3.
  while (pos <= list.size()) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    out.push_back(list.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return out;
}

// A field by its name, or by its plain name when every column of that name is the same column.
int fieldIndex(const Translation& t, const std::string& name) {
  // Full names first: in a join of tblDoc and DataSets, tblDoc.DocDate and DataSets.DocDate are
  // names of this kind, and an alias like DocumentDate is found here too.
  for (std::size_t k = 0; k < t.columns.size(); ++k)
    if (jettext::equal(t.columns[k].name, name)) return static_cast<int>(k);
  int first = -1;
  // Second pass, over plain names. When a star and a single name bring in the same column twice,
  // as SELECT RawtblDoc.*, DocID does, both have one origin and the first is returned; DocID from
  // two different tables would give -1.
  for (std::size_t k = 0; k < t.columns.size(); ++k) {
    const ResultColumn& c = t.columns[k];
    if (!jettext::equal(c.plainName, name)) continue;
    if (first < 0) first = static_cast<int>(k);
    const ResultColumn& f = t.columns[first];
    // The first match is also compared with itself, so a column without an origin is refused by
    // plain name even when it is the only one; it can still be reached by its full name in the
    // loop above.
    if (!c.origin || !f.origin || c.origin->table != f.origin->table || c.origin->column != f.origin->column) return -1;
  }
  return first;
}

class JetStatements : public ::testing::MachineRootTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Built once per process in a folder of its own, removed when the process ends.
  static std::filesystem::path fixture() {
    struct Built {
      Built() {
        // mkdtemp replaces the six X in place and returns a pointer to the same buffer, so the
        // pattern must be a writable string that is still alive when folder copies it.
        std::string pattern = (std::filesystem::temp_directory_path() / "dao-fixture-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        file = folder / "fixture.mdb";
        // The connection is local to the constructor and closes when it ends, so the file is
        // finished before the first copy is taken.
        SqliteConnection db(file.string(), SqliteConnection::Mode::Create);
        buildFixture(db);
      }
      ~Built() { std::filesystem::remove_all(folder); }
      std::filesystem::path folder, file;
    };
    static const Built built;
    return built.file;
  }

  std::vector<std::string> run(const Case& c) {
    auto path = machineRootPath() / "project.mdb";
    // Each case works on its own copy, so a DELETE in one does not change the rows of another.
    // copy_file refuses to overwrite, so run() can be called once per root folder.
    std::filesystem::copy_file(fixture(), path);
    SqliteConnection db(path.string(), SqliteConnection::Mode::ReadWrite);
    Catalog cat(db);
    Translation t = JetTranslator(cat).translate(c.sql);
    SqliteStatement st(db, t.sql);
    // The translation lists its parameters in the order of the SQL placeholders; entry k belongs
    // to SQLite's index k + 1, because SQLite counts from 1.
    for (std::size_t k = 0; k < t.parameters.size(); ++k) {
      // Folding both sides lets GroupQuery declare datasetId, write [datasetid] and still be given
      // its value. The map orders its keys by exact spelling, so find() would not do and the loop
      // looks at each entry.
      std::string wanted = jettext::fold(t.parameters[k].name);
      auto found = c.params.end();
      for (auto it = c.params.begin(); it != c.params.end(); ++it)
        if (jettext::fold(it->first) == wanted) found = it;
      // SQLite treats an unbound parameter as NULL, and a comparison with it would quietly match
      // nothing. A misspelt column becomes a parameter as well, so such a mistake in a case also
      // ends here.
      if (found == c.params.end()) throw std::runtime_error("no value for parameter " + t.parameters[k].name);
      st.bind(static_cast<int>(k) + 1, found->second);
    }
    std::vector<std::string> rows;
    if (t.kind == ast::Statement::Kind::Select) {
      std::vector<int> shown;
      // Fields are looked up before the first step, so a wrong name is reported even if the query
      // has no rows.
      for (const std::string& name : split(c.show)) {
        int index = fieldIndex(t, name);
        if (index < 0) throw std::runtime_error("no field " + name);
        shown.push_back(index);
      }
      while (st.step()) {
        std::string row;
        for (std::size_t k = 0; k < shown.size(); ++k) row += (k ? "|" : "") + render(st.column(shown[k]));
        rows.push_back(row);
      }
      return rows;
    }
    // An action gives no rows to compare; its effect is read back afterwards on the same
    // connection. show goes to SQLite untranslated, so it may use double-quoted names, || and
    // coalesce, and it has to state its own order where several rows are expected.
    st.run();
    for (const auto& r : db.query(c.show)) {
      std::string row;
      for (std::size_t k = 0; k < r.size(); ++k) row += (k ? "|" : "") + render(r[k]);
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_P(JetStatements, GiveJetsResult) {
  const Case& c = GetParam();
  std::vector<std::string> rows;
  try {
    // An exception is turned into a failure that carries the statement, since the case label alone
    // does not show the SQL; FAIL then leaves the test before the comparison.
    rows = run(c);
  } catch (const std::exception& e) { FAIL() << c.sql << "\n" << e.what(); }
  EXPECT_EQ(rows, c.rows) << c.sql;
}

using Rows = std::vector<std::string>;
// Stands for a statement without parameters. It has to be defined above cases: both are
// initialised at start-up in the order of definition, and the cases copy this map.
const std::map<std::string, SqlValue> none;

// clang-format off
const Case cases[] = {
    // Saving raw data units.
    {"FindRawUnitIgnoresCase",
     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); SELECT RawtblDoc.* From RawtblDoc WHERE "
     "(((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));",
     {{"prj", s("STEEL")}, {"exp", s("Run1")}}, "DocID,Project,Experiment", Rows{"1|Steel|run1", "4|Steel|run1"}},
    {"DeleteUnitSpectra",
     "PARAMETERS id Long; DELETE RawDataSets.*, RawDataSets.DocID From RawDataSets WHERE (((RawDataSets.DocID)=[id]));",
     {{"id", i(1)}}, "SELECT ID FROM RawDataSets ORDER BY ID", Rows{"3", "4", "5", "6", "7"}},
    {"DeclaredParametersWinOverColumns",
     "PARAMETERS docid Long, id Long; DELETE RawDataSets.* From RawDataSets WHERE "
     "(((RawDataSets.DocID)=[docid]) AND ((RawDataSets.ID)=[id]));",
     {{"docid", i(1)}, {"id", i(2)}}, "SELECT ID FROM RawDataSets ORDER BY ID", Rows{"1", "3", "4", "5", "6", "7"}},
    {"DeleteLegacyRowsOfUnit",
     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ), id Long; DELETE RawDataSets.*, RawDataSets.[Project Name], "
     "RawDataSets.[Experiment Name] From RawDataSets WHERE (((RawDataSets.[Project Name])=[prj]) AND "
     "((RawDataSets.[Experiment Name])=[exp]) AND ((RawDataSets.[DocId])=[id]) );",
     {{"prj", s("Steel")}, {"exp", s("run1")}, {"id", i(0)}}, "SELECT ID FROM RawDataSets ORDER BY ID",
     Rows{"1", "2", "3", "5", "6", "7"}},
    // Saving reduced documents: the name and the parent travel as parameters.
    {"FindSameNamedDocument",
     "PARAMETERS nm Text ( 255 ), pid Long; SELECT tblDoc.DocID FROM tblDoc WHERE tblDoc.DocName = [nm] AND "
     "tblDoc.ParentID = [pid];",
     {{"nm", s("dr2")}, {"pid", i(1)}}, "DocID", Rows{"2"}},
    // Loading documents: the prepared child queries.
    {"GroupQuery",
     "PARAMETERS datasetId Long; SELECT CompositionGroups.*, CompositionGroups.DatasetID From CompositionGroups "
     "WHERE (((CompositionGroups.DatasetID)=[datasetid])); ",
     {{"datasetId", i(10)}}, "CompositionGroupID,XPSLine,DatasetID", Rows{"1|C 1s|10", "2||10"}},
    {"DatasetAnnotationQuery",
     "PARAMETERS parentId Long; SELECT Annotations.* From Annotations WHERE (((Annotations.Parent)=[parentid]) AND "
     "((Annotations.Annotationtype)=0));",
     {{"parentId", i(10)}}, "annotationid,Caption", Rows{"1|on spectrum"}},
    {"PeakQuery",
     "PARAMETERS parentId Long; SELECT PeakList.*, PeakList.PeakGroupID From PeakList WHERE "
     "(((PeakList.PeakGroupID)=[parentId]));",
     {{"parentId", i(1)}}, "PeakID,DisplayName", Rows{"1|C-C", "2|C-O"}},
    {"PeakAnnotationQuery",
     "PARAMETERS parentId Long; SELECT Annotations.* From Annotations WHERE (((Annotations.Parent)=[parentId]) AND "
     "((Annotations.Annotationtype)=1));",
     {{"parentId", i(1)}}, "annotationid", Rows{"2"}},
    {"ConstraintQuery",
     "PARAMETERS parentId Long; SELECT PeakFitConstraints.* From PeakFitConstraints WHERE "
     "(((PeakFitConstraints.PeakID)=[parentId]));",
     {{"parentId", i(1)}}, "constraintid,MasterPeakID", Rows{"1|2"}},
    {"DocumentRowsJoinedWithQualifiedDuplicates",
     "SELECT tblDoc.*, DataSets.*, tblDoc.DocID AS DocumentId, tblDoc.DocDate AS DocumentDate FROM tblDoc INNER JOIN "
     "DataSets ON tblDoc.DocID = DataSets.DocID WHERE tblDoc.DocID = 1",
     none, "DocumentId,DocName,ID,name,tblDoc.DocDate,DataSets.DocDate,DocumentDate",
     Rows{"1|DR1|10|C 1s|36530|36526|36530", "1|DR1|11|O 1s|36530|36526|36530"}},
    {"DocumentRowsOfOneSpectrum",
     "SELECT RawtblDoc.*, RawDataSets.*, RawtblDoc.DocID AS DocumentId, RawtblDoc.DocDate AS DocumentDate FROM "
     "RawtblDoc INNER JOIN RawDataSets ON RawtblDoc.DocID = RawDataSets.DocID WHERE RawtblDoc.DocID = 1 AND "
     "RawDataSets.ID = 2",
     none, "DocumentId,Experiment,Project Name,ID", Rows{"1|run1|Steel|2"}},
    {"DocumentAnnotations",
     "SELECT Annotations.* From Annotations WHERE (((Annotations.Annotationtype)=2) AND ((Annotations.Parent)=1));",
     none, "annotationid", Rows{"3"}},
    // Replacing a document: its annotations go first.
    {"DeleteDatasetAnnotations",
     "DELETE Annotations.*, Annotations.Parent, Annotations.Annotationtype From Annotations WHERE "
     "(((Annotations.Parent) In (SELECT DataSets.ID FROM tblDoc INNER JOIN DataSets ON tblDoc.DocID = DataSets.DocID "
     "where tblDoc.DocID=1)) AND ((Annotations.Annotationtype)=0));",
     none, "SELECT annotationid FROM Annotations ORDER BY 1", Rows{"2", "3", "4", "5", "6", "7", "8"}},
    {"DeleteDocumentAnnotations",
     "DELETE Annotations.* From Annotations WHERE (((Annotations.Parent)=1) AND ((Annotations.Annotationtype)=2));",
     none, "SELECT annotationid FROM Annotations ORDER BY 1", Rows{"1", "2", "4", "5", "6", "7", "8"}},
    {"DeletePeakAnnotations",
     "DELETE Annotations.* From Annotations WHERE (((Annotations.Parent) In (SELECT PeakList.PeakID FROM ((tblDoc "
     "INNER JOIN DataSets ON tblDoc.DocID = DataSets.DocID) INNER JOIN CompositionGroups ON DataSets.ID = "
     "CompositionGroups.DatasetID) INNER JOIN PeakList ON CompositionGroups.CompositionGroupID = PeakList.PeakGroupID "
     "Where (((tblDoc.docId) = 1)) )) AND ((Annotations.Annotationtype)=1));",
     none, "SELECT annotationid FROM Annotations ORDER BY 1", Rows{"1", "3", "4", "5", "6", "7", "8"}},
    // Existence test and deletion.
    {"StoredQueryWithTwoParameters", "SELECT * FROM qryRawExperimentbyName", {{"pparm", s("steel")}, {"eparm", s("RUN1")}},
     "ID", Rows{"1", "2", "4"}},
    {"RawUnitQuery",
     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); SELECT RawtblDoc.DocID, RawtblDoc.Experiment, RawtblDoc.Project "
     "From RawtblDoc WHERE (((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));",
     {{"prj", s("Glass")}, {"exp", s("g1")}}, "DocID", Rows{"3"}},
    {"ReducedDocumentsQuery",
     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); SELECT RawtblDoc.DocID, RawtblDoc.Experiment, RawtblDoc.Project, "
     "tblDoc.DocID FROM tblDoc INNER JOIN RawtblDoc ON tblDoc.ParentID = RawtblDoc.DocID WHERE "
     "(((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));",
     {{"prj", s("Steel")}, {"exp", s("run1")}}, "RawtblDoc.DocID,tblDoc.DocID", Rows{"1|1", "1|2"}},
    {"DeleteRawUnits",
     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); DELETE RawtblDoc.* From RawtblDoc WHERE "
     "(((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));",
     {{"prj", s("Steel")}, {"exp", s("run1")}}, "SELECT DocID FROM RawtblDoc ORDER BY 1", Rows{"2", "3"}},
    {"UndeclaredParametersSetByName",
     "DELETE RawDataSets.*, RawDataSets.[Project Name], RawDataSets.[Experiment Name] From RawDataSets WHERE "
     "(((RawDataSets.[Project Name])=[prj]) AND ((RawDataSets.[Experiment Name])=[exp]));",
     {{"prj", s("O'Brien [x]")}, {"exp", s("run1")}}, "SELECT count(*) FROM RawDataSets", Rows{"7"}},
    // Schema version and field creation.
    {"BeShiftNullFix", "UPDATE RawDatasets SET RawDatasets.BeShift = 0 WHERE (((RawDatasets.BeShift) Is Null));", none,
     "SELECT ID, BeShift FROM RawDataSets WHERE ID <= 3 ORDER BY 1", Rows{"1|0.5", "2|0", "3|0"}},
    // Database index.
    {"RawSpectraOfUnit",
     "PARAMETERS parentId Long; SELECT RawDataSets.* From RawDataSets WHERE (((RawDataSets.DocID)=[parentId]));",
     {{"parentId", i(1)}}, "ID,name", Rows{"1|C 1s", "2|O 1s"}},
    {"DocumentsOfUnit",
     "PARAMETERS parentId Long; SELECT tblDoc.*, tblDoc.ParentID From tblDoc WHERE (((tblDoc.ParentID)=[parentId]));",
     {{"parentId", i(1)}}, "DocID,DocName,ParentID", Rows{"1|DR1|1", "2|DR2|1"}},
    {"SpectraOfDocument",
     "PARAMETERS parentId Long; SELECT DataSets.*, DataSets.DocID From DataSets WHERE (((DataSets.DocID)=[parentId]));",
     {{"parentId", i(2)}}, "ID,DocID", Rows{"12|2"}},
    {"RawUnitsSortedWithoutRegardToCase",
     "SELECT RawtblDoc.* FROM RawtblDoc ORDER BY RawtblDoc.Project, RawtblDoc.Experiment,RawtblDoc.DocID;", none,
     "DocID", Rows{"3", "1", "4", "2"}},
    // Schema maintenance and repair.
    {"TrimField",
     "UPDATE RawDatasets SET RawDatasets.[Project Name] = (Trim([Project Name])) WHERE(Len([Project Name])<>Len("
     "Trim([Project Name])));",
     none, "SELECT '<' || \"Project Name\" || '>' FROM RawDataSets WHERE ID = 5", Rows{"<Steel>"}},
    {"UnqualifiedColumnBesideDeclaredParameter",
     "PARAMETERS id Long; SELECT RawtblDoc.*, DocID From RawtblDoc WHERE (((DocID)=[id])); ", {{"id", i(2)}},
     "DocID,Project", Rows{"2|steel"}},
    {"LegacyReducedSpectra",
     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); SELECT DataSets.ID, DataSets.Name, DataSets.[Project Name], "
     "DataSets.[Experiment Name], DataSets.[Experiment Comment], DataSets.DocDate, DataSets.Groupid, DataSets.DocID "
     "From DataSets WHERE (((DataSets.[Project Name])=[prj]) AND ((DataSets.[Experiment Name])=[exp]) AND "
     "((DataSets.DocID)=0) AND ((DataSets.obsolete)=False)); ",
     {{"prj", s("steel")}, {"exp", s("run1")}}, "ID,Name", Rows{"14|legacy"}},
    {"NameProjectlessSpectra",
     "UPDATE RawDataSets SET RawDataSets.[Project Name] = 'Unknown Project' WHERE (((RawDataSets.[Project Name]) Is "
     "Null) AND ((RawDataSets.DocID)=0) AND ((RawDataSets.obsolete)=No)) OR (((RawDataSets.[Project Name])=''));",
     none, "SELECT ID FROM RawDataSets WHERE \"Project Name\" = 'Unknown Project'", Rows{"7"}},
    {"LegacyRawSpectraInRuns",
     "SELECT RawDataSets.* From RawDataSets WHERE (((RawDataSets.obsolete)=No) AND ((RawDataSets.DocId)=0)) ORDER BY "
     "RawDataSets.[Project Name], RawDataSets.[Experiment Name], RawDataSets.EndTime; ",
     none, "ID", Rows{"7", "5", "4"}},
    {"DeleteOrphans",
     "DELETE  Datasets.* FROM TblDoc RIGHT JOIN Datasets ON Datasets.DocId=TblDoc.DocId WHERE (((TblDoc.DocId) Is "
     "Null));",
     none, "SELECT ID FROM DataSets ORDER BY 1", Rows{"10", "11", "12"}},
    {"DeleteOrphanedSpectrumAnnotations",
     "DELETE DataSets.ID, Annotations.Annotationtype, Annotations.* FROM Annotations LEFT JOIN DataSets ON "
     "Annotations.Parent = DataSets.ID WHERE (((DataSets.ID) Is Null) AND ((Annotations.Annotationtype)=0));",
     none, "SELECT annotationid FROM Annotations ORDER BY 1", Rows{"1", "2", "3", "5", "6", "7", "8"}},
    {"DeleteOrphanedPeakAnnotations",
     "DELETE Annotations.Annotationtype, PeakList.PeakID, Annotations.* FROM Annotations LEFT JOIN PeakList ON "
     "Annotations.Parent = PeakList.PeakID WHERE (((Annotations.Annotationtype)=1) AND ((PeakList.PeakID) Is Null));",
     none, "SELECT annotationid FROM Annotations ORDER BY 1", Rows{"1", "2", "3", "4", "6", "7", "8"}},
    {"DeleteOrphanedDocumentAnnotations",
     "DELETE Annotations.Annotationtype, tblDoc.DocID, Annotations.* FROM Annotations LEFT JOIN tblDoc ON "
     "Annotations.Parent = tblDoc.DocID WHERE (((Annotations.Annotationtype)=2) AND ((tblDoc.DocID) Is Null));",
     none, "SELECT annotationid FROM Annotations ORDER BY 1", Rows{"1", "2", "3", "4", "5", "7", "8"}},
    {"DuplicateRawUnits",
     "SELECT RawtblDoc.DocID, RawtblDoc.Project, RawtblDoc.Experiment From RawtblDoc ORDER BY RawtblDoc.Project, "
     "RawtblDoc.Experiment;",
     none, "DocID", Rows{"3", "1", "4", "2"}},
    {"BracketedParameterNamedLikeAWord",
     "PARAMETERS [primary] Long, duplicate Long; UPDATE RawDataSets SET RawDataSets.DocID = [primary] WHERE "
     "(((RawDataSets.DocID)=[duplicate]));",
     {{"primary", i(4)}, {"duplicate", i(1)}}, "SELECT ID FROM RawDataSets WHERE DocID = 4", Rows{"1", "2"}},
    {"MoveDocumentsToPrimary",
     "PARAMETERS [primary] Long, duplicate Long; UPDATE tblDoc SET tblDoc.ParentID = [primary] WHERE "
     "(((tblDoc.ParentID)=[duplicate]));",
     {{"primary", i(4)}, {"duplicate", i(1)}}, "SELECT DocID FROM tblDoc WHERE ParentID = 4", Rows{"1", "2"}},
    {"DocumentsOfParent",
     "PARAMETERS parent Long; SELECT tblDoc.DocID, tblDoc.DocName, tblDoc.ParentID From tblDoc WHERE "
     "(((tblDoc.ParentID)=[parent]));",
     {{"parent", i(2)}}, "DocID,DocName", Rows{"3|Fit"}},
    {"DeleteEmptyRawUnits",
     "DELETE RawtblDoc.DocID From RawtblDoc WHERE (((RawtblDoc.DocID) In (SELECT RawtblDoc.DocID FROM tblDoc RIGHT "
     "JOIN (RawtblDoc LEFT JOIN RawDataSets ON RawtblDoc.DocID = RawDataSets.DocID) ON tblDoc.ParentID = "
     "RawtblDoc.DocID WHERE (((RawDataSets.DocID) Is Null) AND ((tblDoc.ParentID) Is Null)))));",
     none, "SELECT DocID FROM RawtblDoc ORDER BY 1", Rows{"1", "2"}},
    {"CopyXpsLineThroughLeftJoin",
     "UPDATE CompositionGroups LEFT JOIN PeakList ON CompositionGroups.CompositionGroupID = PeakList.PeakGroupID SET "
     "PeakList.XpsLine = IIf(Len(Nz(CompositionGroups.XPSLine))=0, Null, CompositionGroups.XPSLine);",
     none, "SELECT PeakID, coalesce(XpsLine, 'Null') FROM PeakList ORDER BY 1", Rows{"1|C 1s", "2|C 1s", "3|O 1s"}},
    // Database schema upgrade of the acquisition program.
    {"TrimSavedNames",
     "UPDATE tblSavedExperiment SET tblSavedExperiment.[CProject Name] = (Trim([CProject Name])) WHERE(Len([CProject "
     "Name])<>Len(Trim([CProject Name])));",
     none, "SELECT ID, '<' || \"CProject Name\" || '>' FROM tblSavedExperiment ORDER BY 1", Rows{"1|<Steel>", "2|<Glass>"}},
    {"CopyWidenedField", "UPDATE tblTemplate SET tblTemplate.Xms = tblTemplate.Xms_tmp;", none,
     "SELECT DISTINCT Xms FROM tblTemplate ORDER BY 1", Rows{"IN", "MM"}},
    {"RenameTemplateType",
     "UPDATE tblTemplate SET tblTemplate.TemplateType = 'PT M' WHERE (((tblTemplate.TemplateType)='PT Single')); ", none,
     "SELECT ID, TemplateType FROM tblTemplate ORDER BY 1", Rows{"1|PT M", "2|PT M", "3|Etch", "4|pt m"}},
    {"RenameRowType",
     "UPDATE tblExpList SET tblExpList.funcType = 'PT M' WHERE (((tblExpList.funcType)='PT Single')); ", none,
     "SELECT ID FROM tblExpList WHERE funcType = 'PT M'", Rows{"1"}},
    {"DefaultPositionTables",
     "SELECT tblTemplate.* From tblTemplate WHERE (((tblTemplate.TemplateType)='PT M') AND "
     "((tblTemplate.TemplateName)='Default'));",
     none, "ID", Rows{"2", "4"}},
    {"DeleteObsoleteRaw",
     "DELETE RawDataSets.*, RawDataSets.obsolete From RawDataSets WHERE (((RawDataSets.obsolete)=Yes));", none,
     "SELECT count(*) FROM RawDataSets", Rows{"6"}},
    {"DeleteObsoleteReduced", "DELETE DataSets.*, DataSets.obsolete From DataSets WHERE (((DataSets.obsolete)=Yes));",
     none, "SELECT count(*) FROM DataSets", Rows{"5"}},
    {"MarkEarlierRowsObsolete",
     "UPDATE DataSets SET DataSets.obsolete = Yes WHERE (((DataSets.[Project Name])=[pparm]) AND "
     "((DataSets.[Experiment Name])=[eparm]));",
     {{"pparm", s("STEEL")}, {"eparm", s("run1")}}, "SELECT count(*) FROM DataSets WHERE obsolete = -1", Rows{"6"}},
    // Program database: tables and stored queries read whole or filtered.
    {"ScofieldInStoredOrder", "select * from Scofield", none, "Element,Atomic", Rows{"Au 4f7|79", "C 1s|6", "Cu a|29"}},
    {"SelectFromStoredQuery", "select * from qrytblexplist where experimentlink = 1", none, "ID,Sort",
     Rows{"2|1", "1|2"}},
    {"StoredQueryParameterAndOuterParameters",
     "SELECT * FROM qrytblexplistandname WHERE [project name] = [p] AND [experiment name] = [e]",
     {{"p", s("proj")}, {"e", s("recipe b")}}, "funcType,Sort", Rows{"label|1", "Etch|2"}},
    {"CountOfFuncName", "SELECT * FROM qryTemplateInUse", {{"fparm", s("e1")}}, "CountOfFuncName", Rows{"2"}},
    {"FirstOfGroup", "SELECT * FROM qryListRawProjects", none, "Project Name,Experiment Name,firstofID",
     Rows{"Steel|run1|1", "steel|Run2|3"}},
    {"TopOfStoredQuery", "SELECT * FROM qryRecentOfRecent", none, "ProjectName", Rows{"D.MDB", "c.mdb"}},
    {"StoredActionQueryRunsAsTable", "DELETE tblMostRecent.* FROM tblMostRecent WHERE tblMostRecent.nbrsort < [oparm]",
     {{"oparm", i(8)}}, "SELECT nbrsort FROM tblMostRecent", Rows{"8", "12"}},
    // Templates and position tables.
    {"TemplatesOfType", "SELECT * FROM qrytemplateSet", {{"tparm", s("pt m")}}, "ID,templateName",
     Rows{"2|Default", "4|default"}},
    {"PositionTableHeaders", "SELECT tblTemplate.* FROM tblTemplate WHERE tblTemplate.TemplateType = 'PT M' ORDER BY "
                             "tblTemplate.ID", none, "ID", Rows{"2", "4"}},
    {"PositionRowsOfTable",
     "PARAMETERS tname Text ( 255 ); SELECT position, Recipe, x, y, Z, r, TableName, Sort FROM tblPositionTabls "
     "WHERE TableName = [tname] ORDER BY Sort",
     {{"tname", s("DEFAULT")}}, "Sort,Recipe", Rows{"1|Proj:Recipe B", "2|Proj:Recipe A"}},
    // The dialect itself.
    {"DateLiteral", "SELECT RawtblDoc.DocID FROM RawtblDoc WHERE RawtblDoc.DocDate >= #1/2/2000# AND "
                    "RawtblDoc.DocDate < #2000-01-04#", none, "DocID", Rows{"2", "3"}},
    {"ConcatenationTreatsNullAsEmpty",
     "SELECT RawtblDoc.Project & ' / ' & RawtblDoc.DocDesc & 1 + 1 AS Label FROM RawtblDoc WHERE DocID <= 2", none,
     "Label", Rows{"Steel / first2", "steel / 2"}},
    {"PlusJoinsTextAndPropagatesNull", "SELECT Project + Experiment AS x, DocDesc + 'x' AS y FROM RawtblDoc WHERE DocID = 2",
     none, "x,y", Rows{"steelRun2|Null"}},
    {"DivisionIsReal", "SELECT 7 / 2 AS Half, 7 \\ 2 AS Whole, 7 Mod 2 AS Rest, 2 ^ 3 AS Cube FROM Scofield WHERE Atomic = 6",
     none, "Half,Whole,Rest,Cube", Rows{"3.5|3|1|8"}},
    {"TextFunctions",
     "SELECT UCase(Element) AS U, LCase(Element) AS L, Left(Element, 2) AS A, Right(Element, 2) AS B, "
     "Mid(Element, 4) AS C, Mid(Element, 1, 1) AS D, Len(Element) AS N FROM Scofield WHERE Atomic = 79",
     none, "U,L,A,B,C,D,N", Rows{"AU 4F7|au 4f7|Au|f7|4f7|A|6"}},
    {"IIfAndNz", "SELECT IIf(DocDesc Is Null, 'none', DocDesc) AS A, Nz(DocDesc, '-') AS B FROM RawtblDoc WHERE DocID <= 2",
     none, "A,B", Rows{"first|first", "none|-"}},
    {"LikeWithJetWildcards", "SELECT Element FROM Scofield WHERE Element Like 'c*' OR Element Like 'au #f?'", none,
     "Element", Rows{"Au 4f7", "C 1s", "Cu a"}},
    {"NotLike", "SELECT Element FROM Scofield WHERE Element Not Like '*a'", none, "Element", Rows{"Au 4f7", "C 1s"}},
    {"TrueAndYesAreMinusOne", "SELECT ID, IsRunning = True AS Running FROM tblExperiment WHERE islast = No", none,
     "ID,Running", Rows{"1|-1", "3|0"}},
    {"TopN", "SELECT TOP 2 tblMostRecent.ProjectName FROM tblMostRecent ORDER BY tblMostRecent.nbrsort", none,
     "ProjectName", Rows{"a.mdb", "b.mdb"}},
    {"OrderByIgnoresCase", "SELECT ProjectName FROM tblMostRecent ORDER BY ProjectName DESC", none, "ProjectName",
     Rows{"D.MDB", "c.mdb", "b.mdb", "a.mdb"}},
    {"InListAndBetween", "SELECT ID FROM tblExpList WHERE funcType In ('SURVEY', 'etch') OR Sort Between 5 And 9", none,
     "ID", Rows{"2", "4"}},
    {"AliasAndQualifiedStar", "SELECT e.* FROM tblExperiment AS e WHERE e.[experiment name] = 'recipe c'", none,
     "ID,project name", Rows{"3|Other"}},
    {"InsertWithValues", "INSERT INTO tblMostRecent (ProjectName) VALUES ([path])", {{"path", s("e.mdb")}},
     "SELECT nbrsort, ProjectName FROM tblMostRecent WHERE nbrsort > 12", Rows{"13|e.mdb"}},
    {"InsertFromSelect",
     "INSERT INTO tblExperiment ([project name], [experiment name], IsRunning) SELECT [project name], "
     "[experiment name] & ' copy', 1 FROM tblExperiment WHERE ID = 1",
     none, "SELECT ID, \"experiment name\", IsRunning FROM tblExperiment WHERE ID = 4", Rows{"4|Recipe A copy|-1"}},
    {"UnionSortedByItsFirstColumns",
     "SELECT Element AS Label FROM Scofield WHERE Atomic < 10 UNION SELECT ProjectName FROM tblMostRecent WHERE "
     "nbrsort <= 5 ORDER BY Label DESC",
     none, "Label", Rows{"C 1s", "b.mdb", "a.mdb"}},
    {"ExistsSubquery",
     "SELECT DocID FROM RawtblDoc WHERE Exists (SELECT * FROM tblDoc WHERE tblDoc.ParentID = RawtblDoc.DocID)", none,
     "DocID", Rows{"1", "2"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Statements, JetStatements, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

class JetTranslatorErrors : public ::testing::MachineRootTest {
 protected:
  // Each test builds the fixture afresh instead of copying the shared file, so a query saved by
  // one, such as qryLoop, is unknown to the others.
  void SetUp() override {
    db = std::make_unique<SqliteConnection>((machineRootPath() / "e.mdb").string(), SqliteConnection::Mode::Create);
    buildFixture(*db);
    catalog = std::make_unique<Catalog>(*db);
  }
  // Translates without running, so an error comes from the translation and not from executing its
  // result. 0 means the statement was accepted.
  long errorOf(const char* sql) {
    try {
      JetTranslator(*catalog).translate(sql);
    } catch (const std::exception& e) { return jetErrorNumber(e); }
    return 0;
  }
  // Declared before catalog, so the connection is destroyed after the catalog made from it.
  std::unique_ptr<SqliteConnection> db;
  std::unique_ptr<Catalog> catalog;
};

TEST_F(JetTranslatorErrors, ReportJetsNumbers) {
  EXPECT_EQ(errorOf("SELECT * FROM NoSuchTable"), jetInputTableNotFound);
  EXPECT_EQ(errorOf("SELECT DocID FROM RawtblDoc, tblDoc"), jetAmbiguousField);
  EXPECT_EQ(errorOf("SELECT Frobnicate(DocID) FROM RawtblDoc"), jetUndefinedFunction);
  // A missing closing bracket has two numbers: in the WHERE clause it is a syntax error in an
  // expression, while on the next line, inside FROM, it is an error of the FROM clause.
  EXPECT_EQ(errorOf("SELECT DocID FROM RawtblDoc WHERE (DocID = 1"), jetSyntaxInExpression);
  EXPECT_EQ(errorOf("SELECT DocID FROM (RawtblDoc"), jetSyntaxInFrom);
  EXPECT_EQ(errorOf("CREATE TABLE x (a TEXT)"), jetInvalidStatement);
  // A DELETE over a join must say whose rows go, as DELETE Datasets.* FROM does in the cases; over
  // a single table this is not needed.
  EXPECT_EQ(errorOf("DELETE FROM RawtblDoc INNER JOIN tblDoc ON RawtblDoc.DocID = tblDoc.ParentID"),
            jetDeleteNeedsTable);
  EXPECT_EQ(errorOf("INSERT INTO tblMostRecent (ProjectName, nbrsort) VALUES ('x')"), jetNumberOfValues);
}

TEST_F(JetTranslatorErrors, UnknownNamesBecomeParameters) {
  // Projekt is no column of RawtblDoc, so, as in Jet, it becomes a parameter, with or without
  // brackets. The order is that of appearance in the statement.
  Translation t = JetTranslator(*catalog).translate("SELECT * FROM RawtblDoc WHERE Projekt = 'x' AND DocID > [min]");
  ASSERT_EQ(t.parameters.size(), 2u);
  EXPECT_EQ(t.parameters[0].name, "Projekt");
  EXPECT_EQ(t.parameters[1].name, "min");
}

TEST_F(JetTranslatorErrors, StoredQueryThatReadsItselfIsRefused) {
  // Saving does not look for the cycle; it is found when the query is translated, where following
  // the name again and again would not end.
  catalog->saveQuery("qryLoop", "SELECT * FROM qryLoop");
  EXPECT_EQ(errorOf("SELECT * FROM qryLoop"), jetCircularReference);
}

TEST_F(JetTranslatorErrors, SingleTableQueriesCanWriteTheirBaseTable) {
  JetTranslator tr(*catalog);
  // The base table is found through the stored query. A join or DISTINCT leaves it empty, because
  // a result row then no longer stands for exactly one row of one table.
  EXPECT_EQ(tr.translate("SELECT * FROM qrytblExperiment WHERE ID = 2").baseTable, "tblExperiment");
  EXPECT_EQ(tr.translate("SELECT * FROM qrytblexplistandname").baseTable, "");
  EXPECT_EQ(tr.translate("SELECT DISTINCT Project FROM RawtblDoc").baseTable, "");
  // Within such a query each column is judged by itself: ID leads back to a stored column, the
  // concatenation does not.
  Translation t = tr.translate("SELECT ID, [experiment name] & 'x' AS Label FROM qrytblExperiment");
  EXPECT_EQ(t.columns[0].baseColumn, "ID");
  EXPECT_EQ(t.columns[1].baseColumn, "");
}

// A fixed default's value is worked out once for all new records; one that calls a function is not.
TEST_F(JetTranslatorErrors, DefaultsOfValuesAndOperatorsAreFixed) {
  JetTranslator tr(*catalog);
  // A leading = is optional, and operators on constants are allowed. The last entry is no valid
  // expression; it still counts as fixed and is not an error.
  for (const char* fixed : {"0", "-1", "False", "\"Unknown Project\"", "=2 * 3 + 1", "#1/2/2000#", "free text, not ("})
    EXPECT_TRUE(tr.defaultIsFixed(fixed)) << fixed;
  // A single function call makes the whole default computed, even with constant arguments or as
  // one operand among others, as in =Len("ab") + 1.
  for (const char* computed : {"=UCase(\"a\")", "Nz(Null, 1)", "=Len(\"ab\") + 1"})
    EXPECT_FALSE(tr.defaultIsFixed(computed)) << computed;
}

}  // namespace
}  // namespace dao
