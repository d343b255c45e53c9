// One "Import" of 100 old-format files of two regions each into a new project database, as a
// user starts it: all files selected, the button clicked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "MainForm.h"
#include "ShellViews.h"
#include "com/Module.h"
#include "ui/StatusPanels.h"
#include "fs/MachineRoot.h"
#include "serializetesting/TestWorkgroup.h"
#include "spectrelcoretesting/ZuziviFiles.h"
#include "testing/TempMachineRoot.h"

namespace legacin {
namespace {

namespace stdfs = std::filesystem;
constexpr int kFiles = 100;

// Builds the input once: the root with its registered libraries and workgroup, then the files to
// import.
struct ImportFolder {
  ImportFolder() {
    for (const char* library : {SPECTREL_LIBRARY, SERIALIZE_LIBRARY}) COM_CHECK(com::registerServerLibrary(library));
    serialize::test::installTestWorkgroup();
    stdfs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
      std::vector<std::int32_t> first(201), second(301);
      // The product is taken before the remainder, so values stay within 1000 to 1096; for i = 0
      // and p = 100 the value is 1003.
      for (std::size_t p = 0; p < first.size(); ++p) first[p] = static_cast<std::int32_t>(1000 + p * (i + 1) % 97);
      for (std::size_t p = 0; p < second.size(); ++p) second[p] = static_cast<std::int32_t>(500 + p * (i + 3) % 89);
      // Numbering from 1000 gives every name four digits, run1000 to run1099, so sorting by name
      // keeps the order of creation.
      std::ofstream(folder / ("run" + std::to_string(1000 + i) + ".mrs"), std::ios::binary) << zuzivifiles::nodesFile(
          {"desc=bench"}, {zuzivifiles::region({"det_ms=100", "region=1"}, zuzivifiles::dataArray(first)),
                           zuzivifiles::region({"det_ms=100", "region=2"}, zuzivifiles::dataArray(second))});
    }
  }
  // Must stay above folder: members are initialized in this order, and the data folder is looked
  // up on this root.
  testing::TempMachineRoot root;
  stdfs::path folder = fs::dataFolder() / "Runs";
};

void BM_ImportOneHundredTwoRegionFiles(benchmark::State& state) {
  // Static, so that the five repetitions share one set of files.
  static ImportFolder data;
  const stdfs::path database = data.root.path() / "dest.mdb";
  for (auto _ : state) {
    // Making the fresh database, opening the form and selecting the files stay outside the
    // measured time.
    state.PauseTiming();
    stdfs::remove(database);
    stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "VornTemplate.mdb", database);
    MainForm form(data.folder);
    form.show();
    form.findChild<QLineEdit*>("EdtDstPath")->setText(QString::fromStdString(database.string()));
    form.findChild<QPushButton*>("SelectAll")->click();
    state.ResumeTiming();
    form.findChild<QPushButton*>("cmdImport")->click();
    state.PauseTiming();
    // Looks for the last file's line in the log, so that an import that stopped early is not
    // reported as a fast one.
    if (form.logText().find("Saved " + (data.folder / "run1099.mrs").string()) == std::string::npos) {
      state.SkipWithError(("the last file was not saved: " +
                           form.findChild<ui::StatusPanels*>("StatusBar1")->panelText(1).toStdString())
                              .c_str());
      break;
    }
    state.ResumeTiming();
  }
  // The count applies to each iteration: an import taking 5 s gives 100 / 5 = 20 files/s.
  state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel("goal >= 10 files/s");
}
BENCHMARK(BM_ImportOneHundredTwoRegionFiles)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace legacin
