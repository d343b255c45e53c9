// The document database path: both saves and their loaders, field by field and link by link.
#include <gtest/gtest.h>

#include <span>

#include "Access.h"
#include "LoadSaveDocTest.h"
#include "viewer/Helpers.h"
#include "dao/Recordset.h"

namespace viewer::test {
namespace {

// Writes built documents through the processed and raw saves, loads them back and compares the two
// object trees, with SQL counts for what the objects do not show. expectSameDocument walks both
// trees by index and hands each pair of objects to expectSameMembers, which compares the members
// named in the lists below and passes array members to expectSameArray. A member that is missing
// from these lists is not compared unless a check names it. In the tests, show comes before the
// save because it sets both the table prefix and the document the viewer saves.
const char* const datasetMembers[] = {"Name",      "ProjectName",
                                      "History",   "Comment",
                                      "SOperator", "LowBe",
                                      "CenterBE",  "StartTime",
                                      "EndTime",   "Resolution",
                                      "Xray",      "SpotSize",
                                      "Sig",       "Dither",
                                      "GroupID",   "Hlin",
                                      "NScans",    "DBe",
                                      "DataType",  "Method",
                                      "Template",  "ScriptLineNumber",
                                      "IsScanned", "Region",
                                      "DwellMs",   "FGeV",
                                      "DetWidth",  "Visible",
                                      "Cycle",     "SensFactorExp",
                                      "XShift",    "Npts",
                                      "Recipe"};
// BackgroundYValues and CompositeArray are left out because they are arrays: text would turn both
// sides into "array" and find them equal whatever they hold. They are passed separately and
// compared by element.
const char* const groupMembers[] = {"LowBEIndex", "MidBEIndex",     "HighBEIndex",        "Area",
                                    "MultFlag",   "BackgroundType", "BackgroundDataType", "WasFitted",
                                    "Chisquare",  "NumIterations",  "CompositeDataType"};
// EnvelopeArray is compared by element instead, and PeakGroupID against the loaded group, because
// it refers to a row and not to a value copied from the saved peak.
const char* const peakMembers[] = {"DisplayName", "ChemicalID",    "Be",          "IsFitted",          "Fwhm",
                                   "Height",      "Area",          "GaussPct",    "SensitivityFactor", "AsymmPct",
                                   "SrcEnergy",   "SensFactorExp", "EnvDataType", "IsIncluded",        "Tag"};
const char* const constraintMembers[] = {"PkParam", "IsFixed", "MasterPeakParam", "RelationType", "ConstValue", "Tag"};
// Visible is not listed, since document annotations come back hidden; expectSameDocument checks
// that by itself.
const char* const annotationMembers[] = {"BeCoord",  "YCoord", "XOffset",  "YOffset",   "Caption",   "Angle",
                                         "FontName", "Color",  "FontSize", "Alignment", "Attribute", "Tag"};

// Compares values by their text, so a short 3 and a long 3 count as equal. Arrays have no
// conversion to a string and get a fixed word instead.
std::string text(const Variant& value) { return value.isArray() ? "array" : value.changedTo(VT_BSTR).toString(); }

// A fatal assertion ends only this function, so a mismatch in one array does not stop the caller
// from comparing the rest.
void expectSameArray(const Variant& saved, const Variant& loaded, const std::string& what) {
  ASSERT_TRUE(loaded.isArray()) << what;
  com::SafeArray a(saved.parray), b(loaded.parray);
  ASSERT_EQ(a.count(), b.count()) << what;
  // Each side adds its own lower bound, so elements are matched by position: if one array starts
  // at 1 and the other at 0, element 1 is compared with element 0.
  for (LONG i = 0; i < a.count(); ++i) ASSERT_EQ(a.at<LONG>(a.lbound() + i), b.at<LONG>(b.lbound() + i)) << what;
  a.Detach();
  b.Detach();
}

void expectSameMembers(IDispatch* saved, IDispatch* loaded, std::initializer_list<const char*> arrays,
                       std::span<const char* const> members, const std::string& what) {
  // EXPECT rather than ASSERT, so one run reports every differing member of the object.
  for (const char* name : members)
    EXPECT_EQ(text(getProperty(loaded, name)), text(getProperty(saved, name))) << what << "." << name;
  for (const char* name : arrays) expectSameArray(getProperty(saved, name), getProperty(loaded, name), what + name);
}

// Every dataset with its groups, peaks, constraints and annotations, field by field.
// The loaded dataset d is the saved dataset order[d - 1], or d without an order.
void expectSameDocument(IDispatch* saved, IDispatch* loaded, std::vector<LONG> order = {}) {
  // The loops run over the saved counts and index the loaded side with them, so each count is
  // asserted before its loop to keep itemAt within range.
  ASSERT_EQ(countIn(loaded, "Datasets"), countIn(saved, "Datasets"));
  for (LONG d = 1; d <= countIn(saved, "Datasets"); ++d) {
    // Items count from 1 and the vector from 0. With the order {2, 3, 1}, loaded dataset 1 is
    // compared with saved dataset 2, and loaded dataset 3 with saved dataset 1.
    auto a = itemAt(saved, "Datasets", order.empty() ? d : order[d - 1]), b = itemAt(loaded, "Datasets", d);
    const std::string where = "dataset " + std::to_string(d);
    expectSameMembers(a.get(), b.get(), {"Data"}, datasetMembers, where);
    // These are entries in the Properties collection rather than members, so expectSameMembers
    // cannot reach them.
    for (const char* key : {"Color", "LineStyle", "SrcEnergy"})
      EXPECT_EQ(text(callMethod(getProperty(b.get(), "Properties").pdispVal, "Item", {Variant(key)})),
                text(callMethod(getProperty(a.get(), "Properties").pdispVal, "Item", {Variant(key)})))
          << where << key;
    ASSERT_EQ(countIn(b.get(), "Annotations"), countIn(a.get(), "Annotations")) << where;
    for (LONG n = 1; n <= countIn(a.get(), "Annotations"); ++n)
      expectSameMembers(itemAt(a.get(), "Annotations", n).get(), itemAt(b.get(), "Annotations", n).get(), {},
                        annotationMembers, where + " annotation");
    ASSERT_EQ(countIn(b.get(), "CompositionGroups"), countIn(a.get(), "CompositionGroups")) << where;
    for (LONG g = 1; g <= countIn(a.get(), "CompositionGroups"); ++g) {
      auto ga = itemAt(a.get(), "CompositionGroups", g), gb = itemAt(b.get(), "CompositionGroups", g);
      expectSameMembers(ga.get(), gb.get(), {"BackgroundYValues", "CompositeArray"}, groupMembers, where + " group");
      ASSERT_EQ(countIn(gb.get(), "Peaks"), countIn(ga.get(), "Peaks"));
      for (LONG p = 1; p <= countIn(ga.get(), "Peaks"); ++p) {
        auto pa = itemAt(ga.get(), "Peaks", p), pb = itemAt(gb.get(), "Peaks", p);
        expectSameMembers(pa.get(), pb.get(), {"EnvelopeArray"}, peakMembers, where + " peak");
        // Both sides of this check come from the loaded tree: a peak must name the group it was
        // placed in, whatever number that group had when it was saved.
        EXPECT_EQ(getProperty(pb.get(), "PeakGroupID").toLong(), getProperty(gb.get(), "ID").toLong());
        ASSERT_EQ(countIn(pb.get(), "Constraints"), countIn(pa.get(), "Constraints"));
        for (LONG c = 1; c <= countIn(pa.get(), "Constraints"); ++c)
          expectSameMembers(itemAt(pa.get(), "Constraints", c).get(), itemAt(pb.get(), "Constraints", c).get(), {},
                            constraintMembers, where + " constraint");
        ASSERT_EQ(countIn(pb.get(), "Annotations"), countIn(pa.get(), "Annotations"));
        for (LONG n = 1; n <= countIn(pa.get(), "Annotations"); ++n)
          expectSameMembers(itemAt(pa.get(), "Annotations", n).get(), itemAt(pb.get(), "Annotations", n).get(), {},
                            annotationMembers, where + " peak annotation");
      }
    }
  }
  ASSERT_EQ(countIn(loaded, "Annotations"), countIn(saved, "Annotations"));
  for (LONG n = 1; n <= countIn(saved, "Annotations"); ++n) {
    expectSameMembers(itemAt(saved, "Annotations", n).get(), itemAt(loaded, "Annotations", n).get(), {},
                      annotationMembers, "document annotation");
    // Document annotations arrive hidden.
    EXPECT_FALSE(getProperty(itemAt(loaded, "Annotations", n).get(), "Visible").toBool());
  }
}

// Adds nothing to the base; it only gives these tests a suite name of their own.
class RoundTripTest : public LoadSaveDocTest {};

TEST_F(RoundTripTest, AProcessedSaveLoadsBackFieldByFieldAndHidesTheEarlierSave) {
  // The apostrophes in both names would end a quoted SQL text early, so the save and the load pass
  // only if the names are escaped.
  auto first = document("Steel's", "run 'A'", 2, path);
  show(first.get(), "");
  SaveProcessedDoc(viewer.get());
  auto second = document("Steel's", "run 'A'", 3, path);
  // Tells the two saves apart: a load that picked up the earlier rows would give the old name.
  putProperty(itemAt(second.get(), "Datasets", 1).get(), "Name", Variant("renamed"));
  show(second.get(), "");
  SaveProcessedDoc(viewer.get());
  EXPECT_EQ(dialogs.transcript().size(), 0u);

  // Two datasets from the first save and three from the second make five rows. The later save
  // marks the first two obsolete instead of deleting them, and the load below gives only the other
  // three.
  EXPECT_EQ(rows("SELECT Count(*) FROM DataSets"), 5);
  EXPECT_EQ(rows("SELECT Count(*) FROM DataSets WHERE obsolete = True"), 2);
  EXPECT_EQ(rows("SELECT Count(*) FROM DataSets WHERE docId IS NOT NULL"), 0);
  EXPECT_EQ(rows("SELECT Count(*) FROM tblDoc"), 0);
  // One document annotation for each of the two saves.
  EXPECT_EQ(rows("SELECT Count(*) FROM Annotations WHERE annotationtype = 2"), 2);
  // Each dataset has one peak, so this is all five: without a CrossSec entry of its own, a peak is
  // saved with its sensitivity factor in that column.
  EXPECT_EQ(rows("SELECT Count(*) FROM PeakList WHERE CrossSec = [Sensitivity Factor]"), 5);
  // A save clears the dirty mark of each dataset it wrote.
  for (LONG d = 1; d <= 3; ++d)
    EXPECT_FALSE(callMethod(getProperty(itemAt(second.get(), "Datasets", d).get(), "Properties").pdispVal, "Item",
                            {Variant("isDirty")})
                     .toBool());

  com::ComPtr<IEDoc> loaded;
  const DATE date = LoadProcessedDoc(viewer.get(), loaded, path, "Steel's", "run 'A'");
  EXPECT_EQ(date, 45123.5);
  EXPECT_EQ(getProperty(loaded.get(), "DocName").toString(), "Steel's");
  // The processed path brings back no description and a ScriptCopyID of -1, unlike the raw path,
  // which returns both as they were saved.
  EXPECT_EQ(getProperty(loaded.get(), "DocDescription").toString(), "");
  EXPECT_EQ(getProperty(loaded.get(), "DocPath").toString(), path);
  auto properties = getProperty(loaded.get(), "Properties").pdispVal;
  EXPECT_EQ(callMethod(properties, "Item", {Variant("Experiment")}).toString(), "run 'A'");
  EXPECT_EQ(callMethod(properties, "Item", {Variant("ScriptCopyID")}).toString(), "-1");
  expectSameDocument(second.get(), loaded.get());
  EXPECT_EQ(getProperty(itemAt(loaded.get(), "Datasets", 1).get(), "Tag").toString(), "C1s");
  show(loaded.get(), "");

  com::ComPtr<IEDoc> none;
  dialogs.expectMsgBox("Error: Could not find document.", ui::vbOK);
  // "Steel" must not find "Steel's": the name is matched whole. The caller still receives a
  // document, without datasets.
  EXPECT_EQ(LoadProcessedDoc(viewer.get(), none, path, "Steel", "run 'A'"), 0);
  EXPECT_EQ(countIn(none.get(), "Datasets"), 0);
}

TEST_F(RoundTripTest, APeaksOwnCrossSectionIsSaved) {
  auto doc = document("Steel", "run1", 1, path);
  auto peak = itemAt(itemAt(itemAt(doc.get(), "Datasets", 1).get(), "CompositionGroups", 1).get(), "Peaks", 1);
  // The entry has to be there before the save, which prefers it to the sensitivity factor.
  callMethod(getProperty(peak.get(), "Properties").pdispVal, "Add", {Variant("CrossSec"), Variant(0.75)});
  show(doc.get(), "");
  SaveProcessedDoc(viewer.get());
  // 0.75 has an exact binary form, so the equality test in SQL holds.
  EXPECT_EQ(rows("SELECT Count(*) FROM PeakList WHERE CrossSec = 0.75"), 1);
  // One dataset has one peak, so both sides come to 0: the peak with its own value must not match
  // the sensitivity factor.
  EXPECT_EQ(rows("SELECT Count(*) FROM PeakList WHERE CrossSec = [Sensitivity Factor]"),
            rows("SELECT Count(*) FROM PeakList") - 1);
}

TEST_F(RoundTripTest, TheRawSaveGivesObjectsTheirRowsAndLoadsBackWithEveryLink) {
  auto doc = document("Steel", "run1", 3, path);
  show(doc.get(), "RAW");
  ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
  auto first = itemAt(doc.get(), "Datasets", 1);
  // The save writes the new row's number back into the object, which the second save needs to find
  // the earlier row.
  const LONG firstId = getProperty(first.get(), "ID").toLong();
  EXPECT_GT(firstId, 0);
  // An inner join drops rows whose link leads nowhere, so a count of 3 shows that each group
  // refers to a real dataset row. The joins below do the same for peaks, constraints and
  // annotations.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawCompositionGroups g INNER JOIN RawDataSets d ON g.DatasetID = d.ID"), 3);
  EXPECT_EQ(rows("SELECT Count(*) FROM RawPeakList p INNER JOIN RawCompositionGroups g ON p.PeakGroupID = "
                 "g.CompositionGroupID"),
            3);
  EXPECT_EQ(rows("SELECT Count(*) FROM RawPeakFitConstraints c INNER JOIN RawPeakList p ON c.PeakID = p.PeakID"), 3);
  // The meaning of Parent depends on annotationtype: for 1 it is a peak's row, for 0 a dataset's.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawAnnotations a INNER JOIN RawPeakList p ON a.Parent = p.PeakID WHERE "
                 "a.annotationtype = 1"),
            3);
  EXPECT_EQ(rows("SELECT Count(*) FROM RawAnnotations a INNER JOIN RawDataSets d ON a.Parent = d.ID WHERE "
                 "a.annotationtype = 0"),
            3);
  // The document's own annotation goes to the table without the prefix, even in a raw save.
  EXPECT_EQ(rows("SELECT Count(*) FROM Annotations WHERE annotationtype = 2"), 1);
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets WHERE [Experiment Comment] = 'about run1' AND ScriptCopyID = 17"),
            3);

  // A second save of a changed dataset marks its earlier row old; clean ones are not written.
  putProperty(first.get(), "Comment", Variant("changed"));
  // The first save left the dataset clean, so it is marked dirty here for the second save to write
  // it.
  SetProperty(com::ComPtr<IDispatch>(getProperty(first.get(), "Properties").pdispVal).query<IPropertyList>().get(),
              Variant("isDirty"), Variant(true));
  ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
  EXPECT_GT(getProperty(first.get(), "ID").toLong(), firstId);
  // Three rows from the first save and one for the changed dataset; the two clean ones add none.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets"), 4);
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets WHERE obsolete = True AND ID = " + std::to_string(firstId)), 1);

  com::ComPtr<IEDoc> loaded;
  // Upper-case names find the document, so the search ignores case.
  EXPECT_EQ(LoadRawDoc(viewer.get(), loaded, path, "STEEL", "RUN1"), 45123.5);
  // The loader gives the datasets in row order: the re-saved one comes last.
  ASSERT_EQ(countIn(loaded.get(), "Datasets"), 3);
  EXPECT_EQ(getProperty(itemAt(loaded.get(), "Datasets", 3).get(), "Comment").toString(), "changed");
  EXPECT_EQ(getProperty(loaded.get(), "DocDescription").toString(), "about run1");
  EXPECT_EQ(callMethod(getProperty(loaded.get(), "Properties").pdispVal, "Item", {Variant("ScriptCopyID")}).toString(),
            "17");
  // Dataset 1 now has the highest row number, so the rows come back as saved datasets 2, 3 and 1.
  const std::vector<LONG> order{2, 3, 1};
  expectSameDocument(doc.get(), loaded.get(), order);
  // Objects carry the identities of their rows.
  for (LONG d = 1; d <= 3; ++d) {
    auto saved = itemAt(doc.get(), "Datasets", order[d - 1]), read = itemAt(loaded.get(), "Datasets", d);
    EXPECT_EQ(getProperty(read.get(), "ID").toLong(), getProperty(saved.get(), "ID").toLong());
    auto group = itemAt(saved.get(), "CompositionGroups", 1);
    // Groups keep their row numbers as well, including those of the dataset that was saved again.
    EXPECT_EQ(getProperty(itemAt(read.get(), "CompositionGroups", 1).get(), "ID").toLong(),
              getProperty(group.get(), "ID").toLong());
  }
  // Each dataset and its overlays are bound to the chart.
  auto read = itemAt(loaded.get(), "Datasets", 1);
  EXPECT_TRUE(getProperty(read.get(), "ObjectRef").pdispVal);
  EXPECT_TRUE(getProperty(itemAt(read.get(), "CompositionGroups", 1).get(), "ObjectRef").pdispVal);
  EXPECT_TRUE(
      getProperty(itemAt(itemAt(read.get(), "CompositionGroups", 1).get(), "Peaks", 1).get(), "ObjectRef").pdispVal);
  show(loaded.get(), "RAW");
}

TEST_F(RoundTripTest, TheRawReaderOfTheReloadFindsTheSameRows) {
  auto doc = document("Steel", "run1", 2, path);
  show(doc.get(), "Raw");
  ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
  com::ComPtr<IDispatch> collection;
  // Success also returns 0 here, so the collection itself has to show that the rows were found.
  EXPECT_EQ(ReloadRawDoc(collection, path, "Steel", "run1"), 0);
  ASSERT_TRUE(collection);
  ASSERT_EQ(getProperty(collection.get(), "Count").toLong(), 2);
  auto reloaded = com::ComPtr<IDispatch>(callMethod(collection.get(), "Item", {Variant(2)}).pdispVal);
  EXPECT_EQ(getProperty(reloaded.get(), "Name").toString(), "scan2");
  EXPECT_EQ(countIn(itemAt(reloaded.get(), "CompositionGroups", 1).get(), "Peaks"), 1);
  EXPECT_EQ(countIn(reloaded.get(), "Annotations"), 1);
  // A second reload appends and searches the children of the datasets it held.
  EXPECT_EQ(ReloadRawDoc(collection, path, "Steel", "run1"), 0);
  // Nothing is replaced: two datasets held and two read again make four.
  EXPECT_EQ(getProperty(collection.get(), "Count").toLong(), 4);
  // The same group row is matched to the dataset already held, which therefore goes from one group
  // to two.
  EXPECT_EQ(countIn(reloaded.get(), "CompositionGroups"), 2);
  // Their text bindings go with the annotations.
  releaseTextBindings(collection.get());
}

// The prefix becomes part of table names, so only the listed spellings are accepted, the empty one
// included.
TEST_F(RoundTripTest, APrefixOtherThanTheRawOnesIsRefused) {
  EXPECT_THROW(putProperty(viewer.get(), "docPrefix", Variant("x; DROP TABLE DataSets")), com::ComError);
  for (const char* prefix : {"", "RAW", "Raw", "raw"})
    EXPECT_NO_THROW(putProperty(viewer.get(), "docPrefix", Variant(prefix))) << prefix;
  // An accepted prefix followed by one more character is refused, so the whole text has to match
  // and not just its beginning.
  EXPECT_THROW(checkedPrefix(Variant("Raw]")), com::ComError);
}

TEST_F(RoundTripTest, EmptyDocumentsAndMissingTablesAreRefusedWithTheirMessages) {
  auto empty = com::createObject<IEDoc>("Spectrel.EDoc");
  // With a valid path set, the lack of datasets is the only reason left for the save to stop.
  putProperty(empty.get(), "DocPath", Variant(path));
  show(empty.get(), "");
  dialogs.expectMsgBox("No datasets exist for this save.  Action aborted.", ui::vbOK);
  SaveProcessedDoc(viewer.get());
  auto doc = document("Steel", "run1", 1, path);
  show(doc.get(), "");
  putProperty(doc.get(), "DocPath", Variant(""));
  // An empty path makes the save ask for a file; nullopt answers that dialog without a choice, and
  // the message follows.
  dialogs.expectOpenFile("", std::nullopt).expectMsgBox("No database was identified.  Action aborted.", ui::vbOK);
  SaveProcessedDoc(viewer.get());
  putProperty(doc.get(), "DocPath", Variant(path + ".missing"));
  dialogs.expectMsgBox("Unable to open the database '" + path + ".missing'.  Action aborted.", ui::vbOK);
  SaveProcessedDoc(viewer.get());
  EXPECT_EQ(dialogs.pending(), 0u);
  COM_CHECK(viewer->putref_cdoc(nullptr));
  // Without a document the raw save just returns false, with no message box queued, while the
  // processed save tells the user.
  EXPECT_FALSE(SaveRawDocInPlace(viewer.get()));
  dialogs.expectMsgBox("There is no document to save.  Action aborted.", ui::vbOK);
  SaveProcessedDoc(viewer.get());
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace viewer::test
