// Reduced documents saved by a script client: the document's parent taken from the index,
// overwrite answered by an event sink, every written row read back field by field.
#include <sqlite3.h>

#include "DocumentTestSupport.h"
#include "serializetesting/LegacyDatabase.h"
#include "SpectrumRows.h"
#include "interfaces/Serdalon.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace serialize::test {
namespace {

// Answers OnOverwrite and OnUpdate as told, counting the questions.
class OverwriteSink : public com::Object<com::Dual<__EDocSerializer2>> {
 public:
  // Writes to the out parameter only for a yes. For a no it leaves the value the caller put there,
  // so the refusal tests also rely on the serializer starting from "do not overwrite".
  HRESULT OnOverwrite(Database*, IEDoc*, VARIANT_BOOL* overwrite) override {
    ++asked;
    if (answer) *overwrite = VARIANT_TRUE;
    return S_OK;
  }
  // Works like OnOverwrite: the flag is written only to abort, and the count goes up whichever way
  // the question is answered.
  HRESULT OnUpdate(Database*, BSTR, VARIANT_BOOL* abort) override {
    ++updates;
    if (abortUpdate) *abort = VARIANT_TRUE;
    return S_OK;
  }
  // Never reset, so a test compares running totals: 1 after the first question, 2 after the
  // second, and an unchanged total shows that a save did not ask.
  int asked = 0;
  // May be changed between saves, because the fixture keeps its own reference to the sink while it
  // is advised.
  bool answer = false;
  int updates = 0;
  bool abortUpdate = false;
};

// A name with a value, used in both directions: as a property to put on an object and as a field
// expected in a row.
struct Member {
  const char* name;
  Variant value;
};

// Puts the properties in list order, one call each, so a member whose setter depends on another
// has to come after it.
void setMembers(IDispatch* object, std::initializer_list<Member> members) {
  for (const Member& m : members) putProperty(object, m.name, m.value);
}

// The fields of the current row equal the values, each compared as the value's type.
void expectFields(dao::Recordset& rs, std::initializer_list<Member> expected) {
  for (const Member& m : expected) {
    Variant stored = rs.Fields(m.name)->Value();
    // Null is checked apart because it has no type to convert the stored value to. The other
    // values are converted first, so the width of a column does not matter; an expected whole
    // number therefore cannot show that the stored value had a fraction.
    if (m.value.isNull())
      EXPECT_TRUE(stored.isNull()) << m.name;
    else
      EXPECT_EQ(stored.changedTo(m.value.vt), m.value) << m.name;
  }
}

// A member and the field it is stored in.
struct StoredValue {
  // The name on the object, which may differ from the field name: SensFactorExp is stored in
  // SensFactorExponent, and Attribute in Attrib.
  const char* member;
  const char* field;
  Variant value;
};

// Takes the array by reference so that its length is deduced from the table. Unlike expectFields
// it has no branch for null, so the tables passed here hold real values throughout.
template <std::size_t N>
void expectStored(dao::Recordset& rs, const StoredValue (&values)[N]) {
  for (const StoredValue& v : values) EXPECT_EQ(rs.Fields(v.field)->Value().changedTo(v.value.vt), v.value) << v.field;
}

// The sensitivity factor is stored twice.
const StoredValue peakValues[] = {{"DisplayName", "DisplayName", Variant("C-C")},
                                  {"ChemicalID", "ChemicalID", Variant("C1")},
                                  {"SensitivityFactor", "Sensitivity Factor", Variant(0.25)},
                                  {"SensitivityFactor", "CrossSec", Variant(0.25)},
                                  {"Be", "Be", Variant(284.8)},
                                  {"Fwhm", "Fwhm", Variant(1.1)},
                                  {"Height", "Height", Variant(140.0)},
                                  {"Area", "Area", Variant(310.5)},
                                  {"GaussPct", "GaussPct", Variant(80.0)},
                                  {"AsymmPct", "AsymmPct", Variant(5.0)},
                                  {"SrcEnergy", "SrcEnergy", Variant(1486.6)},
                                  {"SensFactorExp", "SensFactorExponent", Variant(0.6)}};

// The font size is stored twice.
const StoredValue annotationValues[] = {
    {"BeCoord", "BeCoord", Variant(284.5)},    {"YCoord", "YCoord", Variant(900)},
    {"XOffset", "XOffset", Variant(1.5)},      {"YOffset", "YOffset", Variant(-20)},
    {"Angle", "Angle", Variant(45)},           {"Attribute", "Attrib", Variant(3)},
    {"Color", "Color", Variant(255)},          {"Alignment", "Alignment", Variant(2)},
    {"FontSize", "Pitch", Variant(11)},        {"FontSize", "FontSize", Variant(11)},
    {"FontName", "FontName", Variant("Arial")}};

// Adds to DocumentTest an event sink that a test can switch on, and builders for documents with
// groups, peaks, constraints and annotations. The builders share `first` and `other`, so
// analysedSpectrum() has to run before a helper that works on the first group.
class ReducedDocumentTest : public DocumentTest {
 protected:
  // Fetches the connection point but advises nothing. A test starts without a handler and calls
  // listen() when it wants the questions answered.
  void SetUp() override {
    DocumentTest::SetUp();
    com::ComPtr<IConnectionPointContainer> container = serializer.query<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ASSERT_EQ(container->FindConnectionPoint(DIID___EDocSerializer2, point.out()), S_OK);
  }
  // A zero cookie means listen() was never called and there is nothing to disconnect. The sink is
  // disconnected before the base class tears down its part of the fixture.
  void TearDown() override {
    if (cookie) point->Unadvise(cookie);
    DocumentTest::TearDown();
  }
  // Meant to be called once per test: the single cookie is what TearDown hands back, and a second
  // call would overwrite it. The cast picks one interface of the sink as the pointer to pass.
  void listen() { ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink.get()), &cookie), S_OK); }

  // A raw unit saved in the database at `file` and found through an index of that file.
  com::ComPtr<IDispatch> rawUnit(const std::string& project, const std::string& experiment,
                                 const std::string& file = "VornTemplate.mdb") {
    // saveRaw takes no file, so `file` has to name the database that is current at this moment. An
    // id from one file looked up in the index of another would find a different unit or none.
    long id = saveRaw(document({spectrum().get()}).get(), project, experiment);
    // The index is local and released on return, so the caller gets a unit whose index is already
    // gone. A test that needs the index alive has to build it itself.
    auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
    callMethod(index.get(), "ScanFile", {Variant(path(file))});
    return com::ComPtr<IDispatch>(callMethod(index.get(), "LookupRawDatasetUnitById", {Variant(id)}).pdispVal);
  }
  // A null unit leaves the RawDataUnit property off the document altogether instead of adding an
  // empty one; that is how the tests express a document without a parent.
  com::ComPtr<IDispatch> reduced(const char* name, IDispatch* unit, std::initializer_list<IDispatch*> spectra) {
    auto doc = document(spectra);
    putProperty(doc.get(), "DocName", Variant(name));
    if (unit) addProperty(doc.get(), "RawDataUnit", Variant(unit));
    return doc;
  }
  // Returns the new document id, or 0 when nothing was saved without that being an error. Failures
  // arrive as com::ComError.
  long save(IDispatch* doc) { return callMethod(serializer.get(), "SaveEdoc", {database(), Variant(doc)}).toLong(); }

  // A snapshot is read-only and fixed when opened, so it must be opened after the save whose rows
  // it is to show.
  std::shared_ptr<dao::Recordset> open(const std::string& sql) { return db->OpenRecordset(sql, dao::dbOpenSnapshot); }

  // A spectrum of 20 points with two groups: the first with two peaks, the second with one.
  com::ComPtr<IDispatch> analysedSpectrum() {
    // Two humps: 150 at point 6 and 120 at point 15, counted from 1. The groups below span points
    // 1 to 9 and 11 to 18, one hump each, and do not overlap.
    auto s = spectrum({10, 12, 15, 30, 80, 150, 90, 40, 20, 15, 14, 16, 30, 70, 120, 60, 25, 15, 12, 10});
    // The first three arguments come back as LowBEIndex 9, MidBEIndex 5 and HighBEIndex 1, the
    // fifth as the background type and the last as the multi flag. The call's result is asked for
    // its Parent, which is the group kept in `first`.
    first = com::ComPtr<IDispatch>(
        getProperty(callMethod(s.get(), "AddAreaPeak",
                               {Variant(9), Variant(5), Variant(1), Variant(1), Variant(1), Variant(false)})
                        .pdispVal,
                    "Parent")
            .pdispVal);
    // Differs from the first group in range, background type (2) and multi flag (true), so a row
    // written with the other group's values would be noticed.
    other = com::ComPtr<IDispatch>(
        getProperty(callMethod(s.get(), "AddAreaPeak",
                               {Variant(18), Variant(14), Variant(11), Variant(1), Variant(2), Variant(true)})
                        .pdispVal,
                    "Parent")
            .pdispVal);
    return s;
  }
  // Index counts from 1. The pointer is borrowed: the temporary Variant gives up its reference
  // here, so the result stays valid only while the group keeps the peak.
  IDispatch* peakOf(IDispatch* group, long index) {
    return getProperty(collection(group, "Peaks"), "Item", {Variant(index)}).pdispVal;
  }
  // The constraints differ only in owner, master, fixed flag and tag; the remaining values are
  // constants that the field test expects in each row. Without a tag argument an empty Variant is
  // put.
  com::ComPtr<IDispatch> addConstraint(IDispatch* peak, IDispatch* master, bool fixed, Variant tag = Variant()) {
    auto c = com::createObject<IDispatch>("Spectrel.PeakFitConstraint");
    setMembers(c.get(), {{"PkParam", Variant(1)},
                         {"MasterPeak", Variant(master)},
                         {"MasterPeakParam", Variant(2)},
                         {"RelationType", Variant(0)},
                         {"ConstValue", Variant(1.25)},
                         {"IsFixed", Variant(fixed)},
                         {"Tag", tag}});
    callMethod(collection(peak, "Constraints"), "Add", {Variant(c.get())});
    return c;
  }
  // Annotations differ only in caption, which is how the tests tell the rows apart. FontSize
  // stands twice in the table and is simply put twice with the same 11.
  com::ComPtr<IDispatch> annotate(IDispatch* owner, const char* caption) {
    auto a = com::createObject<IDispatch>("Spectrel.Annotation");
    putProperty(a.get(), "Caption", Variant(caption));
    for (const StoredValue& v : annotationValues) putProperty(a.get(), v.member, v.value);
    callMethod(collection(owner, "Annotations"), "Add", {Variant(a.get())});
    return a;
  }

  // A second peak in the first group, whose first peak gets the values of the table.
  com::ComPtr<IDispatch> addSecondPeak() {
    // Needs `first`, so analysedSpectrum() comes before this. Until this call each group holds one
    // peak; the second one of the first group is added here and keeps its default values.
    for (const StoredValue& v : peakValues) putProperty(peakOf(first.get(), 1), v.member, v.value);
    auto second = com::createObject<IDispatch>("Spectrel.Peak");
    callMethod(collection(first.get(), "Peaks"), "Add", {Variant(second.get())});
    return second;
  }
  // "DR1" of the spectrum saved with a note on the first peak, the spectrum and the document.
  long saveNoted(IDispatch* unit, IDispatch* spectrum) {
    // One annotation for each kind of owner, so a single save covers the three annotation types.
    // `spectrum` has to be the one from analysedSpectrum(), since the peak is reached through
    // `first`.
    annotate(peakOf(first.get(), 1), "peak note");
    annotate(spectrum, "spectrum note");
    auto doc = reduced("DR1", unit, {spectrum});
    annotate(doc.get(), "document note");
    return save(doc.get());
  }

  // A text image of the raw and the reduced tables. Comparing it before and after a call shows
  // that nothing was added, changed or removed, including a raw unit copied in on the way.
  std::string contents() {
    return tableContents(*db, {"RawtblDoc", "RawDataSets", "tblDoc", "DataSets", "CompositionGroups", "PeakList",
                               "PeakFitConstraints", "Annotations"});
  }

  com::ComPtr<IConnectionPoint> point;
  // Zero stands for "not advised", which TearDown relies on.
  DWORD cookie = 0;
  com::ComPtr<OverwriteSink> sink = com::make<OverwriteSink>();
  // Set by analysedSpectrum() and null before it. `first` is the group of points 1 to 9, `other`
  // that of points 11 to 18.
  com::ComPtr<IDispatch> first, other;
};

TEST_F(ReducedDocumentTest, TheDocumentAndItsSpectraAreWrittenUnderTheirRawUnit) {
  auto unit = rawUnit("Steel", "run1");
  auto s = spectrum();
  setMembers(s.get(), {{"Name", Variant("C 1s")}, {"GroupID", Variant(1207)}, {"Comment", Variant("c")}});
  // The name carries a single quote, double quotes and brackets, characters with a meaning in SQL
  // text. The row must hold them unchanged.
  auto doc = reduced("it's \"DR\" [1]", unit.get(), {s.get(), spectrum().get()});
  putProperty(doc.get(), "DocDescription", Variant("the analysis"));
  long docId = save(doc.get());
  ASSERT_GT(docId, 0);
  // The save also writes the id back into the object, which later saves and the refusal tests
  // build on.
  EXPECT_EQ(getProperty(doc.get(), "DocID").toLong(), docId);
  long parent = getProperty(unit.get(), "id").toLong();
  auto document = open("SELECT * FROM tblDoc");
  // DocPath is the database's own name, ParentID the unit's id, and Project and Experiment are the
  // unit's. DocType 1207 was not set on the document: it comes from the GroupID of the first
  // spectrum.
  expectFields(*document, {{"DocID", Variant(docId)},
                           {"DocName", Variant("it's \"DR\" [1]")},
                           {"DocPath", Variant(db->Name())},
                           {"DocDate", Variant::fromDate(45001.5)},
                           {"DocDesc", Variant("the analysis")},
                           {"DocType", Variant(1207)},
                           {"ParentID", Variant(parent)},
                           {"Project", Variant("Steel")},
                           {"Experiment", Variant("run1")}});
  // The spectra are written in document order with rising ids, so the first row is the one named
  // "C 1s".
  auto rs = open("SELECT * FROM DataSets ORDER BY ID");
  ASSERT_FALSE(rs->Eof());
  // The date in a spectrum's row is the experiment date of the raw unit, not the DocDate of the
  // document.
  DATE unitDate = getProperty(unit.get(), "ExpDate").toDate();
  // Texts the spectrum does not have are stored as fixed words: None, Unknown or Not Entered,
  // depending on the field. Experiment Comment is the exception and stays null.
  expectFields(*rs, {{"ID", Variant(idOf(s.get()))},
                     {"docId", Variant(docId)},
                     {"name", Variant("C 1s")},
                     {"Project Name", Variant("Steel")},
                     {"experiment name", Variant("run1")},
                     {"DocDate", Variant::fromDate(unitDate)},
                     {"History", Variant("None")},
                     {"User", Variant("None")},
                     {"Method", Variant("Unknown")},
                     {"Tag", Variant("Not Entered")},
                     {"Comment", Variant("c")},
                     {"GroupID", Variant(1207)},
                     {"npts", Variant(5)},
                     {"SrcEnergy", Variant(1487)},
                     {"Experiment Comment", Variant::null()}});
  EXPECT_EQ(rows("SELECT Count(*) FROM DataSets WHERE docId = " + std::to_string(docId)), 2);
  // A successful save clears the dirty flag of the spectrum.
  EXPECT_FALSE(propertyOf(s.get(), "isDirty").toBool());
}

TEST_F(ReducedDocumentTest, TheDocumentTypeIsAPropertyOrTheFirstFullGroup) {
  auto unit = rawUnit("P", "E");
  auto a = spectrum();
  auto b = spectrum();
  putProperty(a.get(), "GroupID", Variant(1207));
  putProperty(b.get(), "GroupID", Variant(1207));
  auto doc = reduced("A", unit.get(), {a.get()});
  // Document A has both sources, the property with 5 and a spectrum with GroupID 1207, and the
  // property wins. Document B has only the spectrum and gets 1207.
  addProperty(doc.get(), "DocType", Variant(5));
  save(doc.get());
  save(reduced("B", unit.get(), {b.get()}).get());
  EXPECT_EQ(rows("SELECT DocType FROM tblDoc WHERE DocName = 'A'"), 5);
  EXPECT_EQ(rows("SELECT DocType FROM tblDoc WHERE DocName = 'B'"), 1207);
}

TEST_F(ReducedDocumentTest, GroupsPeaksConstraintsAndAnnotationsAreWrittenFieldByField) {
  auto unit = rawUnit("Steel", "run1");
  auto s = analysedSpectrum();
  // A borrowed pointer, valid as long as `first` keeps the peak.
  IDispatch* peak = peakOf(first.get(), 1);
  auto second = addSecondPeak();
  // The two peaks get opposite flags because the column holds text: true is stored as Y and false
  // as N.
  putProperty(peak, "IsIncluded", Variant(true));
  putProperty(second.get(), "IsIncluded", Variant(false));
  // The line is given to the second peak and to the group but not to the first peak, which shows
  // where a peak without its own line gets one.
  addProperty(second.get(), "XPSLine", Variant("O 1s"));
  addProperty(first.get(), "XPSLine", Variant("C 1s"));
  // Three constraints on one peak, one for each way a master is stored: a peak of the same group
  // by its id, a peak of the other group as -1, and a fixed constraint as 0 although it was given
  // a master.
  addConstraint(second.get(), peak, false, Variant("kept"));
  // Serves merely as an object to put into Tag. A text tag is stored, while an object tag becomes
  // null.
  auto tagObject = com::createObject<IDispatch>("Spectrel.Annotation");
  addConstraint(second.get(), peakOf(other.get(), 1), false, Variant(tagObject.get()));
  addConstraint(second.get(), peak, true);
  long docId = saveNoted(unit.get(), s.get());
  long datasetId = idOf(s.get());
  long peakId = idOf(peak), secondId = idOf(second.get());
  EXPECT_GT(peakId, 0);
  // Ids rise in the order of the peaks, which lets the query below expect first peak, second peak
  // and then the peak of the other group.
  EXPECT_GT(secondId, peakId);

  auto groups = open("SELECT * FROM CompositionGroups ORDER BY CompositionGroupID");
  long groupId = groups->Fields("CompositionGroupID")->Value().toLong();
  // The range, flag and background type are the arguments given in analysedSpectrum(). Chisquare
  // and CompositeArray are null because the group was never fitted.
  expectFields(*groups, {{"DatasetID", Variant(datasetId)},
                         {"LowBEIndex", Variant(9)},
                         {"MidBEIndex", Variant(5)},
                         {"HighBEIndex", Variant(1)},
                         {"Area", getProperty(first.get(), "Area")},
                         {"MultiFlg", Variant(false)},
                         {"BackgroundType", Variant(1)},
                         {"WasFitted", Variant(false)},
                         {"Chisquare", Variant::null()},
                         {"CompositeArray", Variant::null()},
                         {"XpsLine", Variant("C 1s")}});
  EXPECT_FALSE(groups->Fields("BackgroundYValues")->Value().isNull());
  groups->MoveNext();
  // The second group has no XPSLine, and its row gets an empty text rather than null.
  expectFields(*groups, {{"MultiFlg", Variant(true)}, {"BackgroundType", Variant(2)}, {"XpsLine", Variant("")}});

  auto peaks = open("SELECT * FROM PeakList ORDER BY PeakID");
  // The first peak has no line of its own and takes "C 1s" from its group.
  expectFields(*peaks, {{"PeakID", Variant(peakId)},
                        {"PeakGroupID", Variant(groupId)},
                        {"XpsLine", Variant("C 1s")},
                        {"IsFitted", Variant(false)},
                        {"EnvelopeArray", Variant::null()},
                        {"IsIncluded", Variant("Y")}});
  expectStored(*peaks, peakValues);
  peaks->MoveNext();
  // Its own "O 1s" goes before the "C 1s" of the group.
  expectFields(*peaks, {{"PeakID", Variant(secondId)}, {"XpsLine", Variant("O 1s")}, {"IsIncluded", Variant("N")}});
  peaks->MoveNext();
  // The peak of the other group: neither it nor its group has a line, and here the field is null,
  // unlike the empty text in the row of the group.
  expectFields(*peaks, {{"XpsLine", Variant::null()}});

  auto constraints = open("SELECT * FROM PeakFitConstraints ORDER BY constraintid");
  // The two columns in which the three constraints differ.
  struct Stored {
    long masterPeakId;
    Variant tag;
  };
  // In the order the constraints were added. With the fixed one last, its 0 also tells the loop
  // below which row must have IsFixed set.
  const Stored expected[] = {{peakId, Variant("kept")}, {-1, Variant::null()}, {0, Variant::null()}};
  for (const Stored& e : expected) {
    ASSERT_FALSE(constraints->Eof());
    expectFields(*constraints, {{"PeakID", Variant(secondId)},
                                {"PkParam", Variant(1)},
                                {"IsFixed", Variant(e.masterPeakId == 0)},
                                {"MasterPeakID", Variant(e.masterPeakId)},
                                {"MasterPeakParam", Variant(2)},
                                {"RelationType", Variant(0)},
                                {"ConstValue", Variant(1.25)},
                                {"Tag", e.tag}});
    constraints->MoveNext();
  }
  // Exactly three rows; a constraint written twice would show up here.
  EXPECT_TRUE(constraints->Eof());

  // `type` says which table `parent` points into: 2 the document, 1 a peak, 0 a spectrum. The id
  // alone would not do, since ids of different tables can be equal.
  struct Annotated {
    const char* caption;
    long parent;
    long type;
  };
  // The rows come in the order they are written, document first, then peak, then spectrum,
  // although saveNoted attaches the notes in another order.
  const Annotated annotated[] = {
      {"document note", docId, 2}, {"peak note", peakId, 1}, {"spectrum note", datasetId, 0}};
  auto annotations = open("SELECT * FROM Annotations ORDER BY annotationid");
  for (const Annotated& a : annotated) {
    ASSERT_FALSE(annotations->Eof());
    expectFields(*annotations,
                 {{"Caption", Variant(a.caption)}, {"parent", Variant(a.parent)}, {"annotationtype", Variant(a.type)}});
    expectStored(*annotations, annotationValues);
    annotations->MoveNext();
  }
}

TEST_F(ReducedDocumentTest, AFittedGroupStoresItsFitAndItsPeaksTheirEnvelopes) {
  auto unit = rawUnit("P", "E");
  auto s = analysedSpectrum();
  IDispatch* peak = peakOf(first.get(), 1);
  // The composite has nine values, as many as the points 1 to 9 of the group. Chisquare and
  // CompositeArray, null in the row of an unfitted group, are stored once WasFitted is true.
  setMembers(first.get(), {{"WasFitted", Variant(true)},
                           {"Chisquare", Variant(1.5)},
                           {"NumIterations", Variant(12)},
                           {"CompositeArray", arrayOf({1, 2, 3, 4, 5, 6, 7, 8, 9})}});
  // The envelope is the composite's sequence reversed, so swapping the two arrays would fail the
  // comparisons below.
  setMembers(peak, {{"IsFitted", Variant(true)}, {"EnvelopeArray", arrayOf({9, 8, 7, 6, 5, 4, 3, 2, 1})}});
  save(reduced("DR1", unit.get(), {s.get()}).get());
  auto groups = open("SELECT * FROM CompositionGroups ORDER BY CompositionGroupID");
  expectFields(*groups, {{"WasFitted", Variant(true)}, {"Chisquare", Variant(1.5)}, {"NumIterations", Variant(12)}});
  // The expected bytes are made by packing the same arrays, so the test pins which array goes into
  // which field without spelling out the packed form.
  Packer packer;
  EXPECT_EQ(groups->Fields("CompositeArray")->Value(), packer.pack(arrayOf({1, 2, 3, 4, 5, 6, 7, 8, 9})));
  auto peaks = open("SELECT * FROM PeakList ORDER BY PeakID");
  EXPECT_EQ(peaks->Fields("EnvelopeArray")->Value(), packer.pack(arrayOf({9, 8, 7, 6, 5, 4, 3, 2, 1})));
}

// A group never measured has no background to answer with; it is stored without one
// instead of failing the save. Like any group without peaks it gets its row and nothing below.
TEST_F(ReducedDocumentTest, AGroupWithoutBackgroundArraysIsSavedWithoutThem) {
  auto unit = rawUnit("P", "E");
  auto s = spectrum();
  // Created directly instead of through AddAreaPeak, so it has neither a measured range nor a
  // peak.
  auto group = com::createObject<IDispatch>("Spectrel.CompositionGroup");
  callMethod(collection(s.get(), "CompositionGroups"), "Add", {Variant(group.get())});
  // Checks the premise: if the property started to answer, the rest would pass without covering
  // the case it is here for.
  EXPECT_THROW(getProperty(group.get(), "BackgroundYValues"), com::ComError);
  save(reduced("DR1", unit.get(), {s.get()}).get());
  auto groups = open("SELECT * FROM CompositionGroups");
  ASSERT_FALSE(groups->Eof());
  expectFields(*groups, {{"DatasetID", Variant(idOf(s.get()))},
                         {"BackgroundYValues", Variant::null()},
                         {"BackgroundXValues", Variant::null()}});
  for (const char* table : {"PeakList", "PeakFitConstraints", "Annotations"})
    EXPECT_EQ(rows(std::string("SELECT Count(*) FROM ") + table), 0) << table;
}

TEST_F(ReducedDocumentTest, AnExistingNameIsReplacedOnlyWhenTheHostSaysSo) {
  auto unit = rawUnit("Steel", "run1");
  auto s = analysedSpectrum();
  annotate(peakOf(first.get(), 1), "peak note");
  annotate(s.get(), "spectrum note");
  auto doc = reduced("Quote's \"DR\"", unit.get(), {s.get()});
  annotate(doc.get(), "document note");
  long firstId = save(doc.get());
  long spectrumId = idOf(s.get()), peakId = idOf(peakOf(first.get(), 1));
  std::string before = contents();
  // No handler, or a handler that keeps the old one: 6667 and nothing touched.
  EXPECT_EQ(errorOf([&] { save(doc.get()); }), 6667);
  listen();
  // The same name in other letter case. It still has to be found as the existing document, so the
  // comparison ignores case.
  putProperty(doc.get(), "DocName", Variant("QUOTE'S \"dr\""));
  EXPECT_EQ(errorOf([&] { save(doc.get()); }), 6667);
  EXPECT_EQ(sink->asked, 1);
  EXPECT_EQ(contents(), before);
  // A refused save leaves the ids in the objects alone as well; they still name the rows in the
  // file.
  EXPECT_EQ(idOf(s.get()), spectrumId);
  EXPECT_EQ(getProperty(doc.get(), "DocID").toLong(), firstId);

  sink->answer = true;
  // Replacing means new rows with higher ids, not an update in place. The counts below show that
  // the old rows went: one document, one spectrum, two groups, two peaks and three notes, the same
  // as after the first save.
  long secondId = save(doc.get());
  EXPECT_EQ(sink->asked, 2);
  EXPECT_GT(secondId, firstId);
  EXPECT_GT(idOf(s.get()), spectrumId);
  EXPECT_GT(idOf(peakOf(first.get(), 1)), peakId);
  EXPECT_EQ(rows("SELECT Count(*) FROM tblDoc"), 1);
  EXPECT_EQ(rows("SELECT Count(*) FROM DataSets"), 1);
  EXPECT_EQ(rows("SELECT Count(*) FROM CompositionGroups"), 2);
  EXPECT_EQ(rows("SELECT Count(*) FROM PeakList"), 2);
  EXPECT_EQ(rows("SELECT Count(*) FROM Annotations"), 3);
  // The document's note must hang on the new document id; a row still naming the old one would be
  // an orphan.
  EXPECT_EQ(
      rows("SELECT Count(*) FROM Annotations WHERE parent = " + std::to_string(secondId) + " AND annotationtype = 2"),
      1);
  // Another unit's document of the same name is no duplicate.
  save(reduced("Quote's \"DR\"", rawUnit("Steel", "run2").get(), {spectrum().get()}).get());
  // Still 2: the same name under run2 was saved without a question.
  EXPECT_EQ(sink->asked, 2);
  EXPECT_EQ(rows("SELECT Count(*) FROM tblDoc"), 2);
}

// Two programs open analysis P1 and each replaces it: the first save asks the routine question,
// the second is refused in words that say another save came in between, and P1 keeps the first.
TEST_F(ReducedDocumentTest, AnAnalysisSavedByAnotherProgramSinceItWasOpenedIsNotReplacedUnseen) {
  auto unit = rawUnit("Steel", "run1");
  const long stored = save(reduced("P1", unit.get(), {spectrum().get()}).get());
  // Hides the fixture's open() inside this test. Each call loads the stored document into separate
  // objects, as two programs would have them.
  auto open = [&] {
    return com::ComPtr<IDispatch>(
        callMethod(serializer.get(), "LoadDataUnit", {database(), Variant(stored), Variant()}).pdispVal);
  };
  // Both are loaded before either is saved, so both know the same stored version.
  auto a = open(), b = open();
  // The parent unit is attached to each loaded document so that the save has a unit to write
  // under.
  for (IDispatch* doc : {a.get(), b.get()}) addProperty(doc, "RawDataUnit", Variant(unit.get()));
  putProperty(a.get(), "DocDescription", Variant("A's groups"));
  putProperty(b.get(), "DocDescription", Variant("B's groups"));
  listen();
  // The host would agree to a replacement, so the refusal below cannot come from its answer.
  sink->answer = true;
  const long saved = save(a.get());
  EXPECT_EQ(sink->asked, 1);
  const std::string before = contents();
  // Caught by hand rather than with EXPECT_THROW, because the wording shown to the user is part of
  // what is checked.
  try {
    save(b.get());
    ADD_FAILURE() << "B replaced A's save";
  } catch (const com::ComError& error) {
    EXPECT_EQ(error.description(),
              "The analysis P1 was saved by another program after it was opened here, so it is not replaced. Open it "
              "again to see that save, or save this analysis under another name.");
  }
  EXPECT_EQ(sink->asked, 1) << "not the routine question";
  EXPECT_EQ(contents(), before);
  // The doubled quote is SQL for the single one in "A's groups".
  EXPECT_EQ(rows("SELECT Count(*) FROM tblDoc WHERE DocID = " + std::to_string(saved) + " AND DocDesc = 'A''s groups'"),
            1);
  // The plain case stays: the program that saved last replaces its own save after the question.
  EXPECT_GT(save(a.get()), saved);
  EXPECT_EQ(sink->asked, 2);
}

TEST_F(ReducedDocumentTest, NothingIsWrittenWithoutSpectraOrWithoutAParent) {
  auto unit = rawUnit("P", "E");
  auto empty = reduced("DR1", unit.get(), {});
  // A note alone does not make the document worth saving: without spectra the result is 0 and the
  // note is not written either.
  annotate(empty.get(), "note");
  std::string before = contents();
  EXPECT_EQ(save(empty.get()), 0);
  ui::ScriptedDialogs script;
  script.expectMsgBox("Saving document without raw parent not yet implemented", ui::vbOK);
  EXPECT_EQ(save(reduced("DR1", nullptr, {spectrum().get()}).get()), 0);
  // Nothing left pending proves that the message really appeared, which the return value 0 alone
  // would not show.
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(contents(), before);
  addProperty(empty.get(), "Other", Variant(1));
  auto foreignObject = reduced("DR1", nullptr, {spectrum().get()});
  // A RawDataUnit that is an object but not a unit, here a document, is an error rather than a
  // missing parent: the save throws instead of showing the message.
  addProperty(foreignObject.get(), "RawDataUnit", Variant(static_cast<IDispatch*>(empty.get())));
  EXPECT_THROW(save(foreignObject.get()), com::ComError);
  EXPECT_EQ(contents(), before);
}

// Without a parent the database is only indexed: the index's upgrade question reaches the
// host as OnUpdate, and a host that aborts is not told that nothing was saved.
TEST_F(ReducedDocumentTest, ASaveWithoutParentRelaysTheUpgradeQuestion) {
  // From here `db` is the legacy database, whose older layout makes the index ask before it
  // upgrades.
  db = fromDdl("legacy.mdb", legacyDatabaseDdl());
  listen();
  sink->abortUpdate = true;
  {
    // No box is scripted for the aborted save. The block ends this script before the next one is
    // set up.
    ui::ScriptedDialogs silent;
    EXPECT_EQ(save(reduced("DR1", nullptr, {spectrum().get()}).get()), 0);
    EXPECT_EQ(sink->updates, 1);
  }
  // Taken after the aborted save, so a later difference comes from the second save.
  std::string documents = tableContents(*db, {"RawtblDoc", "tblDoc", "DataSets"});
  sink->abortUpdate = false;
  ui::ScriptedDialogs script;
  script.expectMsgBox("Saving document without raw parent not yet implemented", ui::vbOK);
  EXPECT_EQ(save(reduced("DR1", nullptr, {spectrum().get()}).get()), 0);
  // The abort was not remembered: the second save asks again.
  EXPECT_EQ(sink->updates, 2);
  EXPECT_EQ(script.pending(), 0u);
  // The upgrade changed the tables, yet the document itself was not written.
  EXPECT_EQ(rows("SELECT Count(*) FROM tblDoc WHERE DocName = 'DR1'"), 0);
  EXPECT_NE(tableContents(*db, {"RawtblDoc", "tblDoc", "DataSets"}), documents) << "the upgrade ran";
}

// The disk fails at each write in turn while a document replaces another: each failed save
// leaves the file and the objects as they were.
TEST_F(ReducedDocumentTest, ASaveThatFailsPartWayLeavesThePreviousVersion) {
  auto unit = rawUnit("Steel", "run1");
  auto s = analysedSpectrum();
  // The constraint and the three notes give the save rows in each of the reduced tables, so the
  // failing write falls in different stages of it.
  addConstraint(peakOf(first.get(), 1), peakOf(first.get(), 1), false);
  annotate(peakOf(first.get(), 1), "peak note");
  annotate(s.get(), "spectrum note");
  auto doc = reduced("DR1", unit.get(), {s.get(), spectrum().get()});
  annotate(doc.get(), "document note");
  long docId = save(doc.get());
  listen();
  sink->answer = true;
  std::string before = contents();
  int failures = 0;
  // Moves the failing write one further each round and ends with the first save that succeeds,
  // when nth lies beyond the number of writes. A save of ten writes would fail ten times and pass
  // in round eleven.
  for (int nth = 1;; ++nth) {
    // Read before the fault is armed, so the objects can be compared with their state just before
    // the failing save.
    long spectrumId = idOf(s.get()), peakId = idOf(peakOf(first.get(), 1));
    dao::injectFault(dao::Fault::Write, nth, SQLITE_IOERR);
    if (errorOf([&] { save(doc.get()); }) == 0) break;
    ++failures;
    dao::clearFault();
    // ASSERT rather than EXPECT: the loop has no upper bound, and the later rounds compare against
    // a state that must still hold.
    ASSERT_EQ(contents(), before) << "failure at write " << nth;
    ASSERT_EQ(idOf(s.get()), spectrumId);
    ASSERT_EQ(idOf(peakOf(first.get(), 1)), peakId);
    ASSERT_EQ(getProperty(doc.get(), "DocID").toLong(), docId);
  }
  // Guards against a loop that ends at once because the fault never took effect.
  EXPECT_GT(failures, 3);
  // The last round did replace the document, and its rows have new ids, so the image must differ.
  EXPECT_NE(contents(), before);
}

// A spectrum from another raw unit keeps its origin around its history, once per save.
TEST_F(ReducedDocumentTest, SpectraOfAnotherUnitGetTheImportMarker) {
  auto unit = rawUnit("Steel", "run1");
  auto source = rawUnit("Steel", "run0");
  auto own = spectrum();
  auto borrowed = spectrum();
  putProperty(borrowed.get(), "History", Variant("Smoothed"));
  // Its unit is the parent of the document, so this spectrum gets no marker; the other one names
  // run0 as its origin.
  addProperty(own.get(), "RawDataUnit", Variant(unit.get()));
  addProperty(borrowed.get(), "RawDataUnit", Variant(source.get()));
  auto doc = reduced("DR1", unit.get(), {own.get(), borrowed.get()});
  save(doc.get());
  // The marker holds the file, project and experiment of the source unit, then the earlier history
  // in brackets. Here "Smoothed" becomes the part after the closing angle bracket.
  std::string marked = "ImportedFrom<'" + path("VornTemplate.mdb") + "'Proj(Steel)Exp(run0)>(Smoothed)";
  EXPECT_EQ(getProperty(borrowed.get(), "History").toString(), marked);
  // The word None goes into the row only; the object's history stays empty.
  EXPECT_EQ(getProperty(own.get(), "History").toString(), "");
  auto rs = open("SELECT History FROM DataSets ORDER BY ID");
  EXPECT_EQ(rs->Fields(0L)->Value().toString(), "None");
  rs->MoveNext();
  EXPECT_EQ(rs->Fields(0L)->Value().toString(), marked);
  // A new name makes this a second document, so no overwrite question arises with no handler
  // advised.
  putProperty(doc.get(), "DocName", Variant("DR2"));
  save(doc.get());
  // The first save changed the object's history, so the second wraps the marked text again and the
  // markers nest.
  EXPECT_EQ(getProperty(borrowed.get(), "History").toString(),
            "ImportedFrom<'" + path("VornTemplate.mdb") + "'Proj(Steel)Exp(run0)>(" + marked + ")");
}

// The marker names the file of the unit's index while the index lives, and the same file once
// the unit has outlived it: the unit does not keep its index alive.
TEST_F(ReducedDocumentTest, TheImportMarkerNamesTheFileOfTheUnitsIndexAlsoAfterTheIndexIsGone) {
  auto unit = rawUnit("Steel", "run1");
  long sourceId = saveRaw(document({spectrum().get()}).get(), "Steel", "run0");
  // Built here rather than through rawUnit(), which would release the index before the first save.
  auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
  callMethod(index.get(), "ScanFile", {Variant(path("VornTemplate.mdb"))});
  com::ComPtr<IDispatch> source(callMethod(index.get(), "LookupRawDatasetUnitById", {Variant(sourceId)}).pdispVal);
  auto borrowed = spectrum();
  putProperty(borrowed.get(), "History", Variant("Smoothed"));
  addProperty(borrowed.get(), "RawDataUnit", Variant(source.get()));
  auto doc = reduced("DR1", unit.get(), {borrowed.get()});
  const std::string file = getProperty(index.get(), "FileName").toString();
  EXPECT_EQ(file, path("VornTemplate.mdb"));
  save(doc.get());
  const std::string marked = "ImportedFrom<'" + file + "'Proj(Steel)Exp(run0)>(Smoothed)";
  EXPECT_EQ(getProperty(borrowed.get(), "History").toString(), marked);
  // Drops this test's reference, so the second save meets a unit without its index and has to name
  // the file from what the unit knows itself.
  index.reset();
  putProperty(doc.get(), "DocName", Variant("DR2"));
  save(doc.get());
  EXPECT_EQ(getProperty(borrowed.get(), "History").toString(),
            "ImportedFrom<'" + file + "'Proj(Steel)Exp(run0)>(" + marked + ")");
}

// A unit indexed from another file is never named by its key there: the document goes under
// this file's unit of the same names, which is copied in when missing.
TEST_F(ReducedDocumentTest, AParentFromAnotherDatabaseIsAUnitOfThisOne) {
  // Keeps the fixture's database while `db` is pointed at the second file, since saveRaw has no
  // parameter to choose the file.
  auto here = db;
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path("Other.mdb"));
  db = engine.OpenDatabase(path("Other.mdb"));
  // An extra unit, so that the Steel unit gets a later id in Other.mdb than its copy gets in this
  // still empty file. Otherwise the two ids could be equal and a ParentID taken from the wrong
  // file would go unnoticed.
  saveRaw(document({}).get(), "Pad", "pad");
  auto foreign = rawUnit("Steel", "run1", "Other.mdb");
  long foreignId = getProperty(foreign.get(), "id").toLong();
  // Back to the first database before the save, which makes the unit a foreign one.
  db = here;
  ui::ScriptedDialogs script;
  script.expectMsgBox("Saving data to foreign database", ui::vbOK);
  long docId = save(reduced("DR1", foreign.get(), {spectrum().get()}).get());
  EXPECT_EQ(script.pending(), 0u);
  long copied = rows("SELECT DocID FROM RawtblDoc WHERE Project = 'Steel' AND Experiment = 'run1'");
  EXPECT_NE(copied, foreignId);
  EXPECT_EQ(rows("SELECT ParentID FROM tblDoc WHERE DocID = " + std::to_string(docId)), copied);
  // The unit was copied along with its one raw spectrum, not just as a row of its own.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets WHERE docId = " + std::to_string(copied)), 1);
  // Saved again: the unit copied before is the parent, and nothing more is copied.
  script.expectMsgBox("Saving data to foreign database", ui::vbOK);
  long again = save(reduced("DR2", foreign.get(), {spectrum().get()}).get());
  EXPECT_EQ(rows("SELECT ParentID FROM tblDoc WHERE DocID = " + std::to_string(again)), copied);
  // One raw unit in this file after two saves: the copy was found by its names and used again.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawtblDoc"), 1);
}

TEST_F(ReducedDocumentTest, ASavedDocumentLoadsBackWithEverythingBelowItsSpectra) {
  auto unit = rawUnit("Steel", "run1");
  auto s = analysedSpectrum();
  IDispatch* peak = peakOf(first.get(), 1);
  auto second = addSecondPeak();
  // Constraints are read back for fitted groups only.
  setMembers(first.get(), {{"WasFitted", Variant(true)},
                           {"Chisquare", Variant(1.5)},
                           {"NumIterations", Variant(12)},
                           {"CompositeArray", arrayOf({1, 2, 3, 4, 5, 6, 7, 8, 9})}});
  // The master is in the same group, so it is stored by its id and can be found again on loading.
  addConstraint(second.get(), peak, false);
  long docId = saveNoted(unit.get(), s.get());

  auto loaded = com::ComPtr<IDispatch>(
      callMethod(serializer.get(), "LoadDataUnit", {database(), Variant(docId), Variant()}).pdispVal);
  EXPECT_EQ(getProperty(loaded.get(), "DocID").toLong(), docId);
  EXPECT_EQ(getProperty(loaded.get(), "DocName").toString(), "DR1");
  EXPECT_EQ(getProperty(collection(loaded.get(), "Annotations"), "Count").toLong(), 1);
  ASSERT_EQ(spectrumCount(loaded.get()), 1);
  IDispatch* back = spectrumOf(loaded.get(), 1);
  // Saving put the ids into the objects and loading reads them from the rows, so both sides name
  // the same row.
  EXPECT_EQ(idOf(back), idOf(s.get()));
  EXPECT_EQ(getProperty(back, "Npts").toLong(), 20);
  EXPECT_EQ(getProperty(collection(back, "Annotations"), "Count").toLong(), 1);
  IDispatch* groups = collection(back, "CompositionGroups");
  ASSERT_EQ(getProperty(groups, "Count").toLong(), 2);
  IDispatch* group = getProperty(groups, "Item", {Variant(1)}).pdispVal;
  // Compared with the live group rather than with constants, which includes the computed area.
  for (const char* m : {"LowBEIndex", "MidBEIndex", "HighBEIndex", "BackgroundType", "MultFlag", "Area"})
    EXPECT_EQ(getProperty(group, m), getProperty(first.get(), m)) << m;
  ASSERT_EQ(getProperty(collection(group, "Peaks"), "Count").toLong(), 2);
  IDispatch* peakBack = peakOf(group, 1);
  IDispatch* secondBack = peakOf(group, 2);
  EXPECT_EQ(idOf(peakBack), idOf(peak));
  // Read by member name, so this closes the circle for members whose field is called something
  // else.
  for (const StoredValue& v : peakValues) EXPECT_EQ(getProperty(peakBack, v.member), v.value) << v.member;
  EXPECT_EQ(getProperty(collection(peakBack, "Annotations"), "Count").toLong(), 1);
  IDispatch* constraints = collection(secondBack, "Constraints");
  ASSERT_EQ(getProperty(constraints, "Count").toLong(), 1);
  IDispatch* constraint = getProperty(constraints, "Item", {Variant(1)}).pdispVal;
  // Identity, not equality: the master has to be the very peak object in the loaded group. A
  // separate copy with the same id would not follow changes to that peak.
  EXPECT_TRUE(com::isSameObject(getProperty(constraint, "MasterPeak").pdispVal, peakBack));
  EXPECT_EQ(getProperty(constraint, "ConstValue").toDouble(), 1.25);
}

}  // namespace
}  // namespace serialize::test
