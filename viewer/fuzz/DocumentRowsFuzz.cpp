// Hostile rows of the document tables through the record readers: every row is read or
// refused. The input is lines "<table letter><values>" (serializetesting/FuzzRows.h):
// d DataSets, g CompositionGroups, p PeakList, c PeakFitConstraints, a Annotations. Each table's
// rows are then read one by one with its readers, straight from the table and through the
// raw loader's stored queries.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "LoadSaveDoc.h"
#include "com/Com.h"
#include "dao/DBEngine.h"
#include "dao/Recordset.h"
#include "serializetesting/FuzzRows.h"
#include "testing/TempMachineRoot.h"

namespace {

namespace stdfs = std::filesystem;
using serialize::fuzz::Table;

// The column names of a 'd' line. The table list below takes this vector while it is being
// initialised itself, and objects of one source file are initialised in the order of their
// definition, so this one must stay above it.
const std::vector<const char*> datasetFields = {
    "Data",     "DataType",      "id",       "name",       "Project Name", "experiment name",
    "History",  "Comment",       "User",     "lbe",        "cbe",          "StartTime",
    "EndTime",  "res",           "XRayType", "SpotSize",   "Sig",          "Dither",
    "GroupID",  "Hlin",          "NumScans", "EvStep/dbe", "Method",       "Recipe",
    "Template", "scriptlinenum", "Tag",      "IsScanned",  "region",       "DwellMs",
    "FGeV",     "DetWidth",      "Visible",  "Cycle",      "YOffset",      "YScale",
    "Color",    "LineStyle",     "EtchTime", "SrcEnergy",  "SenFactorExp", "XShift"};

// The letter that opens an input line picks the entry. The names are the ones opened again by
// eachRow below, so a name changed here must be changed there too.
const Table tables[] = {
    {'d', "RawDataSets", datasetFields},
    {'g',
     "RawCompositionGroups",
     {"DatasetID", "WasFitted", "BackgroundYValues", "CompositeArray", "LowBEIndex", "MidBEIndex", "HighBEIndex",
      "Area", "MultiFlg", "BackgroundType", "BackgroundDataType", "CompositeDataType", "NumIterations", "Chisquare",
      "XpsLine", "Tag"}},
    {'p',
     "RawPeakList",
     {"PeakGroupID", "IsFitted", "EnvelopeArray", "DisplayName", "ChemicalID", "Be", "Fwhm", "Height", "Area",
      "GaussPct", "Sensitivity Factor", "AsymmPct", "SrcEnergy", "CrossSec", "SensFactorExponent", "EnvDataType",
      "IsIncluded", "Tag"}},
    {'c',
     "RawPeakFitConstraints",
     {"PeakID", "PkParam", "IsFixed", "MasterPeakParam", "RelationType", "ConstValue", "Tag"}},
    {'a',
     "RawAnnotations",
     {"Parent", "Annotationtype", "BeCoord", "YCoord", "XOffset", "YOffset", "Angle", "Attrib", "Color", "Alignment",
      "Pitch", "Caption", "FontName", "FontSize", "Tag"}},
};

// Hands each row of a freshly opened recordset to read. The try block is the whole loop body, so a
// row that throws is dropped and MoveNext still runs: if the second of three rows is refused, the
// first and third are read all the same. Errors of opening or moving are not caught here.
template <class Read>
void eachRow(dao::Database& db, const char* table, Read&& read) {
  auto rs = db.OpenRecordset(table, dao::dbOpenDynaset);
  // Clearing the thread's COM error object keeps a refused row's error from being taken for that
  // of a later row.
  for (; !rs->Eof(); rs->MoveNext()) try {
      read(*rs);
    } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
}

}  // namespace

// Each input gets its own copy of the template database, filled before anything is read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Statics, so the machine root and the library's registration are made on the first input and
  // kept for the whole process; a failed registration makes every input return at once.
  static const testing::TempMachineRoot machineRoot;
  static const HRESULT registered = com::registerServerLibrary(SPECTREL_LIBRARY);
  if (FAILED(registered)) return 0;
  const auto lines = serialize::fuzz::split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
  const stdfs::path file = machineRoot.path() / "rows.mdb";
  // copy_file refuses to overwrite, so the copy of the previous input has to go first.
  stdfs::remove(file);
  stdfs::copy_file(stdfs::path(TARNEX_DATABASES) / "VornTemplate.mdb", file);
  auto db = dao::DBEngine::instance().OpenDatabase(file.string());
  serialize::fuzz::addRows(*db, tables, lines);

  // All the readers share this packer. Every dataset is read against the one document and every
  // peak against the one group, whatever group its row names.
  viewer::Packer packer;
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
  // The second reader gets the dataset the first one left, so a row the first refuses does not
  // reach the second.
  eachRow(*db, "RawDataSets", [&](dao::Recordset& rs) {
    com::ComPtr<ISpectrumDataset> dataset;
    viewer::ReadDatasetRecord(rs, dataset, *doc, packer);
    viewer::ReadRawDatasetRecord(rs, dataset, packer);
  });
  eachRow(*db, "RawCompositionGroups", [&](dao::Recordset& rs) {
    com::ComPtr<ICompositionGroup> read;
    viewer::ReadCompGroupRecord(rs, read, packer);
  });
  eachRow(*db, "RawPeakList", [&](dao::Recordset& rs) {
    com::ComPtr<IPeak> peak;
    viewer::ReadPeakRecord(rs, peak, *group, packer);
  });
  eachRow(*db, "RawPeakFitConstraints", [&](dao::Recordset& rs) {
    com::ComPtr<IPeakFitConstraint> constraint;
    viewer::ReadConstraintRecord(rs, constraint, packer);
  });
  eachRow(*db, "RawAnnotations", [&](dao::Recordset& rs) {
    com::ComPtr<IAnnotation> annotation;
    viewer::ReadAnnotationRecord(rs, annotation, packer);
  });
  // The reload walks every stage with the rows' own links; no question may be asked headless.
  com::ComPtr<IDispatch> collection;
  // An exception derived from std::exception counts as a refusal; anything else escapes and ends
  // the run.
  try {
    viewer::ReloadRawDoc(collection, file.string(), "Steel", "run1");
  } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
  return 0;
}
