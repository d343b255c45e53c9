// Loading a fitted document of 200 spectra of 2,000 points from a database holding ten such
// documents: the viewer's own loader beside the serializer's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "DocumentBuilder.h"
#include "LoadSaveDoc.h"
#include "ViewCtlObject.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "interfaces/Serdalon.h"
#include "testing/TempMachineRoot.h"

namespace {

using namespace viewer::test;

constexpr int kDocuments = 10;
constexpr int kSpectra = 200;
constexpr LONG kPoints = 2000;

// Ten documents saved by the viewer into one database, made once; a copy of it where the
// serializer saves one of them again, so each loader reads only its own rows.
struct Fixture {
  // The steps build on each other: ten documents saved by the viewer, then a copy of that
  // database, then the serializer's save into the copy alone.
  Fixture() {
    com::registerServerLibrary(SPECTREL_LIBRARY);
    com::registerServerLibrary(VIEWER_LIBRARY);
    com::registerServerLibrary(SERIALIZE_LIBRARY);
    path = (root.path() / "bench.mdb").string();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
    viewer = com::createObject<_ViewCtl>("VornViewer.ViewCtl");
    // Keeps the documents alive after the viewer has moved on to the next one, as the serializer's
    // part below still needs one of them.
    std::vector<com::ComPtr<IEDoc>> documents;
    for (int d = 1; d <= kDocuments; ++d) {
      documents.push_back(document("Steel", "run" + std::to_string(d), kSpectra, path, kPoints));
      // The save is given the viewer and no document, so the document has to be made current
      // first.
      COM_CHECK(viewer->putref_cdoc(documents.back().get()));
      viewer::SaveProcessedDoc(viewer.get());
    }
    // The serializer saves one of them as an analysis of its raw unit.
    serializerPath = (root.path() / "serializer.mdb").string();
    std::filesystem::copy_file(path, serializerPath);
    auto db = dao::DBEngine::instance().OpenDatabase(serializerPath);
    Variant database(static_cast<IDispatch*>(dao::automationOf(db).get()));
    auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
    // Counting starts at run1, so index 4 is run5, the experiment that both benchmarks load.
    IDispatch* doc = documents[4].get();
    callMethod(serializer.get(), "SaveRawDataUnit",
               {database, Variant(doc), Variant("Steel"), Variant("run5"), Variant("raw"), Variant(false), Variant(),
                Variant(0)});
    auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
    // The scan has to follow SaveRawDataUnit, or the lookup below would not find the unit. The
    // unit found is then attached to the document before SaveEdoc stores it.
    callMethod(index.get(), "ScanFile", {Variant(serializerPath)});
    const Variant unit = callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {Variant("Steel"), Variant("run5")});
    callMethod(getProperty(doc, "Properties").pdispVal, "Add", {Variant("RawDataUnit"), unit});
    putProperty(doc, "DocName", Variant("DR5"));
    serializedId = callMethod(serializer.get(), "SaveEdoc", {database, Variant(doc)}).toLong();
    // Lets go of the last document saved, so the first timed load does not start with it current.
    COM_CHECK(viewer->putref_cdoc(nullptr));
  }
  // Declared first and so destroyed last, after the viewer has been released.
  testing::TempMachineRoot root;
  std::string path;
  std::string serializerPath;
  com::ComPtr<_ViewCtl> viewer;
  LONG serializedId = 0;
};

Fixture& fixture() {
  // Built on the first call, by whichever benchmark runs first, and shared from then on. Both call
  // this ahead of their loops, so the building is not timed.
  static Fixture made;
  return made;
}

void LoadProcessedDocument(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    com::ComPtr<IEDoc> doc;
    viewer::LoadProcessedDoc(f.viewer.get(), doc, f.path, "Steel", "run5");
    state.PauseTiming();
    // Counted before DocClear below, while the document still has what was loaded.
    const bool whole = countIn(doc.get(), "Datasets") == kSpectra;
    // The viewer lets the document and its chart bindings go.
    COM_CHECK(f.viewer->putref_cdoc(doc.get()));
    COM_CHECK(f.viewer->DocClear());
    // Resumed before SkipWithError, since the library expects a run that has not failed when its
    // timer is resumed.
    state.ResumeTiming();
    if (!whole) {
      state.SkipWithError("the document did not load whole");
      break;
    }
  }
  // A rate is the count divided by the measured time: five loads in 2 seconds show as 2.5.
  state.counters["documents/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel("the serializer's rate is shown beside");
}
BENCHMARK(LoadProcessedDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

void SerializerLoadsTheSameDocument(benchmark::State& state) {
  Fixture& f = fixture();
  // Opened once ahead of the loop, so the figure covers the load and not the opening of the
  // database.
  auto db = dao::DBEngine::instance().OpenDatabase(f.serializerPath);
  auto serializer = com::createObject<_EDocSerializer2>("Serdalon.EDocSerializer2");
  for (auto _ : state) {
    com::ComPtr<IEDoc> doc;
    COM_CHECK(serializer->LoadDataUnit(dao::automationOf(db).get(), f.serializedId, com::Variant(), doc.out()));
    if (countIn(doc.get(), "Datasets") != kSpectra) state.SkipWithError("the document did not load whole");
  }
  state.counters["documents/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel("the serializer's rate, for comparison");
}
BENCHMARK(SerializerLoadsTheSameDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
