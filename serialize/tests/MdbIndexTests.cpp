// The index as its clients reach it: created by ProgID, members called by name, events
// answered by a sink.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "serializetesting/LegacyDatabase.h"
#include "schema/MdbUtils.h"
#include "schema/SchemaMaintenance.h"
#include "SchemaTestSupport.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "interfaces/Serdalon.h"

namespace serialize::test {
namespace {

using com::callMethod;
using com::getProperty;
using com::Variant;

// Answers OnUpdateDb, counting the questions and refusing when told to.
class UpdateSink : public com::Object<com::Dual<__MdbIndex>> {
 public:
  // Called by the index before it upgrades a file.
  HRESULT OnUpdateDb(Database* db, BSTR msg, VARIANT_BOOL* abort) override {
    ++asked;
    // The text is copied because the string belongs to the caller and may be gone when the test
    // looks at it.
    message = com::view(msg);
    sawDatabase = db != nullptr;
    // The flag is written only to refuse; otherwise the caller's own initial value stands, as with
    // a handler that ignores the argument.
    if (refuse) *abort = VARIANT_TRUE;
    return S_OK;
  }
  int asked = 0;
  bool refuse = false;
  bool sawDatabase = false;
  std::string message;
};

// Rows are written through db, then the file is scanned by an index with the sink attached. Tests
// close db before scanning, and reopen the file when they need to see what the scan left in it.
class IndexTest : public SchemaTest {
 protected:
  void SetUp() override {
    db = delivered("VornTemplate.mdb");
    com::ComPtr<IConnectionPointContainer> container = index.query<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    // The sink is attached before any scan, because the question about an upgrade is asked during
    // the scan. The cookie is kept for tests that detach the sink again.
    ASSERT_EQ(container->FindConnectionPoint(DIID___MdbIndex, point.out()), S_OK);
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink.get()), &cookie), S_OK);
  }

  long addUnit(const char* project, const char* experiment) {
    return add("RawtblDoc",
               {{"Project", Variant(project)},
                {"Experiment", Variant(experiment)},
                {"DocDate", Variant::fromDate(45000)},
                {"DocType", Variant(3)}},
               "DocID");
  }
  // The document's own project and experiment are fixed, whatever the unit's are; it belongs to
  // the unit through ParentID.
  long addDocument(long unit, const char* name) {
    return add("tblDoc",
               {{"ParentID", Variant(unit)},
                {"DocName", Variant(name)},
                {"Project", Variant("P")},
                {"Experiment", Variant("E")}},
               "DocID");
  }
  // Raw spectra refer to a unit and reduced ones to a document, so doc must be an id of the
  // matching table. The numeric fields are filled because a row without them makes the scan fail,
  // which AScanOfOneExperimentHoldsOnlyItsUnitsWhole uses on purpose.
  long addSpectrum(bool raw, long doc, Variant name, Variant region = Variant::null()) {
    return add(raw ? "RawDataSets" : "DataSets", {{"docId", Variant(doc)},
                                                  {"name", name},
                                                  {"region", region},
                                                  {"lbe", Variant(100.0)},
                                                  {"ww", Variant(20.0)},
                                                  {"NumScans", Variant(2)},
                                                  {"npts", Variant(201)}});
  }
  long add(const std::string& table, std::initializer_list<std::pair<const char*, Variant>> values,
           const char* key = "ID") {
    return addRow(*db, table, values, key);
  }

  void scan() { callMethod(index.get(), "ScanFile", {path("VornTemplate.mdb")}); }
  // One experiment indexed on the database as a client has it open.
  void scanExperiment(IDispatch* target, bool exclusive = false) {
    // The index gets a connection opened by the client, not a path. With exclusive set, no second
    // connection to the file is possible while the scan runs.
    auto opened = engine.OpenDatabase(path("VornTemplate.mdb"), exclusive);
    callMethod(target, "ScanExperiment",
               {Variant(static_cast<IDispatch*>(dao::automationOf(opened).get())), Variant("P"), Variant("E")});
    opened->Close();
  }
  // The pointer is borrowed from the index and must not be used once the index is gone.
  IDispatch* units() { return getProperty(index.get(), "RawDocuments").pdispVal; }
  static std::string text(IDispatch* object, const char* property) { return getProperty(object, property).toString(); }
  static long number(IDispatch* object, const char* property) { return getProperty(object, property).toLong(); }

  std::shared_ptr<dao::Database> db;
  com::ComPtr<IDispatch> index = com::createObject<IDispatch>("Serdalon.MdbIndex");
  com::ComPtr<UpdateSink> sink = com::make<UpdateSink>();
  com::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
};

TEST_F(IndexTest, AnEmptyDatabaseWithoutVersionIsAskedAboutAndBecomes203) {
  // Without this property the file has no version, so even an empty database counts as one to
  // upgrade.
  db->Properties().Delete("CorvaneDataVersion");
  db->Close();
  scan();
  EXPECT_EQ(sink->asked, 1);
  EXPECT_TRUE(sink->sawDatabase);
  EXPECT_EQ(sink->message, "The database '" + path("VornTemplate.mdb") +
                               "' is about to be updated.Some fields will be added to the tables, and spectra "
                               "marked obsolete will be removed.");
  // The question was not refused, so the scan went on and found no units.
  EXPECT_EQ(number(units(), "Count"), 0);
  EXPECT_EQ(text(index.get(), "FileName"), path("VornTemplate.mdb"));
  // The version is read from the file through a new connection, to show that the upgrade was
  // stored.
  auto again = engine.OpenDatabase(path("VornTemplate.mdb"));
  std::string version;
  ASSERT_TRUE(ReadDataVersionText(*again, version));
  EXPECT_EQ(version, "2.0.3");
}

// The template is delivered with the current version, so nothing is left to ask about.
TEST_F(IndexTest, ACurrentDatabaseIsNotAskedAbout) {
  db->Close();
  scan();
  EXPECT_EQ(sink->asked, 0);
}

TEST_F(IndexTest, SpectraAreNamedByNameRegionOrPosition) {
  long unit = addUnit("P", "E");
  struct Case {
    Variant name, region;
    const char* expected;
  };
  // A Null name falls back to the region and then to the position: the first row becomes
  // "Region1", the second takes its region "3", and the third, at position 3, also becomes
  // "Region3". The number "5" as a name gives "Region5". An empty name is not Null and stays empty
  // in spite of its region, and a real name wins over the region.
  const Case cases[] = {{Variant::null(), Variant::null(), "Region1"},
                        {Variant::null(), Variant("3"), "Region3"},
                        {Variant::null(), Variant::null(), "Region3"},
                        {Variant("5"), Variant::null(), "Region5"},
                        {Variant(""), Variant("x"), ""},
                        {Variant("C 1s"), Variant("7"), "C 1s"}};
  for (const Case& c : cases) addSpectrum(true, unit, c.name, c.region);
  db->Close();
  scan();
  // Items count from 1, hence the i + 1 below against cases[i].
  IDispatch* spectra = getProperty(getProperty(units(), "Item", {1}).pdispVal, "Spectra").pdispVal;
  ASSERT_EQ(number(spectra, "Count"), 6);
  for (long i = 0; i < 6; ++i)
    EXPECT_EQ(text(getProperty(spectra, "Item", {i + 1}).pdispVal, "SpectrumName"), cases[i].expected) << i;
}

TEST_F(IndexTest, SpectraOfEqualNamesAreAllKeptAndTheFirstIsFoundByName) {
  long unit = addUnit("P", "E");
  long first = addSpectrum(true, unit, Variant("C 1s"));
  // Equal to the first but for letter case, so the two share one key in a lookup by name.
  addSpectrum(true, unit, Variant("c 1S"));
  db->Close();
  scan();
  IDispatch* spectra = getProperty(getProperty(units(), "Item", {1}).pdispVal, "Spectra").pdispVal;
  EXPECT_EQ(number(spectra, "Count"), 2);
  // The lookup ignores case, and the spelling asked for is neither of the stored ones, so the
  // first row added must win.
  EXPECT_EQ(number(getProperty(spectra, "Item", {"C 1S"}).pdispVal, "id"), first);
}

TEST_F(IndexTest, DocumentsWhoseNamesDifferOnlyInCaseAreBothIndexed) {
  long unit = addUnit("P", "E");
  long fit = addDocument(unit, "Fit");
  long other = addDocument(unit, "FIT");
  db->Close();
  scan();
  IDispatch* children = getProperty(getProperty(units(), "Item", {1}).pdispVal, "Children").pdispVal;
  // Both must be counted: a collection keyed by name alone would drop the second or fail on it.
  EXPECT_EQ(number(children, "Count"), 2);
  EXPECT_EQ(number(getProperty(children, "Item", {"fit"}).pdispVal, "id"), fit) << "the first by its name";
  // The second document cannot be reached by name, but its id still finds it.
  EXPECT_EQ(text(callMethod(index.get(), "LookupDatasetUnitById", {other}).pdispVal, "DocName"), "FIT");
}

TEST_F(IndexTest, LookupsByIdHoldTheIdsOfTheirOwnTable) {
  long unit = addUnit("P", "E");
  long raw = addSpectrum(true, unit, Variant("C 1s"));
  long doc = addDocument(unit, "Fit");
  long reduced = addSpectrum(false, doc, Variant("C 1s"));
  // A second spectrum in the same document, so that the count of 2 further down shows the document
  // holding all its spectra.
  addSpectrum(false, doc, Variant("O 1s"));
  db->Close();
  scan();
  Variant rawSpectrum = callMethod(index.get(), "LookupRawSpectrumById", {raw});
  EXPECT_EQ(number(rawSpectrum.pdispVal, "docId"), unit);
  // A raw spectrum has no reduced document above it, so this parent is null and not an error.
  EXPECT_EQ(getProperty(rawSpectrum.pdispVal, "ParentDataUnit").pdispVal, nullptr);
  Variant reducedSpectrum = callMethod(index.get(), "LookupDocSpectrumById", {reduced});
  Variant document = callMethod(index.get(), "LookupDatasetUnitById", {doc});
  // Compared as objects, not by id: the spectrum and its document must lead to the very same unit
  // in the index.
  EXPECT_TRUE(com::isSameObject(getProperty(reducedSpectrum.pdispVal, "ParentRawDataUnit").pdispVal,
                                getProperty(document.pdispVal, "parent").pdispVal));
  EXPECT_TRUE(com::isSameObject(callMethod(index.get(), "LookupRawDatasetUnitById", {unit}).pdispVal,
                                getProperty(units(), "Item", {1}).pdispVal));
  EXPECT_EQ(number(getProperty(document.pdispVal, "Spectra").pdispVal, "Count"), 2);
  // The two tables number their rows independently. If the ids happen to be equal, the lookup
  // finds the raw spectrum rightly and there is nothing to test.
  if (reduced != raw) {
    try {
      callMethod(index.get(), "LookupRawSpectrumById", {reduced});
      ADD_FAILURE() << "a reduced spectrum's id found among the raw spectra";
    } catch (const com::ComError& e) { EXPECT_EQ(e.vbNumber(), 5); }
  }
}

TEST_F(IndexTest, UnitsComeInProjectExperimentAndIdOrder) {
  // Added in an order that is neither the expected one nor its reverse, so the sorting must come
  // from the scan. The letters joined below give AE, AZ, BE.
  addUnit("B", "E");
  addUnit("A", "Z");
  addUnit("A", "E");
  db->Close();
  scan();
  std::vector<std::string> order;
  for (long i = 1; i <= number(units(), "Count"); ++i) {
    IDispatch* unit = getProperty(units(), "Item", {i}).pdispVal;
    order.push_back(text(unit, "Project") + text(unit, "Experiment"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"AE", "AZ", "BE"}));
  EXPECT_NE(callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {"A", "Z"}).pdispVal, nullptr);
  // This lookup respects letter case, unlike the lookups by name within a unit.
  EXPECT_EQ(callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {"a", "Z"}).pdispVal, nullptr);
}

// A scan of one experiment holds that experiment's units whole and reads no other unit's rows:
// a damaged spectrum elsewhere, which fails a scan of the file, goes unread.
TEST_F(IndexTest, AScanOfOneExperimentHoldsOnlyItsUnitsWhole) {
  addSpectrum(true, addUnit("A", "E"), Variant("C 1s"));
  long unit = addUnit("P", "E");
  long raw = addSpectrum(true, unit, Variant("C 1s"));
  long doc = addDocument(unit, "Fit");
  long reduced = addSpectrum(false, doc, Variant("O 1s"));
  // Differs from the wanted unit in case only. The scan picks it up too, while the lookup by names
  // keeps the two apart.
  long otherCase = addUnit("p", "e");
  // Only the document and the name are given; the missing numbers make reading this row fail.
  add("RawDataSets", {{"docId", Variant(addUnit("Q", "E"))}, {"name", Variant("broken")}});
  db->Close();
  // Shows first that the damaged row really fails a full scan, or the success below would mean
  // nothing. It uses an index of its own because one index takes only one scan.
  EXPECT_THROW(
      callMethod(com::createObject<IDispatch>("Serdalon.MdbIndex").get(), "ScanFile", {path("VornTemplate.mdb")}),
      com::ComError);
  scanExperiment(index.get());
  EXPECT_EQ(text(index.get(), "FileName"), path("VornTemplate.mdb"));
  ASSERT_EQ(number(units(), "Count"), 2) << "the units of the project and experiment in any letter case";
  IDispatch* found = callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {"P", "E"}).pdispVal;
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(number(found, "id"), unit);
  EXPECT_EQ(number(callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {"p", "e"}).pdispVal, "id"), otherCase);
  // The intact unit of the other project is absent as well, so the scan skipped it rather than
  // merely surviving the damaged one.
  EXPECT_EQ(callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {"A", "E"}).pdispVal, nullptr);
  EXPECT_EQ(number(callMethod(index.get(), "LookupRawSpectrumById", {raw}).pdispVal, "docId"), unit);
  EXPECT_EQ(number(callMethod(index.get(), "LookupDocSpectrumById", {reduced}).pdispVal, "docId"), doc);
  EXPECT_EQ(text(callMethod(index.get(), "LookupDatasetUnitById", {doc}).pdispVal, "DocName"), "Fit");
  EXPECT_EQ(sink->asked, 0);
}

// Rows to repair are found by a pass over every spectrum: a scan of one experiment leaves them
// to the next scan of the file.
TEST_F(IndexTest, AScanOfOneExperimentLeavesRowRepairsToAScanOfTheFile) {
  addUnit("P", "E");
  const long unit = addUnit("Q", "E");
  db->Close();
  scanExperiment(index.get());
  auto d = engine.OpenDatabase(path("VornTemplate.mdb"));
  // The Null shift is the damage: a row that needs repair in a file whose tables are all in order.
  d->Execute("INSERT INTO RawDataSets (DocID, BeShift, lbe, ww, NumScans, npts) VALUES (" + std::to_string(unit) +
             ", Null, 100, 20, 2, 201);");
  // Both conditions must hold for the test to mean anything: something needs repair, and it is the
  // rows and not the schema, which a scan of one experiment would upgrade.
  ASSERT_TRUE(UpgradeNeeded(*d));
  ASSERT_FALSE(SchemaUpgradeNeeded(*d));
  d->Close();
  // A new index for each scan, since one that already holds units cannot be scanned into again.
  scanExperiment(com::createObject<IDispatch>("Serdalon.MdbIndex").get());
  EXPECT_TRUE(UpgradeNeeded(*engine.OpenDatabase(path("VornTemplate.mdb")))) << "left as it was";
  callMethod(com::createObject<IDispatch>("Serdalon.MdbIndex").get(), "ScanFile", {path("VornTemplate.mdb")});
  EXPECT_FALSE(UpgradeNeeded(*engine.OpenDatabase(path("VornTemplate.mdb")))) << "repaired";
}

// A current database is read on the client's connection only: the client may even hold it alone.
TEST_F(IndexTest, AScanOfOneExperimentOfACurrentDatabaseOpensNothingOfItsOwn) {
  const long unit = addUnit("P", "E");
  db->Close();
  // The connection is exclusive, so any attempt of the index to open the file itself would fail
  // the scan.
  scanExperiment(index.get(), true);
  ASSERT_EQ(number(units(), "Count"), 1);
  EXPECT_EQ(number(callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {"P", "E"}).pdispVal, "id"), unit);
  EXPECT_EQ(sink->asked, 0);
}

TEST_F(IndexTest, AScanOfOneExperimentUpgradesAnOlderDatabaseAfterAsking) {
  addUnit("P", "E");
  // One step below the current 2.0.3, enough to require an upgrade while the tables are already
  // complete.
  WriteDataVersion(*db, {2, 0, 2});
  db->Close();
  scanExperiment(index.get());
  EXPECT_EQ(sink->asked, 1);
  EXPECT_EQ(number(units(), "Count"), 1);
  // Checked on a new connection: the version must be in the file and not only in the index.
  EXPECT_TRUE(IsDataVersionCurrent(*engine.OpenDatabase(path("VornTemplate.mdb"))));
}

std::string contents(const std::string& file) {
  // Opened as binary so that the bytes are compared unchanged. A file that cannot be opened gives
  // an empty string.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes of the file and of its write-ahead log: a connection held open keeps whatever a
// scan writes in the log.
std::string writtenTo(const std::string& file) {
  // The error code keeps a missing log from throwing; no log counts as length 0. Only the log's
  // length is compared, not its bytes.
  std::error_code missing;
  const auto logged = std::filesystem::file_size(file + "-wal", missing);
  return contents(file) + "|log " + std::to_string(missing ? 0 : logged);
}

TEST_F(IndexTest, ACurrentDatabaseIsOnlyReadByTheScan) {
  addSpectrum(true, addUnit("P", "E"), Variant("C 1s"));
  db->Close();
  // The first scan may still write to the file; the state to be preserved is recorded only after
  // it.
  scan();
  const std::string file = path("VornTemplate.mdb");
  // Held open until the end, because closing the last connection would move the log into the file
  // and hide where a write went.
  auto held = engine.OpenDatabase(file);
  ASSERT_FALSE(UpgradeNeeded(*held));
  const std::string before = writtenTo(file);
  const auto modified = std::filesystem::last_write_time(file);
  auto again = com::createObject<IDispatch>("Serdalon.MdbIndex");
  callMethod(again.get(), "ScanFile", {file});
  EXPECT_EQ(writtenTo(file), before);
  // The time catches a rewrite with the same bytes, which the comparison above would miss.
  EXPECT_EQ(std::filesystem::last_write_time(file), modified);
  EXPECT_EQ(number(getProperty(again.get(), "RawDocuments").pdispVal, "Count"), 1);
  EXPECT_EQ(sink->asked, 0);
}

// A spectrum row of the document, project and charge shift given as SQL values.
std::string spectrumRow(const char* table, const std::string& doc, const char* project, const char* shift) {
  // The values go into the statement as they are, so a text needs its own quotes, as in "'L'",
  // while Null and numbers are given bare.
  return std::string("INSERT INTO ") + table +
         " (DocID, [Project Name], [Experiment Name], DocDate, GroupID, BeShift, lbe, ww, NumScans, npts) VALUES (" +
         doc + ", " + project + ", 'X', 10, 205, " + shift + ", 100, 20, 2, 201);";
}

// The id of a new raw unit, as SQL.
std::string unitOf(dao::Database& d) {
  // Rows placed under an existing unit are sound in that respect, so a case that uses this has
  // only the damage it names.
  return std::to_string(addRow(d, "RawtblDoc",
                               {{"Project", Variant("P")},
                                {"Experiment", Variant("X")},
                                {"DocDate", Variant::fromDate(45000)},
                                {"DocType", Variant(3)}},
                               "DocID"));
}

// A current database that an older program or a lost change left with something to upgrade
// or repair is upgraded and repaired by the scan as before, without asking.
TEST_F(IndexTest, ACurrentDatabaseWithSomethingToRepairIsRepairedByTheScan) {
  db->Close();
  using Check = std::function<bool(dao::Database&)>;
  // Builds a check that holds when the query counts no rows, so the query has to select the
  // damaged rows.
  auto none = [this](const char* sql) { return [this, sql](dao::Database& d) { return count(d, sql) == 0; }; };
  // The damage must make UpgradeNeeded true and repaired false; one scan must then turn both
  // round.
  struct Case {
    const char* what;
    std::function<void(dao::Database&)> damage;
    Check repaired;
  };
  const Case cases[] = {
      {"an older version",
       [](dao::Database& d) {
         WriteDataVersion(d, {2, 0, 2});
       },
       IsDataVersionCurrent},
      {"an acquired spectrum of no unit",
       [](dao::Database& d) { d.Execute(spectrumRow("RawDataSets", "0", "'L'", "0")); },
       none("SELECT Count(*) FROM RawDataSets WHERE DocID = 0")},
      {"a reduced spectrum of no document",
       [](dao::Database& d) { d.Execute(spectrumRow("DataSets", "Null", "'L'", "0")); },
       none("SELECT Count(*) FROM DataSets WHERE DocID Is Null")},
      {"a project name with blanks around it",
       [](dao::Database& d) { d.Execute(spectrumRow("RawDataSets", unitOf(d), "' P '", "0")); },
       none("SELECT Count(*) FROM RawDataSets WHERE [Project Name] = ' P '")},
      {"a Null charge shift", [](dao::Database& d) { d.Execute(spectrumRow("RawDataSets", unitOf(d), "'P'", "Null")); },
       none("SELECT Count(*) FROM RawDataSets WHERE BeShift Is Null")},
      {"the relation of documents and spectra dropped",
       [](dao::Database& d) { d.Relations().Delete("TblDocDatasets"); },
       [](dao::Database& d) { return HasRelation(d, "TblDocDatasets", "TblDoc", "Datasets", "DocId", "DocId"); }},
      {"a field of the documents dropped",
       [](dao::Database& d) { d.TableDefs("tblDoc")->Fields().Delete("PropertyList"); },
       [](dao::Database& d) { return d.TableDefs("tblDoc")->Fields().find("PropertyList") != nullptr; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = path("case" + std::to_string(++n) + ".mdb");
    // Each case works on its own copy of the template, so the damage of one cannot trigger or hide
    // the repair of another.
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", file);
    auto scanOnce = [&] { callMethod(com::createObject<IDispatch>("Serdalon.MdbIndex").get(), "ScanFile", {file}); };
    // Brings the copy fully up to date, so that the need for an upgrade found below comes from the
    // damage alone.
    scanOnce();
    {
      auto d = engine.OpenDatabase(file);
      ASSERT_FALSE(UpgradeNeeded(*d)) << c.what;
      c.damage(*d);
      // Checked before the scan: damage that went unnoticed, or a check that already held, would
      // let the case pass without any repair.
      EXPECT_TRUE(UpgradeNeeded(*d)) << c.what;
      EXPECT_FALSE(c.repaired(*d)) << c.what;
      // Closed so that the scan works on the file without this connection.
      d->Close();
    }
    scanOnce();
    auto d = engine.OpenDatabase(file);
    EXPECT_TRUE(c.repaired(*d)) << c.what;
    EXPECT_FALSE(UpgradeNeeded(*d)) << c.what;
  }
}

TEST_F(IndexTest, ARefusedUpgradeLeavesTheFileAndTheIndexAlone) {
  db->Close();
  auto legacy = fromDdl("legacy.mdb", legacyDatabaseDdl());
  legacy->Close();
  std::string before = contents(path("legacy.mdb"));
  // The sink answers the question with a refusal, which must end the scan quietly: callMethod
  // raises no error here.
  sink->refuse = true;
  callMethod(index.get(), "ScanFile", {path("legacy.mdb")});
  EXPECT_EQ(sink->asked, 1);
  // Byte for byte the same, so nothing was written before the question was asked.
  EXPECT_EQ(contents(path("legacy.mdb")), before);
  EXPECT_EQ(number(units(), "Count"), 0);
  // The name stays empty, which tells a client that no file was indexed.
  EXPECT_EQ(text(index.get(), "FileName"), "");
}

TEST_F(IndexTest, ALegacyDatabaseIsRepairedAndIndexed) {
  db->Close();
  fromDdl("legacy.mdb", legacyDatabaseDdl())->Close();
  callMethod(index.get(), "ScanFile", {path("legacy.mdb")});
  auto repaired = engine.OpenDatabase(path("legacy.mdb"));
  EXPECT_TRUE(IsDataVersionCurrent(*repaired));
  // The legacy file holds several units named P and E. With the sink agreeing, they are merged and
  // one unit collects their documents and spectra.
  IDispatch* unit = callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {"P", "E"}).pdispVal;
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(number(getProperty(unit, "Children").pdispVal, "Count"), 2) << "the duplicate unit's document moved";
  EXPECT_EQ(number(getProperty(unit, "Spectra").pdispVal, "Count"), 2);
}

TEST_F(IndexTest, AnOldDatabaseScannedWithoutASinkIsUpgradedWithoutLosingARow) {
  // With nobody to ask, the upgrade still runs but must leave out every step that merges or
  // deletes.
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  db->Close();
  fromDdl("legacy.mdb", legacyDatabaseDdl())->Close();
  callMethod(index.get(), "ScanFile", {path("legacy.mdb")});
  auto upgraded = engine.OpenDatabase(path("legacy.mdb"));
  std::string version;
  ASSERT_TRUE(ReadDataVersionText(*upgraded, version));
  EXPECT_EQ(version, "2.0.3");
  // The counts cover what an agreed upgrade would reduce: the three units of one experiment, the
  // obsolete spectrum and the total of raw spectra.
  EXPECT_EQ(count(*upgraded, "SELECT Count(*) FROM RawtblDoc WHERE Experiment = 'E'"), 3) << "no unit merged";
  EXPECT_EQ(count(*upgraded, "SELECT Count(*) FROM RawDataSets WHERE obsolete = True"), 1) << "nothing deleted";
  EXPECT_EQ(count(*upgraded, "SELECT Count(*) FROM RawDataSets"), 8);
  EXPECT_EQ(sink->asked, 0);
}

// Scans the file in a child process; its exit code is the error number met, 0 for none.
pid_t scanInChild(const std::string& file) {
  pid_t pid = fork();
  if (pid == 0) {
    // Everything that can throw stays inside errorOf, so the child does not carry on into the
    // parent's tests.
    long error = errorOf([&] {
      auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
      callMethod(index.get(), "ScanFile", {file});
    });
    // _exit skips the destructors and exit handlers of the state copied from the parent, which the
    // parent still owns. An exit code has only 8 bits, so error 457 would come back as 201.
    _exit(static_cast<int>(error % 256));
  }
  return pid;
}

int exitCodeOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code; -1 cannot be confused with the 0 to 255 of a
  // normal exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(IndexTest, TwoProcessesScanningOneOldDatabaseLeaveItUpgradedOnce) {
  db->Close();
  fromDdl("legacy.mdb", legacyDatabaseDdl())->Close();
  // Both children are started before either is waited for, so that their upgrades can overlap.
  pid_t first = scanInChild(path("legacy.mdb"));
  pid_t second = scanInChild(path("legacy.mdb"));
  EXPECT_EQ(exitCodeOf(first), 0);
  EXPECT_EQ(exitCodeOf(second), 0);
  auto upgraded = engine.OpenDatabase(path("legacy.mdb"));
  EXPECT_TRUE(IsDataVersionCurrent(*upgraded));
  // The upgrade creates this unit for spectra that had none. If both processes had done the work
  // there would be two.
  EXPECT_EQ(count(*upgraded, "SELECT Count(*) FROM RawtblDoc WHERE Project = 'L' AND Experiment = 'X'"), 1);
  EXPECT_EQ(count(*upgraded, "SELECT Count(*) FROM tblDoc WHERE DocName Like 'DataReduction*'"), 3);
  EXPECT_EQ(count(*upgraded, "SELECT Count(*) FROM DataSets"), 6) << "no sink was asked: nothing deleted";
}

TEST_F(IndexTest, AFailedUpgradeLeavesTheFileAsItWas) {
  db->Close();
  auto legacy = fromDdl("legacy.mdb", legacyDatabaseDdl());
  // The Null makes the upgrade fail at a later step, after others have already changed the file.
  legacy->Execute("UPDATE RawDataSets SET GroupID = Null WHERE name = 'b'");
  legacy->Close();
  EXPECT_EQ(errorOf([&] { callMethod(index.get(), "ScanFile", {path("legacy.mdb")}); }), dao::jetInvalidUseOfNull);
  auto again = engine.OpenDatabase(path("legacy.mdb"));
  // These fields are added by the upgrade, and the six spectra without a unit would have been
  // given one. That all is as before shows the earlier steps were undone with the failed one.
  EXPECT_FALSE(again->TableDefs("PeakList")->Fields().find("XpsLine"));
  EXPECT_FALSE(again->TableDefs("RawtblDoc")->Fields().find("DocType"));
  EXPECT_EQ(count(*again, "SELECT Count(*) FROM RawDataSets WHERE DocID = 0"), 6);
  EXPECT_EQ(text(index.get(), "FileName"), "");
}

TEST_F(IndexTest, ASecondScanOfOneIndexFailsAtTheFirstUnit) {
  addUnit("P", "E");
  db->Close();
  scan();
  try {
    scan();
    // 457 is the error for a key already in a collection: the index is not emptied between scans,
    // so the first unit meets itself.
    FAIL() << "scanned twice";
  } catch (const com::ComError& e) { EXPECT_EQ(e.vbNumber(), 457); }
}

TEST_F(IndexTest, FilesThatAreNoProjectDatabaseFailTheScan) {
  db->Close();
  // Three ways to fail: a file that is no database, a database without the project tables, and a
  // file that does not exist.
  std::ofstream(path("text.mdb")) << "not a database";
  engine.CreateDatabase(path("empty.mdb"))->Close();
  for (const char* file : {"text.mdb", "empty.mdb", "missing.mdb"}) {
    EXPECT_THROW(callMethod(index.get(), "ScanFile", {path(file)}), com::ComError) << file;
    // A failed scan leaves no file name, and the same index can be tried with the next file.
    EXPECT_EQ(text(index.get(), "FileName"), "");
  }
}

TEST_F(IndexTest, ASpectrumOutlivingItsIndexHasNoParentAnyMore) {
  long unit = addUnit("P", "E");
  long raw = addSpectrum(true, unit, Variant("C 1s"));
  db->Close();
  scan();
  Variant spectrum = callMethod(index.get(), "LookupRawSpectrumById", {raw});
  // The sink and the connection point are let go first, so that the test holds no reference that
  // could keep the index alive past the reset.
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  point.reset();
  index.reset();
  // The parent must come back as null rather than as a pointer to a released unit, while the
  // spectrum's own data stays readable.
  EXPECT_EQ(getProperty(spectrum.pdispVal, "ParentRawDataUnit").pdispVal, nullptr);
  EXPECT_EQ(text(spectrum.pdispVal, "SpectrumName"), "C 1s");
}

TEST_F(IndexTest, TheUpgradeMembersTakeADatabaseOfTheEngine) {
  db->Close();
  auto legacy = fromDdl("legacy.mdb", legacyDatabaseDdl());
  Variant automation(static_cast<IDispatch*>(dao::automationOf(legacy).get()));
  callMethod(index.get(), "UpdateDb", {automation});
  // Seen on the client's own connection, without reopening: UpdateDb works on the database it is
  // handed.
  EXPECT_TRUE(legacy->TableDefs("PeakList")->Fields().find("XpsLine"));
  EXPECT_THROW(callMethod(index.get(), "deleteOrphans", {automation, "NoSuch", "Datasets", "DocId", "DocId"}),
               com::ComError);
  // The index is a valid automation object but not a database, so its kind has to be checked and
  // not just the type of the argument.
  EXPECT_THROW(callMethod(index.get(), "UpdateDb", {Variant(static_cast<IDispatch*>(index.get()))}), com::ComError);
}

}  // namespace
}  // namespace serialize::test
