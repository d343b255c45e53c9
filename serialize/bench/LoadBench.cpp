// Loading and saving a reduced document of 200 spectra of 2,000 points, each with a fitted
// group of three peaks tied by constraints and an annotation, as a client does: the
// serializer made by ProgID and LoadDataUnit and SaveEdoc called by name. Then, in databases of 10,
// 1,000 and 5,000 experiments of three spectra each with one analysis: one analysis loaded and saved,
// one raw unit loaded and one experiment opened (the time must not grow), and the whole file indexed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FieldTable.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "testing/TempMachineRoot.h"

namespace serialize {
namespace {

using com::Variant;
using Values = std::vector<std::pair<const char*, Variant>>;

constexpr int spectra = 200;
constexpr int groupPoints = 200;
constexpr int peaksPerGroup = 3;

const Values datasetValues = {{"name", Variant("C 1s")},
                              {"Project Name", Variant("Steel")},
                              {"experiment name", Variant("run1")},
                              {"History", Variant("Fit")},
                              {"Comment", Variant("")},
                              {"User", Variant("kim")},
                              {"lbe", Variant(280.0)},
                              {"cbe", Variant(405.0)},
                              {"StartTime", Variant::fromDate(45000.25)},
                              {"EndTime", Variant::fromDate(45000.5)},
                              {"res", Variant(3)},
                              {"SpotSize", Variant(400)},
                              {"Sig", Variant(false)},
                              {"Dither", Variant(false)},
                              {"GroupID", Variant(7)},
                              {"Hlin", Variant(false)},
                              {"NumScans", Variant(4)},
                              {"EvStep/dbe", Variant(0.125)},
                              {"ww", Variant(250.0)},
                              {"DataType", Variant(0)},
                              {"Method", Variant("Survey")},
                              {"scriptlinenum", Variant(1)},
                              {"IsScanned", Variant(true)},
                              {"DwellMs", Variant(100)},
                              {"FGeV", Variant(20.0)},
                              {"DetWidth", Variant(5.0)},
                              {"Visible", Variant(true)},
                              {"YOffset", Variant(0.0)},
                              {"YScale", Variant(1.0)},
                              {"BEShift", Variant(0.0)}};

const Values groupValues = {
    {"LowBEIndex", Variant(299)},       {"MidBEIndex", Variant(200)},      {"HighBEIndex", Variant(100)},
    {"Area", Variant(1000.0)},          {"MultiFlg", Variant(false)},      {"BackgroundType", Variant(1)},
    {"BackgroundDataType", Variant(0)}, {"CompositeDataType", Variant(0)}, {"WasFitted", Variant(true)},
    {"NumIterations", Variant(30)},     {"Chisquare", Variant(1.5)},       {"XpsLine", Variant("C 1s")}};

const Values peakValues = {{"DisplayName", Variant("C-C")},
                           {"ChemicalID", Variant("")},
                           {"Be", Variant(284.8)},
                           {"IsFitted", Variant(true)},
                           {"Fwhm", Variant(1.2)},
                           {"Height", Variant(500.0)},
                           {"Area", Variant(700.0)},
                           {"GaussPct", Variant(80.0)},
                           {"Sensitivity Factor", Variant(1.0)},
                           {"AsymmPct", Variant(0.0)},
                           {"SrcEnergy", Variant(1486.6)},
                           {"CrossSec", Variant(1.0)},
                           {"SensFactorExponent", Variant(0.7)},
                           {"EnvDataType", Variant(0)},
                           {"IsIncluded", Variant("Y")}};

const Values constraintValues = {{"PkParam", Variant(1)},
                                 {"IsFixed", Variant(false)},
                                 {"MasterPeakParam", Variant(1)},
                                 {"RelationType", Variant(1)},
                                 {"ConstValue", Variant(1.5)}};

const Values annotationValues = {
    {"Annotationtype", Variant(0)}, {"BeCoord", Variant(284.0)},  {"YCoord", Variant(100)},
    {"XOffset", Variant(0.0)},      {"YOffset", Variant(0)},      {"Angle", Variant(0)},
    {"Attrib", Variant(0)},         {"Color", Variant(0)},        {"Alignment", Variant(0)},
    {"Pitch", Variant(10)},         {"Caption", Variant("C 1s")}, {"FontName", Variant("Arial")},
    {"FontSize", Variant(10)}};

// A project database in a machine root of its own holding experiments of the same shape: each a
// raw unit of the spectra and one analysis of them. docId, unitId and experiment are the middle one's.
class StoredDocument {
 public:
  explicit StoredDocument(int documents = 1, int spectraEach = spectra, int pointsEach = 2000) : points_(pointsEach) {
    COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", file());
    db = engine.OpenDatabase(file().string());
    db->BeginTrans();
    for (int d = 0; d < documents; ++d) {
      const std::string run = "run" + std::to_string(d);
      const long unit = add("RawtblDoc",
                            {{"Project", Variant("Steel")},
                             {"Experiment", Variant(run)},
                             {"DocDate", Variant::fromDate(45000)},
                             {"DocType", Variant(3)}},
                            "DocID");
      for (int s = 0; s < spectraEach; ++s) addRawSpectrum(unit, run);
      const long id = add("tblDoc",
                          {{"DocName", Variant("bench " + std::to_string(d))},
                           {"ParentID", Variant(unit)},
                           {"Project", Variant("Steel")},
                           {"Experiment", Variant(run)}},
                          "DocID");
      docIds.push_back(id);
      unitIds.push_back(unit);
      if (d == documents / 2) {
        docId = id;
        unitId = unit;
        experiment = run;
      }
      for (int s = 0; s < spectraEach; ++s) addSpectrum(id);
    }
    db->CommitTrans();
    tables_.clear();
  }

  std::shared_ptr<dao::Database> db;
  std::vector<long> docIds, unitIds;
  long docId = 0;
  long unitId = 0;
  std::string experiment;

 private:
  std::filesystem::path file() const { return root.path() / "bench.mdb"; }

  long add(const char* table, const Values& values, const char* key, const Values& more = {}) {
    std::shared_ptr<dao::Recordset>& rs = tables_[table];
    if (!rs) rs = db->OpenRecordset(table, dao::dbOpenTable);
    rs->AddNew();
    for (const auto& [field, value] : values) rs->Fields(field)->Value(value);
    for (const auto& [field, value] : more) rs->Fields(field)->Value(value);
    long id = rs->Fields(key)->Value().toLong();
    rs->Update();
    return id;
  }
  Variant counts(int n) {
    std::vector<LONG> values(n);
    for (int i = 0; i < n; ++i) values[i] = 1000 + (i * 37) % 500;
    return packer.pack(Variant::fromArray(com::SafeArray::of(VT_I4, values).Detach()));
  }

  void addRawSpectrum(long unit, const std::string& run) {
    add("RawDataSets", datasetValues, "ID",
        {{"docId", Variant(unit)},
         {"experiment name", Variant(run)},
         {"npts", Variant(points_)},
         {"Data", counts(points_)}});
  }

  void addSpectrum(long document) {
    long dataset = add("DataSets", datasetValues, "ID",
                       {{"docId", Variant(document)}, {"npts", Variant(points_)}, {"Data", counts(points_)}});
    long group = add("CompositionGroups", groupValues, "compositiongroupid",
                     {{"DatasetID", Variant(dataset)},
                      {"BackgroundYValues", counts(groupPoints)},
                      {"CompositeArray", counts(groupPoints)}});
    long first = 0;
    for (int p = 0; p < peaksPerGroup; ++p) {
      long peak = add("PeakList", peakValues, "PeakID",
                      {{"PeakGroupID", Variant(group)}, {"EnvelopeArray", counts(groupPoints)}});
      if (p == 0)
        first = peak;
      else
        add("PeakFitConstraints", constraintValues, "constraintid",
            {{"PeakID", Variant(peak)}, {"MasterPeakID", Variant(first)}});
    }
    add("Annotations", annotationValues, "annotationid", {{"Parent", Variant(dataset)}});
  }

  int points_;
  std::map<std::string, std::shared_ptr<dao::Recordset>> tables_;
  testing::TempMachineRoot root;
  dao::DBEngine engine;
  Packer packer;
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
