// Loading a project database of 10 MB and of 100 MB as the acquisition program does: schema
// upgrade, compaction beside the file and rename, opening, the most-recent list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "schema/InstalledWorkgroup.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "testing/TempMachineRoot.h"
#include "vorncore/ProjectLoader.h"
#include "vorncoretesting/RecordingPorts.h"
#include "serializetesting/TestWorkgroup.h"

namespace vorncore {
namespace {

namespace stdfs = std::filesystem;

// Times ProjectLoader on generated project databases. Each size gets its own temporary machine
// root, where the databases are installed, the project is filled from the template and the program
// database is opened, all before timing begins. The timed loop then loads the same file
// repeatedly, so later loads meet the file as the earlier ones left it.
constexpr long kRowBytes = 16 * 1024;

// A project database of about `megabytes` MB of spectrum rows.
std::string makeProject(long megabytes) {
  std::string path = (fs::machineRoot() / ("project" + std::to_string(megabytes) + ".mdb")).string();
  stdfs::copy_file(fs::programFolder() / "VornTemplate.mdb", path);
  auto db = dao::DBEngine::instance().OpenDatabase(path);
  auto rs = db->OpenRecordset("RawDataSets", dao::dbOpenTable);
  std::string history(kRowBytes, ' ');
  // Only the History text counts towards the size: 10 MB gives 10 * 1024 * 1024 / 16384 = 640
  // rows, 100 MB gives 6400.
  for (long row = 0; row < megabytes * 1024 * 1024 / kRowBytes; ++row) {
    // Shifts the alphabet by 7 letters a row, so row 0 starts with 'a' and row 1 with 'h'; the
    // text repeats after 26 rows.
    for (std::size_t i = 0; i < history.size(); ++i) history[i] = static_cast<char>('a' + (row * 7 + i) % 26);
    rs->AddNew();
    rs->Fields("Project Name")->Value(com::Variant("Steel"));
    rs->Fields("experiment name")->Value(com::Variant("run" + std::to_string(row % 10)));
    rs->Fields("History")->Value(com::Variant(history));
    rs->Update();
  }
  return path;
}

void installDatabases() {
  for (const char* name : {"programdb.mdb", "VornTemplate.mdb"})
    stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / name, fs::programFolder() / name);
  serialize::test::installTestWorkgroup("operator", "s3cret");
}

void LoadProject(benchmark::State& state) {
  ::testing::TempMachineRoot root;
  // Comes before makeProject, which copies the template from the program folder.
  installDatabases();
  std::string path = makeProject(state.range(0));
  ProgramDatabases databases;
  OpenProgramDatabase(databases);
  testing::RecordingMainWindow window;
  testing::RecordingDocumentControl documents;
  testing::RecordingScript script;
  ProjectLoader loader(databases, window, documents, script);
  for (auto _ : state) {
    loader.LoadProject(path);
    // The check and the release of the project are not part of the measured time.
    state.PauseTiming();
    if (databases.CurrentProjectDbPath != path) state.SkipWithError("the project did not load");
    databases.CurrentProjectDb.reset();
    script.remote.reset();
    window.clearCalls();
    state.ResumeTiming();
  }
  // Read after the loads, so it gives the file's final size, which can differ from the requested
  // one.
  state.counters["MB"] = static_cast<double>(stdfs::file_size(path)) / (1024 * 1024);
  state.SetLabel("goal: <= 2 s at 100 MB");
  databases.SecuredWorkspace->Close();
}
// Wall-clock time is reported, so waiting for the disk counts as well as processor time.
BENCHMARK(LoadProject)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace vorncore
