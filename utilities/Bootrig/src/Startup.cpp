/*
 * Runs the start-up sequence: Main picks the first or the later run by the Detector key, and
 * either run goes through its steps in a fixed order. Errors take two ways. Steps wrapped in
 * ignoringErrors leave a trace line and the run goes on; other exceptions travel up to Main, which
 * reports them once with the step number held in lastresp_. The deferred requests are registry
 * values, deleted only after their work succeeded, so a failed one is tried again at the next
 * start.
 */
#include "Startup.h"

#include <optional>
#include <utility>

#include "base/ErrorText.h"
#include "com/Bstr.h"
#include "com/ComError.h"
#include "com/Module.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "interfaces/TarnexController.h"
#include "kernel/EventLog.h"
#include "kernel/Services.h"
#include "process/Launcher.h"
#include "registry/Key.h"
#include "sim/InstalledBoards.h"
#include "trace/Trace.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"

namespace bootrig {
namespace {

constexpr const char* kProgramName = "Bootrig";
constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr const char* kDetectorKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector";
constexpr const char* kDriverName = "acqdrv";
constexpr const char* kDriverDisplayName = "Acqdrv";
constexpr const char* kDriverImage = "c:\\winnt\\system32\\drivers\\acqdrv.sys";
constexpr const char* kAnalysisProgram = "Analysis.exe";

// The text and the source of an error, as a failure report shows them.
std::pair<std::string, std::string> describe(const std::exception& error) {
  // A COM error keeps its text and source apart; an empty source, like any other exception, is put
  // down to this program.
  if (auto* com = dynamic_cast<const com::ComError*>(&error))
    return {com->description(), com->source().empty() ? kProgramName : com->source()};
  return {error.what(), kProgramName};
}

// A step whose errors are ignored: they only become trace lines.
template <class Step>
bool ignoringErrors(const char* what, Step&& step) {
  // The result tells the caller whether the step ran to its end, so that steps depending on it can
  // be skipped.
  try {
    step();
    return true;
  } catch (const std::exception& error) {
    trace::printf("Bootrig: %s failed, ignored: %s", what, describe(error).first.c_str());
    return false;
  }
}

com::ComPtr<IDriverManager> driverManager() {
  return com::createObject<IDriverManager>("TarnexController.DriverManager");
}

void installDriver(IDriverManager& manager) {
  // COM_CHECK turns a failed HRESULT into an exception, which the callers' ignoringErrors catches.
  COM_CHECK(manager.InstallDriver(com::Bstr(kDriverName), com::Bstr(kDriverDisplayName), com::Bstr(kDriverImage),
                                  SvAutoStart));
}

bool driverServiceExists() {
  SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
  // Unable to ask counts as present: only a definite "does not exist" leads to an installation.
  if (!manager) return true;
  SC_HANDLE service = OpenService(manager, kDriverName, SERVICE_QUERY_STATUS);
  // The error code is read before the handles are closed, since those calls may overwrite it. An
  // access refusal, for example, gives a null service but another code, so the service counts as
  // existing.
  const bool missing = !service && GetLastError() == static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST);
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return !missing;
}

registry::Key openConfiguration() {
  // The key is opened and not created, so a missing configuration is an error instead of an empty
  // set of values.
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
  if (!key)
    throw com::ComError(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), base::systemErrorText(ERROR_FILE_NOT_FOUND),
                        kProgramName);
  return std::move(*key);
}

// No board driver exists on this system: the boards are the simulated ones unless the installation
// names others.
void nameSimulatedBoards() {
  auto parameters = registry::Key::create(HKEY_LOCAL_MACHINE, sim::driverParametersKey);
  // Written only when absent, so boards named by the installation survive.
  if (!parameters.readString(sim::boardsValue)) parameters.writeString(sim::boardsValue, sim::simulatedBoards);
}

// An absent value reads as an empty one.
std::string textValue(const registry::Key& key, const char* name) { return key.readString(name).value_or(""); }

}  // namespace

void Startup::Main() {
  try {
    lastresp_ = 1;
    // Stays false when the test itself fails, so an unreadable registry leads to the first run.
    bool setUp = false;
    ignoringErrors("the test for the Detector key",
                   [&] { setUp = registry::Key::exists(HKEY_LOCAL_MACHINE, kDetectorKey); });
    if (setUp)
      laterRun();
    else
      firstRun();
  } catch (const std::exception& error) { reportFailure(error); }
}

void Startup::firstRun() {
  lastresp_ = 2;
  // Unlike in restartDriver, a missing driver manager ends this run.
  auto manager = driverManager();
  lastresp_ = 4;
  auto configurator = com::createObject<ISpectrometerConfigurator>("TarnexController.SpectrometerConfigurator");
  COM_CHECK(configurator->ReadFromRegistry());
  lastresp_ = 5;
  COM_CHECK(configurator->WriteToRegistry());
  nameSimulatedBoards();
  lastresp_ = 6;
  // A failed installation does not stop the first run; it only leaves out the start of the driver.
  const bool installed = ignoringErrors("the driver's installation", [&] { installDriver(*manager); });
  lastresp_ = 7;
  if (installed) ignoringErrors("the driver's start", [&] { COM_CHECK(manager->StartDriver(com::Bstr(kDriverName))); });
  manager.reset();

  lastresp_ = 8;
  // Must follow the configurator's writing: openConfiguration throws when the key is not there.
  auto configuration = openConfiguration();
  lastresp_ = 9;
  configuration.writeString("Signaturefilepath", (fs::programFolder() / "sig.txt").string());
  for (const char* name : {"HLin", "Dither", "Sig"}) configuration.writeDword(name, 0);

  lastresp_ = 10;
  ui::msgBox("Your initial registry settings have been established.");
  ui::msgBox("This program will exit now.  Please start it again to continue.");
}

void Startup::laterRun() {
  lastresp_ = 11;
  restartDriver();
  lastresp_ = 12;
  // Waits until the program has ended, so requests it writes to the registry while running are
  // carried out in this same run.
  runAnalysisProgram();
  lastresp_ = 13;
  std::optional<registry::Key> configuration;
  try {
    configuration = openConfiguration();
  } catch (const std::exception& error) {
    // The operator sees this error twice: here as bare text, then in Main's report with source and
    // step 13.
    ui::msgBox(describe(error).first);
    throw;
  }
  // The backup comes first, so it copies the database as it was before any compaction. If it
  // throws, the compaction request stays for a later start.
  carryOutBackup(*configuration);
  carryOutCompaction(*configuration);
}

void Startup::restartDriver() {
  com::ComPtr<IDriverManager> manager;
  // Without the manager nothing can be done to the driver, but the analysis program still runs.
  if (!ignoringErrors("the driver manager", [&] { manager = driverManager(); })) return;
  // A stop may fail simply because the driver is not running; the start is tried all the same.
  ignoringErrors("the driver's stop", [&] { COM_CHECK(manager->StopDriver(com::Bstr(kDriverName))); });
  // A workstation whose configuration another program wrote has no driver service yet.
  bool installed = true;
  if (!driverServiceExists()) installed = ignoringErrors("the driver's installation", [&] { installDriver(*manager); });
  if (installed) ignoringErrors("the driver's start", [&] { COM_CHECK(manager->StartDriver(com::Bstr(kDriverName))); });
}

void Startup::runAnalysisProgram() {
  // Drops the extension, giving "Analysis"; the search ignores case, so a file named "analysis" is
  // found.
  const auto name = std::filesystem::path(kAnalysisProgram).stem();
  process::runAndWait(fs::findCaseInsensitive(settings_.executableFolder / name));
}

void Startup::carryOutBackup(registry::Key& configuration) {
  lastresp_ = 14;
  const std::string source = textValue(configuration, "Backup");
  const std::string destination = textValue(configuration, "BackupDest");
  // A failure here throws past the deletion below, so both values remain for the next start. A
  // source without a destination is refused by backUpDatabase.
  if (!source.empty()) backUpDatabase(source, destination, settings_.rename);
  lastresp_ = 15;
  bool deleted = false;
  ignoringErrors("the deletion of the backup request", [&] {
    // Two separate statements, so that BackupDest is deleted even when deleting Backup returns
    // false. This also runs without a request and clears a destination left alone.
    const bool backup = configuration.deleteValue("Backup");
    const bool backupDest = configuration.deleteValue("BackupDest");
    deleted = backup && backupDest;
  });
  // Stays silent when either value was not deleted, even though the copy was made.
  if (!source.empty() && deleted) ui::msgBox("The database was successfully Backed up.");
}

void Startup::carryOutCompaction(registry::Key& configuration) {
  lastresp_ = 16;
  std::string path;
  // A failed reading leaves path empty and so counts as no request.
  ignoringErrors("the compaction request's reading", [&] { path = textValue(configuration, "Compact"); });
  lastresp_ = 17;
  if (path.empty()) return;
  // An optional lets the constructor's failure be caught apart from the swap's, while the object,
  // and with it the hold on the file, lives on until the function ends.
  std::optional<InPlaceCompaction> compaction;
  try {
    compaction.emplace(path, settings_.rename);
  } catch (const std::exception& error) {
    // The step changes before the rethrow, so the report names 18 for a failed compaction and not
    // 17.
    lastresp_ = 18;
    ui::msgBox("The database was unable to be compacted.  The error was '" + describe(error).first + "'");
    throw;
  }
  lastresp_ = 19;
  try {
    compaction->swapInCopy();
  } catch (const std::exception&) {
    // A failed swap is reported as step 20; leaving the function then destroys compaction, which
    // removes the unused copy.
    lastresp_ = 20;
    throw;
  }
  lastresp_ = 20;
  ui::msgBox(
      "The database was successfully compacted.  A copy of the database has been left in the same folder with an "
      "extension of .bak.");
  // Deleted last, and outside ignoringErrors: if the deletion throws, the failure is reported
  // although the compaction is done.
  configuration.deleteValue("Compact");
}

void Startup::reportFailure(const std::exception& error) {
  const auto [text, source] = describe(error);
  const std::string progress = " lastresp:" + vb::CStr(lastresp_);
  // Logged before the box, which may wait for an operator. A text "T" from source "S" at step 17
  // is shown as "T-S lastresp:17".
  kernel::logApplicationEvent(kProgramName, "Bootrig vberr:" + text + progress);
  ui::msgBox(text + "-" + source + progress);
}

}  // namespace bootrig
