// Raw units saved and loaded by a script client: serializer and documents created by
// ProgID, members called by name.
#include <sqlite3.h>

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#include "DocumentTestSupport.h"
#include "daotesting/Faults.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "interfaces/Spectrel.h"

namespace serialize::test {
namespace {

// Lets one list drive both directions: the values are put on an object by name and later compared
// with what was loaded.
struct Member {
  const char* name;
  Variant value;
};

// Values that differ from a new spectrum's own.
const Member spectrumMembers[] = {{"Name", Variant("C 1s")},
                                  {"Comment", Variant("it's \"quoted\"")},
                                  {"History", Variant("Smoothed")},
                                  {"SOperator", Variant("kim")},
                                  {"LowBe", Variant(280.5)},
                                  {"DBe", Variant(0.25)},
                                  {"StartTime", Variant::fromDate(45000.25)},
                                  {"EndTime", Variant::fromDate(45000.5)},
                                  {"Resolution", Variant(3)},
                                  {"XRayType", Variant("Al mono")},
                                  {"Xray", Variant(2)},
                                  {"GroupID", Variant(1207)},
                                  {"SpotSize", Variant(400)},
                                  {"Sig", Variant(true)},
                                  {"Dither", Variant(true)},
                                  {"Hlin", Variant(true)},
                                  {"NScans", Variant(12)},
                                  {"Method", Variant("Survey")},
                                  {"Template", Variant("T1")},
                                  {"ScriptLineNumber", Variant(17)},
                                  {"Tag", Variant("tagged")},
                                  {"IsScanned", Variant(true)},
                                  {"DwellMs", Variant(200)},
                                  {"FGeV", Variant(4.5)},
                                  {"DetWidth", Variant(6.5)},
                                  {"Cycle", Variant(3)},
                                  {"YOffset", Variant(1.5)},
                                  {"YScale", Variant(2.5)},
                                  {"BEShift", Variant(0.75)},
                                  {"SensFactorExp", Variant(0.6)},
                                  {"XShift", Variant(-0.5)},
                                  {"Region", Variant("C1s")},
                                  {"Recipe", Variant("R")},
                                  {"SatelliteSubtracted", Variant(true)},
                                  {"SpotType", Variant(2)}};

class RawUnitTest : public DocumentTest {
 protected:
  // With no spectrumId an empty Variant is passed, which loads all spectra of the unit.
  com::ComPtr<IDispatch> load(long docId, Variant spectrumId = Variant()) {
    return com::ComPtr<IDispatch>(
        callMethod(serializer.get(), "LoadRawUnit", {database(), Variant(docId), spectrumId}).pdispVal);
  }
  // A snapshot of the three tables a save may touch. Comparing it before and after shows whether a
  // failed save left any trace.
  std::string contents() { return tableContents(*db, {"RawtblDoc", "RawDataSets", "tblDoc"}); }
};

TEST_F(RawUnitTest, ASavedUnitLoadsBackFieldByField) {
  auto saved = spectrum();
  // One list both fills the spectrum and checks the loaded one, so a member that is saved but not
  // loaded, or the reverse, shows up under its name.
  for (const Member& m : spectrumMembers) putProperty(saved.get(), m.name, m.value);
  callMethod(getProperty(saved.get(), "Properties").pdispVal, "Add", {Variant("Color"), Variant(255)});
  auto doc = document({saved.get()});
  long docId = saveRaw(doc.get(), "Steel", "run1");
  // The save writes the key of the new row back into the caller's spectrum, and later tests rely
  // on that to find its row.
  EXPECT_GT(idOf(saved.get()), 0);
  auto loaded = load(docId);
  ASSERT_EQ(spectrumCount(loaded.get()), 1);
  IDispatch* back = spectrumOf(loaded.get(), 1);
  for (const Member& m : spectrumMembers) EXPECT_EQ(getProperty(back, m.name), m.value) << m.name;
  EXPECT_EQ(getProperty(back, "ID").toLong(), idOf(saved.get()));
  EXPECT_EQ(getProperty(back, "Npts").toLong(), 5);
  EXPECT_EQ(getProperty(back, "DPoint", {Variant(2)}).toLong(), 14);
  // Project and experiment were never set on the spectrum; they come from the names given to the
  // save.
  EXPECT_EQ(getProperty(back, "ProjectName").toString(), "Steel");
  EXPECT_EQ(getProperty(back, "ExperimentName").toString(), "run1");
  IDispatch* properties = getProperty(back, "Properties").pdispVal;
  EXPECT_EQ(getProperty(properties, "Item", {Variant("Color")}).toLong(), 255);
  EXPECT_EQ(getProperty(properties, "Item", {Variant("SrcEnergy")}).toLong(), 1487);
  // This looks at the saved object, not the loaded one: a successful save clears its dirty mark.
  EXPECT_EQ(getProperty(getProperty(saved.get(), "Properties").pdispVal, "Item", {Variant("isDirty")}).toBool(), false);
  EXPECT_EQ(getProperty(loaded.get(), "DocID").toLong(), docId);
  EXPECT_EQ(getProperty(loaded.get(), "DocDate").toDate(), 45001.5);
  EXPECT_EQ(getProperty(loaded.get(), "DocDescription").toString(), "the description");
  EXPECT_EQ(getProperty(loaded.get(), "DocPath").toString(), db->Name());
  IDispatch* docProperties = getProperty(loaded.get(), "Properties").pdispVal;
  EXPECT_EQ(getProperty(docProperties, "Item", {Variant("Project")}).toString(), "Steel");
  EXPECT_EQ(getProperty(docProperties, "Item", {Variant("Experiment")}).toString(), "run1");
  // The type is derived from the first spectrum's GroupID: 1207 modulo 100 is 7.
  EXPECT_EQ(getProperty(docProperties, "Item", {Variant("DocType")}).toLong(), 7);
  EXPECT_EQ(getProperty(docProperties, "Item", {Variant("ScriptCopyID")}).toString(), "-1");
}

TEST_F(RawUnitTest, EmptyTextsAreStoredAsTheirStandIns) {
  auto saved = spectrum();
  // Region is left empty, so the script line number stands in for it and the column receives "4"
  // as text.
  putProperty(saved.get(), "ScriptLineNumber", Variant(4));
  long docId = saveRaw(document({saved.get()}).get(), "P", "E");
  auto rs =
      db->OpenRecordset("SELECT History, region, Recipe, Tag FROM RawDataSets WHERE docId = " + std::to_string(docId));
  // Each column has its own rule for an empty text: History and Recipe get a fixed wording, region
  // borrows the line number, and Tag becomes Null.
  EXPECT_EQ(rs->Fields("History")->Value().toString(), "RawData");
  EXPECT_EQ(rs->Fields("region")->Value().toString(), "4");
  EXPECT_EQ(rs->Fields("Recipe")->Value().toString(), "Not Entered");
  EXPECT_TRUE(rs->Fields("Tag")->Value().isNull());
}

// A save of spectra a and b in one of the three modes, over a stored unit or none, with a
// legacy row of the same names present: which spectra are written and which rows the unit
// has afterwards (a written spectrum is no longer dirty). The names are given with other
// letters than stored; the latest stay.
struct SaveMode {
  const char* what;
  bool stored;
  bool appendOnly;
  bool givesSpectrum;  // b as the spectrum to append
  // Written and in the unit are separate questions. Appending b to a stored unit leaves a
  // unwritten, yet a's earlier row still belongs to the unit.
  bool aWritten;
  bool bWritten;
  bool aInUnit;
  bool bInUnit;
};

// An append without a spectrum writes no spectrum at all. On a stored unit both earlier rows
// remain; on a new one the unit ends up with no spectra.
const SaveMode saveModes[] = {
    {"WholeSaveOfAStoredUnit", true, false, false, true, true, true, true},
    {"AppendOfBToAStoredUnit", true, true, true, false, true, true, true},
    {"AppendWithoutASpectrumToAStoredUnit", true, true, false, false, false, true, true},
    {"WholeSaveOfANewUnit", false, false, false, true, true, true, true},
    {"AppendOfBToANewUnit", false, true, true, false, true, false, true},
    {"AppendWithoutASpectrumToANewUnit", false, true, false, false, false, false, false},
};

class RawSaveModeTest : public RawUnitTest, public ::testing::WithParamInterface<SaveMode> {};

TEST_P(RawSaveModeTest, WritesTheSpectraOfItsModeAndDropsLegacyRows) {
  const SaveMode& mode = GetParam();
  auto a = spectrum();
  auto b = spectrum();
  addProperty(a.get(), "isDirty", Variant(true));
  addProperty(b.get(), "isDirty", Variant(true));
  auto doc = document({a.get(), b.get()});
  // The project name holds an apostrophe, double quotes and brackets, all of which have meaning in
  // SQL, so a name pasted in unescaped would break the statements.
  long stored = mode.stored ? saveRaw(doc.get(), "Quote's \"[a]\"", "run1") : 0;
  // A legacy row has docId 0 and is tied to its unit only by the project and experiment names.
  addRow(*db, "RawDataSets",
         {{"docId", Variant(0)}, {"Project Name", Variant("Quote's \"[a]\"")}, {"experiment name", Variant("run1")}});
  long aStored = idOf(a.get()), bStored = idOf(b.get());
  // The first save has cleared the marks, so they are set again; otherwise a cleared mark below
  // would say nothing about the second save.
  for (IDispatch* s : {a.get(), b.get()})
    com::invokeByName(collection(s, "Properties"), "Item", DISPATCH_PROPERTYPUT, {Variant("isDirty"), Variant(true)});
  // The project differs from the stored one only in letter case and must find the same unit.
  // Variant::missing() stands for an optional argument left out by the caller.
  long docId = saveRaw(doc.get(), "QUOTE'S \"[A]\"", "run1", Variant(mode.appendOnly),
                       mode.givesSpectrum ? Variant(b.get()) : Variant::missing());
  if (mode.stored) {  // the same unit; rewritten spectra have new keys
    EXPECT_EQ(docId, stored);
    // A rewritten spectrum gets a new row, so a changed key is the evidence that it was written,
    // and an unchanged key that it was left alone.
    EXPECT_EQ(idOf(a.get()) != aStored, mode.aWritten);
    EXPECT_EQ(idOf(b.get()) != bStored, mode.bWritten);
  }
  EXPECT_EQ(!propertyOf(a.get(), "isDirty").toBool(), mode.aWritten);
  EXPECT_EQ(!propertyOf(b.get(), "isDirty").toBool(), mode.bWritten);
  std::string unitRows = "SELECT Count(*) FROM RawDataSets WHERE DocID = " + std::to_string(docId);
  // The row is looked up by the key the spectrum holds now, which also proves that the key in
  // memory matches the table.
  EXPECT_EQ(rows(unitRows + " AND ID = " + std::to_string(idOf(a.get()))), mode.aInUnit ? 1 : 0);
  EXPECT_EQ(rows(unitRows + " AND ID = " + std::to_string(idOf(b.get()))), mode.bInUnit ? 1 : 0);
  // The total leaves no room for the legacy row or for replaced rows. In the last mode it is 0:
  // the legacy row goes even though no spectrum is written.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets"), (mode.aInUnit ? 1 : 0) + (mode.bInUnit ? 1 : 0));
  // The unit itself is recorded in all modes, even when it holds no spectra.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawtblDoc"), 1);
  EXPECT_EQ(db->OpenRecordset("SELECT Project FROM RawtblDoc")->Fields(0L)->Value().toString(), "QUOTE'S \"[A]\"");
}

INSTANTIATE_TEST_SUITE_P(Modes, RawSaveModeTest, ::testing::ValuesIn(saveModes),
                         [](const auto& info) { return std::string(info.param.what); });

// The acquisition saves its live spectrum after every scan: each append replaces the
// spectrum's row by a new one with a new ID and leaves the unit's other rows as they are.
TEST_F(RawUnitTest, EachAppendGivesTheSpectrumANewRowAndLeavesTheOthers) {
  auto live = spectrum();
  auto other = spectrum();
  putProperty(live.get(), "Tag", Variant("first"));
  auto doc = document({other.get(), live.get()});
  const long docId = saveRaw(doc.get(), "P", "E");
  const long otherId = idOf(other.get());
  // Looks for the other spectrum under its original ID, so a row rewritten with a new key would
  // count as lost.
  const auto otherRow = [&] {
    return rows("SELECT Count(*) FROM RawDataSets WHERE DocID = " + std::to_string(docId) +
                " AND ID = " + std::to_string(otherId));
  };
  // Collects the IDs the live spectrum has had. The last entry is the row the next append must
  // replace.
  std::vector<long> ids{idOf(live.get())};
  for (int scans = 1; scans <= 3; ++scans) {
    putProperty(live.get(), "NScans", Variant(scans));
    // Clearing the tag half way shows that the new row is built from the spectrum as it is now,
    // not copied from the old row: save 1 stores "first", saves 2 and 3 store Null.
    if (scans == 2) putProperty(live.get(), "Tag", Variant(""));
    EXPECT_EQ(saveRaw(doc.get(), "P", "E", Variant(true), Variant(live.get())), docId);
    const long id = idOf(live.get());
    // Checked against the whole history, so an ID freed by a deleted row may not come back either.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << "a new ID at save " << scans;
    // The new ID is added to the list further down, so back() is still the previous one here.
    EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets WHERE ID = " + std::to_string(ids.back())), 0)
        << "the replaced row is gone";
    ids.push_back(id);
    auto row = db->OpenRecordset("SELECT NumScans, Tag FROM RawDataSets WHERE ID = " + std::to_string(id));
    ASSERT_FALSE(row->Eof()) << scans;
    EXPECT_EQ(row->Fields("NumScans")->Value().toLong(), scans);
    EXPECT_EQ(row->Fields("Tag")->Value().isNull(), scans >= 2) << scans;
    EXPECT_EQ(otherRow(), 1) << scans;
  }
  // Three appends must not pile up rows: one for the live spectrum and one for the other.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets"), 2);
  EXPECT_EQ(idOf(other.get()), otherId);
}

TEST_F(RawUnitTest, DuplicateUnitsAndLegacyRowsCollapseIntoTheSavedOne) {
  // The two units differ only in the case of "Steel" and count as the same. The one added first is
  // kept, and its ID is what the save returns.
  long first = addRow(*db, "RawtblDoc", {{"Project", Variant("Steel")}, {"Experiment", Variant("run1")}}, "DocID");
  long duplicate = addRow(*db, "RawtblDoc", {{"Project", Variant("steel")}, {"Experiment", Variant("run1")}}, "DocID");
  addRow(*db, "RawDataSets", {{"docId", Variant(duplicate)}});
  addRow(*db, "RawDataSets",
         {{"docId", Variant(0)}, {"Project Name", Variant("Steel")}, {"experiment name", Variant("run1")}});
  // A reduced document refers to the duplicate. When that unit goes, the reference has to be moved
  // to the kept one, or the document would lose its parent.
  long reduced = addRow(*db, "tblDoc", {{"ParentID", Variant(duplicate)}}, "DocID");
  EXPECT_EQ(saveRaw(document({spectrum().get()}).get(), "Steel", "run1"), first);
  EXPECT_EQ(rows("SELECT Count(*) FROM RawtblDoc"), 1);
  // The duplicate's spectrum and the legacy row are both gone; the one row left is the spectrum
  // just saved.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets"), 1);
  EXPECT_EQ(rows("SELECT ParentID FROM tblDoc WHERE DocID = " + std::to_string(reduced)), first);
}

TEST_F(RawUnitTest, TheUnitTypeIsTheGroupGivenOrTheFirstGroupModuloAHundred) {
  auto s = spectrum();
  putProperty(s.get(), "GroupID", Variant(1207));
  auto doc = document({s.get()});
  saveRaw(doc.get(), "P", "E");
  EXPECT_EQ(rows("SELECT DocType FROM RawtblDoc"), 7);
  // A group that is given wins over the spectra: 42 is stored although the first GroupID would
  // yield 7.
  saveRaw(doc.get(), "P", "E", Variant(false), Variant::missing(), Variant(42));
  EXPECT_EQ(rows("SELECT DocType FROM RawtblDoc"), 42);
  // Without spectra there is no first group, so the type falls back to 0. All three saves name the
  // same unit, so there is one row to read each time.
  saveRaw(document({}).get(), "P", "E");
  EXPECT_EQ(rows("SELECT DocType FROM RawtblDoc"), 0);
}

TEST_F(RawUnitTest, OnlyTheNamedSpectrumLoadsWhenOneIsAsked) {
  auto a = spectrum();
  auto b = spectrum();
  long docId = saveRaw(document({a.get(), b.get()}).get(), "P", "E");
  std::string bId = std::to_string(idOf(b.get()));
  struct Case {
    Variant id;
    long expected;
  };
  // Empty, Null and text that is not a number mean no choice, so both spectra load. A number
  // selects by ID, also when given as text, and an unknown ID selects nothing instead of falling
  // back to all.
  const Case cases[] = {{Variant(), 2},    {Variant::null(), 2},        {Variant("x"), 2},
                        {Variant(bId), 1}, {Variant(idOf(b.get())), 1}, {Variant(999999), 0}};
  for (const Case& c : cases) EXPECT_EQ(spectrumCount(load(docId, c.id).get()), c.expected);
  EXPECT_EQ(idOf(spectrumOf(load(docId, Variant(bId)).get(), 1)), idOf(b.get()));
  // An unknown unit is not an error: the caller gets a document without spectra and with an empty
  // name.
  auto none = load(docId + 100);
  EXPECT_EQ(spectrumCount(none.get()), 0);
  EXPECT_EQ(getProperty(none.get(), "DocName").toString(), "");
}

TEST_F(RawUnitTest, DocumentAnnotationsLoadHiddenWithTheUnit) {
  long docId = saveRaw(document({spectrum().get()}).get(), "P", "E");
  addRow(*db, "Annotations",
         {{"Parent", Variant(docId)},
          {"Annotationtype", Variant(2)},
          {"BeCoord", Variant(284.5)},
          {"YCoord", Variant(1000)},
          {"XOffset", Variant(1.5)},
          {"YOffset", Variant(-20)},
          {"Angle", Variant(90)},
          {"FontName", Variant("Arial")},
          {"Color", Variant(255)},
          {"Pitch", Variant(9)},
          {"FontSize", Variant(12)},
          {"Alignment", Variant(2)},
          {"Attrib", Variant(1)}},
         "annotationid");
  // This row of type 0 belongs to the same document but is not loaded, so the count below stays at
  // 1.
  addRow(*db, "Annotations", {{"Parent", Variant(docId)}, {"Annotationtype", Variant(0)}}, "annotationid");
  auto loaded = load(docId);
  IDispatch* annotations = getProperty(loaded.get(), "Annotations").pdispVal;
  ASSERT_EQ(getProperty(annotations, "Count").toLong(), 1);
  IDispatch* a = getProperty(annotations, "Item", {Variant(1)}).pdispVal;
  // Names differ between table and object: the column Attrib comes back as Attribute. Caption was
  // not stored and arrives as an empty text.
  const Member expected[] = {{"BeCoord", Variant(284.5)}, {"YCoord", Variant(1000)}, {"XOffset", Variant(1.5)},
                             {"YOffset", Variant(-20)},   {"Angle", Variant(90)},    {"FontName", Variant("Arial")},
                             {"Color", Variant(255)},     {"FontSize", Variant(12)}, {"Alignment", Variant(2)},
                             {"Attribute", Variant(1)},   {"Caption", Variant("")},  {"ParentObjectType", Variant(2)},
                             {"Visible", Variant(false)}};
  for (const Member& m : expected) EXPECT_EQ(getProperty(a, m.name), m.value) << m.name;
}

// The disk fails at each write in turn: a failed save leaves the file and the spectra as
// they were; the earlier version still loads.
TEST_F(RawUnitTest, ASaveThatFailsPartWayLeavesThePreviousVersion) {
  auto a = spectrum();
  auto doc = document({a.get(), spectrum().get()});
  long docId = saveRaw(doc.get(), "Steel", "run1");
  addRow(*db, "RawDataSets",
         {{"docId", Variant(0)}, {"Project Name", Variant("Steel")}, {"experiment name", Variant("run1")}});
  std::string before = contents();
  int failures = 0;
  // The loop has no bound of its own. Each round lets one more write succeed, and once nth exceeds
  // the number of writes a save needs, the save goes through and errorOf returns 0.
  for (int nth = 1;; ++nth) {
    long idBefore = idOf(a.get());
    dao::injectFault(dao::Fault::Write, nth, SQLITE_IOERR);
    if (errorOf([&] { saveRaw(doc.get(), "Steel", "run1"); }) == 0) break;
    ++failures;
    // The fault is removed before the checks, so that reading the tables and loading the unit run
    // on a working disk.
    dao::clearFault();
    ASSERT_EQ(contents(), before) << "failure at write " << nth;
    // The ID in memory must not run ahead of the file: a spectrum holding the key of a row that
    // was rolled back would point nowhere.
    ASSERT_EQ(idOf(a.get()), idBefore);
    ASSERT_EQ(spectrumCount(load(docId).get()), 2);
  }
  // Guards the test itself: with too few failures the loop would have ended before reaching the
  // later steps of a save.
  EXPECT_GT(failures, 3);
  // The save that finally succeeds does change the tables: the spectra get new keys and the legacy
  // row disappears.
  EXPECT_NE(contents(), before);
}

TEST_F(RawUnitTest, ASpectrumThatCannotBePackedFailsTheSaveAndKeepsTheOldRows) {
  long docId = saveRaw(document({spectrum().get(), spectrum().get()}).get(), "P", "E");
  std::string before = contents();
  // A whole save would replace both stored spectra by this one. The error must therefore undo, or
  // come before, the removal of the old rows.
  EXPECT_THROW(saveRaw(document({spectrum({7}).get()}).get(), "P", "E"), com::ComError);
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(spectrumCount(load(docId).get()), 2);
}

// Two programs save the same unit over and over, each through an engine of its own: every
// save replaces the whole unit, so one unit with one document's spectra remains.
TEST_F(RawUnitTest, TwoProcessesSavingOneUnitLeaveOneWholeUnit) {
  // Closed before forking because an open SQLite connection must not be carried into a child
  // process.
  db->Close();
  auto saveInChild = [&](int spectra) {
    pid_t pid = fork();
    if (pid == 0) {
      long error = errorOf([&] {
        dao::DBEngine own;
        // The two savers will meet each other's locks; with retries a save waits for its turn
        // instead of failing at once.
        own.SetOption(dao::dbLockRetry, Variant(600));
        // This assigns the child's own copy of db, since memory is separate after fork. The
        // helpers that use the member thus work on the child's engine, and the parent's db is
        // untouched.
        db = own.OpenDatabase(path("VornTemplate.mdb"));
        auto doc = document({});
        for (int i = 0; i < spectra; ++i)
          callMethod(getProperty(doc.get(), "Datasets").pdispVal, "Add", {Variant(spectrum().get())});
        for (int round = 0; round < 5; ++round) saveRaw(doc.get(), "P", "E");
      });
      // _exit ends the child here without exit handlers, so it never returns into the test runner
      // and reports results a second time.
      _exit(static_cast<int>(error % 256));
    }
    return pid;
  };
  // Both children are started before either is waited for; otherwise the saves would run one after
  // the other and never compete.
  pid_t first = saveInChild(2);
  pid_t second = saveInChild(3);
  for (pid_t pid : {first, second}) {
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED comes first because the exit status has meaning only if the child was not ended by
    // a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  db = engine.OpenDatabase(path("VornTemplate.mdb"));
  EXPECT_EQ(rows("SELECT Count(*) FROM RawtblDoc"), 1);
  long spectra = rows("SELECT Count(*) FROM RawDataSets");
  // Whichever program saved last decides the number, 2 or 3. A count of 5 would mean that the
  // spectra of both had been mixed.
  EXPECT_TRUE(spectra == 2 || spectra == 3) << spectra;
  // Counts rows that belong to another unit than the remaining one, which a half-finished
  // replacement would leave behind.
  EXPECT_EQ(
      rows("SELECT Count(*) FROM RawDataSets WHERE docId <> " + std::to_string(rows("SELECT DocID FROM RawtblDoc"))),
      0);
}

}  // namespace
}  // namespace serialize::test
