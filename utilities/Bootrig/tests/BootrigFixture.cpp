/*
 * Builds a small workstation under the machine root, runs the real Startup on it with scripted
 * message boxes, and reads back what the run left. Tests typically chain the helpers: setUp makes
 * the first run, project and request prepare a deferred job, and a further run carries it out. The
 * results are then read from the registry, the event log, the trace, the driver's device and the
 * database files. The spectrometer configuration and the boards outlive one object, so the
 * constructor and destructor reset them.
 */
#include "BootrigFixture.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "Acqdrv/Acqdrv.h"
#include "com/Bstr.h"
#include "com/Module.h"
#include "controllercore/SpectrometerConfig.h"
#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "interfaces/TarnexController.h"
#include "kernel/EventLog.h"
#include "kernel/File.h"
#include "kernel/PortIo.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace bootrig_test {

Workstation::Workstation() {
  controller::replaceSpectrometerConfig({});
  stdfs::create_directories(data());
  settings.executableFolder = machineRootPath() / "bin";
  stdfs::create_directories(settings.executableFolder);
  // The stand-in lists the data folder, so a test sees what the requests had done by then.
  const auto standIn = settings.executableFolder / "analysis";
  // Each run appends a listing of the data folder and a line "--", so the number of such lines is
  // the number of runs. The stream is a temporary, closed at the end of the statement, so the
  // script is complete before it is started.
  std::ofstream(standIn) << "#!/bin/sh\nsleep 0.1\nls \"" << data().string() << "\" >> \""
                         << (machineRootPath() / "analysis.runs").string() << "\"\necho -- >> \""
                         << (machineRootPath() / "analysis.runs").string() << "\"\n";
  // The launcher can start the script only once it has execute permission.
  stdfs::permissions(standIn, stdfs::perms::owner_all);
}

Workstation::~Workstation() {
  // The driver is stopped while its boards are still installed; they are taken away afterwards.
  if (driverRuns()) {
    auto manager = com::createObject<IDriverManager>("TarnexController.DriverManager");
    manager->StopDriver(com::Bstr("acqdrv"));
  }
  kernel::installBoards(nullptr);
  controller::replaceSpectrometerConfig({});
}

std::vector<std::string> Workstation::run(const std::vector<std::string>& boxes) {
  ui::ScriptedDialogs dialogs;
  for (const auto& box : boxes) dialogs.expectMsgBox(box, ui::vbOK);
  bootrig::Startup(settings).Main();
  // Catches boxes that were expected but did not appear.
  EXPECT_EQ(dialogs.pending(), 0u);
  return dialogs.transcript();
}

void Workstation::setUp() {
  // The texts repeat those of Startup::firstRun and must change with them.
  run({"Your initial registry settings have been established.",
       "This program will exit now.  Please start it again to continue."});
}

registry::Key Workstation::configuration() const {
  // Creates the key when it is missing, so requests can be placed before the first run. That does
  // not make the workstation count as set up, because Main tests the Detector key below it.
  return registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
}

void Workstation::request(const char* name, const std::string& value) { configuration().writeString(name, value); }

// Empty once Startup has deleted the value, which shows that a request was used up.
std::optional<std::string> Workstation::requested(const char* name) const { return configuration().readString(name); }

std::vector<std::string> Workstation::logged() const {
  std::vector<std::string> texts;
  for (const auto& entry : kernel::readEventLog(kernel::EventLog::Application)) {
    EXPECT_EQ(entry.source, "Bootrig");
    EXPECT_EQ(entry.strings.size(), 1u);
    // The expectation above does not stop the test, so an entry without strings must be skipped
    // here.
    if (!entry.strings.empty()) texts.push_back(entry.strings[0]);
  }
  return texts;
}

std::string Workstation::project(const stdfs::path& path, int rows) const {
  auto db = dao::DBEngine::instance().CreateDatabase(path.string());
  // The table tbldbdesc is what makes Startup's file check accept this as a project database.
  dao::runDdl(*db,
              "CREATE TABLE tbldbdesc (ID COUNTER PRIMARY KEY, Description TEXT(50));\n"
              "CREATE TABLE tblData (ID COUNTER PRIMARY KEY, Body MEMO);");
  db->Execute("INSERT INTO tbldbdesc (Description) VALUES ('Tarnex project database')");
  auto insert = db->CreateQueryDef("", "PARAMETERS body LONGTEXT; INSERT INTO tblData (Body) VALUES (body)");
  for (int i = 0; i < rows; ++i) {
    insert->Parameters("body")->Value(com::Variant(std::string(500, static_cast<char>('a' + i % 26))));
    insert->Execute();
  }
  // Deletes the even IDs, leaving unused space for a compaction. IDs count from 1, so 10 rows
  // leave 5, and 5 rows leave 3.
  db->Execute("DELETE FROM tblData WHERE ID MOD 2 = 0");
  db->Close();
  return path.string();
}

long Workstation::rowsOf(const std::string& path) const {
  // Opened shared and read-only, so counting does not alter the file under test.
  auto db = dao::DBEngine::instance().OpenDatabase(path, false, true);
  const long rows = db->OpenRecordset("SELECT Count(*) FROM tblData")->Fields(0L)->Value().toLong();
  db->Close();
  return rows;
}

std::string Workstation::contents(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, so analysisRuns is empty before the first
  // run.
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Workstation::integrity(const std::string& path) {
  // Asks SQLite directly, past the database layer. A sound file gives "ok"; "cannot open" also
  // stands for a check that could not be run.
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // Comes after result has copied the text, which SQLite frees here. Both this and the close
    // accept a null pointer, so the failure paths need no branch.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

bool Workstation::driverRuns() {
  // OPEN_EXISTING creates nothing: the open succeeds only while the driver offers its device.
  HANDLE device = CreateFile(AcqdrvWin32Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) return false;
  CloseHandle(device);
  return true;
}

int Workstation::driverEntries() const {
  int entries = 0;
  // Each matching trace line adds one, so a restart of the driver shows as a higher count.
  for (const auto& line : trace_.lines()) entries += line.find("ACQDRV:  DriverEntry") != std::string::npos;
  return entries;
}

std::string Workstation::analysisRuns() const { return contents(machineRootPath() / "analysis.runs"); }

}  // namespace bootrig_test
