// The serializer as its clients reach it: created by ProgID, members called by name with
// the database as the engine's automation object.
#include <sqlite3.h>

#include "SchemaTestSupport.h"
#include "daotesting/Faults.h"
#include "com/Com.h"
#include "dao/Automation.h"

namespace serialize::test {
namespace {

using com::callMethod;
using com::Variant;

// The serializer is reached only through its automation interface, while rows are written and
// counted straight on the same open database, so a test sees what a call really stored or removed.
class SerializerTest : public SchemaTest {
 protected:
  void SetUp() override { db = delivered("VornTemplate.mdb"); }
  // ADeleteThatFailsPartWayLeavesEveryRow leaves its loop with a fault still armed, so it has to
  // be disarmed here or it could hit a later test's write.
  void TearDown() override { dao::clearFault(); }

  // The open database as clients hand it over.
  Variant database() { return Variant(static_cast<IDispatch*>(dao::automationOf(db).get())); }
  // The answer has three values: 0 when nothing is stored under the names, 1 for raw data only,
  // and -1 when a reduced document hangs on the unit.
  long exists(const char* project, const char* experiment) {
    return callMethod(serializer.get(), "CurDocExist", {database(), Variant(project), Variant(experiment)}).toLong();
  }

  long addUnit(const char* project, const char* experiment) {
    return addRow(*db, "RawtblDoc", {{"Project", Variant(project)}, {"Experiment", Variant(experiment)}}, "DocID");
  }
  // A unit of 0 makes a legacy row, one that belongs to no unit and is tied to its experiment by
  // the two names alone.
  long addRawSpectrum(long unit, const char* project, const char* experiment) {
    return addRow(
        *db, "RawDataSets",
        {{"docId", Variant(unit)}, {"Project Name", Variant(project)}, {"experiment name", Variant(experiment)}});
  }
  // A reduced document of the unit with a dataset, a group, two peaks, a constraint and
  // an annotation on the document, the dataset and a peak.
  long addReducedDocument(long unit) {
    // Rows are added from the top down because each one stores the key of the row above it: unit,
    // document, dataset, group, peak.
    long doc = addRow(*db, "tblDoc", {{"ParentID", Variant(unit)}, {"DocName", Variant("DR1")}}, "DocID");
    long dataset = addRow(*db, "DataSets", {{"docId", Variant(doc)}});
    long group = addRow(*db, "CompositionGroups", {{"DatasetID", Variant(dataset)}}, "CompositionGroupID");
    long peak = addRow(*db, "PeakList", {{"PeakGroupID", Variant(group)}}, "PeakID");
    long master = addRow(*db, "PeakList", {{"PeakGroupID", Variant(group)}}, "PeakID");
    // A constraint refers to two peaks, so both must exist before it is added.
    addRow(*db, "PeakFitConstraints", {{"PeakID", Variant(peak)}, {"MasterPeakID", Variant(master)}}, "constraintid");
    // The type tells which table the parent id belongs to: 2 a document, 0 a dataset, 1 a peak.
    // Ids of different tables can be equal, so the parent alone would not identify the owner.
    addAnnotation(doc, 2);
    addAnnotation(dataset, 0);
    addAnnotation(peak, 1);
    return doc;
  }
  void addAnnotation(long parent, long type) {
    addRow(*db, "Annotations", {{"Parent", Variant(parent)}, {"Annotationtype", Variant(type)}}, "annotationid");
  }

  long rows(const char* table) { return count(*db, std::string("SELECT Count(*) FROM ") + table); }

  // Every row of the document tables, as text.
  std::string contents() {
    // Compared before and after a call, this shows that a refused or failed delete changed no row
    // in any table a delete reaches.
    return tableContents(*db, {"RawtblDoc", "RawDataSets", "tblDoc", "DataSets", "CompositionGroups", "PeakList",
                               "PeakFitConstraints", "Annotations"});
  }

  std::shared_ptr<dao::Database> db;
  com::ComPtr<IDispatch> serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
};

TEST_F(SerializerTest, ExistenceTellsNothingRawOnlyOrRawWithReducedDocuments) {
  addRawSpectrum(0, "Legacy", "Old");
  long bare = addUnit("Steel", "run1");
  addRawSpectrum(bare, "Steel", "run1");
  addReducedDocument(addUnit("Steel", "run2"));
  // Quotes, brackets and a semicolon must be matched literally. The last two cases below check it:
  // "a;b" is found, while "a" under the same project is not.
  addUnit("Quote's \"[x]\"", "a;b");
  struct Case {
    const char* project;
    const char* experiment;
    long expected;
  };
  // "Legacy" has no unit and still counts as raw data, and "STEEL"/"RUN1" finds "Steel"/"run1"
  // because letter case is ignored.
  const Case cases[] = {{"Steel", "run9", 0},       {"Legacy", "Old", 1},  {"Steel", "run1", 1},
                        {"STEEL", "RUN1", 1},       {"Steel", "run2", -1}, {"Quote's \"[x]\"", "a;b", 1},
                        {"Quote's \"[x]\"", "a", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(exists(c.project, c.experiment), c.expected) << c.project << "/" << c.experiment;
}

TEST_F(SerializerTest, ExistenceWithoutTheStoredQueryFailsWithNotFound) {
  // CurDocExist depends on this query stored in the database. Without it the caller must get an
  // error and not a 0, which would read as "not stored".
  db->QueryDefs().Delete("qryRawExperimentbyName");
  EXPECT_EQ(errorOf([&] { exists("P", "E"); }), dao::jetItemNotFound);
}

TEST_F(SerializerTest, DeletingRefusedWhileReducedDataIsPresentTouchesNothing) {
  long unit = addUnit("Steel", "run1");
  addRawSpectrum(unit, "Steel", "run1");
  addReducedDocument(unit);
  std::string before = contents();
  try {
    // The last argument, True, asks for the refusal when reduced documents exist. The tests that
    // leave it out delete the reduced data along with the raw.
    callMethod(serializer.get(), "DeleteExperiment", {database(), Variant("Steel"), Variant("run1"), Variant(true)});
    FAIL() << "deleted";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.vbNumber(), 6666);
    EXPECT_EQ(e.source(), "EDocSerialize.DeleteExperiment");
    EXPECT_EQ(e.description(), "Reduced data present");
  }
  EXPECT_EQ(contents(), before);
}

TEST_F(SerializerTest, DeletingRemovesEveryUnitOfTheNamesWithLegacyRowsAndReducedDocuments) {
  long unit = addUnit("Steel", "run1");
  // This unit differs from the first in letter case only, so a delete by name has to take both.
  long duplicate = addUnit("steel", "RUN1");
  addRawSpectrum(unit, "Steel", "run1");
  addRawSpectrum(duplicate, "Steel", "run1");
  // The legacy row has no unit to be deleted with and must be found by its names.
  addRawSpectrum(0, "Steel", "run1");
  addReducedDocument(unit);
  long other = addUnit("Steel", "run2");
  addRawSpectrum(other, "Steel", "run2");
  long kept = addReducedDocument(other);
  callMethod(serializer.get(), "DeleteExperiment", {database(), Variant("Steel"), Variant("run1")});
  // What is left is exactly the data of run2: one unit, one raw spectrum and one reduced document
  // with its dataset, group, constraint, two peaks and three annotations.
  EXPECT_EQ(rows("RawtblDoc"), 1);
  EXPECT_EQ(rows("RawDataSets"), 1);
  EXPECT_EQ(count(*db, "SELECT Count(*) FROM tblDoc WHERE ParentID = " + std::to_string(other)), 1);
  EXPECT_EQ(rows("tblDoc"), 1);
  for (const char* table : {"DataSets", "CompositionGroups", "PeakFitConstraints"}) EXPECT_EQ(rows(table), 1) << table;
  EXPECT_EQ(rows("PeakList"), 2);
  EXPECT_EQ(rows("Annotations"), 3);
  // The total of three would also hold if the wrong document's annotation had survived, so the
  // kept document's own one is looked up.
  EXPECT_EQ(
      count(*db, "SELECT Count(*) FROM Annotations WHERE Annotationtype = 2 AND Parent = " + std::to_string(kept)), 1);
  EXPECT_EQ(exists("Steel", "run1"), 0);
}

TEST_F(SerializerTest, DeletingNamesThatAreNotStoredRaisesNothing) {
  addUnit("Steel", "run1");
  std::string before = contents();
  EXPECT_EQ(errorOf([&] {
              // The experiment name carries a quote and SQL text. It must be taken as a plain name
              // that matches nothing, leaving run1 in place.
              callMethod(serializer.get(), "DeleteExperiment",
                         {database(), Variant("Steel"), Variant("run1'; DELETE"), Variant(false)});
            }),
            0);
  EXPECT_EQ(contents(), before);
}

// The disk fails at each write in turn: every failed delete leaves the file as it was.
TEST_F(SerializerTest, ADeleteThatFailsPartWayLeavesEveryRow) {
  long unit = addUnit("Steel", "run1");
  addRawSpectrum(unit, "Steel", "run1");
  addRawSpectrum(0, "Steel", "run1");
  addReducedDocument(unit);
  std::string before = contents();
  int failures = 0;
  // Each round fails one write later than the round before. Once nth is beyond the last write of a
  // delete the fault is not reached, the call succeeds and the loop ends.
  for (int nth = 1;; ++nth) {
    dao::injectFault(dao::Fault::Write, nth, SQLITE_IOERR);
    if (errorOf([&] {
          callMethod(serializer.get(), "DeleteExperiment", {database(), Variant("Steel"), Variant("run1")});
        }) == 0)
      break;
    ++failures;
    // The fault is disarmed before the rows are read, so the comparison and the next round start
    // from a working disk.
    dao::clearFault();
    ASSERT_EQ(contents(), before) << "failure at write " << nth;
  }
  // Without this a loop that met no fault would pass too. More than four failures show that the
  // delete was broken off at several different writes.
  EXPECT_GT(failures, 4);
  EXPECT_NE(contents(), before);
  EXPECT_EQ(rows("RawtblDoc"), 0);
  EXPECT_EQ(rows("Annotations"), 0);
}

TEST_F(SerializerTest, AnotherValueThanADatabaseIsATypeMismatch) {
  EXPECT_THROW(callMethod(serializer.get(), "CurDocExist", {Variant(1), Variant("P"), Variant("E")}), com::ComError);
}

}  // namespace
}  // namespace serialize::test
