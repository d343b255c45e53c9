#include "DocSerializerObject.h"

#include <optional>

#include "DatabaseArgument.h"
#include "dao/Transaction.h"
#include "DocumentStatements.h"
#include "DocumentUnits.h"
#include "ImportedDocuments.h"
#include "MdbIndexObject.h"
#include "schema/MdbUtils.h"
#include "schema/SchemaMaintenance.h"
#include "PropertyAccess.h"
#include "ReducedDocuments.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace serialize {
namespace {

using com::Variant;

constexpr long reducedDataPresent = 6666;
constexpr long analysisExists = 6667;
constexpr long analysisSavedSince = 6668;

bool anyStoredSpectrum(dao::Database& db, std::string_view prj, std::string_view exp) {
  auto query = db.QueryDefs("qryRawExperimentbyName");
  query->Parameters("pparm")->Value(Variant(prj));
  query->Parameters("eparm")->Value(Variant(exp));
  return query->OpenRecordset(dao::dbOpenSnapshot)->RecordCount() > 0;
}

void executeWithNames(dao::Database& db, const char* sql, std::string_view prj, std::string_view exp) {
  auto statement = db.CreateQueryDef("", sql);
  statement->Parameters("prj")->Value(Variant(prj));
  statement->Parameters("exp")->Value(Variant(exp));
  statement->Execute();
}

// A number, or none for Empty, Null and text that is no number.
std::optional<LONG> spectrumIdOf(const VARIANT& spectrumId) {
  const Variant& id = static_cast<const Variant&>(spectrumId);
  if (id.isEmpty() || id.isNull() || (id.vt == VT_BSTR && !vb::IsNumeric(id.toString()))) return std::nullopt;
  return id.toLong();
}

// The imported name with the n-th suffix: name_1, name_2 and so on.
std::string SuffixedName(const std::string& name, int n) { return name + "_" + std::to_string(n); }

// Replaces the text of a by-reference argument.
void setText(BSTR* target, const std::string& text) {
  com::Bstr previous = com::Bstr::attach(*target);
  *target = com::Bstr(text).Detach();
}

RawDataUnitObject* parentOf(IEDoc& doc) {
  Variant unit;
  return TryGetProperty(PropertiesOf(doc).get(), "RawDataUnit", unit) ? RawUnitIn(unit) : nullptr;
}

// The DocID of the analysis a document was loaded as or last saved as, in its properties.
constexpr const char* storedAs = "StoredDocID";

// Every save of an analysis gives it a new DocID: when the row a document was loaded from or
// saved as is gone and another of the name stands in its place, another program saved the
// analysis after this document had it.
void refuseOverASaveSinceLoaded(dao::Database& db, IEDoc& doc, LONG existing, const std::string& name) {
  Variant stored;
  if (!TryGetProperty(PropertiesOf(doc).get(), storedAs, stored)) return;
  const LONG had = stored.toLong();
  if (had == existing) return;
  auto query = db.CreateQueryDef("", "PARAMETERS id Long; SELECT tblDoc.DocID FROM tblDoc WHERE tblDoc.DocID=[id];");
  query->Parameters("id")->Value(Variant(had));
  if (!query->OpenRecordset(dao::dbOpenSnapshot)->Eof()) return;
  throw com::vbError(analysisSavedSince, "EDocSerializer2.SaveEdoc",
                     "The analysis " + name +
                         " was saved by another program after it was opened here, so it is not replaced. Open it "
                         "again to see that save, or save this analysis under another name.");
}

}  // namespace

// Passes the index's upgrade question on to the host and keeps its answer.
class DocSerializerObject::UpdateRelay : public com::Object<com::Dual<__MdbIndex>> {
 public:
  explicit UpdateRelay(DocSerializerObject& serializer) : serializer_(serializer) {}
  HRESULT OnUpdateDb(Database* db, BSTR msg, VARIANT_BOOL* abort) override {
    HRESULT hr = __EDocSerializer2Fire::OnUpdate(*serializer_.events_, db, msg, abort);
    serializer_.m_abort = *abort != VARIANT_FALSE;
    return hr;
  }

 private:
  DocSerializerObject& serializer_;
};

DocSerializerObject::DocSerializerObject() : events_(&addConnectionPoint(DIID___EDocSerializer2)) {}

// What a load leaves out reaches the client as the text of OnUpdate.
com::ComPtr<IEDoc> DocSerializerObject::load(Database* db, bool raw, LONG id, const VARIANT& spectrumId) {
  auto database = databaseOf(db);
  auto report = [this, database](const std::string& message) {
    VARIANT_BOOL abort = VARIANT_FALSE;
    COM_CHECK(__EDocSerializer2Fire::OnUpdate(*events_, dao::automationOf(database).get(), com::Bstr(message), &abort));
  };
  loader_ = std::make_unique<DocumentLoader>(database, raw, report);
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  loader_->loadDocument(id, spectrumIdOf(spectrumId), *doc);
  return doc;
}

com::ComPtr<IEDoc> DocSerializerObject::loadRawUnit(Database* db, LONG rawDocId, const VARIANT& spectrumId) {
  return load(db, true, rawDocId, spectrumId);
}

com::ComPtr<IEDoc> DocSerializerObject::loadDataUnit(Database* db, LONG docId, const VARIANT& spectrumId) {
  auto doc = load(db, false, docId, spectrumId);
  SetProperty(PropertiesOf(*doc).get(), storedAs, Variant(docId));
  return doc;
}

// Goes on with the kind and the queries of the latest load; there is nothing to go on with
// before the first.
void DocSerializerObject::loadSpectrum(Recordset* rs, IEDoc* doc) {
  auto rows = dao::recordsetOf(rs);
  if (!rows || !doc) com::fail(DISP_E_TYPEMISMATCH);
  if (!loader_) vb::raise(vb::kObjectNotSet);
  loader_->loadSpectrum(*rows, *doc);
}

LONG DocSerializerObject::saveRawDataUnit(Database* db, IEDoc* doc, BSTR* Project, BSTR* Experiment, BSTR* Description,
                                          bool AppendOnly, const VARIANT& Spec, const VARIANT& GroupID) {
  auto database = databaseOf(db);
  if (!doc || !Project || !Experiment || !Description) com::fail(E_INVALIDARG);
  const Variant& spec = static_cast<const Variant&>(Spec);
  com::ComPtr<ISpectrumDataset> spectrum;
  if (spec.vt == VT_DISPATCH || spec.vt == VT_UNKNOWN)
    spectrum = com::ComPtr<IUnknown>(spec.punkVal).query<ISpectrumDataset>();
  const Variant& group = static_cast<const Variant&>(GroupID);
  std::optional<LONG> groupId;
  if (!group.isMissing() && !group.isEmpty()) groupId = group.toLong();
  return serialize::SaveRawDataUnit(
      *database, *doc,
      {std::string(com::view(*Project)), std::string(com::view(*Experiment)), std::string(com::view(*Description))},
      AppendOnly, spectrum.get(), groupId);
}

LONG DocSerializerObject::curDocExist(Database* db, std::string_view prj, std::string_view exp) {
  auto database = databaseOf(db);
  LONG result = anyStoredSpectrum(*database, prj, exp) ? 1 : 0;
  if (OpenRawUnits(*database, prj, exp)->RecordCount() <= 0) return result;
  return OpenReducedDocumentsOf(*database, prj, exp)->RecordCount() > 0 ? -1 : 1;
}

// One transaction: a failure part-way leaves everything in place. Without
// FailOnReducedData the unit's reduced documents go with it, so none is left naming a
// unit that no longer exists.
void DocSerializerObject::deleteExperiment(Database* db, std::string_view prj, std::string_view exp,
                                           bool FailOnReducedData) {
  auto database = databaseOf(db);
  dao::inTransaction(*database, [&] {
    auto documents = OpenReducedDocumentsOf(*database, prj, exp);
    if (FailOnReducedData && !documents->Eof())
      throw com::vbError(reducedDataPresent, "EDocSerialize.DeleteExperiment", "Reduced data present");
    for (; !documents->Eof(); documents->MoveNext())
      DeleteReducedDocument(*database, documents->Fields(3L)->Value().toLong());
    auto spectra =
        database->CreateQueryDef("",
                                 "PARAMETERS id Long; DELETE RawDataSets.*, RawDataSets.DocID From RawDataSets WHERE "
                                 "(((RawDataSets.DocID)=[id]));");
    for (auto units = OpenRawUnits(*database, prj, exp); !units->Eof(); units->MoveNext()) {
      spectra->Parameters("id")->Value(units->Fields("DocID")->Value());
      spectra->Execute();
    }
    executeWithNames(*database,
                     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); DELETE RawtblDoc.* From RawtblDoc WHERE "
                     "(((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));",
                     prj, exp);
    executeWithNames(*database,
                     "DELETE RawDataSets.*, RawDataSets.[Project Name], RawDataSets.[Experiment Name] From "
                     "RawDataSets WHERE (((RawDataSets.[Project Name])=[prj]) AND "
                     "((RawDataSets.[Experiment Name])=[exp]));",
                     prj, exp);
  });
}

// The whole save is one transaction, the replaced document's removal included: a failure
// or a refused overwrite leaves the database as it was and the objects unchanged.
LONG DocSerializerObject::saveEdoc(Database* db, IEDoc* doc) {
  auto database = databaseOf(db);
  if (!doc) com::fail(E_INVALIDARG);
  if (SpectraOf(*doc).empty()) return 0;
  RawDataUnitObject* unit = parentOf(*doc);
  if (!unit) {
    refuseWithoutParent(db);
    return 0;
  }
  UpgradeDatasetFieldsWhenBehind(*database);
  if (unit->indexedFile() != database->Name()) ui::msgBox("Saving data to foreign database");
  ReducedDocumentWriter writer(*database, *doc, unit);
  LONG docId = 0;
  dao::inTransaction(*database, [&] {
    ParentUnit parent = ParentUnitIn(*database, *unit);
    com::Bstr name;
    COM_CHECK(doc->get_DocName(name.out()));
    if (auto existing = FindReducedDocument(*database, std::string(com::view(name.get())), parent.id)) {
      refuseOverASaveSinceLoaded(*database, *doc, *existing, std::string(com::view(name.get())));
      VARIANT_BOOL overwrite = VARIANT_FALSE;
      COM_CHECK(__EDocSerializer2Fire::OnOverwrite(*events_, db, doc, &overwrite));
      if (overwrite != VARIANT_TRUE)
        throw com::vbError(analysisExists, "EDocSerializer2.SaveEdoc", "This analysis already exists");
      DeleteReducedDocument(*database, *existing);
    }
    docId = writer.write(parent);
  });
  writer.applyToObjects();
  SetProperty(PropertiesOf(*doc).get(), storedAs, Variant(docId));
  return docId;
}

void DocSerializerObject::refuseWithoutParent(Database* db) {
  auto index = com::make<MdbIndexObject>();
  auto relay = com::make<UpdateRelay>(*this);
  com::ComPtr<IConnectionPoint> point;
  COM_CHECK(index->FindConnectionPoint(DIID___MdbIndex, point.out()));
  DWORD cookie = 0;
  COM_CHECK(point->Advise(static_cast<IDispatch*>(relay.get()), &cookie));
  m_mdbIndex = com::ComPtr<_MdbIndex>(index.get());
  m_abort = false;
  HRESULT scanned = index->ScanFile(com::Bstr(databaseOf(db)->Name()));
  point->Unadvise(cookie);
  m_mdbIndex = nullptr;
  COM_CHECK(scanned);
  if (!m_abort) ui::msgBox("Saving document without raw parent not yet implemented");
}

LONG DocSerializerObject::saveZuziviImport(Database* db, IEDoc* doc, BSTR* msg) {
  auto database = databaseOf(db);
  if (!msg) com::fail(E_INVALIDARG);
  auto spectra = doc ? SpectraOf(*doc) : std::vector<com::ComPtr<ISpectrumDataset>>{};
  if (spectra.empty()) {
    setText(msg, "Empty data set not saved");
    return 0;
  }
  for (const auto& spectrum : spectra) NormaliseImportedDataset(*spectrum);
  auto index = com::make<MdbIndexObject>();
  // A file brought up to date here stays so through this serializer's own imports; what
  // another program may have left since is checked for.
  if (!importTargetsUpdated_.contains(database->Name()) || UpgradeNeeded(*database)) {
    COM_CHECK(index->UpdateDb(db));
    importTargetsUpdated_.insert(database->Name());
  }
  auto text = [&](const char* name) { return com::getProperty(doc, name).toString(); };
  std::string project = ProjectFromPath(text("DocPath"), "Imports");
  std::string imported = text("DocName");
  std::string experiment = imported;
  setText(msg, "");
  int n = 1;
  for (; curDocExist(db, project, experiment) != 0; ++n) experiment = SuffixedName(imported, n);
  if (n > 1) setText(msg, "experiment modified to '" + experiment + "'");
  LONG rawId = serialize::SaveRawDataUnit(*database, *doc, {project, experiment, text("DocDescription")}, false,
                                          nullptr, com::getProperty(spectra.front().get(), "GroupID").toLong());
  COM_CHECK(index->ScanExperiment(db, com::Bstr(project), com::Bstr(experiment)));
  com::ComPtr<_MdbRawDataUnit> unit;
  COM_CHECK(index->LookupRawDatasetUnitById(rawId, unit.out()));
  SetProperty(PropertiesOf(*doc).get(), "RawDataUnit", Variant(static_cast<IDispatch*>(unit.get())));
  com::putProperty(doc, "DocName", Variant("DR1"));
  LONG docId = saveEdoc(db, doc);
  com::putProperty(doc, "DocID", Variant(docId));
  return docId;
}

}  // namespace serialize
