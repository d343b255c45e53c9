// The reader rules over rows of a saved document changed one field at a time, and the
// questions the loaders ask about rows and queries they cannot read.
#include <gtest/gtest.h>

#include "LoadSaveDocTest.h"
#include "dao/Recordset.h"

namespace viewer::test {
namespace {

// Runs the row readers over rows that a raw save has written, and the loaders over a database
// damaged on purpose. ReaderRuleTest takes one entry of ruleCases at a time: it saves a
// one-dataset document, overwrites one field in the first row of a table, and passes that row to
// the reader the entry names. LoadQuestionTest saves three datasets, spoils them by SQL or drops a
// query, and queues the expected message boxes with their answers before it calls a loader. Both
// fixtures save first and open db on the same file afterwards, since the rows must exist before
// they can be changed.
enum class Reader { Dataset, RawDataset, Group, Peak, Annotation };

// A null member means that the reader must give no object; expected is then not looked at.
// Otherwise stored goes into field and the object's member must come out as expected.
struct RuleCase {
  const char* name;
  Reader reader;
  const char* field;
  Variant stored;
  // The member read, or the property entry when it starts with "property "; none when unreadable.
  const char* member;
  // Compared as text, so only the value counts and not its type: a long 0 and a double 0 both read
  // "0".
  Variant expected;
};

// Fills the expected column of cases that yield no object, and is not compared with anything. It
// stands before ruleCases because objects in one source file are initialised in order of
// definition and the table copies it.
const Variant unreadable = Variant::error(DISP_E_EXCEPTION);

// Both dataset readers share one table, so the same stored value can be held to two rules: a null
// Recipe reads as empty text through Dataset and as "Not Entered" through RawDataset.
const char* tableOf(Reader reader) {
  switch (reader) {
    case Reader::Dataset:
    case Reader::RawDataset: return "RawDataSets";
    case Reader::Group: return "RawCompositionGroups";
    case Reader::Peak: return "RawPeakList";
    case Reader::Annotation: return "RawAnnotations";
  }
  // Reached only by a value outside the enumerators. With no default label in the switch,
  // compilers that check enum switches can point out a reader added without a table.
  return "";
}

// Null and empty text are separate cases: a null XRayType makes the row unreadable, while an empty
// one leaves Xray at 0. Text that is a whole number, "2", goes to Xray, but "2.5" stays as text in
// XRayType. The seven bytes of "abcdefg" cannot be divided into four-byte counts, so that row is
// refused. Each name becomes part of a test name and must be unique, with letters, digits and
// underscores only.
const RuleCase ruleCases[] = {
    {"NullDataIsUnreadable", Reader::Dataset, "Data", Variant::null(), nullptr, unreadable},
    {"NullCommentIsUnreadable", Reader::Dataset, "comment", Variant::null(), nullptr, unreadable},
    {"NullHistoryIsUnreadable", Reader::Dataset, "History", Variant::null(), nullptr, unreadable},
    {"NullUserIsUnreadable", Reader::Dataset, "user", Variant::null(), nullptr, unreadable},
    {"NullMethodIsUnreadable", Reader::Dataset, "Method", Variant::null(), nullptr, unreadable},
    {"NullProjectIsUnreadable", Reader::Dataset, "project name", Variant::null(), nullptr, unreadable},
    {"NullExperimentIsUnreadable", Reader::RawDataset, "experiment name", Variant::null(), nullptr, unreadable},
    {"NullNameIsEmpty", Reader::Dataset, "name", Variant::null(), "Name", Variant("")},
    {"NullRecipeIsEmpty", Reader::Dataset, "Recipe", Variant::null(), "Recipe", Variant("")},
    {"RawNullRecipeIsNotEntered", Reader::RawDataset, "Recipe", Variant::null(), "Recipe", Variant("Not Entered")},
    {"NullTemplateIsEmpty", Reader::Dataset, "Template", Variant::null(), "Template", Variant("")},
    {"NullTagIsEmpty", Reader::Dataset, "Tag", Variant::null(), "Tag", Variant("")},
    {"NullRegionIsEmpty", Reader::Dataset, "region", Variant::null(), "Region", Variant("")},
    {"RawNullRegionIsNA", Reader::RawDataset, "region", Variant::null(), "Region", Variant("NA")},
    {"RawEmptyRegionIsTheScriptLine", Reader::RawDataset, "region", Variant(""), "Region", Variant("12")},
    {"EmptyUserIsUnknown", Reader::Dataset, "user", Variant(""), "SOperator", Variant("Unknown")},
    {"NullCycleIsZero", Reader::Dataset, "cycle", Variant::null(), "Cycle", Variant(0)},
    {"NullShiftIsZero", Reader::RawDataset, "xShift", Variant::null(), "XShift", Variant(0)},
    {"NullColourIsAZeroEntry", Reader::Dataset, "Color", Variant::null(), "property Color", Variant(0)},
    {"NullEtchTimeIsAZeroEntry", Reader::RawDataset, "EtchTime", Variant::null(), "property EtchTime", Variant(0)},
    {"SourceNumberAsText", Reader::Dataset, "XRayType", Variant("2"), "Xray", Variant(2)},
    {"SourceDescriptionIsKeptAsItsText", Reader::Dataset, "XRayType", Variant("Al K alpha"), "XRayType",
     Variant("Al K alpha")},
    {"EmptySourceLeavesTheSourceNumber", Reader::RawDataset, "XRayType", Variant(""), "Xray", Variant(0)},
    {"FractionalSourceIsKeptAsItsText", Reader::Dataset, "XRayType", Variant("2.5"), "XRayType", Variant("2.5")},
    {"NullSourceIsUnreadable", Reader::Dataset, "XRayType", Variant::null(), nullptr, unreadable},
    {"NullScriptLineIsZero", Reader::RawDataset, "scriptlinenum", Variant::null(), "ScriptLineNumber", Variant(0)},
    {"UnknownDataTypeIsUnreadable", Reader::Dataset, "DataType", Variant(7), nullptr, unreadable},
    {"CountsOfOddSizeAreUnreadable", Reader::Dataset, "Data", Variant(com::Bstr::fromBytes("abcdefg")), nullptr,
     unreadable},
    {"NullFitFlagIsUnreadable", Reader::Group, "WasFitted", Variant::null(), nullptr, unreadable},
    {"NullBackgroundIsUnreadable", Reader::Group, "BackgroundYValues", Variant::null(), nullptr, unreadable},
    {"NullLineIsAnEmptyEntry", Reader::Group, "XPSLine", Variant::null(), "property XPSLine", Variant("")},
    {"LowerCaseYIsIncluded", Reader::Peak, "IsIncluded", Variant("y"), "IsIncluded", Variant(true)},
    {"NIsExcluded", Reader::Peak, "IsIncluded", Variant("N"), "IsIncluded", Variant(false)},
    {"EmptyIsExcluded", Reader::Peak, "IsIncluded", Variant(""), "IsIncluded", Variant(false)},
    {"NullIsExcluded", Reader::Peak, "IsIncluded", Variant::null(), "IsIncluded", Variant(false)},
    {"NullFwhmIsUnreadable", Reader::Peak, "Fwhm", Variant::null(), nullptr, unreadable},
    {"FontSizeStandsOverPitch", Reader::Annotation, "Pitch", Variant(10), "FontSize", Variant(11)},
    {"NullPitchIsUnreadable", Reader::Annotation, "Pitch", Variant::null(), nullptr, unreadable},
    {"NullCaptionIsEmpty", Reader::Annotation, "Caption", Variant::null(), "Caption", Variant("")},
};

class ReaderRuleTest : public LoadSaveDocTest, public ::testing::WithParamInterface<RuleCase> {
 protected:
  // The RAW prefix has to be set before the save, so that the rows land in the tables tableOf
  // names.
  void SetUp() override {
    auto doc = document("Steel", "run1", 1, path);
    putProperty(itemAt(doc.get(), "Datasets", 1).get(), "Region", Variant("C 1s"));
    show(doc.get(), "RAW");
    // A fatal failure here makes GoogleTest skip the test body, which would otherwise use a null
    // db.
    ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
    db = dao::DBEngine::instance().OpenDatabase(path);
  }

  // Reads the table's first row with the case's reader: the object, or null when unreadable.
  com::ComPtr<IDispatch> read(Reader reader, dao::Recordset& rs) {
    Packer packer;
    auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
    // The readers report failure in two ways, by returning false or, for annotations, by throwing.
    // Each branch turns its own way into a null object, so the test needs a single check.
    switch (reader) {
      case Reader::Dataset: {
        com::ComPtr<ISpectrumDataset> dataset;
        return ReadDatasetRecord(rs, dataset, *doc, packer) ? com::ComPtr<IDispatch>(dataset.get()) : nullptr;
      }
      case Reader::RawDataset: {
        com::ComPtr<ISpectrumDataset> dataset;
        return ReadRawDatasetRecord(rs, dataset, packer) ? com::ComPtr<IDispatch>(dataset.get()) : nullptr;
      }
      case Reader::Group: {
        com::ComPtr<ICompositionGroup> group;
        return ReadCompGroupRecord(rs, group, packer) ? com::ComPtr<IDispatch>(group.get()) : nullptr;
      }
      case Reader::Peak: {
        com::ComPtr<IPeak> peak;
        // The peak reader needs a group to work with; an empty one is enough, because the cases
        // look only at the peak itself.
        auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
        return ReadPeakRecord(rs, peak, *group, packer) ? com::ComPtr<IDispatch>(peak.get()) : nullptr;
      }
      case Reader::Annotation: {
        com::ComPtr<IAnnotation> annotation;
        try {
          ReadAnnotationRecord(rs, annotation, packer);
          return com::ComPtr<IDispatch>(annotation.get());
        } catch (const std::exception&) { return nullptr; }
      }
    }
    return nullptr;
  }

  std::shared_ptr<dao::Database> db;
};

TEST_P(ReaderRuleTest, ARowReadsAsItsRuleSays) {
  const RuleCase& c = GetParam();
  // A dynaset can be edited, which a snapshot cannot, and it opens on its first row, the one that
  // is changed and read.
  auto rs = db->OpenRecordset(tableOf(c.reader), dao::dbOpenDynaset);
  // DAO takes a field's new value only between Edit and Update, and Update leaves the same row
  // current.
  rs->Edit();
  rs->Fields(c.field)->Value(c.stored);
  rs->Update();
  // Taken after Update, so the comparison below covers the reader alone: it has to leave the
  // recordset on the row it was given, whether or not it could read it.
  const long before = rs->AbsolutePosition();
  auto object = read(c.reader, *rs);
  EXPECT_EQ(rs->AbsolutePosition(), before);
  if (!c.member) {
    EXPECT_FALSE(object);
    return;
  }
  ASSERT_TRUE(object);
  const std::string member(c.member);
  // The prefix "property " is nine characters long, so "property Color" looks up the entry "Color"
  // in the object's Properties instead of a member.
  const Variant value = member.starts_with("property ") ? callMethod(getProperty(object.get(), "Properties").pdispVal,
                                                                     "Item", {Variant(member.substr(9))})
                                                        : getProperty(object.get(), c.member);
  EXPECT_EQ(value.changedTo(VT_BSTR).toString(), c.expected.changedTo(VT_BSTR).toString());
}

// The case's name is the last part of the test's name, so one rule can be run by itself with a
// filter.
INSTANTIATE_TEST_SUITE_P(Rules, ReaderRuleTest, ::testing::ValuesIn(ruleCases),
                         [](const auto& info) { return std::string(info.param.name); });

class LoadQuestionTest : public LoadSaveDocTest {
 protected:
  void SetUp() override {
    auto doc = document("Steel", "run1", 3, path);
    show(doc.get(), "RAW");
    ASSERT_TRUE(SaveRawDocInPlace(viewer.get()));
    // Takes the saved document out of the viewer, so each test starts its load without a current
    // document.
    COM_CHECK(viewer->putref_cdoc(nullptr));
    db = dao::DBEngine::instance().OpenDatabase(path);
  }
  // Keeps the returned date in result and hands back the document, since the tests check both.
  com::ComPtr<IEDoc> load() {
    com::ComPtr<IEDoc> doc;
    result = LoadRawDoc(viewer.get(), doc, path, "Steel", "run1");
    return doc;
  }
  // The viewer releases the loaded document with its bindings.
  void release(IEDoc* doc) {
    // DocClear works on the viewer's current document, so the loaded one has to be put there
    // first.
    COM_CHECK(viewer->putref_cdoc(doc));
    COM_CHECK(viewer->DocClear());
  }

  std::shared_ptr<dao::Database> db;
  DATE result = 0;
};

const char scanQuestion[] =
    "An error was detected while trying to read a scan.  The database my be corrupted.  Would you like to continue "
    "and attempt to load anything possible?";

// Yes leaves out scan 2 and goes on to scan 3, giving two datasets; No stops there and keeps scan
// 1 only. Either way the load returns the saved date, and the datasets it kept still get their
// groups, peaks, constraints and annotations.
TEST_F(LoadQuestionTest, AnUnreadableSecondScanAnsweredYesOrNo) {
  // Counts on the save having numbered the rows from 1 in a fresh database.
  db->Execute("UPDATE RawDataSets SET Comment = Null WHERE ID = 2");
  for (const auto& [answer, loaded] : {std::pair{ui::vbYes, 2}, {ui::vbNo, 1}}) {
    dialogs.expectMsgBox(scanQuestion, answer);
    auto doc = load();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(result, 45123.5);
    ASSERT_EQ(countIn(doc.get(), "Datasets"), loaded);
    for (LONG d = 1; d <= loaded; ++d) {
      auto dataset = itemAt(doc.get(), "Datasets", d);
      EXPECT_EQ(countIn(dataset.get(), "Annotations"), 1);
      auto group = itemAt(dataset.get(), "CompositionGroups", 1);
      auto peak = itemAt(group.get(), "Peaks", 1);
      EXPECT_EQ(countIn(peak.get(), "Constraints"), 1);
      EXPECT_EQ(countIn(peak.get(), "Annotations"), 1);
    }
    release(doc.get());
  }
}

TEST_F(LoadQuestionTest, AMissingPeakQueryAnsweredYesOrNo) {
  // The tables stay whole; only the query that the loader reads peaks through is gone, so it fails
  // for both loads below.
  db->QueryDefs().Delete("qrytblrawPeakList");
  const std::string question = "An error occured while attempting to load the Peaks.  The error was ";
  dialogs.expectMsgBox(question, ui::vbYes);
  auto doc = load();
  EXPECT_EQ(result, 45123.5);
  // After Yes the load carries on past the peaks: the groups are there without peaks, the
  // annotations still arrive and the date is returned.
  ASSERT_EQ(countIn(doc.get(), "Datasets"), 3);
  auto dataset = itemAt(doc.get(), "Datasets", 1);
  EXPECT_EQ(countIn(itemAt(dataset.get(), "CompositionGroups", 1).get(), "Peaks"), 0);
  EXPECT_EQ(countIn(dataset.get(), "Annotations"), 1);
  release(doc.get());

  dialogs.expectMsgBox(question, ui::vbNo);
  doc = load();
  // After No the date is 0, but the document keeps what was read before the peaks, its datasets
  // and groups. Annotations come later in the load and are therefore absent.
  EXPECT_EQ(result, 0);
  ASSERT_EQ(countIn(doc.get(), "Datasets"), 3);
  EXPECT_EQ(countIn(itemAt(doc.get(), "Datasets", 3).get(), "CompositionGroups"), 1);
  EXPECT_EQ(countIn(itemAt(doc.get(), "Datasets", 3).get(), "Annotations"), 0);
  EXPECT_EQ(dialogs.pending(), 0u);
  release(doc.get());
}

// No gives up the remaining groups of dataset 1 and not the load, so dataset 2 still has its
// group.
TEST_F(LoadQuestionTest, AnUnreadableGroupAnsweredNoSkipsTheRestOfItsDatasetOnly) {
  db->Execute("UPDATE RawCompositionGroups SET LowBEIndex = Null WHERE DatasetID = 1");
  dialogs.expectMsgBox("An error was detected while trying to read a Composition Group.", ui::vbNo);
  auto doc = load();
  EXPECT_EQ(countIn(itemAt(doc.get(), "Datasets", 1).get(), "CompositionGroups"), 0);
  EXPECT_EQ(countIn(itemAt(doc.get(), "Datasets", 2).get(), "CompositionGroups"), 1);
  release(doc.get());
}

TEST_F(LoadQuestionTest, NoRowsLoadNothingAndARawLoadSaysNothing) {
  com::ComPtr<IEDoc> doc;
  // A search without a match still hands back a document, an empty one, and no message box is
  // queued for it.
  EXPECT_EQ(LoadRawDoc(viewer.get(), doc, path, "Steel", "run2"), 0);
  ASSERT_TRUE(doc);
  EXPECT_EQ(countIn(doc.get(), "Datasets"), 0);
  com::ComPtr<IDispatch> collection;
  dialogs.expectMsgBox("Error: Could not find document.", ui::vbOK);
  // ReloadRawDoc returns 0 after a successful reload too, so the message is what tells the two
  // apart.
  EXPECT_EQ(ReloadRawDoc(collection, path, "Steel", "run2"), 0);
  dialogs.expectMsgBox("An error occured while attempting to load the DataSets.  The error was ", ui::vbOK);
  // A database that cannot be opened is reported as a failure to load the datasets, not as a
  // missing document.
  EXPECT_EQ(LoadRawDoc(viewer.get(), doc, path + ".gone", "Steel", "run1"), 0);
  EXPECT_EQ(dialogs.pending(), 0u);
}

// Visible on the dataset is false, while SVisible on its chart object keeps the stored true. Only
// the Method of row 1 was changed, so dataset 2 stays visible.
TEST_F(LoadQuestionTest, ADepthProfileArrivesHiddenKeepingItsStoredVisibility) {
  db->Execute("UPDATE RawDataSets SET Method = 'depth profile' WHERE ID = 1");
  auto doc = load();
  auto dataset = itemAt(doc.get(), "Datasets", 1);
  EXPECT_FALSE(getProperty(dataset.get(), "Visible").toBool());
  EXPECT_TRUE(getProperty(getProperty(dataset.get(), "ObjectRef").pdispVal, "SVisible").toBool());
  EXPECT_TRUE(getProperty(itemAt(doc.get(), "Datasets", 2).get(), "Visible").toBool());
  release(doc.get());
}

}  // namespace
}  // namespace viewer::test
