// Loading and saving a reduced document of 200 spectra of 2,000 points, each with a fitted
// group of three peaks tied by constraints and an annotation, as a client does: the
// serializer made by ProgID and LoadDataUnit and SaveEdoc called by name. Then, in databases of 10,
// 1,000 and 5,000 experiments of three spectra each with one analysis: one analysis loaded and saved,
// one raw unit loaded and one experiment opened (the time must not grow), and the whole file indexed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "com/Com.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "serializetesting/ExperimentsDatabase.h"
#include "testing/TempMachineRoot.h"

namespace serialize {
namespace {

using com::Variant;
constexpr int spectra = 200;

struct OwnRoot {
  testing::TempMachineRoot root;
};

// The experiments' database in a machine root of its own, made before the database and removed after it.
class StoredDocument : OwnRoot, public test::ExperimentsDatabase {
 public:
  explicit StoredDocument(int documents = 1, int spectraEach = spectra, int pointsEach = 2000)
      : ExperimentsDatabase(root.path() / "bench.mdb", documents, spectraEach, pointsEach) {
    // Reached by ProgID only, the library is left out by the linker: it is registered as a client finds it.
    COM_CHECK(com::registerServerLibrary(SERIALIZE_LIBRARY));
  }
};

void reportDocumentRate(benchmark::State& state) {
  state.counters["documents/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel("goal >= 2 documents/s");
}

void BM_LoadDataUnit(benchmark::State& state) {
  StoredDocument stored;
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  Variant db(static_cast<IDispatch*>(dao::automationOf(stored.db).get()));
  for (auto _ : state) {
    Variant doc = com::callMethod(serializer.get(), "LoadDataUnit", {db, Variant(stored.docId), Variant()});
    benchmark::DoNotOptimize(doc.pdispVal);
  }
  reportDocumentRate(state);
}
BENCHMARK(BM_LoadDataUnit)->Unit(benchmark::kMillisecond);

// The stored document, loaded once, saved again and again under a new name each time.
void saveAgainAndAgain(benchmark::State& state, StoredDocument& stored) {
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  Variant db(static_cast<IDispatch*>(dao::automationOf(stored.db).get()));
  Variant doc = com::callMethod(serializer.get(), "LoadDataUnit", {db, Variant(stored.docId), Variant()});
  auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
  com::callMethod(index.get(), "ScanExperiment", {db, Variant("Steel"), Variant(stored.experiment)});
  Variant unit = com::callMethod(index.get(), "LookupRawDatasetUnitById", {Variant(stored.unitId)});
  com::callMethod(com::getProperty(doc.pdispVal, "Properties").pdispVal, "Add", {Variant("RawDataUnit"), unit});
  long n = 0;
  for (auto _ : state) {
    com::putProperty(doc.pdispVal, "DocName", Variant("saved " + std::to_string(++n)));
    benchmark::DoNotOptimize(com::callMethod(serializer.get(), "SaveEdoc", {db, doc}).toLong());
  }
}

void BM_SaveEdoc(benchmark::State& state) {
  StoredDocument stored;
  saveAgainAndAgain(state, stored);
  reportDocumentRate(state);
}
BENCHMARK(BM_SaveEdoc)->Unit(benchmark::kMillisecond);

// Documents of three spectra of 1,000 points each, with their fitted groups.
std::unique_ptr<StoredDocument> manyDocuments(const benchmark::State& state) {
  return std::make_unique<StoredDocument>(static_cast<int>(state.range(0)), 3, 1000);
}

// As many experiments as the benchmark's argument, and a serializer on their database.
struct ManyExperiments {
  explicit ManyExperiments(const benchmark::State& state) : stored(manyDocuments(state)) {}
  const std::unique_ptr<StoredDocument> stored;
  const com::ComPtr<IDispatch> serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  const Variant db{static_cast<IDispatch*>(dao::automationOf(stored->db).get())};

  Variant load(const char* member, long id) const {
    return com::callMethod(serializer.get(), member, {db, Variant(id), Variant()});
  }
};

void BM_LoadOneOfManyDocuments(benchmark::State& state) {
  const ManyExperiments many(state);
  const auto& stored = many.stored;
  for (auto _ : state) { benchmark::DoNotOptimize(many.load("LoadDataUnit", stored->docId).pdispVal); }
  state.SetLabel("goal: the same at every size, within 2x of 10 documents");
}
BENCHMARK(BM_LoadOneOfManyDocuments)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SaveOneOfManyDocuments(benchmark::State& state) {
  const auto stored = manyDocuments(state);
  saveAgainAndAgain(state, *stored);
  state.SetLabel("goal: <= 1 ms, the same at every size");
}
BENCHMARK(BM_SaveOneOfManyDocuments)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_LoadOneOfManyRawUnits(benchmark::State& state) {
  const ManyExperiments many(state);
  const auto& stored = many.stored;
  for (auto _ : state) { benchmark::DoNotOptimize(many.load("LoadRawUnit", stored->unitId).pdispVal); }
  state.SetLabel("goal: the same at every size");
}
BENCHMARK(BM_LoadOneOfManyRawUnits)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// What the document control does to open an experiment on the database it opened: index it, find
// its raw unit by names and load that unit.
void BM_OpenOneExperimentOfMany(benchmark::State& state) {
  const ManyExperiments many(state);
  const auto& stored = many.stored;
  const Variant project("Steel"), experiment(stored->experiment);
  for (auto _ : state) {
    auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
    com::callMethod(index.get(), "ScanExperiment", {many.db, project, experiment});
    Variant unit = com::callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {project, experiment});
    benchmark::DoNotOptimize(many.load("LoadRawUnit", com::getProperty(unit.pdispVal, "id").toLong()).pdispVal);
  }
  state.SetLabel("goal: the same at every size");
}
BENCHMARK(BM_OpenOneExperimentOfMany)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void reportTimePerAnalysis(benchmark::State& state) {
  state.counters["s/analysis"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel("goal: linear, the same time per analysis at every size");
}

void BM_LoadEveryAnalysis(benchmark::State& state) {
  const ManyExperiments many(state);
  const auto& stored = many.stored;
  for (auto _ : state)
    for (long id : stored->docIds) benchmark::DoNotOptimize(many.load("LoadDataUnit", id).pdispVal);
  reportTimePerAnalysis(state);
}
BENCHMARK(BM_LoadEveryAnalysis)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each analysis loaded (untimed) and saved again as another analysis of its raw unit.
void BM_SaveEveryAnalysis(benchmark::State& state) {
  const ManyExperiments many(state);
  const auto& stored = many.stored;
  auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
  com::callMethod(index.get(), "ScanFile", {Variant(stored->db->Name())});
  for (auto _ : state)
    for (std::size_t d = 0; d < stored->docIds.size(); ++d) {
      state.PauseTiming();
      Variant doc = many.load("LoadDataUnit", stored->docIds[d]);
      Variant unit = com::callMethod(index.get(), "LookupRawDatasetUnitById", {Variant(stored->unitIds[d])});
      com::callMethod(com::getProperty(doc.pdispVal, "Properties").pdispVal, "Add", {Variant("RawDataUnit"), unit});
      com::putProperty(doc.pdispVal, "DocName", Variant("saved again"));
      state.ResumeTiming();
      benchmark::DoNotOptimize(com::callMethod(many.serializer.get(), "SaveEdoc", {many.db, doc}).toLong());
    }
  reportTimePerAnalysis(state);
}
BENCHMARK(BM_SaveEveryAnalysis)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One index of the whole file: what the analysis program's start does once (twice before), and
// what the document control did before every open.
void BM_IndexTheWholeFile(benchmark::State& state) {
  const auto stored = manyDocuments(state);
  const Variant file(stored->db->Name());
  for (auto _ : state) com::callMethod(com::createObject<IDispatch>("Serdalon.MdbIndex").get(), "ScanFile", {file});
  state.SetLabel("goal: linear, one pass per program start");
}
BENCHMARK(BM_IndexTheWholeFile)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace serialize
