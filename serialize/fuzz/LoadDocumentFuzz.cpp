// Hostile document rows loaded back: reduced documents with their children and raw units,
// from a copy of the delivered template. The input is lines "<table letter><values>", each
// adding a row (serializetesting/FuzzRows.h): R RawtblDoc, r RawDataSets, D tblDoc, d DataSets,
// g CompositionGroups, p PeakList, c PeakFitConstraints, a Annotations. Then the first
// documents of both kinds are loaded, whole and by one dataset, and every dataset row is
// loaded on its own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "DocSerializerObject.h"
#include "serializetesting/FuzzRows.h"
#include "com/Com.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "testing/TempMachineRoot.h"

namespace {

namespace stdfs = std::filesystem;
using serialize::fuzz::Table;

const std::vector<const char*> datasetFields = {
    "DocID",        "Data",       "name",     "Project Name", "experiment name", "History",
    "Comment",      "User",       "lbe",      "cbe",          "StartTime",       "EndTime",
    "res",          "SpotSize",   "Sig",      "Dither",       "GroupID",         "Hlin",
    "NumScans",     "EvStep/dbe", "DataType", "Method",       "scriptlinenum",   "IsScanned",
    "DwellMs",      "FGeV",       "DetWidth", "Visible",      "YOffset",         "YScale",
    "BEShift",      "Cycle",      "Color",    "SrcEnergy",    "EtchTime",        "Tag",
    "ScriptCopyID", "SpotType"};

const Table tables[] = {
    {'R', "RawtblDoc", {"DocName", "DocDate", "Project", "Experiment", "DocDesc", "DocType", "AggregateLink"}},
    {'r', "RawDataSets", datasetFields},
    {'D', "tblDoc", {"DocName", "DocDate", "Project", "Experiment", "DocDesc", "DocType", "ParentID"}},
    {'d', "DataSets", datasetFields},
    {'g',
     "CompositionGroups",
     {"DatasetID", "WasFitted", "BackgroundYValues", "CompositeArray", "LowBEIndex", "MidBEIndex", "HighBEIndex",
      "Area", "MultiFlg", "BackgroundType", "BackgroundDataType", "CompositeDataType", "NumIterations", "Chisquare",
      "XpsLine", "Tag"}},
    {'p',
     "PeakList",
     {"PeakGroupID", "IsFitted", "EnvelopeArray", "DisplayName", "ChemicalID", "Be", "Fwhm", "Height", "Area",
      "GaussPct", "Sensitivity Factor", "AsymmPct", "SrcEnergy", "CrossSec", "SensFactorExponent", "EnvDataType",
      "IsIncluded", "XpsLine", "Tag"}},
    {'c',
     "PeakFitConstraints",
     {"PeakID", "MasterPeakID", "PkParam", "IsFixed", "MasterPeakParam", "RelationType", "ConstValue", "Tag"}},
    {'a',
     "Annotations",
     {"Parent", "Annotationtype", "BeCoord", "YCoord", "XOffset", "YOffset", "Angle", "Attrib", "Color", "Alignment",
      "Pitch", "Caption", "FontName", "FontSize", "Tag"}},
};

// Each row of the table read on its own, with the kind and the queries of the latest load.
void loadEachRow(_EDocSerializer2& serializer, dao::Database& db, const char* table) {
  auto rows = db.OpenRecordset(std::string("SELECT * FROM ") + table, dao::dbOpenSnapshot);
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  for (auto automation = dao::automationOf(rows); !rows->Eof(); rows->MoveNext())
    serializer.LoadSpectrum(automation.get(), doc.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  static dao::DBEngine engine;
  static const HRESULT registered = com::registerServerLibrary(SPECTREL_LIBRARY);
  if (FAILED(registered)) return 0;
  const auto lines = serialize::fuzz::split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
  const stdfs::path file = machineRoot.path() / "load.mdb";
  stdfs::remove(file);
  stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "VornTemplate.mdb", file);
  auto db = engine.OpenDatabase(file.string());
  serialize::fuzz::addRows(*db, tables, lines);
  auto object = com::make<serialize::DocSerializerObject>();
  com::ComPtr<_EDocSerializer2> serializer(object.get());
  auto automation = dao::automationOf(db);
  for (LONG id = 1; id <= 2; ++id) {
    com::ComPtr<IEDoc> doc;
    serializer->LoadDataUnit(automation.get(), id, com::Variant(), doc.out());
    serializer->LoadDataUnit(automation.get(), id, com::Variant(id), doc.out());
    loadEachRow(*serializer, *db, "DataSets");
    serializer->LoadRawUnit(automation.get(), id, com::Variant(), doc.out());
    serializer->LoadRawUnit(automation.get(), id, com::Variant("1"), doc.out());
    loadEachRow(*serializer, *db, "RawDataSets");
  }
  com::takeErrorInfo();
  db->Close();
  return 0;
}
