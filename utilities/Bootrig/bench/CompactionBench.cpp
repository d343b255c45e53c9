// A later start that compacts a 100 MB project database. Goal: at most 5 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Startup.h"
#include "com/Variant.h"
#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"

namespace {

namespace stdfs = std::filesystem;

// About 100 MB of rows, a tenth of them deleted again, as a project database collects them.
void makeProject(const std::string& path) {
  auto db = dao::DBEngine::instance().CreateDatabase(path);
  dao::runDdl(*db,
              "CREATE TABLE tbldbdesc (ID COUNTER PRIMARY KEY, Description TEXT(50));\n"
              "CREATE TABLE tblData (ID COUNTER PRIMARY KEY, Body MEMO);");
  auto insert = db->CreateQueryDef("", "PARAMETERS body LONGTEXT; INSERT INTO tblData (Body) VALUES (body)");
  db->BeginTrans();
  for (int i = 0; i < 25000; ++i) {
    insert->Parameters("body")->Value(com::Variant(std::string(4000, static_cast<char>('a' + i % 26))));
    insert->Execute();
  }
  db->CommitTrans();
  db->Execute("DELETE FROM tblData WHERE ID MOD 10 = 0");
  db->Close();
}

void BM_LaterRunCompacting100MB(benchmark::State& state) {
  testing::TempMachineRoot root;
  const auto folder = root.path() / "bin";
  stdfs::create_directories(folder);
  stdfs::create_symlink("/bin/true", folder / "analysis");
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
  const std::string path = (root.path() / "project.mdb").string();
  makeProject(path);
  state.counters["MB"] = static_cast<double>(stdfs::file_size(path)) / 1e6;
  for (auto _ : state) {
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration").writeString("Compact", path);
    bootrig::Startup({folder}).Main();
    state.PauseTiming();
    if (registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")->readString("Compact"))
      state.SkipWithError("the compaction failed");
    // The uncompacted original, kept as the backup, is the next run's database again.
    stdfs::rename(path + ".bak", path);
    state.ResumeTiming();
  }
  state.SetLabel("goal: at most 5 s a run");
}

BENCHMARK(BM_LaterRunCompacting100MB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
