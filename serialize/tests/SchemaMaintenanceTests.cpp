/*
 * Upgrades a database built from legacy DDL and checks with SQL and table definitions what became
 * of its fields, relations and rows. The LegacyTest fixture builds a new database for each test;
 * the test may change rows first, then calls UpdateDb or one of UpdatePeakList,
 * MergeDuplicateRawUnits and deleteOrphans, and reads the result through value and rows. Expected
 * names, numbers and counts come from the rows of legacyDatabaseDdl, so a change there moves the
 * expectations here. Merging runs after UpdateDb in these tests, and the last test needs only an
 * empty database.
 */
#include "schema/SchemaMaintenance.h"

#include "serializetesting/LegacyDatabase.h"
#include "schema/MdbUtils.h"
#include "SchemaTestSupport.h"

namespace serialize::test {
namespace {

using com::Variant;

class LegacyTest : public SchemaTest {
 protected:
  void SetUp() override { db = fromDdl("legacy.mdb", legacyDatabaseDdl()); }

  std::string value(const std::string& sql) {
    auto rs = db->OpenRecordset(sql);
    if (rs->Eof()) return "<none>";
    Variant v = rs->Fields(0L)->Value();
    return v.isNull() ? "<null>" : v.toString();
  }
  // The argument is pasted after FROM and may carry a WHERE clause: "DataSets WHERE name = 'h'"
  // counts just those rows.
  long rows(const std::string& sql) { return count(*db, "SELECT Count(*) FROM " + sql); }

  std::shared_ptr<dao::Database> db;
};

TEST_F(LegacyTest, UpgradeAddsTheFieldsAndRaisesTheVersionTo202) {
  // Shows that the database really starts out of date; otherwise the checks below could pass
  // without an upgrade.
  EXPECT_FALSE(IsDataVersionCurrent(*db));
  UpdateDb(*db);
  std::string version;
  ASSERT_TRUE(ReadDataVersionText(*db, version));
  EXPECT_EQ(version, "2.0.2");
  for (const char* field : {"PropertyList", "DocType", "AggregateLink", "Project", "Experiment"})
    EXPECT_TRUE(db->TableDefs("RawtblDoc")->Fields().find(field)) << field;
  for (const char* field : {"PropertyList", "DocType", "ParentID"})
    EXPECT_TRUE(db->TableDefs("tblDoc")->Fields().find(field)) << field;
  EXPECT_EQ(db->TableDefs("tblDoc")->Fields("DocType")->Properties("Description")->Value().toString(),
            "An enumeration that indicates type, e.g MRS, DPR");
  EXPECT_EQ(value("SELECT XRayType FROM DataSets WHERE name = 'C 1s'"), "4") << "a numeric XRayType keeps its value";
  EXPECT_EQ(db->TableDefs("PeakList")->Fields("ChemicalID")->Properties("Description")->Value().toString(),
            "For future use");
}

TEST_F(LegacyTest, XpsLineIsCopiedOnceFromTheGroupsAndHoldsLongLines) {
  UpdateDb(*db);
  EXPECT_EQ(value("SELECT XpsLine FROM PeakList WHERE PeakGroupID = 1"), "C 1s");
  EXPECT_EQ(value("SELECT XpsLine FROM PeakList WHERE PeakGroupID = 2"), "<null>") << "an empty group line";
  EXPECT_EQ(value("SELECT XpsLine FROM RawPeakList"), "O 1s");
  // Makes peak and group disagree before the second upgrade. Another copy would put the group's
  // line back into peak 1 or fill the Null of peak 2. The value has 8 characters, so it also shows
  // that the field holds more than short lines such as 'C 1s'.
  db->Execute("UPDATE PeakList SET XpsLine = 'Cu 2p3/2' WHERE PeakGroupID = 1");
  db->Execute("UPDATE CompositionGroups SET XPSLine = 'Cu 2p3/2' WHERE CompositionGroupID = 2");
  UpdateDb(*db);
  EXPECT_EQ(value("SELECT XpsLine FROM PeakList WHERE PeakGroupID = 1"), "Cu 2p3/2");
  EXPECT_EQ(value("SELECT XpsLine FROM PeakList WHERE PeakGroupID = 2"), "<null>") << "copied only once";
}

TEST_F(LegacyTest, NarrowXpsLineIsWidenedKeepingItsValues) {
  // The field exists before the update, but with room for 6 characters, so UpdatePeakList has to
  // widen it rather than add it.
  auto peaks = db->TableDefs("PeakList");
  peaks->Fields().Append(peaks->CreateField("XpsLine", dao::dbText, 6));
  db->Execute("UPDATE PeakList SET XpsLine = 'C 1s' WHERE PeakGroupID = 1");
  UpdatePeakList(*db);
  // Reloads the collection so that Size is read from the altered table and not from a definition
  // held since before the change.
  db->TableDefs().Refresh();
  EXPECT_EQ(db->TableDefs("PeakList")->Fields("XpsLine")->Size(), 32);
  EXPECT_EQ(value("SELECT XpsLine FROM PeakList WHERE PeakGroupID = 1"), "C 1s");
  db->Execute("UPDATE PeakList SET XpsLine = 'Cu 2p3/2' WHERE PeakGroupID = 2");
  EXPECT_EQ(db->TableDefs("CompositionGroups")->Fields("XPSLine")->Size(), 32);
}

TEST_F(LegacyTest, LegacyAcquiredSpectraGetARawUnit) {
  UpdateDb(*db);
  long unit = std::stol(value("SELECT DocID FROM RawtblDoc WHERE Project = 'L' AND Experiment = 'X'"));
  EXPECT_EQ(rows("RawDataSets WHERE DocID = " + std::to_string(unit)), 3);
  EXPECT_EQ(value("SELECT DocDate FROM RawtblDoc WHERE Project = 'L'"), value("SELECT DocDate FROM RawDataSets "
                                                                              "WHERE name = 'b'"))
      << "the date of the spectrum that ended first";
  EXPECT_EQ(value("SELECT DocType FROM RawtblDoc WHERE Project = 'L'"), "5");
  // DocID 0 marks a raw spectrum that belongs to no unit.
  EXPECT_EQ(value("SELECT DocID FROM RawDataSets WHERE name = 'd'"), "0") << "an obsolete one stays legacy";
  EXPECT_EQ(value("SELECT [Project Name] FROM RawDataSets WHERE name = 'e'"), "Unknown Project");
  EXPECT_EQ(value("SELECT [Project Name] FROM RawDataSets WHERE name = 'f'"), "") << "blanks become empty";
}

TEST_F(LegacyTest, UnattachedReducedSpectraGetADocumentAndOnlyObsoleteOnesAreRemoved) {
  UpdateDb(*db);
  std::string unit = value("SELECT DocID FROM RawtblDoc WHERE Project = 'L' AND Experiment = 'X'");
  std::string doc = value("SELECT DocID FROM tblDoc WHERE ParentID = " + unit);
  // The name is built from the document's own number: DocID 9 would give "DataReduction9".
  EXPECT_EQ(value("SELECT DocName FROM tblDoc WHERE ParentID = " + unit), "DataReduction" + doc);
  EXPECT_EQ(value("SELECT DocID FROM DataSets WHERE name = 'g'"), doc);
  EXPECT_EQ(rows("DataSets WHERE name = 'h'"), 0) << "the obsolete legacy spectrum is removed, as the question says";
  for (const char* name : {"i", "j"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rows(std::string("DataSets WHERE name = '") + name + "'"), 1) << "kept under a document of its own";
    EXPECT_NE(value(std::string("SELECT tblDoc.DocName FROM tblDoc INNER JOIN DataSets ON tblDoc.DocID = "
                                "DataSets.DocID WHERE DataSets.name = '") +
                    name + "'"),
              "<none>");
  }
  EXPECT_EQ(value("SELECT DocType FROM RawtblDoc WHERE Project = 'M'"), "7");
  EXPECT_EQ(value("SELECT Caption FROM Annotations"), "kept");
  EXPECT_EQ(rows("Annotations"), 1) << "the annotation of the removed spectrum went with it";
}

TEST_F(LegacyTest, ALegacySpectrumWithoutGroupFailsTheUpgrade) {
  // The unit for L/X is made from its spectrum b, so a Null there stops the upgrade with an error
  // instead of being skipped.
  db->Execute("UPDATE RawDataSets SET GroupID = Null WHERE name = 'b'");  // the first of L/X
  EXPECT_EQ(errorOf([&] { UpdateDb(*db); }), dao::jetInvalidUseOfNull);
  // The upgrade is not undone as a whole: a failure can leave a database that is partly upgraded.
  EXPECT_TRUE(db->TableDefs("PeakList")->Fields().find("XpsLine")) << "the steps before stay done";
}

TEST_F(LegacyTest, WithoutAskingNothingIsDeleted) {
  // Called without this argument, UpdateDb removes spectrum h and its annotation; here both
  // annotations and the spectrum must survive.
  UpdateDb(*db, Repair::WithoutDeleting);
  EXPECT_EQ(rows("DataSets WHERE name = 'h'"), 1);
  EXPECT_EQ(rows("Annotations"), 2);
  EXPECT_EQ(rows("DataSets WHERE name = 'g'"), 1);
}

TEST_F(LegacyTest, RelationsMakeDocumentDeletesCascade) {
  UpdateDb(*db);
  EXPECT_EQ(db->Relations("TblDocDatasets")->Attributes(), 16781568);
  // One delete has to travel down three levels: from the document to its spectra, to their groups
  // and to the peaks of those groups.
  db->Execute("DELETE FROM tblDoc WHERE DocID = 1");
  EXPECT_EQ(rows("DataSets WHERE name = 'C 1s'"), 0);
  EXPECT_EQ(rows("CompositionGroups"), 0) << "groups go with their spectrum";
  EXPECT_EQ(rows("PeakList"), 0) << "and peaks with their group";
}

TEST_F(LegacyTest, ASecondUpgradeChangesOnlyTheRelation) {
  UpdateDb(*db);
  MergeDuplicateRawUnits(*db);
  // The sums of DocID can reveal a spectrum that moved to another document while the counts stay
  // equal, and the field count reveals a column added again. The spaces keep neighbouring numbers
  // from running together.
  auto snapshot = [&] {
    std::string all;
    for (const char* sql :
         {"SELECT Count(*) FROM RawtblDoc", "SELECT Count(*) FROM tblDoc", "SELECT Count(*) FROM DataSets",
          "SELECT Sum(DocID) FROM DataSets", "SELECT Sum(DocID) FROM RawDataSets", "SELECT Count(*) FROM Annotations"})
      all += value(sql) + " ";
    return all + std::to_string(db->TableDefs("DataSets")->Fields().Count());
  };
  std::string before = snapshot();
  UpdateDb(*db);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(LegacyTest, DuplicateRawUnitsMergeAndTheirDocumentNamesBecomeDistinct) {
  UpdateDb(*db);
  MergeDuplicateRawUnits(*db);
  // Jet compares text without regard to letter case, so this condition matches both P and p. The
  // merge itself does tell them apart, which is why two units remain.
  EXPECT_EQ(rows("RawtblDoc WHERE Project = 'P' AND Experiment = 'E'"), 2) << "the units of P and p";
  auto rs = db->OpenRecordset("SELECT DocID, Project FROM RawtblDoc WHERE Experiment = 'E' ORDER BY DocID");
  EXPECT_EQ(rs->Fields("DocID")->Value().toLong(), 1);
  rs->MoveNext();
  EXPECT_EQ(rs->Fields("Project")->Value().toString(), "p") << "letter case keeps units apart";
  EXPECT_EQ(rows("RawDataSets WHERE DocID = 1"), 2);
  EXPECT_EQ(rows("tblDoc WHERE ParentID = 1"), 2);
  // Documents gathered under one unit need distinct names: document 2 gets a suffix, while
  // document 1 keeps its name.
  EXPECT_EQ(value("SELECT DocName FROM tblDoc WHERE DocID = 2"), "FitDR2");
  EXPECT_EQ(value("SELECT DocName FROM tblDoc WHERE DocID = 1"), "Fit");
  EXPECT_EQ(value("SELECT DocName FROM tblDoc WHERE DocID = 3"), "fit");
}

TEST_F(LegacyTest, OrphansOfUnknownTablesOrFieldsDeleteNothing) {
  struct Case {
    const char *primary, *foreign, *primaryField, *foreignField;
  };
  // Each case has one name that does not exist. The third would end a bracketed name if pasted
  // into SQL, yet it must fail as an unknown table like the others.
  for (const Case& c : {Case{"NoSuch", "Datasets", "DocId", "DocId"}, Case{"TblDoc", "Datasets", "DocId", "NoSuch"},
                        Case{"TblDoc", "Datasets]; --", "DocId", "DocId"}}) {
    EXPECT_EQ(errorOf([&] { deleteOrphans(*db, c.primary, c.foreign, c.primaryField, c.foreignField); }),
              dao::jetItemNotFound);
  }
  EXPECT_EQ(rows("DataSets"), 6);
  // With valid names the same call takes the spectra from 6 to 2, so the unchanged count above was
  // not for want of orphans.
  deleteOrphans(*db, "TblDoc", "Datasets", "DocId", "DocId");
  EXPECT_EQ(rows("DataSets"), 2);
}

TEST_F(SchemaTest, TheQuestionNamesTheDatabase) {
  auto db = engine.CreateDatabase(path("q.mdb"));
  EXPECT_EQ(updateQuestion(*db), "The database '" + path("q.mdb") +
                                     "' is about to be updated.Some fields will be added to the tables, and spectra "
                                     "marked obsolete will be removed.");
}

}  // namespace
}  // namespace serialize::test
