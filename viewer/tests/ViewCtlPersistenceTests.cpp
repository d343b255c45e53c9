// The control's persistence members reached by name with by-reference arguments, as the
// document control and the analysis program call them, and the measured found peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "LoadSaveDocTest.h"
#include "ViewCtlObject.h"
#include "ViewerEvents.h"
#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"
#include "dao/Automation.h"
#include "dao/Recordset.h"
#include "viewer/Helpers.h"
#include "viewer/RecoveryFile.h"

namespace viewer::test {
namespace {

// Adds an event recorder to the load and save fixture. The viewer comes from the base class, which
// is constructed first, so the recorder can follow it in the constructor.
class PersistenceTest : public LoadSaveDocTest {
 protected:
  PersistenceTest() : events(com::make<ViewerEvents>()) { events->follow(viewer.get()); }

  // ToviTryLoadDoc by name; answers the replace flag as the call left it.
  bool tryLoad(IEDoc* doc, bool replace) {
    Variant flag(replace);
    Variant given(static_cast<IDispatch*>(doc));
    callMethod(viewer.get(), "ToviTryLoadDoc", {Variant::byRef(&given), Variant::byRef(&flag)});
    return flag.toBool();
  }
  com::ComPtr<IDispatch> shown() { return com::ComPtr<IDispatch>(getProperty(viewer.get(), "cdoc").pdispVal); }
  com::ComPtr<IDispatch> current() { return com::ComPtr<IDispatch>(getProperty(viewer.get(), "CSpectrum").pdispVal); }
  // Gives the experiment a reduced document, which is what the delete members refuse to drop. The
  // second insert takes Max(DocID) as its parent and so relies on the raw row just inserted having
  // the highest id.
  void addReducedDocumentOf(const char* project, const char* experiment) {
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    db->Execute(std::string("INSERT INTO RawtblDoc (Project, Experiment) VALUES ('") + project + "', '" + experiment +
                "')");
    db->Execute(std::string("INSERT INTO tblDoc (ParentID, Project, Experiment) SELECT Max(DocID), '") + project +
                "', '" + experiment + "' FROM RawtblDoc");
  }

  com::ComPtr<ViewerEvents> events;
};

// Merging moves the datasets: the shown document grows from 2 to 5, the given one ends with none,
// and the new ones take the places 3 to 5.
TEST_F(PersistenceTest, AMergeOfThreeIntoTwoHidesTheNewOnesAndMakesTheLastCurrent) {
  auto two = document("Steel", "run1", 2, path);
  EXPECT_TRUE(tryLoad(two.get(), false));
  EXPECT_EQ(shown(), com::ComPtr<IDispatch>(two.get()));
  events->changes.clear();
  events->lists.clear();
  auto three = document("Steel", "run2", 3, path);
  EXPECT_FALSE(tryLoad(three.get(), false));
  ASSERT_EQ(countIn(shown().get(), "Datasets"), 5);
  EXPECT_EQ(countIn(three.get(), "Datasets"), 0);
  for (LONG d = 3; d <= 5; ++d) {
    auto merged = itemAt(shown().get(), "Datasets", d);
    EXPECT_FALSE(getProperty(merged.get(), "Visible").toBool());
    EXPECT_EQ(callMethod(getProperty(merged.get(), "Properties").pdispVal, "Item", {Variant("Persist")}).toString(),
              "True");
    // An ObjectRef on the first composition group shows that the merged peaks were bound too, and
    // not only the spectra.
    EXPECT_TRUE(getProperty(itemAt(merged.get(), "CompositionGroups", 1).get(), "ObjectRef").pdispVal);
  }
  EXPECT_EQ(current(), itemAt(shown().get(), "Datasets", 5));
  // The merge raises two changes that name the same new spectrum, but the list is announced only
  // once.
  ASSERT_EQ(events->changes.size(), 2u);
  EXPECT_EQ(events->changes[0].after, events->changes[1].after);
  EXPECT_EQ(events->lists.size(), 1u);
}

// While scanning, a load is refused quietly: the flag stays false, the shown document stays, and
// no event is raised.
TEST_F(PersistenceTest, NothingIsLoadedWhileScanning) {
  auto two = document("Steel", "run1", 2, path);
  tryLoad(two.get(), true);
  putProperty(viewer.get(), "IsScanning", Variant(true));
  events->changes.clear();
  events->lists.clear();
  auto other = document("Steel", "run2", 1, path);
  EXPECT_FALSE(tryLoad(other.get(), false));
  EXPECT_EQ(shown(), com::ComPtr<IDispatch>(two.get()));
  EXPECT_TRUE(events->changes.empty());
  EXPECT_TRUE(events->lists.empty());
  // Scanning is switched off again so that the fixture is not torn down in that state.
  putProperty(viewer.get(), "IsScanning", Variant(false));
}

// Passes a null object. The call must fail with 91, the Visual Basic error for an object variable
// that is not set, and must leave the view and the list untouched.
TEST_F(PersistenceTest, ALoadOfNothingRaisesItsFailure) {
  auto two = document("Steel", "run1", 2, path);
  tryLoad(two.get(), true);
  events->lists.clear();
  Variant nothing(static_cast<IDispatch*>(nullptr)), flag(false);
  try {
    callMethod(viewer.get(), "ToviTryLoadDoc", {Variant::byRef(&nothing), Variant::byRef(&flag)});
    // Reached only when the call raised nothing; the failure is recorded and the state checks
    // after the block still run.
    ADD_FAILURE() << "a missing document was taken in silence";
  } catch (const com::ComError& error) { EXPECT_EQ(error.vbNumber(), 91); }
  EXPECT_EQ(shown(), com::ComPtr<IDispatch>(two.get()));
  EXPECT_TRUE(events->lists.empty());
}

TEST_F(PersistenceTest, AnExperimentWithAnalysesIsNotDeletedAndTheViewStays) {
  auto doc = document("Steel", "run1", 2, path);
  show(doc.get(), "RAW");
  ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
  // The view is emptied and the document loaded again, so that the deletion meets a document that
  // was loaded and not one merely put there by the test.
  COM_CHECK(viewer->putref_cdoc(nullptr));
  tryLoad(doc.get(), true);
  addReducedDocumentOf("Steel", "run1");
  // Both members must refuse in the same way, so the second one runs on the state that the first
  // refusal has left. Here the source is a path; the next test passes an open database instead.
  for (const char* member : {"KillExperiment", "KeshKillExperiment"}) {
    Variant src(path), project("Steel"), experiment("run1");
    try {
      callMethod(viewer.get(), member, {Variant::byRef(&src), Variant::byRef(&project), Variant::byRef(&experiment)});
      ADD_FAILURE() << member << " deleted an experiment with analyses";
    } catch (const com::ComError& error) {
      EXPECT_EQ(error.vbNumber(), 6666) << member;
      EXPECT_EQ(error.description(), "Reduced data present") << member;
    }
    EXPECT_EQ(shown(), com::ComPtr<IDispatch>(doc.get()));
    // The two raw datasets from the save are still in the table after each refusal.
    EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets"), 2);
  }
}

// Each round saves the experiment afresh, because the round before has deleted it.
TEST_F(PersistenceTest, DeletingAnExperimentReleasesTheView) {
  for (const char* member : {"KillExperiment", "KeshKillExperiment"}) {
    auto doc = document("Steel", "run1", 2, path);
    show(doc.get(), "RAW");
    ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
    COM_CHECK(viewer->putref_cdoc(nullptr));
    tryLoad(doc.get(), true);
    // Without a current spectrum here, the check below that it was released would prove nothing.
    ASSERT_TRUE(current());
    events->lists.clear();
    // The source is an open database object this time, wrapped for automation, where the refusal
    // test gave a path.
    Variant db(static_cast<IDispatch*>(dao::automationOf(dao::DBEngine::instance().OpenDatabase(path)).get()));
    Variant project("Steel"), experiment("run1");
    callMethod(viewer.get(), member, {Variant::byRef(&db), Variant::byRef(&project), Variant::byRef(&experiment)});
    EXPECT_FALSE(shown()) << member;
    EXPECT_FALSE(current()) << member;
    ASSERT_EQ(events->lists.size(), 1u) << member;
    EXPECT_FALSE(events->lists[0].doc);
    // Only rows not marked obsolete are counted, so rows that remain but are marked count as
    // deleted.
    EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets WHERE obsolete = False"), 0) << member;
  }
}

// The apostrophe in the project name checks that the name survives being put into a query. Loading
// goes into the caller's collection, and the view stays empty throughout.
TEST_F(PersistenceTest, AReloadAppendsToTheCollectionItIsHanded) {
  auto doc = document("Steel's", "run1", 2, path);
  show(doc.get(), "RAW");
  ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
  COM_CHECK(viewer->putref_cdoc(nullptr));
  // The collection starts as a null object. The first call must put a new collection into it
  // through the reference, and the second call adds to that one, so the count goes from 2 to 4.
  Variant collection(static_cast<IDispatch*>(nullptr)), name(path), project("Steel's"), experiment("run1");
  const auto reload = [&] {
    return callMethod(
        viewer.get(), "XReloadCDoc",
        {Variant::byRef(&collection), Variant::byRef(&name), Variant::byRef(&project), Variant::byRef(&experiment)});
  };
  EXPECT_EQ(reload().toDouble(), 0);
  ASSERT_EQ(collection.type(), VT_DISPATCH);
  EXPECT_EQ(getProperty(collection.pdispVal, "Count").toLong(), 2);
  reload();
  EXPECT_EQ(getProperty(collection.pdispVal, "Count").toLong(), 4);
  EXPECT_FALSE(shown());
  releaseTextBindings(collection.pdispVal);
}

// Saves a processed document and loads it back through the view. Unlike a merge, which raises two
// changes, this load raises one change and one list event.
TEST_F(PersistenceTest, APriorDocumentLoadsFromTheTablesOfThePrefix) {
  auto doc = document("Steel", "run1", 2, path);
  show(doc.get(), "");
  SaveProcessedDoc(viewer.get());
  events->changes.clear();
  events->lists.clear();
  Variant name(path), project("Steel"), experiment("run1");
  const Variant date = callMethod(viewer.get(), "loadPriorDoc",
                                  {Variant::byRef(&name), Variant::byRef(&project), Variant::byRef(&experiment)});
  // The answer is a date counted in days, whose half day stands for noon.
  EXPECT_EQ(date.toDouble(), 45123.5);
  ASSERT_EQ(countIn(shown().get(), "Datasets"), 2);
  EXPECT_EQ(events->changes.size(), 1u);
  EXPECT_EQ(events->lists.size(), 1u);
}

// Measures a found peak twice: once with a result, and once with an area that is refused and must
// leave the spectrum as it was.
TEST_F(PersistenceTest, AFoundPeakBecomesAnExcludedAreaWithItsLabel) {
  auto doc = document("Steel", "run1", 1, path);
  tryLoad(doc.get(), true);
  auto spectrum = com::ComPtr<IDispatch>(current()).query<ISpectrumDataset>();
  auto descriptor = com::createObject<IPeakDescriptor>("Spectrel.PeakDescriptor");
  // The low index is the larger number because energies fall as the index rises: 140 is the
  // low-energy end and 60 the high-energy end.
  COM_CHECK(descriptor->put_LowIndex(140));
  COM_CHECK(descriptor->put_MidIndex(100));
  COM_CHECK(descriptor->put_HighIndex(60));
  auto& control = *static_cast<ViewCtlObject*>(viewer.get());
  const Variant found = control.addFoundArea(descriptor.get(), spectrum.get(), 1, control.sharedSpectrumChart());
  ASSERT_EQ(found.type(), VT_DISPATCH);
  IDispatch* peak = found.pdispVal;
  EXPECT_FALSE(getProperty(peak, "IsIncluded").toBool());
  // DataBEIdx takes over the descriptor's low index, 140.
  EXPECT_EQ(callMethod(getProperty(peak, "Properties").pdispVal, "Item", {Variant("DataBEIdx")}).toLong(), 140);
  EXPECT_TRUE(getProperty(peak, "ObjectRef").pdispVal);
  ASSERT_EQ(countIn(peak, "Annotations"), 1);
  EXPECT_EQ(getProperty(peak, "DisplayName").toString(),
            getProperty(itemAt(peak, "Annotations", 1).get(), "Caption").toString());
  // The found area joins the composition groups of the spectrum and makes them two. The refused
  // one below must leave the number at two.
  EXPECT_EQ(countIn(spectrum.get(), "CompositionGroups"), 2);

  COM_CHECK(descriptor->put_LowIndex(900));
  COM_CHECK(descriptor->put_MidIndex(800));
  COM_CHECK(descriptor->put_HighIndex(700));
  dialogs.expectMsgBox("The area is too small to be measured.", ui::vbOK);
  // A refusal is told by a message box and an empty Variant, not by an error, so the caller has to
  // look at the answer.
  EXPECT_TRUE(control.addFoundArea(descriptor.get(), spectrum.get(), 1, control.sharedSpectrumChart()).isEmpty());
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(countIn(spectrum.get(), "CompositionGroups"), 2);
}

// One place at which a save can be made to fail: the name the save passes to its checkpoint hook,
// and the full text the user must then see.
struct Checkpoint {
  const char* name;
  const char* message;
};

// The quoted word is the text of the exception thrown by the hook. "dataset annotations" and
// "document annotations" lead to the same message, so only the name tells these two cases apart.
const Checkpoint checkpoints[] = {
    {"open DataSets", "Could not open the spectrum tables the error was 'injected'.  Save aborted."},
    {"DataSets row", "Error saving Spectrum Data.  The error was 'injected'.  Save aborted."},
    {"open annotations", "Could not open the annotations table.  The error was 'injected'.  Save aborted."},
    {"dataset annotations", "Error saving Spectrum annotations.  The error was 'injected'.  Save aborted."},
    {"open CompositionGroups", "Error opening the Comp table.  The error was 'injected'  Save aborted."},
    {"CompositionGroups row", "Error saving Compsitions.  The error was 'injected'.  Save aborted."},
    {"open PeakList", "Error opening the Peaks table.  The error was 'injected'.  Save aborted."},
    {"PeakList row", "Error saving Document Peaks.  The error was 'injected'.  Save aborted."},
    {"peak annotations", "Error saving Document annotations.  The error was 'injected'.  Save aborted."},
    {"open PeakFitConstraints", "Error opening the Peaks Constraints table.  The error was 'injected'.  Save aborted."},
    {"constraints", "Error saving Peak Restrictions.  The error was 'injected'.  Save aborted."},
    {"document annotations", "Error saving Spectrum annotations.  The error was 'injected'.  Save aborted."},
};

// Runs a test once for every checkpoint. Row counts taken before and after a failed save are
// compared as whole vectors, so a change in one table is enough to fail.
class FailedCheckpointTest : public LoadSaveDocTest, public ::testing::WithParamInterface<Checkpoint> {
 protected:
  // The rows of each table, then the obsolete rows of the first.
  std::vector<long> rowsOf(std::initializer_list<const char*> tables) {
    std::vector<long> counts;
    for (const char* table : tables) counts.push_back(rows(std::string("SELECT Count(*) FROM ") + table));
    counts.push_back(rows(std::string("SELECT Count(*) FROM ") + *tables.begin() + " WHERE obsolete = True"));
    return counts;
  }
  // Annotations is counted beside RawAnnotations, so that rows left in the table without the
  // prefix by a raw save would show up.
  std::vector<long> tableRows() {
    return rowsOf({"RawDataSets", "RawCompositionGroups", "RawPeakList", "RawPeakFitConstraints", "RawAnnotations",
                   "Annotations"});
  }
  std::vector<long> reducedRows() {
    return rowsOf({"DataSets", "CompositionGroups", "PeakList", "PeakFitConstraints", "Annotations"});
  }
};

// Saves once properly, makes one dataset dirty, and lets a second save fail at the given
// checkpoint. Rows, dataset ID, flags and recovery file must be as before. A third save without
// the failure then does the work, which shows that the failed one left nothing in the way.
TEST_P(FailedCheckpointTest, LeavesTheDatabaseTheFlagsAndTheRecoveryFileAsTheyWere) {
  auto doc = document("Steel", "run1", 2, path);
  show(doc.get(), "RAW");
  ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
  auto dataset = itemAt(doc.get(), "Datasets", 2);
  auto properties = com::ComPtr<IDispatch>(getProperty(dataset.get(), "Properties").pdispVal);
  // The second dataset loses its isDirty entry altogether. The check after the failure makes sure
  // that the save did not bring the entry back, not even as false.
  callMethod(properties.get(), "Remove", {Variant("isDirty")});
  auto dirty = itemAt(doc.get(), "Datasets", 1);
  SetProperty(com::ComPtr<IDispatch>(getProperty(dirty.get(), "Properties").pdispVal).query<IPropertyList>().get(),
              Variant("isDirty"), Variant(true));
  const LONG id = getProperty(dirty.get(), "ID").toLong();
  const auto before = tableRows();
  // The recovery file names this database and dataset. It has to outlive the failed save and go
  // with the successful one.
  writeRecoveryFile({path, id, {1, 2, 3}});

  const std::string failing = GetParam().name;
  // The hook is called with the name of each step and throws only at the chosen one. It refers to
  // a local string of this test, so it has to be taken out before the test ends.
  setSaveCheckpoint([&](std::string_view name) {
    if (name == failing) throw std::runtime_error("injected");
  });
  dialogs.expectMsgBox(GetParam().message, ui::vbOK);
  callMethod(viewer.get(), "OldSaveCDocINPlace");
  // Nothing pending means that the expected box was shown.
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(tableRows(), before);
  EXPECT_TRUE(std::filesystem::exists(recoveryFilePath()));
  EXPECT_EQ(getProperty(dirty.get(), "ID").toLong(), id);
  EXPECT_TRUE(callMethod(getProperty(dirty.get(), "Properties").pdispVal, "Item", {Variant("isDirty")}).toBool());
  Variant missing;
  // TryGetProperty answers false when the entry is absent, where reading the item directly could
  // not show a missing flag.
  EXPECT_FALSE(TryGetProperty(com::ComPtr<IDispatch>(properties).query<IPropertyList>().get(), "isDirty", missing));

  setSaveCheckpoint(nullptr);
  callMethod(viewer.get(), "OldSaveCDocINPlace");
  EXPECT_FALSE(std::filesystem::exists(recoveryFilePath()));
  // The dirty dataset gets a new, higher ID, so it was written as a new row. The number of rows
  // not obsolete remains 2, as the new row takes the place of the old one.
  EXPECT_GT(getProperty(dirty.get(), "ID").toLong(), id);
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets WHERE obsolete = False"), 2);
}

// GoogleTest takes only letters, digits and underscores in the name of a case, so the blanks go:
// "open DataSets" becomes openDataSets. The names have to stay different from each other without
// them.
std::string checkpointName(const ::testing::TestParamInfo<Checkpoint>& info) {
  std::string name(info.param.name);
  std::erase(name, ' ');
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachCheckpoint, FailedCheckpointTest, ::testing::ValuesIn(checkpoints), checkpointName);

using FailedProcessedCheckpointTest = FailedCheckpointTest;

// The alias shares the fixture but gives these tests a suite name of their own, which is why they
// are instantiated separately below. The steps follow the raw test, with the processed save and
// its tables.
TEST_P(FailedProcessedCheckpointTest, LeavesTheDatabaseAndTheFlagsAsTheyWere) {
  auto doc = document("Steel", "run1", 2, path);
  show(doc.get(), "");
  SaveProcessedDoc(viewer.get());
  auto dataset = itemAt(doc.get(), "Datasets", 1);
  SetProperty(com::ComPtr<IDispatch>(getProperty(dataset.get(), "Properties").pdispVal).query<IPropertyList>().get(),
              Variant("isDirty"), Variant(true));
  const auto before = reducedRows();

  const std::string failing = GetParam().name;
  setSaveCheckpoint([&](std::string_view name) {
    if (name == failing) throw std::runtime_error("injected");
  });
  dialogs.expectMsgBox(GetParam().message, ui::vbOK);
  SaveProcessedDoc(viewer.get());
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(reducedRows(), before);
  EXPECT_TRUE(callMethod(getProperty(dataset.get(), "Properties").pdispVal, "Item", {Variant("isDirty")}).toBool());
  com::ComPtr<IEDoc> loaded;
  // Reads the document back after the failure: equal row counts alone would not show that the rows
  // of the first save still belong together.
  LoadProcessedDoc(viewer.get(), loaded, path, "Steel", "run1");
  EXPECT_EQ(countIn(loaded.get(), "Datasets"), 2) << "the first save still loads";
  // The loaded copy is handed to the view and cleared with it, and then the original is shown
  // again for the last save.
  COM_CHECK(viewer->putref_cdoc(loaded.get()));
  COM_CHECK(viewer->DocClear());
  show(doc.get(), "");

  setSaveCheckpoint(nullptr);
  SaveProcessedDoc(viewer.get());
  EXPECT_FALSE(callMethod(getProperty(dataset.get(), "Properties").pdispVal, "Item", {Variant("isDirty")}).toBool());
  // The last save writes both datasets anew and marks the two rows of the first save obsolete, so
  // two rows are found on each side.
  EXPECT_EQ(rows("SELECT Count(*) FROM DataSets WHERE obsolete = True"), 2);
  EXPECT_EQ(rows("SELECT Count(*) FROM DataSets WHERE obsolete = False"), 2);
}

INSTANTIATE_TEST_SUITE_P(EachCheckpoint, FailedProcessedCheckpointTest, ::testing::ValuesIn(checkpoints),
                         checkpointName);

}  // namespace
}  // namespace viewer::test

namespace viewer::test {
namespace {

// Saves a document, empties the view, loads the document again and draws the chart into a
// recording canvas, so that curves and labels can be checked without comparing pixels.
TEST_F(PersistenceTest, ALoadedFittedDocumentIsDrawnWithItsOverlays) {
  auto doc = document("Steel", "run1", 2, path);
  show(doc.get(), "RAW");
  ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
  COM_CHECK(viewer->putref_cdoc(nullptr));
  Variant name(path), project("Steel"), experiment("run1");
  callMethod(viewer.get(), "loadPriorDoc",
             {Variant::byRef(&name), Variant::byRef(&project), Variant::byRef(&experiment)});
  chart::testing::RecordingCanvas canvas;
  static_cast<ViewCtlObject*>(viewer.get())->spectrumChart().draw(canvas, {0, 0, 800, 600});
  // Two spectra, two backgrounds and two envelopes at least; the labels of both datasets and peaks.
  EXPECT_GE(canvas.ofKind("polyline").size(), 6u);
  // The captions must appear as whole texts, since each one is compared for equality and not
  // searched for inside a longer string.
  const auto texts = canvas.texts();
  for (const char* caption : {"scan 1", "scan 2", "peak 1", "peak 2"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), caption), texts.end()) << caption;
}

}  // namespace
}  // namespace viewer::test
