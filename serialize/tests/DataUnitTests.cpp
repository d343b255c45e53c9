// Reduced documents loaded by a script client: rows put into a project database, the
// serializer created by ProgID and its members called by name.
#include <functional>
#include <vector>

#include "DocumentTestSupport.h"
#include "FieldTable.h"
#include "schema/MdbUtils.h"
#include "serializetesting/LegacyDatabase.h"
#include "interfaces/Serdalon.h"
#include "testing/PeerProcess.h"

namespace serialize::test {
namespace {

// A field of a row with the value stored in it and the member that reads it back.
struct Field {
  // The column name in the table, which may contain spaces or a slash and can differ from the
  // member's name.
  const char* field;
  // The value written to the column when a test inserts the row directly.
  Variant stored;
  // Two rows may name the same member when two columns bear on it; both then expect the same
  // value.
  const char* member;
  // Differs from stored where loading converts or ignores the column, such as Y read back as true.
  // It is also the value put into objects built in memory.
  Variant expected;
};

// Where a Null has a default, the value here differs from it, so a column that was skipped shows
// up: SenFactorExp is 0.6 while a Null gives 0.7, and Cycle is 3 while a Null gives 0. The comment
// text holds both kinds of quotes to exercise quoting.
const Field datasetFields[] = {{"name", Variant("C 1s"), "Name", Variant("C 1s")},
                               {"Project Name", Variant("Steel"), "ProjectName", Variant("Steel")},
                               {"experiment name", Variant("run1"), "ExperimentName", Variant("run1")},
                               {"History", Variant("Smoothed"), "History", Variant("Smoothed")},
                               {"Comment", Variant("it's \"quoted\""), "Comment", Variant("it's \"quoted\"")},
                               {"User", Variant("kim"), "SOperator", Variant("kim")},
                               {"lbe", Variant(280.5), "LowBe", Variant(280.5)},
                               {"cbe", Variant(281.0), "CenterBE", Variant(281.0)},
                               {"StartTime", Variant::fromDate(45000.25), "StartTime", Variant::fromDate(45000.25)},
                               {"EndTime", Variant::fromDate(45000.5), "EndTime", Variant::fromDate(45000.5)},
                               {"res", Variant(3), "Resolution", Variant(3)},
                               {"XRayType", Variant("Al mono"), "XRayType", Variant("Al mono")},
                               {"Xray", Variant(2), "Xray", Variant(2)},
                               {"SpotSize", Variant(400), "SpotSize", Variant(400)},
                               {"Sig", Variant(true), "Sig", Variant(true)},
                               {"Dither", Variant(true), "Dither", Variant(true)},
                               {"GroupID", Variant(1207), "GroupID", Variant(1207)},
                               {"Hlin", Variant(true), "Hlin", Variant(true)},
                               {"NumScans", Variant(12), "NScans", Variant(12)},
                               {"EvStep/dbe", Variant(0.25), "DBe", Variant(0.25)},
                               {"DataType", Variant(0), "DataType", Variant(0)},
                               {"Method", Variant("Survey"), "Method", Variant("Survey")},
                               {"Recipe", Variant("R"), "Recipe", Variant("R")},
                               {"Template", Variant("T1"), "Template", Variant("T1")},
                               {"scriptlinenum", Variant(17), "ScriptLineNumber", Variant(17)},
                               {"Tag", Variant("tagged"), "Tag", Variant("tagged")},
                               {"IsScanned", Variant(true), "IsScanned", Variant(true)},
                               {"region", Variant("C1s"), "Region", Variant("C1s")},
                               {"DwellMs", Variant(200), "DwellMs", Variant(200)},
                               {"FGeV", Variant(4.5), "FGeV", Variant(4.5)},
                               {"DetWidth", Variant(6.5), "DetWidth", Variant(6.5)},
                               {"Visible", Variant(false), "Visible", Variant(false)},
                               {"Cycle", Variant(3), "Cycle", Variant(3)},
                               {"YOffset", Variant(1.5), "YOffset", Variant(1.5)},
                               {"YScale", Variant(2.5), "YScale", Variant(2.5)},
                               {"BEShift", Variant(0.75), "BEShift", Variant(0.75)},
                               {"SenFactorExp", Variant(0.6), "SensFactorExp", Variant(0.6)},
                               {"XShift", Variant(-0.5), "XShift", Variant(-0.5)},
                               {"SatelliteSubtracted", Variant(true), "SatelliteSubtracted", Variant(true)},
                               {"SpotType", Variant(2), "SpotType", Variant(2)}};

// The indexes 4 down to 1 cover four points, which is why the background, composite and envelope
// arrays in these tests have four counts while the spectrum has five.
const Field groupFields[] = {{"LowBEIndex", Variant(4), "LowBEIndex", Variant(4)},
                             {"MidBEIndex", Variant(2), "MidBEIndex", Variant(2)},
                             {"HighBEIndex", Variant(1), "HighBEIndex", Variant(1)},
                             {"Area", Variant(1234.5), "Area", Variant(1234.5)},
                             {"MultiFlg", Variant(true), "MultFlag", Variant(true)},
                             {"BackgroundType", Variant(2), "BackgroundType", Variant(2)},
                             {"BackgroundDataType", Variant(0), "BackgroundDataType", Variant(0)},
                             {"CompositeDataType", Variant(0), "CompositeDataType", Variant(0)},
                             {"Tag", Variant("g"), "Tag", Variant("g")},
                             {"WasFitted", Variant(true), "WasFitted", Variant(true)},
                             {"NumIterations", Variant(40), "NumIterations", Variant(40)},
                             {"Chisquare", Variant(1.25), "Chisquare", Variant(1.25)}};

// The sensitivity factor is read from CrossSec and not from the column that bears its name: 0.5 is
// stored in the latter, yet both rows expect 0.25. The text flag in IsIncluded comes back as a
// boolean.
const Field peakFields[] = {{"DisplayName", Variant("C-C"), "DisplayName", Variant("C-C")},
                            {"ChemicalID", Variant("graphite"), "ChemicalID", Variant("graphite")},
                            {"Be", Variant(284.8), "Be", Variant(284.8)},
                            {"IsFitted", Variant(true), "IsFitted", Variant(true)},
                            {"Fwhm", Variant(1.1), "Fwhm", Variant(1.1)},
                            {"Height", Variant(900.0), "Height", Variant(900.0)},
                            {"Area", Variant(1500.0), "Area", Variant(1500.0)},
                            {"GaussPct", Variant(80.0), "GaussPct", Variant(80.0)},
                            {"Sensitivity Factor", Variant(0.5), "SensitivityFactor", Variant(0.25)},
                            {"CrossSec", Variant(0.25), "SensitivityFactor", Variant(0.25)},
                            {"AsymmPct", Variant(5.0), "AsymmPct", Variant(5.0)},
                            {"SrcEnergy", Variant(1486.6), "SrcEnergy", Variant(1486.6)},
                            {"SensFactorExponent", Variant(0.7), "SensFactorExp", Variant(0.7)},
                            {"EnvDataType", Variant(0), "EnvDataType", Variant(0)},
                            {"IsIncluded", Variant("Y"), "IsIncluded", Variant(true)},
                            {"Tag", Variant("p"), "Tag", Variant("p")}};

// MasterPeakID is left out because the link depends on the rows of the test; addConstraint
// supplies it.
const Field constraintFields[] = {{"PkParam", Variant(2), "PkParam", Variant(2)},
                                  {"IsFixed", Variant(false), "IsFixed", Variant(false)},
                                  {"MasterPeakParam", Variant(3), "MasterPeakParam", Variant(3)},
                                  {"RelationType", Variant(1), "RelationType", Variant(1)},
                                  {"ConstValue", Variant(0.5), "ConstValue", Variant(0.5)},
                                  {"Tag", Variant("c"), "Tag", Variant("c")}};

// Pitch and FontSize are both stored, with 9 and 12, and the member must show 12, so a load that
// took the size from Pitch would fail here.
const Field annotationFields[] = {{"BeCoord", Variant(284.5), "BeCoord", Variant(284.5)},
                                  {"YCoord", Variant(1000), "YCoord", Variant(1000)},
                                  {"XOffset", Variant(1.5), "XOffset", Variant(1.5)},
                                  {"YOffset", Variant(-20), "YOffset", Variant(-20)},
                                  {"Caption", Variant("peak 'a'"), "Caption", Variant("peak 'a'")},
                                  {"Angle", Variant(90), "Angle", Variant(90)},
                                  {"FontName", Variant("Arial"), "FontName", Variant("Arial")},
                                  {"Color", Variant(255), "Color", Variant(255)},
                                  {"Pitch", Variant(9), "FontSize", Variant(12)},
                                  {"FontSize", Variant(12), "FontSize", Variant(12)},
                                  {"Alignment", Variant(2), "Alignment", Variant(2)},
                                  {"Attrib", Variant(1), "Attribute", Variant(1)},
                                  {"Tag", Variant("a"), "Tag", Variant("a")}};

// Used for building a document in memory and for checking it after a round trip; the apostrophes
// in the name must survive the save.
const Field documentMembers[] = {{"DocName", Variant("Fit 'one'"), "DocName", Variant("Fit 'one'")},
                                 {"DocDate", Variant::fromDate(45002.5), "DocDate", Variant::fromDate(45002.5)},
                                 {"DocDesc", Variant("reduced"), "DocDescription", Variant("reduced")}};

// Records what the serializer reports while it loads and runs the work given meanwhile.
class LoadSink : public com::Object<com::Dual<__EDocSerializer2>> {
 public:
  // Leaves the answer argument untouched, so the serializer goes on with whatever it set
  // beforehand.
  HRESULT OnOverwrite(Database*, IEDoc*, VARIANT_BOOL*) override { return S_OK; }
  HRESULT OnUpdate(Database* db, BSTR msg, VARIANT_BOOL*) override {
    // The text is copied into a string because the BSTR belongs to the caller and is valid only
    // during the call.
    messages.emplace_back(com::view(msg));
    // Reflects the latest report only, as every call overwrites it.
    sawDatabase = db != nullptr;
    // Runs inside the serializer's call, so the load stands still until the work returns. That is
    // how a test gets to act in the middle of a load.
    if (whileReporting) whileReporting();
    return S_OK;
  }
  std::vector<std::string> messages;
  bool sawDatabase = false;
  std::function<void()> whileReporting;
};

// Fixture for the load tests. Rows are inserted directly through the add helpers, or objects are
// built in memory and saved; load then calls the serializer by name and the static helpers compare
// what came back. The sink is connected before each test body, so reports made during a load end
// up in its messages.
class DataUnitTest : public DocumentTest {
 protected:
  // Connects the sink through the serializer's connection point, the way a client subscribes to
  // its events. A failed assertion here keeps the test body from running.
  void SetUp() override {
    DocumentTest::SetUp();
    auto container = com::ComPtr<IDispatch>(serializer).query<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID___EDocSerializer2, point.out()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink.get()), &cookie), S_OK);
  }

  // A row of the table with the fields of the table given, the others as overridden.
  long add(const char* table, std::span<const Field> fields,
           std::initializer_list<std::pair<const char*, Variant>> values, const char* key) {
    auto rs = db->OpenRecordset(table, dao::dbOpenTable);
    rs->AddNew();
    // The table's values go in first and the overrides second, so a field named in both keeps the
    // override.
    for (const Field& f : fields) rs->Fields(f.field)->Value(f.stored);
    for (const auto& [field, value] : values) rs->Fields(field)->Value(value);
    // Read before Update, while the new row is still the one being edited.
    long id = rs->Fields(key)->Value().toLong();
    rs->Update();
    return id;
  }
  // Turns plain counts into the packed form the data columns hold; the tests later compare the
  // unpacked numbers.
  Variant packed(std::initializer_list<LONG> values) { return packer.pack(arrayOf(values)); }

  // A new object with the members of the table as they read back.
  static com::ComPtr<IDispatch> newObject(const char* progId, std::span<const Field> fields) {
    // Sets members from the expected column and not from the stored one, since this object stands
    // for the result of a load. A member listed twice is simply put twice with the same value.
    auto object = com::createObject<IDispatch>(progId);
    for (const Field& f : fields) putProperty(object.get(), f.member, f.expected);
    return object;
  }
  com::ComPtr<IDispatch> newSpectrum() {
    auto spectrum = newObject("Spectrel.SpectrumDataset", datasetFields);
    // The same five counts that addDataset stores, so built and inserted spectra are alike.
    putProperty(spectrum.get(), "Data", arrayOf({5, 9, 14, 11, 6}));
    return spectrum;
  }

  // A raw unit saved with one spectrum, as the database index gives it.
  Variant savedUnit() {
    // The unit has to be saved before the file is scanned, and the file scanned before the lookup,
    // because the index is asked for the unit by the key that the save returned.
    long unitId = saveRaw(document({newSpectrum().get()}).get(), "Steel", "run1");
    auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
    callMethod(index.get(), "ScanFile", {Variant(db->Name())});
    return callMethod(index.get(), "LookupRawDatasetUnitById", {Variant(unitId)});
  }
  // A document under the unit with the spectra given: each has a fitted group of two peaks,
  // the first tied to the second; the document, the spectra and the first peaks have an
  // annotation each.
  com::ComPtr<IDispatch> analysedDocument(const Variant& unit, int spectra = 1) {
    auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
    for (const Field& f : documentMembers) putProperty(doc.get(), f.member, f.expected);
    // The raw unit is attached as a named property; saving uses it to place the analysis under
    // that unit.
    addProperty(doc.get(), "RawDataUnit", unit);
    annotate(doc.get());
    for (int i = 0; i < spectra; ++i) {
      auto spectrum = newSpectrum();
      auto group = newObject("Spectrel.CompositionGroup", groupFields);
      putProperty(group.get(), "BackgroundYValues", arrayOf({3, 3, 2, 2}));
      putProperty(group.get(), "CompositeArray", arrayOf({8, 12, 9, 4}));
      callMethod(collection(spectrum.get(), "CompositionGroups"), "Add", {Variant(group.get())});
      auto peak = newObject("Spectrel.Peak", peakFields);
      auto master = newObject("Spectrel.Peak", peakFields);
      // Adds the constrained peak first and its master second. Tests rely on that order when they
      // compare the master link with item 2 of the group.
      for (IDispatch* p : {peak.get(), master.get()}) {
        putProperty(p, "EnvelopeArray", arrayOf({4, 8, 6, 2}));
        callMethod(collection(group.get(), "Peaks"), "Add", {Variant(p)});
      }
      auto constraint = newObject("Spectrel.PeakFitConstraint", constraintFields);
      // The link is made between objects, as the peaks have no row keys before the save.
      putProperty(constraint.get(), "MasterPeak", Variant(master.get()));
      callMethod(collection(peak.get(), "Constraints"), "Add", {Variant(constraint.get())});
      callMethod(collection(doc.get(), "Datasets"), "Add", {Variant(spectrum.get())});
      annotate(spectrum.get());
      annotate(peak.get());
    }
    return doc;
  }
  // The annotation is given no type of its own; what it is attached to is the only difference
  // between annotations of documents, spectra and peaks.
  static void annotate(IDispatch* parent) {
    callMethod(collection(parent, "Annotations"), "Add",
               {Variant(newObject("Spectrel.Annotation", annotationFields).get())});
  }

  // The default parent 7 is just a number: no raw unit is inserted for it, and the reduced
  // document loads all the same.
  long addDocument(long parent = 7) {
    return add("tblDoc", {},
               {{"DocName", Variant("Fit 'one'")},
                {"DocDate", Variant::fromDate(45002.5)},
                {"DocDesc", Variant("reduced")},
                {"DocType", Variant(12)},
                {"ParentID", Variant(parent)},
                {"Project", Variant("Steel")},
                {"Experiment", Variant("run1")}},
               "DocID");
  }
  // Inserts a complete row and then applies the overrides as a second edit, so a test can blank or
  // change one field without listing the rest. addGroup and addPeak work the same way.
  long addDataset(long doc, std::initializer_list<std::pair<const char*, Variant>> values = {}) {
    long id = add("DataSets", datasetFields, {{"docId", Variant(doc)}, {"Data", packed({5, 9, 14, 11, 6})}}, "ID");
    if (values.size()) update("DataSets", "ID", id, values);
    return id;
  }
  // The four counts in each array fit the index range 1 to 4 of groupFields. XpsLine is given here
  // and not in the field table because it is read back as a named property.
  long addGroup(long dataset, std::initializer_list<std::pair<const char*, Variant>> values = {}) {
    long id = add("CompositionGroups", groupFields,
                  {{"DatasetID", Variant(dataset)},
                   {"BackgroundYValues", packed({3, 3, 2, 2})},
                   {"CompositeArray", packed({8, 12, 9, 4})},
                   {"XpsLine", Variant("C 1s")}},
                  "compositiongroupid");
    if (values.size()) update("CompositionGroups", "compositiongroupid", id, values);
    return id;
  }
  // Peaks of one group are otherwise identical, so tests tell them apart by key or by position.
  long addPeak(long group, std::initializer_list<std::pair<const char*, Variant>> values = {}) {
    long id = add("PeakList", peakFields,
                  {{"PeakGroupID", Variant(group)}, {"EnvelopeArray", packed({4, 8, 6, 2})}, {"XpsLine", Variant("C")}},
                  "PeakID");
    if (values.size()) update("PeakList", "PeakID", id, values);
    return id;
  }
  // The master is a Variant so that a test can store Null as well as a key.
  long addConstraint(long peak, Variant master) {
    return add("PeakFitConstraints", constraintFields, {{"PeakID", Variant(peak)}, {"MasterPeakID", master}},
               "constraintid");
  }
  // The type says which kind of object the parent key refers to: the tests use 0 for a spectrum, 1
  // for a peak and 2 for a document. The key alone is not enough, as rows of different tables can
  // share a number.
  long addAnnotation(long parent, long type) {
    return add("Annotations", annotationFields, {{"Parent", Variant(parent)}, {"Annotationtype", Variant(type)}},
               "annotationid");
  }
  // The row must exist, since Edit needs a current record. Table and key names go into the SQL
  // without brackets, so names with spaces do not fit here; field names may have them.
  void update(const char* table, const char* key, long id,
              std::initializer_list<std::pair<const char*, Variant>> values) {
    auto rs = db->OpenRecordset(std::string("SELECT * FROM ") + table + " WHERE " + key + " = " + std::to_string(id),
                                dao::dbOpenDynaset);
    rs->Edit();
    for (const auto& [field, value] : values) rs->Fields(field)->Value(value);
    rs->Update();
  }

  // An empty spectrumId asks for the whole document. The temporary Variant keeps the returned
  // object alive until the smart pointer has been built from it.
  com::ComPtr<IDispatch> load(long docId, Variant spectrumId = Variant()) {
    return com::ComPtr<IDispatch>(
        callMethod(serializer.get(), "LoadDataUnit", {database(), Variant(docId), spectrumId}).pdispVal);
  }
  // Gives the error number of a load that is expected to fail, or zero if it succeeds.
  long loadError(long docId) {
    return errorOf([&] { load(docId); });
  }

  // Indexes start at 1. The pointer returned is borrowed: the Variant that carried it is gone when
  // the function returns, so the caller must keep the owning document alive while using it.
  static IDispatch* item(IDispatch* object, const char* collection, long index) {
    return getProperty(getProperty(object, collection).pdispVal, "Item", {Variant(index)}).pdispVal;
  }
  static long countOf(IDispatch* object, const char* collection) {
    return getProperty(getProperty(object, collection).pdispVal, "Count").toLong();
  }
  // The label and member name are printed on a mismatch, which is needed because one loop checks
  // dozens of members.
  static void expectMembers(IDispatch* object, std::span<const Field> fields, const char* what) {
    for (const Field& f : fields) EXPECT_EQ(getProperty(object, f.member), f.expected) << what << "." << f.member;
  }
  // The members that a save stores: all but the tags of groups, peaks and annotations.
  static void expectSaved(IDispatch* object, std::span<const Field> fields, const char* what) {
    for (const Field& f : fields) {
      // Compared as text and not as a pointer. Spectra and constraints do store their tag, so
      // round trips check those with expectMembers instead.
      if (std::string_view(f.field) == "Tag") continue;
      EXPECT_EQ(getProperty(object, f.member), f.expected) << what << "." << f.member;
    }
  }
  // Covers both an empty result and an object result whose pointer is null.
  static bool isNothing(const Variant& object) { return object.vt != VT_DISPATCH || !object.pdispVal; }
  // Reads the elements as LONG, so the array must hold 32-bit integers. Anything that is not an
  // array gives an empty vector.
  static std::vector<LONG> counts(const Variant& values) {
    std::vector<LONG> out;
    // Starts as an empty range. Both bounds are inclusive: bounds 0 and 4 give five elements.
    LONG low = 0, high = -1;
    if (!values.isArray()) return out;
    SafeArrayGetLBound(values.parray, 1, &low);
    SafeArrayGetUBound(values.parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
      LONG v = 0;
      COM_CHECK(SafeArrayGetElement(values.parray, &i, &v));
      out.push_back(v);
    }
    return out;
  }

  Packer packer;
  // A new fixture object is made for each test, so the messages start empty.
  com::ComPtr<LoadSink> sink = com::make<LoadSink>();
};

// Inserts one row of each child kind and follows the tree down, checking members, keys and arrays
// at each level.
TEST_F(DataUnitTest, AReducedDocumentLoadsWithEveryFieldOfItsChildren) {
  long docId = addDocument();
  long dataset = addDataset(docId);
  long group = addGroup(dataset);
  long peak = addPeak(group);
  long master = addPeak(group);
  // The master is the later of the two peaks, so the link can only be resolved once the loader has
  // got past the constrained peak.
  long constraint = addConstraint(peak, Variant(master));
  // One annotation per kind of parent. If the type were ignored, equal keys in different tables
  // would make the counts of one fail.
  addAnnotation(docId, 2);
  addAnnotation(dataset, 0);
  addAnnotation(peak, 1);

  auto doc = load(docId);
  EXPECT_EQ(getProperty(doc.get(), "DocID").toLong(), docId);
  EXPECT_EQ(getProperty(doc.get(), "DocName").toString(), "Fit 'one'");
  EXPECT_EQ(getProperty(doc.get(), "DocDate").toDate(), 45002.5);
  EXPECT_EQ(getProperty(doc.get(), "DocDescription").toString(), "reduced");
  EXPECT_EQ(getProperty(doc.get(), "DocPath").toString(), db->Name());
  EXPECT_EQ(propertyOf(doc.get(), "Project").toString(), "Steel");
  EXPECT_EQ(propertyOf(doc.get(), "Experiment").toString(), "run1");
  EXPECT_EQ(propertyOf(doc.get(), "DocType").toLong(), 12);
  // The dataset row has no script copy here, which shows as the text -1; the header test covers a
  // stored number.
  EXPECT_EQ(propertyOf(doc.get(), "ScriptCopyID").toString(), "-1");
  EXPECT_EQ(propertyOf(doc.get(), "StoredDocID").toLong(), docId) << "the analysis it was loaded as";
  // The five are Project, Experiment, DocType, ScriptCopyID and StoredDocID. AggregateLink belongs
  // to documents loaded as raw units.
  EXPECT_EQ(countOf(doc.get(), "Properties"), 5) << "no AggregateLink";
  ASSERT_EQ(countOf(doc.get(), "Annotations"), 1);
  expectMembers(item(doc.get(), "Annotations", 1), annotationFields, "document annotation");
  // Visible is not a column in the field table. It comes back false for a document's annotation
  // and true for a spectrum's, though both rows hold the same values.
  EXPECT_EQ(getProperty(item(doc.get(), "Annotations", 1), "Visible"), Variant(false));

  ASSERT_EQ(countOf(doc.get(), "Datasets"), 1);
  IDispatch* spectrum = item(doc.get(), "Datasets", 1);
  expectMembers(spectrum, datasetFields, "spectrum");
  EXPECT_EQ(getProperty(spectrum, "ID").toLong(), dataset);
  EXPECT_EQ(counts(getProperty(spectrum, "Data")), (std::vector<LONG>{5, 9, 14, 11, 6}));
  ASSERT_EQ(countOf(spectrum, "Annotations"), 1);
  expectMembers(item(spectrum, "Annotations", 1), annotationFields, "spectrum annotation");
  EXPECT_EQ(getProperty(item(spectrum, "Annotations", 1), "Visible"), Variant(true));

  ASSERT_EQ(countOf(spectrum, "CompositionGroups"), 1);
  IDispatch* g = item(spectrum, "CompositionGroups", 1);
  expectMembers(g, groupFields, "group");
  EXPECT_EQ(getProperty(g, "ID").toLong(), group);
  // Stored in the XpsLine column but exposed among the named properties and not as a member of the
  // group.
  EXPECT_EQ(propertyOf(g, "XPSLine").toString(), "C 1s");
  EXPECT_EQ(counts(getProperty(g, "BackgroundYValues")), (std::vector<LONG>{3, 3, 2, 2}));
  EXPECT_EQ(counts(getProperty(g, "CompositeArray")), (std::vector<LONG>{8, 12, 9, 4}));

  ASSERT_EQ(countOf(g, "Peaks"), 2);
  IDispatch* p = item(g, "Peaks", 1);
  IDispatch* m = item(g, "Peaks", 2);
  expectMembers(p, peakFields, "peak");
  EXPECT_EQ(getProperty(p, "ID").toLong(), peak);
  EXPECT_EQ(getProperty(p, "PeakGroupID").toLong(), group);
  // The column shows twice: as this property and as the SensitivityFactor member checked above.
  EXPECT_EQ(propertyOf(p, "CrossSec").toDouble(), 0.25);
  EXPECT_EQ(propertyOf(p, "XpsLine").toString(), "C");
  EXPECT_EQ(counts(getProperty(p, "EnvelopeArray")), (std::vector<LONG>{4, 8, 6, 2}));
  ASSERT_EQ(countOf(p, "Annotations"), 1);
  expectMembers(item(p, "Annotations", 1), annotationFields, "peak annotation");
  EXPECT_EQ(countOf(m, "Annotations"), 0);

  ASSERT_EQ(countOf(p, "Constraints"), 1);
  IDispatch* c = item(p, "Constraints", 1);
  expectMembers(c, constraintFields, "constraint");
  EXPECT_EQ(getProperty(c, "ID").toLong(), constraint);
  // Compares object identity, so a copy of the master with equal values would not pass.
  EXPECT_TRUE(com::isSameObject(getProperty(c, "MasterPeak").pdispVal, m));
  // Nothing is reported when every master link can be resolved.
  EXPECT_TRUE(sink->messages.empty());
}

// Each case blanks one column in an otherwise complete document and expects either a default in
// the spectrum or the error for an invalid use of Null.
TEST_F(DataUnitTest, NullFieldsTakeTheirDefaultsOrFailTheLoad) {
  struct Case {
    const char* table;
    const char* field;
    const char* member;  // where the default shows; none when the load fails
    Variant expected;
  };
  // The defaults are empty text, zero or false, except SenFactorExp, which falls back to 0.7. The
  // cases with no member are columns that must have a value.
  const Case cases[] = {{"DataSets", "name", "Name", Variant("")},
                        {"DataSets", "Recipe", "Recipe", Variant("")},
                        {"DataSets", "Template", "Template", Variant("")},
                        {"DataSets", "Tag", "Tag", Variant("")},
                        {"DataSets", "region", "Region", Variant("")},
                        {"DataSets", "XRayType", "XRayType", Variant("")},
                        {"DataSets", "Xray", "Xray", Variant(0)},
                        {"DataSets", "Cycle", "Cycle", Variant(0)},
                        {"DataSets", "SenFactorExp", "SensFactorExp", Variant(0.7)},
                        {"DataSets", "XShift", "XShift", Variant(0.0)},
                        {"DataSets", "SatelliteSubtracted", "SatelliteSubtracted", Variant(false)},
                        {"DataSets", "SpotType", "SpotType", Variant(0)},
                        {"DataSets", "History", nullptr, {}},
                        {"DataSets", "User", nullptr, {}},
                        {"DataSets", "lbe", nullptr, {}},
                        {"DataSets", "StartTime", nullptr, {}},
                        {"DataSets", "DetWidth", nullptr, {}},
                        {"DataSets", "Data", nullptr, {}},
                        {"CompositionGroups", "Area", nullptr, {}},
                        {"CompositionGroups", "LowBEIndex", nullptr, {}},
                        {"CompositionGroups", "CompositeArray", nullptr, {}},
                        {"PeakList", "Be", nullptr, {}},
                        {"PeakList", "CrossSec", nullptr, {}},
                        {"PeakList", "EnvelopeArray", nullptr, {}},
                        {"PeakFitConstraints", "ConstValue", nullptr, {}},
                        {"Annotations", "FontSize", nullptr, {}}};
  for (const Case& c : cases) {
    long docId = addDocument();
    long dataset = addDataset(docId);
    long peak = addPeak(addGroup(dataset));
    // The Null master keeps the constraint free of links, so a failure can only come from the
    // blanked column.
    addConstraint(peak, Variant::null());
    addAnnotation(dataset, 0);
    // Has no condition, so it blanks the column in every row of the table; the brackets are needed
    // for names with spaces.
    db->Execute(std::string("UPDATE ") + c.table + " SET [" + c.field + "] = Null");
    // Cases with a default are all columns of DataSets, so the value is looked up on the first
    // spectrum.
    if (c.member) {
      auto doc = load(docId);
      EXPECT_EQ(getProperty(item(doc.get(), "Datasets", 1), c.member), c.expected) << c.field;
    } else {
      EXPECT_EQ(loadError(docId), dao::jetInvalidUseOfNull) << c.table << "." << c.field;
    }
    // Removes the child rows so that the next unconditional update meets only its own case's rows.
    // The document rows stay, which does no harm as each case uses a new key.
    for (const char* table : {"DataSets", "CompositionGroups", "PeakList", "PeakFitConstraints", "Annotations"})
      db->Execute(std::string("DELETE FROM ") + table);
  }
}

TEST_F(DataUnitTest, TheDocumentHeaderFallsBackOnTheDatasetRow) {
  long docId = addDocument();
  // These two values sit on the dataset row, yet they surface on the document: the comment as its
  // description and the script copy as a property.
  addDataset(docId, {{"Experiment Comment", Variant("from the comment")}, {"ScriptCopyID", Variant(42)}});
  update("tblDoc", "DocID", docId,
         {{"DocName", Variant::null()}, {"DocDate", Variant::null()}, {"DocDesc", Variant::null()}});
  auto doc = load(docId);
  // A missing name becomes empty text and a missing date becomes 0; only the description has a
  // replacement in the dataset row.
  EXPECT_EQ(getProperty(doc.get(), "DocName").toString(), "");
  EXPECT_EQ(getProperty(doc.get(), "DocDate").toDate(), 0.0);
  EXPECT_EQ(getProperty(doc.get(), "DocDescription").toString(), "from the comment");
  EXPECT_EQ(propertyOf(doc.get(), "ScriptCopyID").toString(), "42");
}

TEST_F(DataUnitTest, OnlyTheAskedDatasetOfTheDocumentLoads) {
  long docId = addDocument();
  addDataset(docId);
  long second = addDataset(docId);
  // Belongs to a second document, so asking for it under the first must find nothing.
  long foreign = addDataset(addDocument());
  struct Case {
    Variant id;
    long expected;
  };
  // A value that is no number counts as not asked and loads both spectra. Numeric text works like
  // a number, and a fraction is dropped: with key 2, the value 2.2 still selects spectrum 2.
  const Case cases[] = {{Variant(), 2},
                        {Variant::null(), 2},
                        {Variant("x"), 2},
                        {Variant(std::to_string(second)), 1},
                        {Variant(second + 0.2), 1},
                        {Variant(foreign), 0}};
  for (const Case& c : cases) EXPECT_EQ(countOf(load(docId, c.id).get(), "Datasets"), c.expected);
  // The count alone would not show which spectrum was chosen, so its key is checked too.
  EXPECT_EQ(getProperty(item(load(docId, Variant(second)).get(), "Datasets", 1), "ID").toLong(), second);
  // A key without a row is not an error; the result is an empty document with an empty name.
  auto none = load(docId + 100);
  EXPECT_EQ(countOf(none.get(), "Datasets"), 0);
  EXPECT_EQ(getProperty(none.get(), "DocName").toString(), "");
}

TEST_F(DataUnitTest, AnUnfittedGroupKeepsItsDefaultsAndReadsNoConstraints) {
  long docId = addDocument();
  // The same Null in CompositeArray fails the load of a fitted group, so this load succeeding
  // shows that the column is not read for an unfitted one.
  long group = addGroup(addDataset(docId), {{"WasFitted", Variant(false)}, {"CompositeArray", Variant::null()}});
  long peak = addPeak(group, {{"IsFitted", Variant(false)}, {"EnvelopeArray", Variant::null()}});
  // The row exists, so the count of zero below means that it was skipped and not that it was
  // absent.
  addConstraint(peak, Variant::null());
  auto doc = load(docId);
  IDispatch* g = item(item(doc.get(), "Datasets", 1), "CompositionGroups", 1);
  IDispatch* p = item(g, "Peaks", 1);
  EXPECT_EQ(getProperty(g, "WasFitted"), Variant(false));
  // The row holds 40 iterations, but they are not taken over; reading the member raises an error
  // because it was not set.
  EXPECT_THROW(getProperty(g, "NumIterations"), com::ComError);
  EXPECT_THROW(getProperty(p, "EnvelopeArray"), com::ComError);
  EXPECT_EQ(countOf(p, "Constraints"), 0);
}

// A group saved without background counts loads without them.
TEST_F(DataUnitTest, AGroupWithoutBackgroundCountsLoads) {
  long docId = addDocument();
  addGroup(
      addDataset(docId),
      {{"WasFitted", Variant(false)}, {"BackgroundYValues", Variant::null()}, {"CompositeArray", Variant::null()}});
  auto doc = load(docId);
  IDispatch* g = item(item(doc.get(), "Datasets", 1), "CompositionGroups", 1);
  // The member stays unset and raises an error when read, while the area from the same row is
  // still loaded.
  EXPECT_THROW(getProperty(g, "BackgroundYValues"), com::ComError);
  EXPECT_EQ(getProperty(g, "Area").toDouble(), 1234.5);
}

TEST_F(DataUnitTest, APeakIsIncludedOnlyForAnUpperCaseY) {
  struct Case {
    Variant stored;
    bool expected;
  };
  // The comparison is case sensitive, and a Null counts as not included instead of failing the
  // load.
  const Case cases[] = {{Variant("Y"), true}, {Variant("y"), false}, {Variant("N"), false}, {Variant::null(), false}};
  long docId = addDocument();
  long group = addGroup(addDataset(docId));
  // Puts all cases into one group; the peaks load in the order they were added, so case i is item
  // i + 1.
  for (const Case& c : cases) addPeak(group, {{"IsIncluded", c.stored}});
  auto doc = load(docId);
  IDispatch* g = item(item(doc.get(), "Datasets", 1), "CompositionGroups", 1);
  for (long i = 0; i < static_cast<long>(std::size(cases)); ++i)
    EXPECT_EQ(getProperty(item(g, "Peaks", i + 1), "IsIncluded").toBool(), cases[i].expected) << i;
}

// A master peak id that names no peak of the constraint's own group (another group's peak,
// a deleted one) leaves that one link out; the rest of the document loads and the client is
// told which constraint lost its master.
TEST_F(DataUnitTest, AConstraintWhoseMasterIsNotInItsGroupLoadsWithoutTheLink) {
  long docId = addDocument();
  long dataset = addDataset(docId);
  // A real peak in the same spectrum but in another group, which shows that masters are looked up
  // per group.
  long other = addPeak(addGroup(dataset));
  long group = addGroup(dataset);
  long peak = addPeak(group);
  struct Case {
    Variant master;
    bool reported;
  };
  // Zero, -1 and Null all mean that there is no master, so they load without a link and without a
  // report. A key that names a peak outside the group is reported.
  const Case cases[] = {{Variant(other), true},
                        {Variant(999999), true},
                        {Variant(0), false},
                        {Variant(-1), false},
                        {Variant::null(), false}};
  std::vector<long> ids;
  for (const Case& c : cases) ids.push_back(addConstraint(peak, c.master));
  auto doc = load(docId);
  // The peak under test is in the second group, as the first one holds the foreign master.
  IDispatch* p = item(item(item(doc.get(), "Datasets", 1), "CompositionGroups", 2), "Peaks", 1);
  // All five constraints are kept, whatever became of their master.
  ASSERT_EQ(countOf(p, "Constraints"), static_cast<long>(std::size(cases)));
  for (long i = 1; i <= countOf(p, "Constraints"); ++i)
    EXPECT_TRUE(isNothing(getProperty(item(p, "Constraints", i), "MasterPeak"))) << i;
  // One message for each of the first two cases, in the order of the constraints.
  ASSERT_EQ(sink->messages.size(), 2u);
  EXPECT_TRUE(sink->sawDatabase);
  EXPECT_EQ(sink->messages[0], "Constraint " + std::to_string(ids[0]) + " of peak " + std::to_string(peak) +
                                   " names master peak " + std::to_string(other) +
                                   ", which is not a peak of its composition group; it was loaded without its "
                                   "master peak.");
  EXPECT_NE(sink->messages[1].find("master peak 999999"), std::string::npos);
}

// Child rows are found by key alone; a raw spectrum whose key is that of a reduced one still
// gets none of them. Document annotations of the key go to the documents of both kinds.
TEST_F(DataUnitTest, ARawUnitGetsItsDocumentAnnotationsButNoChildren) {
  long docId = addDocument();
  long dataset = addDataset(docId);
  addPeak(addGroup(dataset));
  addAnnotation(dataset, 0);
  long unit = addRow(*db, "RawtblDoc", {{"Project", Variant("Steel")}, {"Experiment", Variant("run1")}}, "DocID");
  // The test depends on the raw unit and the reduced document having the same key. The two tables
  // number their rows separately, and the assertion stops the test if the numbers ever drift
  // apart.
  ASSERT_EQ(unit, docId);
  // The raw spectrum must also collide with the reduced one, or the missing children below would
  // prove nothing.
  ASSERT_EQ(add("RawDataSets", datasetFields, {{"docId", Variant(unit)}, {"Data", packed({1, 2, 3})}}, "ID"), dataset);
  // Only the type and the key identify the owner, so this row matches the raw unit and the reduced
  // document alike.
  addAnnotation(unit, 2);
  auto doc = com::ComPtr<IDispatch>(
      callMethod(serializer.get(), "LoadRawUnit", {database(), Variant(unit), Variant()}).pdispVal);
  IDispatch* s = item(doc.get(), "Datasets", 1);
  EXPECT_EQ(countOf(s, "CompositionGroups"), 0);
  EXPECT_EQ(countOf(s, "Annotations"), 0);
  EXPECT_EQ(countOf(doc.get(), "Annotations"), 1);
  // This property is present on a raw unit, whereas the reduced document has none.
  EXPECT_EQ(propertyOf(doc.get(), "AggregateLink").toLong(), 0);
  EXPECT_EQ(countOf(load(docId).get(), "Annotations"), 1) << "the reduced document of the same key";
}

// LoadSpectrum goes on with the kind of the latest load: children after a reduced load.
TEST_F(DataUnitTest, LoadSpectrumReadsARowWithTheKindOfTheLatestLoad) {
  long docId = addDocument();
  long dataset = addDataset(docId);
  addPeak(addGroup(dataset));
  auto rows = db->OpenRecordset("SELECT * FROM DataSets WHERE ID = " + std::to_string(dataset), dao::dbOpenDynaset);
  // Wraps the recordset as an automation object, since the serializer is called by name with the
  // recordset as an argument.
  Variant rs(static_cast<IDispatch*>(dao::automationOf(rows).get()));
  auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
  // Nothing has been loaded yet, so there is no kind to go on with and the call fails with 91, the
  // error for an object variable that is not set.
  EXPECT_EQ(errorOf([&] { callMethod(serializer.get(), "LoadSpectrum", {rs, Variant(doc.get())}); }), 91);
  load(docId);
  // The same call now succeeds, and the spectrum is added to the document passed in, not to the
  // one just loaded.
  callMethod(serializer.get(), "LoadSpectrum", {rs, Variant(doc.get())});
  ASSERT_EQ(countOf(doc.get(), "Datasets"), 1);
  EXPECT_EQ(countOf(item(doc.get(), "Datasets", 1), "CompositionGroups"), 1);
}

// The dataset tables get their newer fields before anything is read, even when the rows of
// an old database then fail the load.
TEST_F(DataUnitTest, LoadingAnOldDatabaseAddsTheNewerDatasetFieldsFirst) {
  db->Close();
  db = fromDdl("old.mdb", legacyDatabaseDdl());
  // The load fails for want of an item in the old tables, but the fields added before that point
  // remain.
  EXPECT_EQ(loadError(1), dao::jetItemNotFound);
  for (const char* table : {"DataSets", "RawDataSets"})
    for (const char* field : {"SatelliteSubtracted", "SpotType", "Xray", "BEShift"})
      EXPECT_NO_THROW(db->TableDefs(table)->Fields(field)) << table << "." << field;
}

// A current database is not upgraded again: a raw spectrum's charge shift left Null (only an upgrade would make
// it 0) stays Null through an analysis' load and save, so neither ran an update over the spectrum tables.
TEST_F(DataUnitTest, LoadsAndSavesOfACurrentDatabaseRunNoUpgrade) {
  const Variant unit = savedUnit();
  auto doc = analysedDocument(unit);
  const long docId = callMethod(serializer.get(), "SaveEdoc", {database(), Variant(doc.get())}).toLong();
  // Makes sure the database already counts as current; otherwise an upgrade would be due and the
  // test would mean nothing.
  ASSERT_TRUE(HasDatasetFields(*db));
  // The Null serves as a marker that an upgrade would overwrite. Field names are not case
  // sensitive in the engine's SQL, so this is the BEShift column.
  db->Execute("UPDATE RawDataSets SET BeShift = Null");
  auto loaded = load(docId);
  ASSERT_EQ(countOf(loaded.get(), "Datasets"), 1);
  auto second = analysedDocument(unit);
  putProperty(second.get(), "DocName", Variant("second analysis"));
  EXPECT_GT(callMethod(serializer.get(), "SaveEdoc", {database(), Variant(second.get())}).toLong(), 0);
  // Both analyses have their spectrum in the table, so the second save really wrote rows.
  EXPECT_EQ(rows("SELECT Count(*) FROM DataSets"), 2);
  // Counting the rows that are not Null must give zero: one or more would mean that an update had
  // run over the table.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets WHERE BeShift Is Not Null"), 0);
}

// A document built in memory, saved under a raw unit and loaded back: every member of every
// object comes back as it was; the tags of groups, peaks and annotations are not stored.
TEST_F(DataUnitTest, ASavedDocumentLoadsBackFieldByField) {
  auto doc = analysedDocument(savedUnit());
  // These pointers are borrowed from the document, which stays alive to the end of the test.
  IDispatch* spectrum = item(doc.get(), "Datasets", 1);
  IDispatch* peak = item(item(spectrum, "CompositionGroups", 1), "Peaks", 1);
  // The save also gives the objects in memory their row keys, so the comparisons of ID below have
  // to come after it.
  long docId = callMethod(serializer.get(), "SaveEdoc", {database(), Variant(doc.get())}).toLong();

  auto loaded = load(docId);
  expectMembers(loaded.get(), documentMembers, "document");
  EXPECT_EQ(getProperty(loaded.get(), "DocID").toLong(), docId);
  expectSaved(item(loaded.get(), "Annotations", 1), annotationFields, "document annotation");
  ASSERT_EQ(countOf(loaded.get(), "Datasets"), 1);
  IDispatch* s = item(loaded.get(), "Datasets", 1);
  expectMembers(s, datasetFields, "spectrum");
  EXPECT_EQ(getProperty(s, "ID").toLong(), getProperty(spectrum, "ID").toLong());
  EXPECT_EQ(counts(getProperty(s, "Data")), counts(getProperty(spectrum, "Data")));
  expectSaved(item(s, "Annotations", 1), annotationFields, "spectrum annotation");
  ASSERT_EQ(countOf(s, "CompositionGroups"), 1);
  IDispatch* g = item(s, "CompositionGroups", 1);
  // The group's tag is left out of the comparison, while the spectrum above is checked with its
  // tag.
  expectSaved(g, groupFields, "group");
  EXPECT_EQ(counts(getProperty(g, "BackgroundYValues")), (std::vector<LONG>{3, 3, 2, 2}));
  EXPECT_EQ(counts(getProperty(g, "CompositeArray")), (std::vector<LONG>{8, 12, 9, 4}));
  ASSERT_EQ(countOf(g, "Peaks"), 2);
  IDispatch* p = item(g, "Peaks", 1);
  expectSaved(p, peakFields, "peak");
  EXPECT_EQ(getProperty(p, "ID").toLong(), getProperty(peak, "ID").toLong());
  EXPECT_EQ(counts(getProperty(p, "EnvelopeArray")), (std::vector<LONG>{4, 8, 6, 2}));
  expectSaved(item(p, "Annotations", 1), annotationFields, "peak annotation");
  ASSERT_EQ(countOf(p, "Constraints"), 1);
  expectMembers(item(p, "Constraints", 1), constraintFields, "constraint");
  // The link was made between objects and stored as a key; after loading it must lead to the
  // second peak of the loaded group.
  EXPECT_TRUE(com::isSameObject(getProperty(item(p, "Constraints", 1), "MasterPeak").pdispVal, item(g, "Peaks", 2)));
}

// Another program saves documents into the database over and over while this one loads
// the latest: a load sees a whole document or, while the save holds the tables, a lock
// error; never part of one.
TEST_F(DataUnitTest, ADocumentLoadedWhileAnotherProgramReplacesItIsWholeOrRefused) {
  // More than one spectrum is needed, because a partly seen save would show as a count of 1 or 2.
  constexpr int spectra = 3;
  savedUnit();
  ::testing::PeerProcess peer("SerializeSavingPeer", {path("VornTemplate.mdb"), std::to_string(spectra), "asked"});
  // One save is completed before the loop, so the query for the highest document key has a row to
  // find.
  ASSERT_TRUE(peer.ask("save").starts_with("saved ")) << "the other program saves";
  // Each load runs beside the other program's next save: it waits for the save that holds
  // the tables and may then find the document it looked for replaced. A peer saving without
  // a pause could replace every document before its load, so each round starts one save.
  int whole = 0;
  // Stops at the first whole document; the 400 rounds are only a limit for runs in which every
  // load is refused or comes too late.
  for (int round = 0; round < 400 && whole == 0; ++round) {
    // The key is read before the peer is told to save, so the document may be gone by the time it
    // is loaded.
    long docId = rows("SELECT Max(DocID) FROM tblDoc");
    peer.send("save");
    com::ComPtr<IDispatch> loaded;
    // Keeps the error number instead of letting it end the test, since a refusal is one of the
    // permitted outcomes.
    long error = errorOf([&] { loaded = load(docId); });
    // The answer is collected before anything else is decided, so every request has been matched
    // by its reply when the next round starts.
    const std::string saved = peer.answer();
    ASSERT_TRUE(saved.starts_with("saved ") || saved.starts_with("refused ")) << saved;
    if (error) {
      // Only the two lock errors are acceptable; another error would mean that the load ran into
      // half-written data or a fault of its own.
      ASSERT_TRUE(error == dao::jetTableInUse || error == dao::jetRecordLocked) << error;
      continue;
    }
    long count = countOf(loaded.get(), "Datasets");
    // Zero means that the document had been replaced before the load looked for it. A count of 1
    // or 2 would be part of a document.
    ASSERT_TRUE(count == 0 || count == spectra) << count;
    for (long i = 1; i <= count; ++i) {
      IDispatch* spectrum = item(loaded.get(), "Datasets", i);
      // A right number of spectra is not enough: their groups and peaks must have been seen as
      // well.
      ASSERT_EQ(countOf(spectrum, "CompositionGroups"), 1);
      ASSERT_EQ(countOf(item(spectrum, "CompositionGroups", 1), "Peaks"), 1);
    }
    // Adds 1 when all three spectra came and 0 when the document was gone, so an empty result does
    // not end the loop.
    whole += count == spectra;
  }
  EXPECT_GT(whole, 0);
}

// While a document loads its tables are closed to the writers of other programs: a save
// that another program starts in the middle of the load is refused; one after it succeeds.
TEST_F(DataUnitTest, AnotherProgramCannotSaveWhileADocumentLoads) {
  auto doc = analysedDocument(savedUnit());
  long docId = callMethod(serializer.get(), "SaveEdoc", {database(), Variant(doc.get())}).toLong();
  // The load reports this constraint's missing master while it is still reading the rows.
  update("PeakFitConstraints", "constraintid", rows("SELECT Max(constraintid) FROM PeakFitConstraints"),
         {{"MasterPeakID", Variant(99999)}});
  // The load waits for the other program's answer, so its save in the middle waits out its lock
  // retries: the engine's default 20 of them.
  ::testing::PeerProcess peer("SerializeSavingPeer", {path("VornTemplate.mdb"), "1", "asked", "20"});
  // Shows that the peer is able to save at all; without it the refusal below could have another
  // cause.
  ASSERT_TRUE(peer.ask("save").starts_with("saved ")) << "before the load";
  std::string duringLoad;
  // The peer is asked from within the load's report, so its save meets the locks that the load
  // holds at that moment.
  sink->whileReporting = [&] { duringLoad = peer.ask("save"); };
  auto loaded = load(docId);
  // Exactly one report means that the peer was asked once during the load. With none, duringLoad
  // would stay empty and the next check would fail.
  ASSERT_EQ(sink->messages.size(), 1u);
  EXPECT_TRUE(duringLoad.starts_with("refused ")) << duringLoad;
  EXPECT_EQ(countOf(loaded.get(), "Datasets"), 1);
  // The locks must end with the load, even though the loaded document is still held here.
  EXPECT_TRUE(peer.ask("save").starts_with("saved ")) << "after the load";
}

}  // namespace
}  // namespace serialize::test
