// A project database of this system, written out as the tables a Jet file of the system holds
// and brought back through the row copy and the upgrade that a Jet import runs: the serializer
// loads its documents again. Only libmdb's reading of the Jet file is left out.
#include "JetImportTestSupport.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "jetimport/JetConversion.h"

namespace serialize::test {
namespace {

using com::Variant;

// The tables of a database of this layer, read as the Jet reader gives a Jet file's.
class DatabaseTables : public mdb::TableReader {
 public:
  // Takes names, types and row counts once, at construction; later changes to the schema or the
  // counts are not seen. The rows themselves are read only when readRows is called.
  explicit DatabaseTables(dao::Database& db) : db_(db) {
    for (long t = 0; t < db.TableDefs().Count(); ++t) {
      auto def = db.TableDefs().Item(t);
      mdb::JetTable table{def->Name(), {}, def->RecordCount()};
      for (long f = 0; f < def->Fields().Count(); ++f) {
        auto field = def->Fields().Item(f);
        // A width is passed on for Text fields alone; the other types get 0.
        table.columns.push_back({field->Name(), field->Type(), field->Type() == dao::dbText ? field->Size() : 0});
      }
      tables_.push_back(std::move(table));
    }
  }
  const std::vector<mdb::JetTable>& tables() const override { return tables_; }
  bool readRows(const mdb::JetTable& table, const mdb::RowSink& sink) override {
    // One row buffer is refilled for each record, so a sink that wants to keep values must copy
    // them before it returns.
    mdb::JetRow row(table.columns.size());
    for (auto rs = db_.OpenRecordset("SELECT * FROM [" + table.name + "]", dao::dbOpenSnapshot); !rs->Eof();
         rs->MoveNext()) {
      // Fields are fetched by column name, which ties row[c] to columns[c] whatever order the
      // SELECT delivers.
      for (std::size_t c = 0; c < row.size(); ++c) row[c] = rs->Fields(table.columns[c].name)->Value();
      // A sink that returns false ends the reading at once, and the caller sees that false; an
      // empty table gives true without calling the sink.
      if (!sink(row)) return false;
    }
    return true;
  }

 private:
  // Only a reference: the database must stay open for as long as rows are read.
  dao::Database& db_;
  std::vector<mdb::JetTable> tables_;
};

// Builds the kind of array that a spectrum takes as its "Data": one dimension of 32-bit integers
// with lower bound 0. Three values thus occupy indices 0 to 2. Detach hands the array over to the
// Variant, so it is not destroyed here.
Variant counts(std::initializer_list<LONG> values) {
  com::SafeArray array(VT_I4, {{static_cast<ULONG>(values.size()), 0}});
  LONG i = 0;
  for (LONG v : values) {
    COM_CHECK(SafeArrayPutElement(array.get(), &i, &v));
    ++i;
  }
  return Variant::fromArray(array.Detach());
}

// The reverse of counts, but tolerant of the element type, because the array that comes back need
// not have the type put in. Data that is no array gives an empty vector. Indices start at 0, so
// the array must have lower bound 0.
std::vector<LONG> countsOf(const Variant& data) {
  std::vector<LONG> out;
  if (!(data.vt & VT_ARRAY) || !data.parray) return out;
  for (LONG i = 0; i < static_cast<LONG>(data.parray->rgsabound[0].cElements); ++i) {
    Variant element;
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(data.parray, &type);
    // SafeArrayGetElement writes the raw element type into its target, so the target has to match:
    // a whole Variant, a double or a LONG. A stored 14.0 ends up as 14.
    if (type == VT_VARIANT) {
      SafeArrayGetElement(data.parray, &i, &element);
    } else if (type == VT_R8) {
      double d = 0;
      SafeArrayGetElement(data.parray, &i, &d);
      element = Variant(d);
    } else {
      LONG l = 0;
      SafeArrayGetElement(data.parray, &i, &l);
      element = Variant(static_cast<long>(l));
    }
    out.push_back(element.toLong());
  }
  return out;
}

// The pointer is returned without a reference of its own, so it is usable only while the owner
// keeps the object alive.
IDispatch* member(IDispatch* owner, const char* name) { return com::getProperty(owner, name).pdispVal; }

class OwnSchemaRoundTripTest : public JetImportTest {
 protected:
  void SetUp() override {
    JetImportTest::SetUp();
    // The classes are created by name, so both libraries must be registered before the first
    // createObject. A failed assertion here keeps the test body from running.
    ASSERT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    ASSERT_EQ(com::registerServerLibrary(SERDALON_LIBRARY), S_OK);
    serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  }

  // The serializer is called through COM and cannot take a C++ database, so the database is passed
  // as its automation object.
  static Variant handed(const std::shared_ptr<dao::Database>& db) {
    return Variant(static_cast<IDispatch*>(dao::automationOf(db).get()));
  }

  // Makes a document with one spectrum of the given counts. The date has a fraction of .5, noon,
  // so it carries a time of day as well as a day.
  static com::ComPtr<IDispatch> document(std::initializer_list<LONG> data) {
    auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    com::putProperty(spectrum.get(), "Data", counts(data));
    auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
    com::putProperty(doc.get(), "DocDate", Variant::fromDate(45001.5));
    com::callMethod(member(doc.get(), "Datasets"), "Add", {Variant(spectrum.get())});
    return doc;
  }

  com::ComPtr<IDispatch> serializer;
};

// Saves a raw unit and an analysis that refers to it, copies the tables into a fresh database,
// then loads both from the copy by their old ids and compares the counts.
TEST_F(OwnSchemaRoundTripTest, ARawUnitAndItsAnalysisLoadBackAfterTheRowCopyAndUpgrade) {
  stdfs::copy_file(templateFile(), file("project.mdb"));
  auto project = dao::DBEngine::instance().OpenDatabase(file("project.mdb").string());
  Variant prj("Steel"), exp("run1"), desc("the description");
  const long rawId = com::callMethod(serializer.get(), "SaveRawDataUnit",
                                     {handed(project), Variant(document({5, 9, 14, 11, 6}).get()), Variant::byRef(&prj),
                                      Variant::byRef(&exp), Variant::byRef(&desc), Variant::missing(),
                                      Variant::missing(), Variant::missing()})
                         .toLong();
  auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
  // The index reads the file by its path, so the raw unit has to be saved before the scan in order
  // to be found by its id.
  com::callMethod(index.get(), "ScanFile", {Variant(file("project.mdb").string())});
  com::ComPtr<IDispatch> unit(com::callMethod(index.get(), "LookupRawDatasetUnitById", {Variant(rawId)}).pdispVal);
  ASSERT_TRUE(unit);
  auto analysis = document({7, 8, 30, 12, 4});
  com::putProperty(analysis.get(), "DocName", Variant("DR1"));
  // This property ties the analysis to its raw unit, and it must be set before SaveEdoc for the
  // saved document to have it.
  com::callMethod(member(analysis.get(), "Properties"), "Add", {Variant("RawDataUnit"), Variant(unit.get())});
  const long analysisId =
      com::callMethod(serializer.get(), "SaveEdoc", {handed(project), Variant(analysis.get())}).toLong();

  stdfs::copy_file(templateFile(), file("converted.mdb"));
  auto converted = dao::DBEngine::instance().OpenDatabase(file("converted.mdb").string());
  // Built after both saves, as the row counts are fixed at this point. The project is closed only
  // after copyTables, which still reads from it.
  DatabaseTables tables(*project);
  copyTables(tables, *converted);
  project->Close();

  struct Loaded {
    const char* method;
    long id;
    const char* name;
    std::vector<LONG> data;
  };
  // The ids are the ones the first database gave out. Loading by them works only if the copy keeps
  // the key values instead of numbering the rows anew.
  const Loaded expected[] = {{"LoadRawUnit", rawId, "", {5, 9, 14, 11, 6}},
                             {"LoadDataUnit", analysisId, "DR1", {7, 8, 30, 12, 4}}};
  for (const Loaded& e : expected) {
    SCOPED_TRACE(e.method);
    com::ComPtr<IDispatch> loaded(
        com::callMethod(serializer.get(), e.method, {handed(converted), Variant(e.id), Variant()}).pdispVal);
    ASSERT_TRUE(loaded);
    // An empty name means that the name is not compared, as for the raw unit.
    if (*e.name) { EXPECT_EQ(com::getProperty(loaded.get(), "DocName").toString(), e.name); }
    IDispatch* datasets = member(loaded.get(), "Datasets");
    // Asserted before the item is fetched, so that a document without spectra fails here instead
    // of on a null pointer. This collection counts from 1, unlike the dao collections above.
    ASSERT_EQ(com::getProperty(datasets, "Count").toLong(), 1);
    IDispatch* spectrum = com::getProperty(datasets, "Item", {Variant(1L)}).pdispVal;
    ASSERT_EQ(com::getProperty(spectrum, "Npts").toLong(), static_cast<long>(e.data.size()));
    EXPECT_EQ(countsOf(com::getProperty(spectrum, "Data")), e.data);
  }
  // "Steel" was passed only as an argument of SaveRawDataUnit, so finding it here shows that the
  // raw unit's header row was copied too.
  EXPECT_EQ(
      converted->OpenRecordset("SELECT Project FROM RawtblDoc", dao::dbOpenSnapshot)->Fields(0L)->Value().toString(),
      "Steel");
}

}  // namespace
}  // namespace serialize::test
