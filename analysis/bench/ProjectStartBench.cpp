// The analysis program started on a project, as its main starts it: the main window made with
// the project's path as its command line, loaded, given the screen's size, shown maximised, and
// timed until the window is painted with the project browser filled. The project is empty or
// holds 10, 1,000 or 5,000 experiments, each a raw unit of three 1,000-point spectra and a fitted
// analysis of them. Goal: one index pass of the project, the rest the same at every size.
#include <benchmark/benchmark.h>

#include <QScreen>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "analysistesting/Workstation.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "frmPlotwise.h"
#include "serializetesting/ExperimentsDatabase.h"
#include "testing/TempMachineRoot.h"
#include "trace/Trace.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the browser shows: the project's node and its experiments, or "<No data>".
std::string treeShown(const analysis::frmPlotwise& window) {
  const QTreeWidget* tree = window.findChild<QTreeWidget*>();
  if (!tree || tree->topLevelItemCount() != 1) return "no tree of one node";
  const QTreeWidgetItem* top = tree->topLevelItem(0);
  return top->text(0).toStdString() + " " + std::to_string(top->childCount());
}

void StartWithAProjectToItsWindow(benchmark::State& state) {
  const ::testing::TempMachineRoot root;
  const ui::ScriptedDialogs dialogs;
  analysis::testing::setUpWorkstation();
  const int experiments = static_cast<int>(state.range(0));
  const std::filesystem::path project = root.path() / "data" / "bench.mdb";
  std::filesystem::create_directories(project.parent_path());
  { const serialize::test::ExperimentsDatabase built(project, experiments, 3, 1000); }
  const std::string filled = experiments ? "Project:Steel " + std::to_string(experiments) : "<No data> 0";
  for (auto _ : state) {
    const auto begin = Clock::now();
    analysis::frmPlotwise window(project.string());
    if (!window.Load()) state.SkipWithError("the start-up failed");
    window.resize(window.screen()->availableGeometry().size());
    window.showMaximized();
    window.grab();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    if (treeShown(window) != filled) state.SkipWithError(("the browser shows " + treeShown(window)).c_str());
  }
  // Counted on one more start, untimed: the trace's capture writes every detail line.
  const trace::CaptureSink captured;
  { analysis::frmPlotwise(project.string()).Load(); }
  const auto lines = captured.lines();
  state.counters["index_passes"] =
      static_cast<double>(std::count(lines.begin(), lines.end(), "MdbIndex: the whole of " + project.string()));
  state.SetLabel("goal: one index pass, the rest the same at every size");
}
BENCHMARK(StartWithAProjectToItsWindow)
    ->Arg(0)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
