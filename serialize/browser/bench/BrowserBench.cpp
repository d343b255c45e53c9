// The browser on a project database of 500 raw units with two reduced documents each and 20
// spectra a unit (30,000 spectrum nodes): opened to a painted tree, and refreshed with a
// spectrum selected, which is reselected.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "PrjBrowseObject.h"
#include "com/Module.h"
#include "dao/DBEngine.h"
#include "serializetesting/TestRows.h"
#include "serializetesting/TestWorkgroup.h"
#include "testing/TempMachineRoot.h"

namespace serialize {
namespace {

using com::Variant;

// With ten units to a project these make 50 projects, "Project 0" to "Project 49".
constexpr int units = 500;
constexpr int documentsPerUnit = 2;
constexpr int spectraPerUnit = 20;

// The tables of the database, open while it is filled.
struct Tables {
  // The members `units` and `spectra` are recordsets and hide the constant and table names only
  // inside this struct; the loop in `BrowsedDatabase` still counts to the constant `units`.
  explicit Tables(dao::Database& db)
      : units(db.OpenRecordset("RawtblDoc", dao::dbOpenTable)),
        documents(db.OpenRecordset("tblDoc", dao::dbOpenTable)),
        rawSpectra(db.OpenRecordset("RawDataSets", dao::dbOpenTable)),
        spectra(db.OpenRecordset("DataSets", dao::dbOpenTable)) {}
  std::shared_ptr<dao::Recordset> units, documents, rawSpectra, spectra;
};

// Serves raw units and reduced documents alike: `docId` must be the DocID of a row in the table
// that owns these spectra. The rows of one owner differ in name and lbe, from Region 0 at 280 to
// Region 19 at 299.
void addSpectra(dao::Recordset& table, long docId) {
  for (int s = 0; s < spectraPerUnit; ++s)
    test::addRow(table, {{"DocID", Variant(docId)},
                         {"name", Variant("Region " + std::to_string(s))},
                         {"lbe", Variant(280.0 + s)},
                         {"ww", Variant(20.0)},
                         {"NumScans", Variant(2)},
                         {"npts", Variant(201)}});
}

// The machine root with the library registered, its workgroup and the database, made once.
struct BrowsedDatabase {
  // The registration and the workgroup come before the engine opens the copied template.
  BrowsedDatabase() {
    COM_CHECK(com::registerServerLibrary(SERIALIZE_LIBRARY));
    test::installTestWorkgroup();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", file);
    dao::DBEngine engine;
    auto db = engine.OpenDatabase(file.string());
    // One transaction spans all 31,500 rows: 500 units, 1,000 documents and 30,000 spectra.
    db->BeginTrans();
    {
      // The inner block lets go of the four recordsets before the commit and the close.
      Tables tables(*db);
      for (int u = 0; u < units; ++u) {
        const std::string project = "Project " + std::to_string(u / 10), experiment = "Run " + std::to_string(u);
        // The new row's DocID is handed back, as it ties both the unit's spectra and its
        // documents' ParentID to the unit.
        long raw = test::addRow(*tables.units,
                                {{"Project", Variant(project)},
                                 {"Experiment", Variant(experiment)},
                                 {"DocDate", Variant::fromDate(45000)},
                                 {"DocType", Variant(3)}},
                                "DocID");
        addSpectra(*tables.rawSpectra, raw);
        for (int d = 0; d < documentsPerUnit; ++d) {
          long doc = test::addRow(*tables.documents,
                                  {{"ParentID", Variant(raw)},
                                   {"DocName", Variant("Fit " + std::to_string(d))},
                                   {"Project", Variant(project)},
                                   {"Experiment", Variant(experiment)}},
                                  "DocID");
          addSpectra(*tables.spectra, doc);
        }
      }
    }
    db->CommitTrans();
    db->Close();
  }
  // Must stay declared before `file`, whose initializer asks it for the path.
  testing::TempMachineRoot root;
  std::filesystem::path file = root.path() / "large.mdb";
};

BrowsedDatabase& database() {
  // Built on the first call and shared by both benchmarks, however often the library reruns them.
  // They call this ahead of their timed loops, so the filling is not measured.
  static BrowsedDatabase made;
  return made;
}

void paint(BrowserWindow& window) {
  // `repaint` draws at once; the events handled afterwards bring work still queued into the
  // measured time.
  window.repaint();
  QApplication::processEvents();
}

void BM_OpenToAPaintedTree(benchmark::State& state) {
  const std::string file = database().file.string();
  for (auto _ : state) {
    auto browser = com::make<PrjBrowseObject>();
    browser->window().resize(400, 800);
    // The window is already visible when the database is set, so filling the tree counts as a user
    // would see it.
    browser->window().show();
    COM_CHECK(static_cast<_PrjBrowse*>(browser.get())->put_CurrentDatabase(com::Bstr(file)));
    paint(browser->window());
    // Tearing down the old browser is left out of the time; each pass starts with a new one.
    state.PauseTiming();
    browser.reset();
    state.ResumeTiming();
  }
  state.SetLabel("goal <= 1 s");
}
// Wall-clock time is what a waiting user notices, and it includes time not spent on this thread's
// processor.
BENCHMARK(BM_OpenToAPaintedTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshReselectingASpectrum(benchmark::State& state) {
  const std::string file = database().file.string();
  auto browser = com::make<PrjBrowseObject>();
  browser->window().resize(400, 800);
  browser->window().show();
  _PrjBrowse* control = browser.get();
  COM_CHECK(control->put_CurrentDatabase(com::Bstr(file)));
  QTreeWidget& tree = browser->window().tree();
  for (auto _ : state) {
    state.PauseTiming();
    // Walks from the last top-level item through last children to a leaf. It needs a filled tree,
    // and starts afresh in each pass because a refresh may replace the items.
    QTreeWidgetItem* last = tree.topLevelItem(tree.topLevelItemCount() - 1);
    while (last->childCount()) last = last->child(last->childCount() - 1);
    tree.setCurrentItem(last);
    // The text is copied before the refresh, so the check afterwards does not touch an item that
    // may be gone.
    const std::string selected = last->text(0).toStdString();
    state.ResumeTiming();
    // Only the refresh, the painting and the short check are timed; a selection that is lost or
    // has another text ends the benchmark with an error.
    COM_CHECK(control->Refresh(VARIANT_TRUE));
    paint(browser->window());
    if (!tree.currentItem() || tree.currentItem()->text(0).toStdString() != selected)
      state.SkipWithError("the selection was not restored");
  }
  state.SetLabel("goal <= 1 s");
}
BENCHMARK(BM_RefreshReselectingASpectrum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace serialize
