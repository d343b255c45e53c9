/*
 * Fills a copy of a template project database with generated experiments: a raw unit with its
 * spectra, and under it a reduced document whose spectra carry a composition group, peaks,
 * constraints and an annotation. The constructor does the whole fill inside one transaction.
 * Parents are written before children, because a child row stores the key that add returned for
 * its parent. While the fill runs, add keeps one open recordset per table in tables_. The counts
 * are packed by the data reduction engine, which therefore has to exist before the first spectrum
 * is written.
 */
#include "serializetesting/ExperimentsDatabase.h"

#include "com/Module.h"
#include "dao/DBEngine.h"
#include "dao/Field.h"
#include "dao/Recordset.h"

namespace serialize::test {
namespace {

using com::Variant;
using Values = std::vector<std::pair<const char*, Variant>>;

// Matches the index range in groupValues: indexes 100 to 299 inclusive are 200 points, the length
// of the background, composite and envelope arrays.
constexpr int groupPoints = 200;
// The first peak is the master of the others, so three peaks give two constraint rows per group.
constexpr int peaksPerGroup = 3;

// Shared by the raw and the reduced spectrum tables. The owner's key, the point count and the
// packed data differ per row and come in through the last argument of add.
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

// The low energy has the higher index, 299 against 100, so energies fall as the index rises.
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

// Holds what the constraints have in common; the two peak keys are added per row once both peaks
// exist.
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

}  // namespace

// The target file must not exist yet, since copy_file without options fails on an existing one.
// The server library is registered first because the engine is then created by its ProgID.
ExperimentsDatabase::ExperimentsDatabase(const std::filesystem::path& file, int experiments, int spectraEach,
                                         int pointsEach)
    : points_(pointsEach) {
  COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
  engine_ = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", file);
  db = dao::DBEngine::instance().OpenDatabase(file.string());
  // One transaction spans the rows of all experiments, so they are committed together and not row
  // by row.
  db->BeginTrans();
  for (int d = 0; d < experiments; ++d) {
    const std::string run = "run" + std::to_string(d);
    const long unit = add("RawtblDoc",
                          {{"Project", Variant("Steel")},
                           {"Experiment", Variant(run)},
                           {"DocDate", Variant::fromDate(45000)},
                           {"DocType", Variant(3)}},
                          "DocID", {});
    for (int s = 0; s < spectraEach; ++s) addRawSpectrum(unit, run);
    const long id = add("tblDoc",
                        {{"DocName", Variant("bench " + std::to_string(d))},
                         {"ParentID", Variant(unit)},
                         {"Project", Variant("Steel")},
                         {"Experiment", Variant(run)}},
                        "DocID", {});
    docIds.push_back(id);
    unitIds.push_back(unit);
    // Remembers the middle experiment as the sample: index 5 of 10, or index 0 of 1. With no
    // experiments the loop does not run and the sample members are not assigned here.
    if (d == experiments / 2) {
      docId = id;
      unitId = unit;
      experiment = run;
    }
    for (int s = 0; s < spectraEach; ++s) addSpectrum(id);
  }
  db->CommitTrans();
  // Drops the cached recordsets once the rows are committed, so the tables do not stay open
  // through this object.
  tables_.clear();
}

// Writes the shared values first and the row's own after them, so a field named in both ends up
// with the value from more. The reference into tables_ makes the recordset opened on first use
// available to later calls.
long ExperimentsDatabase::add(const char* table, const Values& values, const char* key, const Values& more) {
  std::shared_ptr<dao::Recordset>& rs = tables_[table];
  if (!rs) rs = db->OpenRecordset(table, dao::dbOpenTable);
  rs->AddNew();
  for (const auto& [field, value] : values) rs->Fields(field)->Value(value);
  for (const auto& [field, value] : more) rs->Fields(field)->Value(value);
  // The key is read while the new row is still being edited; after Update the recordset's current
  // row is no longer the added one.
  const long id = rs->Fields(key)->Value().toLong();
  rs->Update();
  return id;
}

// The counts packed as the serializer stores them.
Variant ExperimentsDatabase::counts(int n) {
  std::vector<LONG> values(n);
  // Gives a repeatable saw-tooth between 1000 and 1499: point 0 is 1000, point 1 is 1037, and
  // point 14 wraps to 1018 because 518 leaves 18.
  for (int i = 0; i < n; ++i) values[i] = 1000 + (i * 37) % 500;
  Variant array = Variant::fromArray(com::SafeArray::of(VT_I4, values).Detach());
  // The array is passed by reference, so it is a named local that outlives the call.
  return com::callMethod(engine_.get(), "ArrayToDAO", {Variant::byRef(&array)});
}

// Overrides the shared experiment name, so the raw row carries the run it belongs to and not the
// fixed run1.
void ExperimentsDatabase::addRawSpectrum(long unit, const std::string& run) {
  add("RawDataSets", datasetValues, "ID",
      {{"docId", Variant(unit)},
       {"experiment name", Variant(run)},
       {"npts", Variant(points_)},
       {"Data", counts(points_)}});
}

// Works down from the dataset to the group to the peaks, as each level needs the key of the one
// above.
void ExperimentsDatabase::addSpectrum(long document) {
  const long dataset = add("DataSets", datasetValues, "ID",
                           {{"docId", Variant(document)}, {"npts", Variant(points_)}, {"Data", counts(points_)}});
  const long group = add("CompositionGroups", groupValues, "compositiongroupid",
                         {{"DatasetID", Variant(dataset)},
                          {"BackgroundYValues", counts(groupPoints)},
                          {"CompositeArray", counts(groupPoints)}});
  long first = 0;
  for (int p = 0; p < peaksPerGroup; ++p) {
    const long peak = add("PeakList", peakValues, "PeakID",
                          {{"PeakGroupID", Variant(group)}, {"EnvelopeArray", counts(groupPoints)}});
    // The first peak only lends its key; each later one gets a constraint naming it as master.
    if (p == 0)
      first = peak;
    else
      add("PeakFitConstraints", constraintValues, "constraintid",
          {{"PeakID", Variant(peak)}, {"MasterPeakID", Variant(first)}});
  }
  add("Annotations", annotationValues, "annotationid", {{"Parent", Variant(dataset)}});
}

}  // namespace serialize::test
