/*
 * Writes small Zuzivi files under the test's machine root, imports them through the data-reduction
 * engine's COM interface and reads back the document, its datasets and the error text. File
 * contents come from the zuzivifiles builders as strings; write() puts them on disk, import() or
 * importByName() runs the engine and leaves the result in doc_, and datasets() and errorText()
 * fetch what the assertions compare. An import can fail in part: the HRESULT then reports errors
 * while doc_ still holds the regions that could be read, so tests check code, text and datasets
 * together. Paths in the expected messages are built from the same root.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>

#include "spectrelcore/Satellites.h"
#include "spectrelcoretesting/ZuziviFiles.h"
#include "spectreltesting/TestSpectra.h"
#include "testing/MachineRootTest.h"

namespace {

namespace stdfs = std::filesystem;

// Differs from the success code below in the top bit alone, which is the severity bit of an
// HRESULT, so FAILED() is true for this one and false for the other. The cast is there because the
// value exceeds the range of a signed 32-bit HRESULT.
constexpr HRESULT kErrorsAsFailure = static_cast<HRESULT>(0x80040001);
constexpr HRESULT kErrorsAsSuccess = 0x00040001;

using namespace zuzivifiles;

// Takes the getter as a member pointer, so one helper serves each string property of the document.
// It uses EXPECT because gtest's ASSERT macros return without a value and so can't stand in a
// function that returns a string.
std::string text(IEDoc* doc, HRESULT (IEDoc::*get)(BSTR*)) {
  com::Bstr value;
  EXPECT_EQ((doc->*get)(value.out()), S_OK);
  return value.str();
}

std::string text(ISpectrumDataset* dataset, HRESULT (ISpectrumDataset::*get)(BSTR*)) {
  com::Bstr value;
  EXPECT_EQ((dataset->*get)(value.out()), S_OK);
  return value.str();
}

// Walks from the dataset to its first group and that group's first peak; both collections count
// from 1. Without a group it returns an empty pointer, so callers assert on the result before
// using it.
com::ComPtr<IPeak> firstPeak(ISpectrumDataset* dataset) {
  com::ComPtr<ICompositionGroupCollection> groups;
  EXPECT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
  com::ComPtr<ICompositionGroup> group;
  EXPECT_EQ(groups->get_Item(com::Variant(1), group.out()), S_OK);
  if (!group) return {};
  com::ComPtr<IPeakList> peaks;
  EXPECT_EQ(group->get_Peaks(peaks.out()), S_OK);
  com::ComPtr<IPeak> peak;
  EXPECT_EQ(peaks->get_Item(1, peak.out()), S_OK);
  return peak;
}

// Streams the key into the failure message, since many calls share this one line and the line
// number alone wouldn't tell which property was missing.
com::Variant property(IPropertyList* list, const char* key) {
  com::Variant value;
  EXPECT_EQ(list->get_Item(com::Variant(key), &value), S_OK) << key;
  return value;
}

class ZuziviImportTest : public testing::MachineRootTest {
 protected:
  // Creates the parent directories first, so a test can write "DP/1.mrs" without any setup. The
  // returned path is absolute and can go straight to import().
  stdfs::path write(const stdfs::path& relative, const std::string& bytes) {
    stdfs::path path = machineRootPath() / relative;
    stdfs::create_directories(path.parent_path());
    // Binary mode keeps the \r\n pairs and count bytes as the builders made them. The stream is a
    // temporary, closed at the end of this statement, so the data is on disk before an import
    // opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  HRESULT import(const stdfs::path& path, EnumImportFileTypes type = FileTypeUnspecified) {
    // Releases the document of an earlier import, so that a test which imports twice can't take
    // the old document for the new result.
    doc_ = nullptr;
    return engine_->ImportSpectra(com::Bstr(path.string()), type, doc_.out());
  }

  // ImportSpectra called by name, as a script calls it: the member's HRESULT as Invoke answers it.
  HRESULT importByName(const stdfs::path& path, EnumImportFileTypes type) {
    doc_ = nullptr;
    com::ComPtr<IDispatch> engine;
    EXPECT_EQ(engine_->QueryInterface(IDispatch::iid, engine.outVoid()), S_OK);
    std::string name = "ImportSpectra";
    // GetIDsOfNames wants an array of pointers to mutable characters, hence the named string
    // instead of a literal.
    OLECHAR* names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(engine->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    // DISPPARAMS holds arguments from last to first: the file type is at index 0 and the path, the
    // first parameter of ImportSpectra, at index 1.
    com::Variant args[] = {com::Variant(static_cast<int>(type)), com::Variant(path.string())};  // reversed
    DISPPARAMS params{args, nullptr, 2, 0};
    com::Variant result;
    const HRESULT hr = engine->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    // A script receives the document as the call's return value, so it is taken from the result
    // variant and asked for IEDoc. When no document comes back, doc_ stays null.
    if (result.vt == VT_DISPATCH && result.pdispVal) {
      EXPECT_EQ(result.pdispVal->QueryInterface(IEDoc::iid, doc_.outVoid()), S_OK);
    }
    return hr;
  }

  // Needs a document in doc_, so tests that may have none assert on it first. The returned
  // pointers own their datasets; raw pointers taken from the vector are good for as long as the
  // vector lives.
  std::vector<com::ComPtr<ISpectrumDataset>> datasets() {
    com::ComPtr<IDatasetCollection> collection;
    EXPECT_EQ(doc_->get_Datasets(collection.out()), S_OK);
    LONG count = 0;
    collection->get_Count(&count);
    std::vector<com::ComPtr<ISpectrumDataset>> result;
    // The collection counts from 1, so the loop runs up to and including count, and Item 1 lands
    // at index 0 of the vector.
    for (LONG i = 1; i <= count; ++i) {
      com::ComPtr<ISpectrumDataset> dataset;
      EXPECT_EQ(collection->get_Item(com::Variant(i), dataset.out()), S_OK);
      result.push_back(dataset);
    }
    return result;
  }

  static std::string errorText() {
    auto info = com::takeErrorInfo();
    return info ? info->description : std::string("<none>");
  }

  // gtest builds a new fixture for each test, so each gets its own engine, made after the base
  // class has been constructed. doc_ is declared after it and is therefore released first.
  com::ComPtr<IDataReductionEngine> engine_ = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  com::ComPtr<IEDoc> doc_;
};

// Three regions, the middle one without data: the import must go on past it and deliver the first
// and third.
TEST_F(ZuziviImportTest, NodesLayoutBuildsOneDatasetPerRegionAndListsTheDamagedOne) {
  const std::string scanned = region({"det_ms=200", "tech=scanned", "scan_total=5", "res=2", "xrays=3", "region=3",
                                      "spot=4", "fgeV=12.5", "spot_type=2", "finis=Tue Jan 2 14:05:09 1996"},
                                     dataArray({10, 20, 30, 40}), 1, compositionTable(kCarbonEntry));
  // This region is second in the file and has no region number of its own, so the error line calls
  // it Reg2 by its position.
  const std::string damaged = region({"det_ms=200"}, dataArray({}, false));
  const std::string unscanned = region({"det_ms=200", "time_total=60"}, dataArray({5, 6, 7}));
  stdfs::path path = write("ABC.MRS", nodesFile({"file_name=", "desc=Oxide film", "oper=Jane", "etch_cycle=7",
                                                 "time_stamp=Mon Feb 5 08:00:00 1996"},
                                                {scanned, damaged, unscanned}));

  // A failure code and a usable document come together here: the damaged region turns the result
  // into an error, yet the two good ones are in doc_.
  EXPECT_EQ(import(path), kErrorsAsFailure);
  EXPECT_EQ(errorText(),
            "Errors encountered importing file:\nFailed to import region Reg2: Region Reg2 has no data\r\n");
  ASSERT_TRUE(doc_);
  EXPECT_EQ(text(doc_, &IEDoc::get_DocName), "ABC.MRS");
  EXPECT_EQ(text(doc_, &IEDoc::get_DocDescription), "Oxide film");
  DATE date = 0;
  doc_->get_DocDate(&date);
  EXPECT_EQ(com::dateParts(date), (com::DateParts{1996, 2, 5, 8, 0, 0}));
  com::ComPtr<IPropertyList> docProperties;
  doc_->get_Properties(docProperties.out());
  EXPECT_EQ(property(docProperties, "oper").toString(), "Jane");

  auto sets = datasets();
  ASSERT_EQ(sets.size(), 2u);
  ISpectrumDataset* first = sets[0];
  com::Variant data;
  ASSERT_EQ(first->get_Data(&data), S_OK);
  EXPECT_EQ(testspectra::valuesOf<LONG>(data), (std::vector<LONG>{10, 20, 30, 40}));
  // Four points start at 280 with a step of 5; the centre of 290 is two steps up, 280 + 2 * 5.
  double lowBe = 0, dBe = 0, center = 0;
  first->get_LowBe(&lowBe);
  first->get_DBe(&dBe);
  first->get_CenterBE(&center);
  EXPECT_DOUBLE_EQ(lowBe, 280);
  EXPECT_DOUBLE_EQ(dBe, 5);
  EXPECT_DOUBLE_EQ(center, 290);
  // The name comes from region=3 in the header, not from being the first region in the file.
  EXPECT_EQ(text(first, &ISpectrumDataset::get_Name), "Reg3");
  EXPECT_EQ(text(first, &ISpectrumDataset::get_History), "Imported data");
  EXPECT_EQ(text(first, &ISpectrumDataset::get_ProjectName), "ABC.MRS");
  EXPECT_EQ(text(first, &ISpectrumDataset::get_ExperimentName), "An experiment");
  EXPECT_EQ(text(first, &ISpectrumDataset::get_Comment), "Oxide film");
  EXPECT_EQ(text(first, &ISpectrumDataset::get_SOperator), "Jane");
  // The expected text is serialized from the built-in satellite group, so the test doesn't repeat
  // that format.
  EXPECT_EQ(text(first, &ISpectrumDataset::get_XRayType), spectrel::TSatelliteGroup::CreateBuiltin(0)->Serialize());
  LONG nScans = 0, xray = 0, cycle = 0, spot = 0, spotType = 0;
  first->get_NScans(&nScans);
  first->get_Xray(&xray);
  first->get_Cycle(&cycle);
  first->get_SpotSize(&spot);
  com::ComPtr<ISpectrumDataset2>(sets[0].query<ISpectrumDataset2>())->get_SpotType(&spotType);
  // Compares all five numbers at once. Scans, X-ray, spot and spot type come from the region's own
  // header; the cycle, 7, comes from etch_cycle in the file header, which applies to its regions.
  EXPECT_EQ(std::tie(nScans, xray, cycle, spot, spotType), std::make_tuple(5, 3, 7, 4, 2));
  double fgev = 0;
  first->get_FGeV(&fgev);
  EXPECT_DOUBLE_EQ(fgev, 12.5);
  DATE end = 0;
  first->get_EndTime(&end);
  // finis gives the end of this region's measurement, a different date from the document's, which
  // came from time_stamp.
  EXPECT_EQ(com::dateParts(end), (com::DateParts{1996, 1, 2, 14, 5, 9}));
  com::ComPtr<IPropertyList> properties;
  first->get_Properties(properties.out());
  EXPECT_EQ(property(properties, "det_ms").toString(), "200");

  // The evaluated area of the old system comes back as a group with its peak and label.
  EXPECT_EQ(testspectra::groupCount(first), 1);
  com::ComPtr<IPeak> peak = firstPeak(first);
  ASSERT_TRUE(peak);
  // Reaches the group through the peak's parent, which also checks that the link from peak to
  // group is set.
  com::ComPtr<ICompositionGroup> group;
  ASSERT_EQ(peak->get_Parent(group.out()), S_OK);
  com::ComPtr<IPropertyList> groupProperties;
  group->get_Properties(groupProperties.out());
  EXPECT_EQ(property(groupProperties, "XPSLine").toString(), "C 1s");
  double be = 0, sensitivity = 0;
  peak->get_Be(&be);
  peak->get_SensitivityFactor(&sensitivity);
  EXPECT_DOUBLE_EQ(be, 284.5);
  EXPECT_DOUBLE_EQ(sensitivity, 999);
  com::Bstr displayName;
  peak->get_DisplayName(displayName.out());
  EXPECT_EQ(displayName.str(), "C 1s");
  com::ComPtr<IPropertyList> peakProperties;
  peak->get_Properties(peakProperties.out());
  EXPECT_EQ(property(peakProperties, "AtomID").toString(), "-1:0");
  // The peak at 284.5 lies (284.5 - 280) / 5 = 0.9 steps from the start, and the nearest point is
  // index 1. Cutting off the fraction would give 0.
  EXPECT_EQ(property(peakProperties, "DataBEIdx").toLong(), 1);
  com::ComPtr<IAnnotationCollection> labels;
  peak->get_Annotations(labels.out());
  LONG labelCount = 0;
  labels->get_Count(&labelCount);
  EXPECT_EQ(labelCount, 1);

  ISpectrumDataset* second = sets[1];
  // Also Reg3, this time by position: the region has no number, and the damaged one before it
  // still counts as the second. Names of datasets are therefore not unique.
  EXPECT_EQ(text(second, &ISpectrumDataset::get_Name), "Reg3");
  EXPECT_EQ(text(second, &ISpectrumDataset::get_Method), "Unscanned");
  second->get_NScans(&nScans);
  // There is no scan_total, so the scans follow from the times: 60 s in steps of 200 ms is 60 *
  // 1000 / 200 = 300. The variable still held 5 from the first dataset, so a getter that wrote
  // nothing would fail here.
  EXPECT_EQ(nScans, 300);
}

// Naming FileTypeZuzivi1 turns the code for partial errors into a success code, while the error
// text is still left for the caller. A caller that tests only for failure won't notice the lost
// regions.
TEST_F(ZuziviImportTest, TheSameErrorsAreASuccessCodeForTheFirstFileTypeCalledDirectlyOrByName) {
  stdfs::path path = write("one.mrs", nodesFile({}, {region({"det_ms=100"}, dataArray({}, false))}));
  // Runs both routes, because a success code other than S_OK could get lost on the way through
  // Invoke.
  for (bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by name" : "directly");
    EXPECT_EQ(byName ? importByName(path, FileTypeZuzivi1) : import(path, FileTypeZuzivi1), kErrorsAsSuccess);
    EXPECT_NE(errorText().find("Failed to import region Reg1: Region Reg1 has no data"), std::string::npos);
    // The single region was unreadable, so the document exists but is empty.
    ASSERT_TRUE(doc_);
    EXPECT_TRUE(datasets().empty());
  }
}

// Here the regions follow the file header as separate blocks divided by form feeds. The header
// announces three but two follow; reading stops at the end of the file and the import still gives
// S_OK.
TEST_F(ZuziviImportTest, BlocksLayoutReadsTheFollowingBlocksUpToTheEnd) {
  std::string file = block({"type=0", "head_count=0", "data=Multiple RegionS", "regions=3", "file_name=Named"}) +
                     "\x0C\r\n" + region({"det_ms=100", "region=1"}, dataArray({1, 2})) + "\x0C\r\n" +
                     region({"det_ms=100"}, dataArray({3, 4, 5}));
  EXPECT_EQ(import(write("blocks.mrs", file)), S_OK);
  EXPECT_EQ(text(doc_, &IEDoc::get_DocName), "Named");
  auto sets = datasets();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(text(sets[0], &ISpectrumDataset::get_Name), "Reg1");
  // The second region has no number and is named by its position, so both sources of a name give a
  // consistent sequence here.
  EXPECT_EQ(text(sets[1], &ISpectrumDataset::get_Name), "Reg2");
  LONG npts = 0;
  sets[1]->get_Npts(&npts);
  EXPECT_EQ(npts, 3);
}

// A year such as 96 must not be stored as the year 96. The first region has such dates, the second
// a four-digit year and the third none, so the first can be compared with the third.
TEST_F(ZuziviImportTest, ATimeStampWithATwoDigitYearSetsNoDate) {
  std::string file = block({"type=0", "head_count=0", "data=Multiple RegionS", "regions=3", "time_stamp=Tue 1/2/96"}) +
                     "\x0C\r\n" + region({"det_ms=100", "finis=Tue 1/2/96", "start=Tue 1/2/96"}, dataArray({1, 2})) +
                     "\x0C\r\n" + region({"det_ms=100", "finis=Tue 1/2/1996"}, dataArray({3, 4})) + "\x0C\r\n" +
                     region({"det_ms=100"}, dataArray({5, 6}));
  EXPECT_EQ(import(write("old.mrs", file)), S_OK);
  DATE date = 0;
  doc_->get_DocDate(&date);
  // The document still has a valid date, just not one read from the stamp.
  EXPECT_TRUE(com::isDateInRange(date));
  EXPECT_NE(com::dateParts(date).year, 96);
  auto sets = datasets();
  ASSERT_EQ(sets.size(), 3u);
  DATE ends[3] = {}, starts[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    sets[i]->get_EndTime(&ends[i]);
    sets[i]->get_StartTime(&starts[i]);
  }
  // A four-digit year is accepted in the slash form as well: month before day, and midnight when
  // no time is given.
  EXPECT_EQ(com::dateParts(ends[1]), (com::DateParts{1996, 1, 2, 0, 0, 0}));
  EXPECT_EQ(ends[0], ends[2]) << "as without a time stamp";
  EXPECT_EQ(starts[0], starts[2]);
}

// The root file has only a header here, and the regions are in files of their own in a directory
// named like the root file without its extension.
TEST_F(ZuziviImportTest, RegionFilesLayoutSkipsMissingFilesAndNamesTheDocumentAfterTheDirectory) {
  std::string root = block({"type=0", "head_count=0", "data=Multiple RegionS", "regions=11"});
  stdfs::path path = write("ABC.mrs", root);
  for (int i = 1; i <= 11; ++i) {
    // File numbers are hexadecimal, so leaving out 10 means that A.reg is missing, and region 11
    // is in B.reg.
    if (i == 10) continue;
    char name[16];
    std::snprintf(name, sizeof name, "ABC/%X.reg", i);
    write(name, region({"det_ms=100"}, dataArray({i, i})));
  }
  EXPECT_EQ(import(path), kErrorsAsFailure);
  EXPECT_EQ(errorText(), "Errors encountered importing file:\nMissing region file " +
                             (machineRootPath() / "ABC/A.reg").string() + " was skipped\r\n");
  EXPECT_EQ(text(doc_, &IEDoc::get_DocName), "ABC");
  auto sets = datasets();
  ASSERT_EQ(sets.size(), 10u);
  // The gap doesn't shift the names: the tenth dataset is still Reg11, after the number of its
  // file.
  EXPECT_EQ(text(sets[9], &ISpectrumDataset::get_Name), "Reg11");

  // One missing file is skipped with a line, but a missing directory ends the import with an
  // exception code and no partial result is expected.
  stdfs::remove_all(machineRootPath() / "ABC");
  EXPECT_EQ(import(path), DISP_E_EXCEPTION);
  EXPECT_EQ(errorText(), "Zuzivi Import: Directory " + (machineRootPath() / "ABC").string() + " does not exist.");
}

// A depth profile takes regions from two places: the cycle files in the directory named after it,
// and the multi-region part embedded in the .dpr file itself.
TEST_F(ZuziviImportTest, DepthProfileGathersCycleFilesAndEmbeddedRegions) {
  std::string embedded = block({"type=0", "head_count=1", "data=Multiple RegionS", "etch_cycle=9", "etch_timer=7200"}) +
                         block({"type=0", "head_count=1"}) + region({"det_ms=100", "region=7"}, dataArray({1, 2}));
  stdfs::path path =
      write("DP.dpr", block({"type=0", "head_count=1", "data=Depth Profile", "file_name=Profile"}) + embedded);
  write("DP/1.mrs",
        nodesFile({"etch_cycle=4", "etch_timer=3600"}, {region({"det_ms=100", "region=1"}, dataArray({1, 1})),
                                                        region({"det_ms=100", "region=2"}, dataArray({2, 2}))}));
  // The .mrs extension makes this one reportable, as its name is no cycle number; notes.txt has
  // another extension and is passed over without a line.
  write("DP/readme.mrs", "not a cycle");
  write("DP/notes.txt", "ignored");

  EXPECT_EQ(import(path), kErrorsAsFailure);
  EXPECT_EQ(errorText(), "Errors encountered importing file:\nUnexpected file readme.mrs in dpr mrs directory\r\n");
  EXPECT_EQ(text(doc_, &IEDoc::get_DocName), "Profile");
  auto sets = datasets();
  ASSERT_EQ(sets.size(), 3u);
  LONG docId = 0;
  doc_->get_DocID(&docId);
  // The regions of a cycle file come in reverse order, Reg2 before Reg1, and the embedded ones
  // follow with their own cycle, 9. Etch times are turned from seconds into days: 3600 s is 1/24
  // and 7200 s is 2/24. Reg2 and Reg7, each the first of its cycle, have the same colour.
  const std::vector<std::tuple<std::string, LONG, LONG, double>> expected{
      {"Reg2", 4, 0x000080, 1.0 / 24}, {"Reg1", 4, 0x008000, 1.0 / 24}, {"Reg7", 9, 0x000080, 2.0 / 24}};
  for (std::size_t i = 0; i < sets.size(); ++i) {
    auto [name, cycle, color, etch] = expected[i];
    EXPECT_EQ(text(sets[i], &ISpectrumDataset::get_Name), name);
    EXPECT_EQ(text(sets[i], &ISpectrumDataset::get_Method), "Depth Profile");
    LONG gotCycle = 0, groupId = 0;
    sets[i]->get_Cycle(&gotCycle);
    sets[i]->get_GroupID(&groupId);
    EXPECT_EQ(gotCycle, cycle) << name;
    // All datasets of the profile share one group number derived from the document's: document 2
    // would give 2001.
    EXPECT_EQ(groupId, docId * 1000 + 1);
    com::ComPtr<IPropertyList> properties;
    sets[i]->get_Properties(properties.out());
    EXPECT_EQ(property(properties, "Color").toLong(), color) << name;
    EXPECT_DOUBLE_EQ(property(properties, "EtchTime").toDouble(), etch) << name;
  }
}

// These are refusals of the whole file, which answer DISP_E_EXCEPTION with a text, unlike the
// partial errors that leave a document behind.
TEST_F(ZuziviImportTest, FilesOfNeitherKindAndBadArgumentsAreRefused) {
  stdfs::path wrongType = write("x.mrs", block({"type=0", "head_count=0", "data=Multiple RegionS", "file_type=DPR"}));
  EXPECT_EQ(import(wrongType), DISP_E_EXCEPTION);
  EXPECT_EQ(errorText(), "ImportSpectra: Only able to read type Zuzivi1 at present");
  EXPECT_EQ(import(wrongType, FileTypeHP), DISP_E_EXCEPTION);
  EXPECT_EQ(errorText(), "ImportSpectra: Only able to read type Zuzivi1 at present");

  stdfs::path profile = write("p.dpr", block({"type=0", "head_count=0", "data=Depth Profile"}));
  // The same profile fails in two ways: asked for as Zuzivi1 it is turned down for its kind, while
  // with the type left open it is treated as a profile and then lacks its subdirectory.
  EXPECT_EQ(import(profile, FileTypeZuzivi1), DISP_E_EXCEPTION);
  EXPECT_EQ(errorText(), "Zuzivi Import: Unable to process non-mrs file type.");
  EXPECT_EQ(import(profile), DISP_E_EXCEPTION);
  EXPECT_EQ(errorText(), "Zuzivi Import: Cannot find expected subdirectory " + (machineRootPath() / "p").string());

  EXPECT_EQ(import(machineRootPath() / "missing.mrs"), DISP_E_EXCEPTION);
  EXPECT_EQ(errorText(), "ImportFile: Failure reading header");
  // Calls the engine directly, because import() always passes a place for the document.
  EXPECT_EQ(engine_->ImportSpectra(com::Bstr("x"), FileTypeUnspecified, nullptr), E_POINTER);
}

TEST_F(ZuziviImportTest, RegionValuesThatCannotMakeADatasetBecomeErrorLines) {
  struct Case {
    std::string region;
    std::string message;
  };
  // Some cases rest on ranges. From -1e308 to 1e308 the width is 2e308, beyond what a double can
  // hold. A total time of 1e12 s at 1 ms per scan is 1e15 scans, far above a LONG, and the
  // negative time is as far below. The block with array_size=3 has no counts after it at all.
  const std::vector<Case> cases{
      {block({"type=0", "head_count=1"}) + dataArray({1, 2}), "Import Zuzivi: Unexpected tree structure in Reg1."},
      {region({"det_ms=100"}, block({"type=3", "array_size=0", "data=Other"})),
       "Zuzivi Import: Unable to find data tag"},
      {region({"det_ms=100"}, dataArray({1})), "Zuzivi Import: Inconsistent spectrum parameters"},
      {region({"det_ms=100"}, block({"type=8", "array_size=2", "data=Data Array", "lo_be=1", "up_be=2"},
                                    counts({1, static_cast<std::int32_t>(0x80000000u)}))),
       "Zuzivi Import: Invalid data type"},
      {region({"det_ms=100"}, block({"array_size=3", "type=3", "data=Data Array", "lo_be=1", "up_be=2"})),
       "Zuzivi Import: Inconsistent spectrum parameters"},
      {region({"det_ms=100"},
              block({"type=3", "array_size=2", "data=Data Array", "lo_be=-1e308", "up_be=1e308"}, counts({1, 2}))),
       "Zuzivi Import: Inconsistent spectrum parameters"},
      {region({"det_ms=1", "time_total=1e12"}, dataArray({1, 2})), "Zuzivi Import: Inconsistent spectrum parameters"},
      {region({"det_ms=1", "time_total=-1e12"}, dataArray({1, 2})), "Zuzivi Import: Inconsistent spectrum parameters"},
  };
  for (const Case& c : cases) {
    // The file is overwritten in each round, and a good region follows the bad one, so the test
    // also shows that one bad region doesn't stop the next.
    EXPECT_EQ(import(write("bad.mrs", nodesFile({}, {c.region, region({"det_ms=100"}, dataArray({1, 2}))}))),
              kErrorsAsFailure);
    EXPECT_EQ(errorText(), "Errors encountered importing file:\nFailed to import region Reg1: " + c.message + "\r\n");
    EXPECT_EQ(datasets().size(), 1u) << c.message;
  }
}

TEST_F(ZuziviImportTest, LabelsOverCountsNearTheLimitsStayAtTheLimits) {
  // The minimum is written as a sum because the literal 2147483648 doesn't fit an int; both list
  // elements must have the same type. Inside the loop the variable hides the counts() helper.
  for (std::int32_t counts : {2147483647, -2147483647 - 1}) {
    const std::string r = region({"det_ms=100", "tech=scanned"}, dataArray({counts, counts, counts, counts}), 1,
                                 compositionTable(kCarbonEntry));
    ASSERT_EQ(import(write("limits.mrs", nodesFile({}, {r}))), S_OK);
    auto sets = datasets();
    ASSERT_EQ(sets.size(), 1u);
    com::ComPtr<IPeak> peak = firstPeak(sets[0]);
    ASSERT_TRUE(peak);
    com::ComPtr<IAnnotationCollection> labels;
    ASSERT_EQ(peak->get_Annotations(labels.out()), S_OK);
    com::ComPtr<IAnnotation> label;
    ASSERT_EQ(labels->get_Item(com::Variant(1), label.out()), S_OK);
    LONG y = 0, yOffset = 0;
    label->get_YCoord(&y);
    label->get_YOffset(&yOffset);
    // The label's position is derived from the counts, and a margin on top of 2147483647 would
    // overflow a LONG. Both coordinates must stay at the limit instead of wrapping to the other
    // sign.
    EXPECT_EQ(y, counts);
    EXPECT_EQ(yOffset, counts);
  }
}

TEST_F(ZuziviImportTest, CountsOfOneWrittenWithZerosOrSignsAreNumbers) {
  // The number of heads is written as 01 and the table's count as +01. Compared as text with "1"
  // they would not match, and the region or its group would be lost.
  std::string embedded =
      block({"type=0", "head_count=01", "data=Multiple RegionS", "etch_cycle=2"}) + block({"type=0", "head_count=1"}) +
      region({"det_ms=100", "tech=scanned"}, dataArray({1, 2, 3, 4}), 1, compositionTable(kCarbonEntry, "+01"));
  // Serves to create the DP directory, without which the profile is refused; no cycle file is
  // needed in it.
  write("DP/empty.txt", "");
  EXPECT_EQ(import(write("DP.dpr", block({"type=0", "head_count=1", "data=Depth Profile"}) + embedded)), S_OK);
  auto sets = datasets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(testspectra::groupCount(sets[0]), 1);
}

TEST_F(ZuziviImportTest, ACycleNumberAtTheLimitStaysThereForTheEmbeddedRegions) {
  // The embedded header has no usable number in etch_cycle, so its cycle has to follow from the
  // file read before it, which is already at 2147483647. One more would overflow, so both datasets
  // keep that value.
  std::string embedded = block({"type=0", "head_count=1", "data=Multiple RegionS", "etch_cycle=next"}) +
                         block({"type=0", "head_count=1"}) + region({"det_ms=100"}, dataArray({1, 2}));
  stdfs::path path = write("DP.dpr", block({"type=0", "head_count=1", "data=Depth Profile"}) + embedded);
  write("DP/1.mrs", nodesFile({"etch_cycle=2147483647"}, {region({"det_ms=100"}, dataArray({1, 1}))}));
  EXPECT_EQ(import(path), S_OK);
  auto sets = datasets();
  ASSERT_EQ(sets.size(), 2u);
  // The list holds plain pointers; sets keeps the datasets alive during the loop.
  for (ISpectrumDataset* dataset : {sets[0].get(), sets[1].get()}) {
    LONG cycle = 0;
    dataset->get_Cycle(&cycle);
    EXPECT_EQ(cycle, 2147483647);
  }
}

// With 2147483647 regions announced, a line for each missing file would be unmanageable. The gap
// at 3 lies before the last file present and gets its own line; everything from 5 on is summed up
// in one, ending at 7FFFFFFF, the same limit in hexadecimal.
TEST_F(ZuziviImportTest, RegionFilesBeyondTheLastOneThereAreReportedInOneLine) {
  stdfs::path path = write("R.mrs", block({"type=0", "head_count=0", "data=Multiple RegionS", "regions=2147483647"}));
  // 2.REG is found despite its capital letters, since only 3 is reported as a gap.
  for (const char* name : {"R/1.reg", "R/2.REG", "R/4.reg"}) write(name, region({"det_ms=100"}, dataArray({1, 2})));
  write("R/notes.txt", "");
  EXPECT_EQ(import(path), kErrorsAsFailure);
  const stdfs::path dir = machineRootPath() / "R";
  EXPECT_EQ(errorText(), "Errors encountered importing file:\nMissing region file " + (dir / "3.reg").string() +
                             " was skipped\r\nMissing region files " + (dir / "5.reg").string() + " to " +
                             (dir / "7FFFFFFF.reg").string() + " were skipped\r\n");
  EXPECT_EQ(datasets().size(), 3u);
}

TEST_F(ZuziviImportTest, TheSampleFileGivesItsTwoRegionsWithTheEvaluatedArea) {
  ASSERT_EQ(import(stdfs::path(TARNEX_TEST_DATA) / "sample.mrs"), S_OK);
  EXPECT_EQ(text(doc_, &IEDoc::get_DocName), "Sample");
  auto sets = datasets();
  ASSERT_EQ(sets.size(), 2u);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    EXPECT_EQ(text(sets[i], &ISpectrumDataset::get_Name), "Reg" + std::to_string(i + 1));
    LONG npts = 0;
    sets[i]->get_Npts(&npts);
    EXPECT_EQ(npts, 300);
  }
  EXPECT_EQ(testspectra::groupCount(sets[0]), 1);
  EXPECT_EQ(testspectra::groupCount(sets[1]), 0);
  com::ComPtr<IPeak> peak = firstPeak(sets[0]);
  ASSERT_TRUE(peak);
  com::Bstr name;
  peak->get_DisplayName(name.out());
  // The trailing blanks belong to the name as read; the import doesn't trim them.
  EXPECT_EQ(name.str(), "C-C bond  ");
}

TEST_F(ZuziviImportTest, HeaderPropertiesTakeTheFirstValueOfEachKeyInAnyLetterCase) {
  stdfs::path path = write("H.mrs", block({"type=0", "head_count=0", "data=Multiple RegionS", "TYPE=5", "Key=", "KEY=x",
                                           "key2=a", "KEY2=b", "Data=d"}));
  // The header has no regions after it, so the import looks for the directory of region files. An
  // empty one is enough here for a clean S_OK.
  stdfs::create_directory(machineRootPath() / "H");
  ASSERT_EQ(import(path), S_OK);
  com::ComPtr<IPropertyList> properties;
  ASSERT_EQ(doc_->get_Properties(properties.out()), S_OK);
  LONG count = 0;
  properties->get_Count(&count);
  // Three entries are the ones read below. head_count and Key are not among them, and the later
  // KEY=x doesn't bring Key in.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(property(properties, "TYPE").toString(), "0");
  // Lookup ignores case too: the entry was first written as key2, and its first value, a, stands
  // against the later b.
  EXPECT_EQ(property(properties, "KEY2").toString(), "a");
  EXPECT_EQ(property(properties, "data").toString(), "Multiple RegionS");
}

}  // namespace
