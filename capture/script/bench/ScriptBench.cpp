// The script grid's layout of 256 lines, and a 256-line recipe copied from a project database
// into the program database's Normal copy.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "grid/Sheet.h"
#include "testing/TempMachineRoot.h"
#include "vornscript/ScriptGrid.h"
#include "vornscript/WorkingCopies.h"

namespace vornscript {
namespace {

namespace stdfs = std::filesystem;

// Also the count that the layout benchmark checks for at its end.
constexpr int kLines = 256;

// Builds the files afresh under a temporary machine root. As a member, root exists before the
// constructor body copies anything into it.
struct Databases {
  Databases() {
    for (const char* name : {"programdb.mdb", "VornTemplate.mdb", "pencil.BMP"})
      stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / name, fs::programFolder() / name);
    projectPath = (fs::machineRoot() / "project.mdb").string();
    stdfs::copy_file(fs::programFolder() / "VornTemplate.mdb", projectPath);
    program = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
    project = dao::DBEngine::instance().OpenDatabase(projectPath);
    auto head = project->OpenRecordset("tblExperiment");
    head->AddNew();
    (*head)["project name"] = com::Variant("Steel");
    (*head)["experiment name"] = com::Variant("Long");
    // The ID is read while the new record is still being edited: DAO assigns the number at AddNew,
    // and after Update the new record is no longer the current one.
    const long id = (*head)["ID"].Value().toLong();
    head->Update();
    auto lines = project->OpenRecordset("tblExpList");
    for (int sort = 1; sort <= kLines; ++sort) {
      lines->AddNew();
      (*lines)["experimentlink"] = com::Variant(id);
      (*lines)["Sort"] = com::Variant(static_cast<short>(sort));
      (*lines)["funcType"] = com::Variant("Survey");
      (*lines)["funcName"] = com::Variant("wide");
      for (int n = 1; n <= 4; ++n) {
        (*lines)["o" + std::to_string(n)] = com::Variant("option " + std::to_string(n));
        (*lines)["ov" + std::to_string(n)] = com::Variant(std::to_string(sort * n));
      }
      (*lines)["Cols"] = com::Variant(short{4});
      lines->Update();
    }
  }
  // Both databases are closed here, before the members are destroyed and the temporary root goes
  // with them.
  ~Databases() {
    program->Close();
    project->Close();
  }

  ::testing::TempMachineRoot root;
  std::string projectPath;
  std::shared_ptr<dao::Database> program;
  std::shared_ptr<dao::Database> project;
};

// Building the databases stays outside the timed loop, so only the copying counts. The goal is
// just a label in the output; a slower run does not fail.
void LoadScriptType256Lines(benchmark::State& state) {
  Databases dbs;
  WorkingCopies copies(dbs.program);
  const ScriptSource source{dbs.projectPath, "Steel", "Long", false, true, std::nullopt};
  for (auto _ : state)
    if (!copies.load(source, CopyType::Normal)) state.SkipWithError("the recipe was not copied");
  state.SetLabel("goal: <= 200 ms");
}
// Measured by the wall clock, which includes time spent waiting for the disk.
BENCHMARK(LoadScriptType256Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

void LayoutScriptGrid256Lines(benchmark::State& state) {
  Databases dbs;
  WorkingCopies copies(dbs.program);
  // The recipe is copied once, untimed, and the id that load() returns selects its lines for the
  // query.
  const long head = *copies.load({dbs.projectPath, "Steel", "Long", false, true, std::nullopt}, CopyType::Normal);
  auto query = dbs.program->QueryDefs("qryExplistByExperiment");
  query->Parameters("eparm")->Value(com::Variant(head));
  auto lines = query->OpenRecordset();
  ui::grid::Sheet sheet;
  ScriptGridState grid;
  // Every pass gets the same recordset, sheet and grid state. The line count is checked after the
  // loop, so it tells what the last pass left behind.
  for (auto _ : state) ScriptGridLayout(sheet, grid).layOut(*dbs.program, lines.get(), dbs.project.get());
  if (grid.ScriptRegionCount != kLines) state.SkipWithError("not every line was laid out");
  state.SetLabel("goal: <= 100 ms");
}
BENCHMARK(LayoutScriptGrid256Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vornscript
