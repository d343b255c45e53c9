// The engine as a script client reaches it: created by ProgID, every member called by name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/JetError.h"
#include "interfaces/RunLog.h"
#include "testing/MachineRootTest.h"
#include "testing/PeerProcess.h"

namespace {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

// A call of the default member (DISPID_VALUE), as `rs("Name")` and `rs("Name") = value` are.
Variant byDefault(IDispatch* target, WORD flags, std::vector<Variant> args) {
  // DISPPARAMS lists arguments from last to first: {"ID", 1} is sent as 1 at index 0 and "ID" at
  // index 1. The copies are plain VARIANTs, so args must keep owning their contents until Invoke
  // returns.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put has to mark the new value as the named argument DISPID_PROPERTYPUT. After the
  // reversal the value is at index 0, where the named arguments belong, and the index of the item
  // stays positional.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  Variant result;
  COM_CHECK(target->Invoke(DISPID_VALUE, GUID_NULL, 0, flags, &params, &result, nullptr, nullptr));
  return result;
}

// Writes one line with the database it is handed, through the early-bound interface.
class RunLog : public com::Object<IRunLogImpl<RunLog>> {
 public:
  TARNEX_DECL_IRUNLOG
};

// Adds a record with Text as its Name, leaves the other fields unset and returns the number of
// records in the table afterwards.
LONG RunLog::record(Database* Db, std::string_view Text) {
  com::ComPtr<Recordset> rs;
  // A call through the interface has to fill every argument, so this value stands for each
  // optional one left out.
  Variant missing = Variant::missing();
  COM_CHECK(Db->OpenRecordset(com::Bstr("Spectra").get(), missing, missing, missing, rs.out()));
  COM_CHECK(rs->AddNew());
  COM_CHECK(rs->put_Fields(Variant("Name"), Variant(Text)));
  COM_CHECK(rs->Update());
  // In a dynaset or snapshot DAO counts only the records visited so far; going to the last one
  // makes the count complete whatever type was opened.
  COM_CHECK(rs->MoveLast());
  LONG count = 0;
  COM_CHECK(rs->get_RecordCount(&count));
  return count;
}

// Gives each test its own engine object and a new database file under the machine root, with an
// empty Spectra table. The engine is created along with the fixture, so it is there when SetUp
// asks it for the database.
class ScriptClientTest : public testing::MachineRootTest {
 protected:
  void SetUp() override {
    path = (machineRootPath() / "aquick.mdb").string();
    db = callMethod(engine(), "CreateDatabase", {path, dao::dbLangGeneral});
    createSpectra();
  }

  IDispatch* engine() { return engine_.get(); }
  IDispatch* database() { return db.pdispVal; }

  // Spectra(ID Long, Name Text(50), Energy Double), indexed on Name.
  void createSpectra() {
    Variant table = callMethod(database(), "CreateTableDef", {"Spectra"});
    struct Column {
      const char* name;
      long type;
      long size;
    };
    for (Column c : {Column{"ID", dao::dbLong, 0}, {"Name", dao::dbText, 50}, {"Energy", dao::dbDouble, 0}}) {
      Variant field = callMethod(table.pdispVal, "CreateField", {c.name, c.type, c.size});
      // A created field belongs to the table only once it is appended. The order of the appends
      // sets the ordinals the tests rely on: ID is 0, Name is 1 and Energy is 2.
      callMethod(getProperty(table.pdispVal, "Fields").pdispVal, "Append", {field});
    }
    // An index has a field collection of its own, whose entries name columns of the table. It is
    // filled before the index is appended to the table.
    Variant index = callMethod(table.pdispVal, "CreateIndex", {"ByName"});
    callMethod(getProperty(index.pdispVal, "Fields").pdispVal, "Append",
               {callMethod(index.pdispVal, "CreateField", {"Name"})});
    callMethod(getProperty(table.pdispVal, "Indexes").pdispVal, "Append", {index});
    // Comes last because this append stores the definition in the database, together with the
    // fields and the index gathered so far.
    callMethod(getProperty(database(), "TableDefs").pdispVal, "Append", {table});
  }

  // Sets the three columns by three routes: the default member, the Value of Fields(name), and the
  // Value of Fields.Item(name). Tests that add a spectrum thus depend on all of them. AddNew must
  // come first, and nothing is stored before Update.
  void addSpectrum(long id, const char* name, double energy) {
    Variant rs = callMethod(database(), "OpenRecordset", {"Spectra"});
    callMethod(rs.pdispVal, "AddNew");
    byDefault(rs.pdispVal, DISPATCH_PROPERTYPUT, {"ID", id});
    putProperty(getProperty(rs.pdispVal, "Fields", {"Name"}).pdispVal, "Value", name);
    putProperty(callMethod(getProperty(rs.pdispVal, "Fields").pdispVal, "Item", {"Energy"}).pdispVal, "Value", energy);
    callMethod(rs.pdispVal, "Update");
  }

  // Sorting by ID fixes the record order, so tests can rely on which record is first and which is
  // last.
  Variant openSorted() { return callMethod(database(), "OpenRecordset", {"SELECT * FROM Spectra ORDER BY ID"}); }

  com::ComPtr<IDispatch> engine_ = com::createObject<IDispatch>("DAO.DBEngine.36");
  std::string path;
  Variant db;
};

TEST_F(ScriptClientTest, TheEngineIsRegisteredUnderItsProgId) {
  EXPECT_EQ(getProperty(engine(), "Version").toString(), "3.6");
  // Registers the class, whose CLSID is then mapped back to its ProgID, the reverse of the lookup
  // by which the fixture creates the engine.
  ASSERT_EQ(com::registerServerLibrary(DAO_AUTOMATION_LIBRARY), S_OK);
  std::string progId;
  ASSERT_EQ(com::ProgIDFromCLSID(CLSID_DBEngine, progId), S_OK);
  EXPECT_EQ(progId, "DAO.DBEngine.36");
}

TEST_F(ScriptClientTest, RecordsAddedByFieldNameAreReadByNameOrdinalAndDefaultMember) {
  addSpectrum(1, "C 1s", 284.8);
  addSpectrum(2, "O 1s", 531.0);

  Variant rs = openSorted();
  IDispatch* r = rs.pdispVal;
  // Visiting the last record makes RecordCount complete before it is read.
  callMethod(r, "MoveLast");
  EXPECT_EQ(getProperty(r, "RecordCount").toLong(), 2);
  EXPECT_EQ(getProperty(getProperty(r, "Fields").pdispVal, "Count").toLong(), 3);
  callMethod(r, "MoveFirst");
  EXPECT_TRUE(getProperty(r, "BOF").toBool() == false);
  EXPECT_EQ(byDefault(r, DISPATCH_PROPERTYGET, {"Name"}).toString(), "C 1s");  // the field's default value
  EXPECT_EQ(getProperty(getProperty(r, "Fields", {"Energy"}).pdispVal, "Value").toDouble(), 284.8);
  // Ordinal 1 is the second column, and that column happens to be called "Name" itself.
  EXPECT_EQ(getProperty(getProperty(r, "Fields", {1}).pdispVal, "Name").toString(), "Name");
  callMethod(r, "MoveNext");
  // The lower-case name finds the same field, and converting the field object to text reads its
  // default member, the value.
  EXPECT_EQ(getProperty(r, "Fields", {"name"}).toString(), "O 1s");
  // Positions are counted from 0, so the second record is at 1.
  EXPECT_EQ(getProperty(r, "AbsolutePosition").toLong(), 1);
  callMethod(r, "MoveNext");
  EXPECT_TRUE(getProperty(r, "EOF").toBool());
  // From EOF, which lies just after record 2, one step back reaches record 2 and the second
  // reaches record 1.
  callMethod(r, "Move", {-2});
  EXPECT_EQ(getProperty(r, "Fields", {"ID"}).toLong(), 1);
}

TEST_F(ScriptClientTest, ForEachVisitsEveryFieldInOrder) {
  Variant fields = getProperty(openSorted().pdispVal, "Fields");
  // This is the member For Each asks for; it gives an IUnknown, from which the enumerator
  // interface is queried.
  Variant items = getProperty(fields.pdispVal, "_NewEnum");
  ASSERT_EQ(items.vt, VT_UNKNOWN);
  com::ComPtr<IEnumVARIANT> each;
  ASSERT_EQ(items.punkVal->QueryInterface(IEnumVARIANT::iid, each.outVoid()), S_OK);
  std::vector<std::string> names;
  // Next returns something other than S_OK once the fields run out, which ends the loop. The
  // variant is cleared after each round because Next overwrites it without releasing the object it
  // held.
  for (Variant field; each->Next(1, &field, nullptr) == S_OK; field.clear())
    names.push_back(getProperty(field.pdispVal, "Name").toString());
  EXPECT_EQ(names, (std::vector<std::string>{"ID", "Name", "Energy"}));
}

TEST_F(ScriptClientTest, EditFindAndDeleteWorkOnTheCurrentRecord) {
  addSpectrum(1, "C 1s", 284.8);
  addSpectrum(2, "O 1s", 531.0);
  Variant rs = openSorted();
  IDispatch* r = rs.pdispVal;
  callMethod(r, "FindFirst", {"Name = 'O 1s'"});
  EXPECT_FALSE(getProperty(r, "NoMatch").toBool());
  callMethod(r, "Edit");
  byDefault(r, DISPATCH_PROPERTYPUT, {"Energy", 532.5});
  callMethod(r, "Update");
  // A search without a hit raises no error; it is reported through NoMatch only.
  callMethod(r, "FindFirst", {"Name = 'N 1s'"});
  EXPECT_TRUE(getProperty(r, "NoMatch").toBool());

  callMethod(r, "MoveFirst");
  callMethod(r, "Delete");
  // A deleted record stays current until the recordset moves. Requery runs the statement again and
  // stands on the first remaining record, which is the edited one with 532.5.
  callMethod(r, "Requery");
  EXPECT_EQ(getProperty(r, "Fields", {"Energy"}).toDouble(), 532.5);
  EXPECT_EQ(getProperty(getProperty(database(), "TableDefs", {"Spectra"}).pdispVal, "RecordCount").toLong(), 1);
}

TEST_F(ScriptClientTest, TheDefaultWorkspaceRollsBackWhatWasAddedInItsTransaction) {
  // Without arguments the engine's default member gives the default workspace itself rather than a
  // collection.
  Variant workspace = byDefault(engine(), DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(getProperty(workspace.pdispVal, "Name").toString(), "#Default Workspace#");
  EXPECT_EQ(getProperty(getProperty(engine(), "Workspaces", {0}).pdispVal, "UserName").toString(), "admin");
  callMethod(workspace.pdispVal, "BeginTrans");
  // The database was opened through the engine, so it belongs to the default workspace, and the
  // recordset used here writes inside that workspace's transaction.
  addSpectrum(1, "C 1s", 284.8);
  callMethod(workspace.pdispVal, "Rollback");
  Variant rs = callMethod(database(), "OpenRecordset", {"Spectra"});
  EXPECT_TRUE(getProperty(rs.pdispVal, "EOF").toBool());

  callMethod(workspace.pdispVal, "BeginTrans");
  addSpectrum(2, "O 1s", 531.0);
  callMethod(workspace.pdispVal, "CommitTrans");
  // The recordset was opened while the table was empty, so it has to be run again to find the
  // record committed through another recordset.
  callMethod(rs.pdispVal, "Requery");
  EXPECT_EQ(getProperty(rs.pdispVal, "Fields", {"ID"}).toLong(), 2);
}

TEST_F(ScriptClientTest, AnActionStatementReportsTheRecordsItChanged) {
  addSpectrum(1, "C 1s", 284.8);
  addSpectrum(2, "O 1s", 531.0);
  // Only 531.0 lies above 300; 284.8 does not, so one record is changed.
  callMethod(database(), "Execute", {"UPDATE Spectra SET Energy = Energy + 1 WHERE Energy > 300"});
  EXPECT_EQ(getProperty(database(), "RecordsAffected").toLong(), 1);
}

TEST_F(ScriptClientTest, AQueryTakesItsParameterByNameThroughItsDefaultMember) {
  addSpectrum(1, "C 1s", 284.8);
  addSpectrum(2, "O 1s", 531.0);
  Variant query = callMethod(database(), "CreateQueryDef",
                             {"", "PARAMETERS MinEnergy Double; SELECT Name FROM Spectra WHERE Energy >= [MinEnergy]"});
  IDispatch* q = query.pdispVal;
  // The parameter is set by name here and read back by ordinal 0 below, which shows that both lead
  // to the same parameter object.
  byDefault(q, DISPATCH_PROPERTYPUT, {"MinEnergy", 500});
  EXPECT_EQ(getProperty(getProperty(q, "Parameters", {0}).pdispVal, "Value").toLong(), 500);
  EXPECT_EQ(getProperty(getProperty(q, "Parameters").pdispVal, "Count").toLong(), 1);

  // The parameter must have its value by now. With 500, the energy 284.8 is left out and 531.0 is
  // kept, so a single record comes back.
  Variant rs = callMethod(q, "OpenRecordset");
  EXPECT_EQ(getProperty(rs.pdispVal, "Fields", {"Name"}).toString(), "O 1s");
  callMethod(rs.pdispVal, "MoveNext");
  EXPECT_TRUE(getProperty(rs.pdispVal, "EOF").toBool());
}

TEST_F(ScriptClientTest, ABookmarkTakesTheRecordsetBackToItsRecord) {
  addSpectrum(1, "C 1s", 284.8);
  addSpectrum(2, "O 1s", 531.0);
  Variant rs = openSorted();
  // A recordset that has just been opened stands on its first record, so the mark belongs to "C
  // 1s".
  Variant mark = getProperty(rs.pdispVal, "Bookmark");
  EXPECT_EQ(mark.vt, VT_ARRAY | VT_UI1);
  callMethod(rs.pdispVal, "MoveLast");
  putProperty(rs.pdispVal, "Bookmark", mark);
  EXPECT_EQ(getProperty(rs.pdispVal, "Fields", {"Name"}).toString(), "C 1s");

  Variant clone = callMethod(rs.pdispVal, "Clone");
  // A clone accepts bookmarks of the recordset it came from, though it keeps a current record of
  // its own.
  putProperty(clone.pdispVal, "Bookmark", mark);
  EXPECT_EQ(getProperty(clone.pdispVal, "Fields", {"ID"}).toLong(), 1);
}

TEST_F(ScriptClientTest, GetRowsGivesFieldsByRecords) {
  addSpectrum(1, "C 1s", 284.8);
  addSpectrum(2, "O 1s", 531.0);
  // Five records are asked for and two exist; the array is sized by what was found.
  Variant rows = callMethod(openSorted().pdispVal, "GetRows", {5});
  ASSERT_TRUE(rows.isArray());
  // Detach takes the array away from the variant, so that the SafeArray below is its only owner
  // and it is freed once.
  VARIANT owned = rows.Detach();
  com::SafeArray array(owned.parray);
  EXPECT_EQ(array.count(1), 3);  // fields
  EXPECT_EQ(array.count(2), 2);  // records
  Variant name;
  // The field index comes first, then the record index, both from 0: this is Name in the second
  // record.
  LONG at[] = {1, 1};
  ASSERT_EQ(SafeArrayGetElement(array.get(), at, &name), S_OK);
  EXPECT_EQ(name.toString(), "O 1s");
}

TEST_F(ScriptClientTest, ByReferenceArgumentsAreReadThroughTheirReference) {
  addSpectrum(1, "C 1s", 284.8);
  Variant name("Spectra");
  Variant type(static_cast<long>(dao::dbOpenSnapshot));
  // The variants hold only references, so name and type must live until the call has returned.
  Variant rs = callMethod(database(), "OpenRecordset", {Variant::byRef(&name), Variant::byRef(&type)});
  EXPECT_EQ(getProperty(rs.pdispVal, "Type").toLong(), dao::dbOpenSnapshot);
  Variant field("Name");
  // ItemsObject::find treats an index as a name only if its type is exactly VT_BSTR. The reference
  // therefore has to be resolved before the index gets there.
  EXPECT_EQ(getProperty(rs.pdispVal, "Fields", {Variant::byRef(&field)}).toString(), "C 1s");
}

// One failing call: name becomes part of the test's name, call must raise the error, and number
// and text are what the client should see.
struct ErrorCase {
  const char* name;
  std::function<void(IDispatch* db, IDispatch* rs)> call;
  long number;
  std::string text;
};

class ScriptClientErrorTest : public ScriptClientTest, public testing::WithParamInterface<ErrorCase> {};

// Each case gets a database with one record and a recordset standing on it.
TEST_P(ScriptClientErrorTest, ArriveWithJetsNumberAndText) {
  addSpectrum(1, "C 1s", 284.8);
  Variant rs = openSorted();
  try {
    GetParam().call(database(), rs.pdispVal);
    // Reached only if the call raised nothing. FAIL records the failure and returns from the test.
    FAIL() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.vbNumber(), GetParam().number);
    EXPECT_EQ(e.description(), GetParam().text);
    EXPECT_EQ(e.source(), "DAO");
  }
}

// Builds a value of the same type as a bookmark, so that the cases below can vary its length and
// content.
Variant bytes(std::vector<BYTE> values) { return Variant::fromArray(com::SafeArray::of(VT_UI1, values).Detach()); }

// The recordset has three fields with ordinals 0 to 2, which makes 3 the first ordinal out of
// range.
const ErrorCase errorCases[] = {
    {"MissingTable", [](IDispatch* db, IDispatch*) { callMethod(db, "OpenRecordset", {"Missing"}); },
     dao::jetInputTableNotFound, dao::jetErrorText(dao::jetInputTableNotFound, {"Missing"})},
    {"MissingField", [](IDispatch*, IDispatch* rs) { getProperty(rs, "Fields", {"Missing"}); }, dao::jetItemNotFound,
     dao::jetErrorText(dao::jetItemNotFound)},
    {"FieldOrdinalOutOfRange", [](IDispatch*, IDispatch* rs) { byDefault(rs, DISPATCH_PROPERTYGET, {3}); },
     dao::jetItemNotFound, dao::jetErrorText(dao::jetItemNotFound)},
    {"UpdateWithoutAddNew", [](IDispatch*, IDispatch* rs) { callMethod(rs, "Update"); }, dao::jetUpdateWithoutAddNew,
     dao::jetErrorText(dao::jetUpdateWithoutAddNew)},
    {"NoCurrentRecord",
     [](IDispatch*, IDispatch* rs) {
       // Moving past the only record leaves the recordset at EOF, where Edit has no record to work
       // on.
       callMethod(rs, "MoveNext");
       getProperty(rs, "Fields", {"Name"});
       callMethod(rs, "Edit");
     },
     dao::jetNoCurrentRecord, dao::jetErrorText(dao::jetNoCurrentRecord)},
    {"TextBookmark", [](IDispatch*, IDispatch* rs) { putProperty(rs, "Bookmark", "1"); }, dao::jetBadBookmark,
     dao::jetErrorText(dao::jetBadBookmark)},
    {"ShortBookmark",
     [](IDispatch*, IDispatch* rs) {
       // Three bytes already fail the length check in bookmarkOf. The next case has the right
       // length, gets through that check and must be refused by the recordset itself.
       putProperty(rs, "Bookmark", bytes({1, 2, 3}));
     },
     dao::jetBadBookmark, dao::jetErrorText(dao::jetBadBookmark)},
    {"ForeignBookmark",
     [](IDispatch*, IDispatch* rs) { putProperty(rs, "Bookmark", bytes(std::vector<BYTE>(sizeof(dao::Bookmark), 0))); },
     dao::jetBadBookmark, dao::jetErrorText(dao::jetBadBookmark)},
    {"NoWorkgroupFile",
     [](IDispatch*, IDispatch*) {
       // A further engine object still refers to the one DBEngine instance of the process.
       callMethod(com::createObject<IDispatch>("DAO.DBEngine.36").get(), "CreateWorkspace", {"Night", "admin", ""});
     },
     dao::jetWorkgroupMissing, dao::jetErrorText(dao::jetWorkgroupMissing)},
    {"DuplicateTable",
     [](IDispatch* db, IDispatch*) {
       // The name differs from Spectra only in case, so the clash shows that table names are
       // compared without regard to it.
       Variant table = callMethod(db, "CreateTableDef", {"spectra"});
       callMethod(getProperty(db, "TableDefs").pdispVal, "Append", {table});
     },
     dao::jetNameExists, dao::jetErrorText(dao::jetNameExists)},
};

// The generated names must be unique and may hold only letters, digits and underscores, which
// limits what a case can be called.
INSTANTIATE_TEST_SUITE_P(Calls, ScriptClientErrorTest, testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptClientTest, AnObjectOfAnotherKindIsNotAppendedAsAField) {
  Variant table = callMethod(database(), "CreateTableDef", {"Other"});
  // Append looks for a FieldObject behind the argument through modelOf. A table definition has
  // none, so the call ends in a type mismatch.
  EXPECT_THROW(callMethod(getProperty(table.pdispVal, "Fields").pdispVal, "Append", {table}), com::ComError);
}

TEST_F(ScriptClientTest, ADatabaseTravelsIntoAnotherComponentsMember) {
  addSpectrum(1, "C 1s", 284.8);
  com::ComPtr<RunLog> log = com::make<RunLog>();
  // The database is sent as a plain IDispatch in a variant and arrives as the Database pointer
  // that record expects. The answer is 2: the spectrum added above and the one RunLog writes.
  EXPECT_EQ(callMethod(log.get(), "Record", {db, "N 1s"}).toLong(), 2);
  // The conversion for the call must leave the caller's own variant as it was.
  EXPECT_EQ(db.vt, VT_DISPATCH);

  Variant rs = callMethod(database(), "OpenRecordset", {"SELECT Name FROM Spectra WHERE Name = 'N 1s'"});
  EXPECT_FALSE(getProperty(rs.pdispVal, "EOF").toBool());

  std::shared_ptr<dao::Database> model = dao::databaseOf(database());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->Name(), path);
  // An automation object of another kind gives null rather than an error.
  EXPECT_EQ(dao::databaseOf(log.get()), nullptr);
  com::ComPtr<Database> again = dao::automationOf(model);
  // Wrapping the model again leads back to the same engine object; the comparison is between
  // models, not between automation objects.
  EXPECT_EQ(dao::databaseOf(again.get()), model);
}

TEST_F(ScriptClientTest, AnotherProcessWritesTheSameDatabaseByProgId) {
  // Closed before the fork so that the child does not start out with a copy of an open database.
  callMethod(database(), "Close");
  pid_t child = fork();
  if (child == 0) {
    try {
      auto engine = com::createObject<IDispatch>("DAO.DBEngine.36");
      Variant other = callMethod(engine.get(), "OpenDatabase", {path});
      Variant rs = callMethod(other.pdispVal, "OpenRecordset", {"Spectra"});
      callMethod(rs.pdispVal, "AddNew");
      byDefault(rs.pdispVal, DISPATCH_PROPERTYPUT, {"Name", "Si 2p"});
      callMethod(rs.pdispVal, "Update");
      // The child leaves through _exit on both paths, so it never runs the rest of the test or the
      // cleanup that belongs to the parent. Its exit code is the only report the parent gets.
      _exit(0);
    } catch (...) { _exit(1); }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);

  // The last argument opens the database read-only, which is why Updatable is false below.
  Variant reopened = callMethod(engine(), "OpenDatabase", {path, false, true});
  Variant rs = callMethod(reopened.pdispVal, "OpenRecordset", {"Spectra"});
  EXPECT_EQ(getProperty(rs.pdispVal, "Fields", {"Name"}).toString(), "Si 2p");
  EXPECT_FALSE(getProperty(reopened.pdispVal, "Updatable").toBool());
}

// Runs the script client on a database; returns its exit code and what it printed.
std::pair<int, std::string> runScriptClient(const std::string& database, const std::string& name) {
  // The quotes keep a name with a space, such as "Si 2p", together as one argument; neither value
  // may contain a single quote itself.
  return ::testing::runCommand(std::string(DAO_SCRIPT_CLIENT) + " '" + database + "' '" + name + "'");
}

TEST_F(ScriptClientTest, AScriptClientInItsOwnProcessFindsTheEngineThroughItsRegistration) {
  // The client is a separate program and has nothing but the registration to find the engine by,
  // so this has to come before the first run.
  ASSERT_EQ(com::registerServerLibrary(DAO_AUTOMATION_LIBRARY), S_OK);
  callMethod(database(), "Close");
  EXPECT_EQ(runScriptClient(path, "Si 2p"), std::make_pair(0, std::string()));

  std::string missing = (machineRootPath() / "missing.mdb").string();
  // On failure the client exits with 1 and prints the error number, a space and the error text,
  // here with the path of the file that does not exist.
  EXPECT_EQ(runScriptClient(missing, "Si 2p"),
            std::make_pair(
                1, std::to_string(dao::jetFileNotFound) + " " + dao::jetErrorText(dao::jetFileNotFound, {missing})));

  Variant reopened = callMethod(engine(), "OpenDatabase", {path});
  // The table was empty before the client ran, so its first record can only be the one the client
  // wrote.
  Variant rs = callMethod(reopened.pdispVal, "OpenRecordset", {"Spectra"});
  EXPECT_EQ(getProperty(rs.pdispVal, "Fields", {"Name"}).toString(), "Si 2p");
}

}  // namespace
