/*
 * Exercises the database upgrade helpers against small databases built per test: the data version
 * property, the fields missing from old spectrum tables, and named relations between tables. The
 * version tests go from parsing and comparing up to raising the stored value. The field and
 * relation tests build old tables from DDL, run the upgrade and read the result back through the
 * database's own definitions and through SQL. Many of them plant a value or repeat a call, to show
 * that work already done is neither lost nor done again.
 */
#include "schema/MdbUtils.h"
#include "SchemaTestSupport.h"

namespace serialize::test {
namespace {

std::string text(const Version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// A row holds two readings of one stored text. ReadDataVersion is lenient: missing parts count as
// 0 and a fourth part is dropped. CompareVersionStrings wants exactly three numeric parts and
// returns -99 for anything else. So "2.0" reads as 2.0.0 but compares as -99.
struct VersionCase {
  const char* stored;  // nullptr: no property
  bool readable;
  const char* read;
  bool current;
  const char* afterEnsure;  // after EnsureCurrentDataVersion
  int againstCurrent;       // CompareVersionStrings(stored, "2.0.3")
};

class VersionTest : public SchemaTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, IsReadComparedAndRaised) {
  const VersionCase& c = GetParam();
  auto db = engine.CreateDatabase(path("version.mdb"));
  if (c.stored) db->Properties().Append(db->CreateProperty("CorvaneDataVersion", dao::dbText, com::Variant(c.stored)));
  Version v;
  // The checks that only read come before EnsureCurrentDataVersion, which may write the property
  // and would hide the state under test.
  EXPECT_EQ(ReadDataVersion(*db, v), c.readable);
  if (c.readable) { EXPECT_EQ(text(v), c.read); }
  EXPECT_EQ(IsDataVersionCurrent(*db), c.current);
  EXPECT_EQ(CompareVersionStrings(c.stored ? c.stored : "", "2.0.3"), c.againstCurrent);
  EnsureCurrentDataVersion(*db);
  std::string stored;
  ASSERT_TRUE(ReadDataVersionText(*db, stored));
  // Compared as stored text, not as a parsed version: "2.1" is already high enough and has to stay
  // "2.1", not become "2.1.0".
  EXPECT_EQ(stored, c.afterEnsure);
  EXPECT_TRUE(IsDataVersionCurrent(*db));
}

// An unreadable version such as "2.x.3" counts as behind and is overwritten with 2.0.3, just like
// a missing one. The "10.0.0" row guards against comparing as text, where "10" would sort before
// "2" and a newer database would be lowered.
INSTANTIATE_TEST_SUITE_P(Stored, VersionTest,
                         ::testing::Values(VersionCase{nullptr, false, "", false, "2.0.3", -99},
                                           VersionCase{"", true, "0.0.0", false, "2.0.3", -99},
                                           VersionCase{"2.0", true, "2.0.0", false, "2.0.3", -99},
                                           VersionCase{"2.1", true, "2.1.0", true, "2.1", -99},
                                           VersionCase{"3.1.0.5", true, "3.1.0", true, "3.1.0.5", -99},
                                           VersionCase{"2.x.3", false, "", false, "2.0.3", -99},
                                           VersionCase{"2.0.2", true, "2.0.2", false, "2.0.3", -1},
                                           VersionCase{"2.0.3", true, "2.0.3", true, "2.0.3", 0},
                                           VersionCase{"10.0.0", true, "10.0.0", true, "10.0.0", 1}));

TEST(CompareVersions, OrdersMajorThenMinorThenPatch) {
  struct Case {
    Version a, b;
    int result;
  };
  // The 1.9.9 and 2.1.0 rows show that a higher part decides alone: 1.9.9 stays below 2.0.0
  // although its minor and patch are larger.
  const Case cases[] = {{{2, 0, 3}, {2, 0, 2}, 1},
                        {{2, 0, 2}, {2, 0, 3}, -1},
                        {{1, 9, 9}, {2, 0, 0}, -1},
                        {{2, 1, 0}, {2, 0, 9}, 1},
                        {{2, 0, 3}, {2, 0, 3}, 0}};
  for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << text(c.a) << " " << text(c.b);
  Version v;
  // ParseVersion is the strict reader and refuses two parts, unlike ReadDataVersion, which takes
  // the same "2.0" as 2.0.0.
  EXPECT_FALSE(ParseVersion("2.0", v));
  EXPECT_TRUE(ParseVersion("2.0.12", v));
  EXPECT_EQ(v.patch, 12);
}

TEST_F(SchemaTest, EnsureDataVersionCreatesTheTextProperty) {
  auto db = engine.CreateDatabase(path("new.mdb"));
  EnsureDataVersion(*db, {2, 0, 2});
  auto property = db->Properties("CorvaneDataVersion");
  EXPECT_EQ(property->Type(), dao::dbText);
  EXPECT_EQ(property->Value().toString(), "2.0.2");
  EnsureDataVersion(*db, {2, 0, 1});
  EXPECT_EQ(property->Value().toString(), "2.0.2") << "never lowered";
}

// Spectrum tables of an old database: no schema 2.0.x fields, a numeric XRayType in one.
constexpr const char* oldSpectrumTables = R"(
CREATE TABLE Datasets (ID COUNTER PRIMARY KEY, name TEXT(50), XRayType LONG);
CREATE TABLE RawDatasets (ID COUNTER PRIMARY KEY, name TEXT(50));
INSERT INTO Datasets (name, XRayType) VALUES ('C 1s', 3);
INSERT INTO Datasets (name, XRayType) VALUES ('O 1s', Null);
INSERT INTO RawDatasets (name) VALUES ('Survey');
)";

// Each test gets its own freshly built old database, so it may alter or delete tables freely.
class DatasetFieldsTest : public SchemaTest {
 protected:
  void SetUp() override { db = fromDdl("old.mdb", oldSpectrumTables); }
  std::shared_ptr<dao::Database> db;
};

TEST_F(DatasetFieldsTest, OldTablesGetEveryFieldWithItsDefinition) {
  UpgradeDatasetFields(*db);
  struct Expected {
    const char* field;
    dao::DataTypeEnum type;
    const char* defaultValue;
    const char* description;
  };
  const Expected expected[] = {
      {"BeShift", dao::dbDouble, "", "charge shift for this spectrum"},
      {"SatelliteSubtracted", dao::dbBoolean, "False",
       "Indicates that the spectrum has been satellite-subtracted previously"},
      {"SpotType", dao::dbLong, "0",
       "Case 0 means not a mono configuration. Case 1-5 defines various spot and or line profiles."},
      {"Xray", dao::dbLong, "0", "Has meaning to spectra imported from Zuzivi"},
      {"XRayType", dao::dbMemo, "\"\"", "string representation of a source and satellites"},
  };
  // The tables start out different: Datasets has a numeric XRayType that must be converted,
  // RawDatasets has none and must gain one. Both have to end with the same definitions.
  for (const char* table : {"Datasets", "RawDatasets"}) {
    for (const Expected& e : expected) {
      SCOPED_TRACE(std::string(table) + "." + e.field);
      auto f = db->TableDefs(table)->Fields(e.field);
      EXPECT_EQ(f->Type(), e.type);
      EXPECT_FALSE(f->Required());
      EXPECT_EQ(f->DefaultValue(), e.defaultValue);
      EXPECT_EQ(f->Properties("Description")->Value().toString(), e.description);
    }
  }
  // In SQL a Null never equals 0, so a count of 2 proves that both existing rows were filled, not
  // merely that the column was added.
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM Datasets WHERE BeShift = 0"), 2) << "Null charge shifts become 0";
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM RawDatasets WHERE BeShift = 0"), 1);
  // The default of XRayType is an empty text literal, which the field could not hold if zero
  // length were refused.
  EXPECT_TRUE(db->TableDefs("RawDatasets")->Fields("XRayType")->AllowZeroLength());
}

TEST_F(DatasetFieldsTest, AnOldDatabaseIsUpgradedWhenBehindAndLeftAloneOnceCurrent) {
  UpgradeDatasetFieldsWhenBehind(*db);
  EXPECT_TRUE(HasDatasetFields(*db));
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM Datasets WHERE BeShift = 0"), 2) << "Null charge shifts become 0";
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM RawDatasets WHERE BeShift = 0"), 1);
  // Null serves as a marker here. If the second call ran the update again, both rows would go back
  // to 0 and the count of Nulls would drop from 2 to 0.
  db->Execute("UPDATE Datasets SET BeShift = Null");
  UpgradeDatasetFieldsWhenBehind(*db);
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM Datasets WHERE BeShift Is Null"), 2) << "no update once current";
}

TEST_F(DatasetFieldsTest, NumericXRayTypeBecomesMemoKeepingItsValues) {
  UpgradeDatasetFields(*db);
  // Ordering by ID gives the insertion order: 'C 1s' with 3 first, then 'O 1s' with Null. The
  // number becomes the text "3", and Null stays Null instead of taking the new default.
  auto rs = db->OpenRecordset("SELECT name, XRayType FROM Datasets ORDER BY ID");
  EXPECT_EQ(rs->Fields("XRayType")->Value().toString(), "3");
  rs->MoveNext();
  EXPECT_TRUE(rs->Fields("XRayType")->Value().isNull());
  // Three original columns plus BeShift, SatelliteSubtracted, SpotType and Xray make 7. XRayType
  // is replaced, so a leftover column from the conversion would show as 8.
  EXPECT_EQ(db->TableDefs("Datasets")->Fields().Count(), 7) << "no field left behind";
}

TEST_F(DatasetFieldsTest, ASecondUpgradeChangesNothing) {
  UpgradeDatasetFields(*db);
  db->Execute("UPDATE Datasets SET BeShift = 1.5, XRayType = 'Al' WHERE name = 'C 1s'");
  auto beShift = db->TableDefs("Datasets")->Fields("BeShift");
  // An altered description reveals whether the second upgrade rewrites the properties of a field
  // that already exists.
  beShift->Properties("Description")->Value(com::Variant("changed"));
  UpgradeDatasetFields(*db);
  db->TableDefs().Refresh();
  EXPECT_EQ(db->TableDefs("Datasets")->Fields("BeShift")->Properties("Description")->Value().toString(), "changed");
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM Datasets WHERE BeShift = 1.5 AND XRayType = 'Al'"), 1);
  // The name differs in case and the type differs too. The field still counts as present, so the
  // call returns false and BeShift stays a double.
  EXPECT_FALSE(AddFieldIfMissing(*db->TableDefs("Datasets"),
                                 {.name = "beshift", .type = dao::dbText, .description = "other", .size = 10}));
  EXPECT_EQ(db->TableDefs("Datasets")->Fields("BeShift")->Type(), dao::dbDouble);
}

TEST_F(DatasetFieldsTest, AFieldThatCannotBeAddedIsError6666) {
  try {
    // A dot is not allowed in a field name, so the engine refuses the append and the helper has to
    // report that as its own error.
    AddFieldIfMissing(*db->TableDefs("Datasets"), {.name = "Bad.Name", .type = dao::dbLong});
    FAIL() << "added";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.vbNumber(), 6666);
    EXPECT_EQ(e.source(), "UpdateDocTables");
    // rfind with position 0 tests for a prefix; what follows it is left open.
    EXPECT_EQ(e.description().rfind("Error adding Bad.Name Field to Datasets table: ", 0), 0u) << e.description();
  }
}

TEST_F(DatasetFieldsTest, AMissingTableFailsTheUpgrade) {
  // Datasets is upgraded before RawDatasets, so its new fields are already in place when the
  // missing table raises the error.
  db->TableDefs().Delete("RawDatasets");
  EXPECT_EQ(errorOf([&] { UpgradeDatasetFields(*db); }), dao::jetItemNotFound);
  EXPECT_TRUE(db->TableDefs("Datasets")->Fields().find("BeShift")) << "the steps before stay done";
}

// RawDatasets points to unit 7 while RawtblDoc is empty. That orphan is what makes a relation
// between those two tables impossible, whereas the Datasets row has its parent, document 1.
constexpr const char* documents = R"(
CREATE TABLE tblDoc (DocID COUNTER PRIMARY KEY, DocName TEXT(10));
CREATE TABLE Datasets (ID COUNTER PRIMARY KEY, DocID LONG);
CREATE TABLE RawtblDoc (DocID COUNTER PRIMARY KEY);
CREATE TABLE RawDatasets (ID COUNTER PRIMARY KEY, DocID LONG);
INSERT INTO tblDoc (DocName) VALUES ('Fit');
INSERT INTO Datasets (DocID) VALUES (1);
INSERT INTO RawDatasets (DocID) VALUES (7);
)";

TEST_F(SchemaTest, CreateRelationReplacesOneOfTheSameName) {
  auto db = fromDdl("relation.mdb", documents);
  CreateRelation(*db, "TblDocDatasets", "TblDoc", "Datasets", "DocId", "DocId");
  // The repeated call must remove the first relation before adding its own, or the name would
  // clash.
  CreateRelation(*db, "TblDocDatasets", "TblDoc", "Datasets", "DocId", "DocId");
  EXPECT_EQ(db->Relations().Count(), 1);
  auto relation = db->Relations("TblDocDatasets");
  EXPECT_EQ(relation->Attributes(), 16781568);
  db->Execute("DELETE FROM tblDoc");
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM Datasets"), 0) << "deletes cascade";
}

TEST_F(SchemaTest, ARelationThatCannotBeMadeLeavesTheOldOne) {
  auto db = fromDdl("relation.mdb", documents);
  CreateRelation(*db, "Docs", "TblDoc", "Datasets", "DocId", "DocId");
  EXPECT_EQ(errorOf([&] { CreateRelation(*db, "Docs", "RawtblDoc", "RawDatasets", "DocId", "DocId"); }),
            dao::jetRelatedRecordRequired)
      << "a raw spectrum without its unit refuses the relation";
  auto kept = db->Relations("Docs");
  EXPECT_TRUE(dao::sameName(kept->Table(), "tblDoc"));
  EXPECT_TRUE(dao::sameName(kept->ForeignTable(), "Datasets"));
  EXPECT_EQ(kept->Attributes(), 16781568);
  // Document 5 does not exist, so this insert fails only while the old relation is really in
  // force, not just listed.
  EXPECT_EQ(errorOf([&] { db->Execute("INSERT INTO Datasets (DocID) VALUES (5)"); }), dao::jetRelatedRecordRequired)
      << "and it is still enforced";
}

}  // namespace
}  // namespace serialize::test
