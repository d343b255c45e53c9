// The project tree rebuilt over a large project database, and the program's start-up up to the
// first paint of its window.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "MachineRoot.h"
#include "MoldedMain.h"
#include "ProjectTree.h"
#include "dao/Database.h"
#include "dao/Workspace.h"
#include "ui/Forms.h"
#include "vorncoretesting/RecordingPorts.h"

namespace vorncap::test {
namespace {

// Recipe i goes to category i % 50, so each category gets 100 recipes: numbers 0, 50, 100 and so
// on fall into "Category 0".
constexpr int kRecipes = 5000;
constexpr int kCategories = 50;

void BM_FillList5000Recipes(benchmark::State& state) {
  InstalledRoot root;
  const std::string project = root.newProject("large.mdb");
  {
    auto db = vorncore::EnsureSecuredWorkspace(root.databases).OpenDatabase(project);
    // One transaction spans all 5000 inserts, so they are committed once rather than row by row.
    // The same query runs each time with new parameter values.
    db->BeginTrans();
    auto insert = db->CreateQueryDef(
        "",
        "PARAMETERS pc Text, pe Text; INSERT INTO tblExperiment ([project name], [experiment name]) VALUES (pc, pe)");
    for (int i = 0; i < kRecipes; ++i) {
      insert->Parameters("pc")->Value(com::Variant("Category " + std::to_string(i % kCategories)));
      insert->Parameters("pe")->Value(com::Variant("Recipe " + std::to_string(i)));
      insert->Execute();
    }
    db->CommitTrans();
  }
  root.databases.CurrentProjectDbPath = project;
  root.databases.CurrentProjectDb = root.databases.SecuredWorkspace->OpenDatabase(project);
  ui::KeyedTree tree;
  ui::OptionArray view;
  QWidget options;
  view.add(0, "Recipe", &options);
  view.add(1, "Experiment", &options);
  // Selects the option with index 0, "Recipe", so the tree is filled in that view.
  view.setValue(0);
  vorncore::testing::RecordingMainWindow window;
  vorncore::testing::RecordingDocumentControl documents;
  vorncore::testing::RecordingScript script;
  // The two empty callbacks and the recording ports do no real work, which keeps the measured time
  // to the tree and its database reads. All the objects passed in are declared earlier and so
  // outlive it.
  ProjectTree projects({tree, view, root.databases, window, documents, script, [] {}, [] {}});
  for (auto _ : state) projects.FillList();
  // The recipes are added as a constant; only the top-level items are counted from the tree.
  state.counters["nodes"] = tree.topLevelItemCount() + kRecipes;
  state.SetLabel("goal: at most 300 ms for 5000 recipes");
}
BENCHMARK(BM_FillList5000Recipes)->Unit(benchmark::kMillisecond)->Iterations(5);

// As on the demo root: a project whose recipe is the script being edited, so that the start-up
// loads the project and shows the script.
void BM_StartUpToFirstPaint(benchmark::State& state) {
  InstalledRoot root;
  vorncore::testing::RecordingRunEngine run;
  // Order matters: the window goes first, then objects queued with deleteLater, which no running
  // event loop would free here, then the workspace. Resetting the databases lets the next start
  // begin afresh.
  auto closeWindow = [&](MoldedMain* window) {
    delete window;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    root.databases.SecuredWorkspace->Close();
    root.databases = {};
  };
  {
    const std::string project = root.newProject("Demo.mdb");
    root.addRecipe(project, "Films", "Gold survey", 4);
    root.addRecipe(project, "Oxides", "Alumina", 2);
    // This untimed first start loads the recipe as the script being edited, the state each timed
    // start must come up in.
    MoldedMain* window = LoadMainWindow(run);
    if (!window) return state.SkipWithError("the start-up failed");
    window->StateEng("LoadNewScript", {com::Variant(project), com::Variant("Films"), com::Variant("Gold survey")});
    closeWindow(window);
  }
  for (auto _ : state) {
    MoldedMain* window = LoadMainWindow(run);
    // The null test comes first, so a failed start is reported without touching the window.
    if (!window || window->MainWindowState() != "ScriptEditing")
      return state.SkipWithError("the start-up did not show the script");
    window->showMaximized();
    // repaint() paints at once instead of queueing the work, so the first paint falls inside the
    // measured time.
    window->repaint();
    // Closing the window is not part of the start-up, so the clock stops for it.
    state.PauseTiming();
    closeWindow(window);
    state.ResumeTiming();
  }
  state.SetLabel("goal: at most 2 s");
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vorncap::test
