#include "MdbIndexObject.h"

#include "DatabaseArgument.h"
#include "dao/Transaction.h"
#include "FieldTable.h"
#include "schema/MdbUtils.h"
#include "schema/SchemaMaintenance.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "vb/Conversions.h"

namespace serialize {
namespace {

using com::Variant;

// 600 waits of 100 ms: a minute for another program's upgrade of the same file.
constexpr long upgradeLockRetries = 600;

std::string textOrEmpty(const Variant& value) { return value.isNull() ? std::string() : value.toString(); }

Variant field(dao::Recordset& rs, const char* name) { return rs.Fields(name)->Value(); }

// The rows of one parent, in the order they were stored.
std::shared_ptr<dao::QueryDef> parentQuery(dao::Database& db, const char* table, const char* field, const char* key) {
  return db.CreateQueryDef("", std::string("PARAMETERS parentId Long; SELECT ") + table + ".* From " + table +
                                   " WHERE (((" + table + "." + field + ")=[parentId])) ORDER BY " + table + "." + key +
                                   ";");
}

std::shared_ptr<dao::Recordset> rowsOf(dao::QueryDef& query, LONG parentId) {
  query.Parameters("parentId")->Value(Variant(parentId));
  return query.OpenRecordset(dao::dbOpenSnapshot);
}

// A spectrum row's values for the index; its name by the naming rule with its position.
SpectrumDatasetObject::Values spectrumValues(dao::Recordset& rs, LONG docId, long position) {
  return {spectrumNameOf(field(rs, "name"), field(rs, "region"), position),
          required(field(rs, "id")).toLong(),
          docId,
          required(field(rs, "lbe")).toDouble(),
          required(field(rs, "ww")).toDouble(),
          required(field(rs, "NumScans")).toLong(),
          required(field(rs, "npts")).toLong(),
          textOrEmpty(field(rs, "region"))};
}

// Closes the scan's own connection when the scan ends, also on failure.
struct Closing {
  std::shared_ptr<dao::Database> db;
  ~Closing() {
    try {
      db->Close();
    } catch (const std::exception&) {
      // Closing a connection that failed already.
    }
  }
};

}  // namespace

std::string spectrumNameOf(const Variant& name, const Variant& region, long position) {
  std::string result = !name.isNull()     ? name.toString()
                       : !region.isNull() ? region.toString()
                                          : "Region" + std::to_string(position);
  return vb::IsNumeric(result) ? "Region" + result : result;
}

MdbIndexObject::MdbIndexObject()
    : rawDocuments_(com::make<RawDataUnitCollectionObject>()), events_(&addConnectionPoint(DIID___MdbIndex)) {}

com::ComPtr<_MdbSpectrumDataset> MdbIndexObject::lookupRawSpectrumById(LONG id) {
  return rawSpectra_.item(std::to_string(id));
}
com::ComPtr<_MdbSpectrumDataset> MdbIndexObject::lookupDocSpectrumById(LONG id) {
  return docSpectra_.item(std::to_string(id));
}
com::ComPtr<_MdbDatesetUnit> MdbIndexObject::lookupDatasetUnitById(LONG id) {
  return documents_.item(std::to_string(id));
}
com::ComPtr<_MdbRawDataUnit> MdbIndexObject::lookupRawDatasetUnitById(LONG id) {
  return rawUnits_.item(std::to_string(id));
}

com::ComPtr<_MdbRawDataUnit> MdbIndexObject::lookupRawDatasetUnitByProjExp(std::string_view prj, std::string_view exp) {
  for (const auto& unit : rawDocuments_->units()) {
    const auto& header = com::implementationOf<RawDataUnitObject>(unit.get())->header();
    if (header.project == prj && header.experiment == exp) return unit;
  }
  return nullptr;
}

void MdbIndexObject::scanFile(std::string_view FileName) {
  // An engine of the scan's own, which waits out another program's upgrade of the file.
  dao::DBEngine engine;
  engine.SetOption(dao::dbLockRetry, Variant(upgradeLockRetries));
  Closing scan{engine.OpenDatabase(FileName)};
  dao::Database& db = *scan.db;
  bool asked = false;
  if (!askUpdate(scan.db, asked)) return;
  upgrade(db, asked);
  buildIndex(db);
  fileName_ = FileName;
}

// The upgrade is one transaction: another program scanning the file meanwhile waits and
// then finds it upgraded, and a failed upgrade leaves the file as it was.
void MdbIndexObject::upgrade(dao::Database& db, bool asked) {
  dao::inTransaction(db, [&] {
    serialize::UpdateDb(db, asked ? Repair::AfterAsking : Repair::WithoutDeleting);
    std::string version;
    if (asked && (!ReadDataVersionText(db, version) || CompareVersionStrings(version, "2.0.3") < 0))
      MergeDuplicateRawUnits(db);
    EnsureCurrentDataVersion(db);
  });
}

bool MdbIndexObject::askUpdate(const std::shared_ptr<dao::Database>& db, bool& asked) {
  // A question no sink received is no answer: the upgrade then deletes and merges nothing.
  if (IsDataVersionCurrent(*db) || events_->sinks().empty()) return true;
  VARIANT_BOOL abort = VARIANT_FALSE;
  COM_CHECK(__MdbIndexFire::OnUpdateDb(*events_, dao::automationOf(db).get(), com::Bstr(updateQuestion(*db)), &abort));
  asked = true;
  return abort == VARIANT_FALSE;
}

void MdbIndexObject::buildIndex(dao::Database& db) {
  auto rawSpectra = parentQuery(db, "RawDataSets", "DocID", "ID");
  auto documents = parentQuery(db, "tblDoc", "ParentID", "DocID");
  auto docSpectra = parentQuery(db, "DataSets", "DocID", "ID");
  auto rs = db.OpenRecordset(
      "SELECT RawtblDoc.* FROM RawtblDoc ORDER BY RawtblDoc.Project, RawtblDoc.Experiment,RawtblDoc.DocID;",
      dao::dbOpenSnapshot);
  for (; !rs->Eof(); rs->MoveNext()) {
    RawDataUnitObject::Header header{required(field(*rs, "DocID")).toLong(),
                                     required(field(*rs, "Project")).toString(),
                                     required(field(*rs, "Experiment")).toString(),
                                     textOrEmpty(field(*rs, "DocDesc")),
                                     required(field(*rs, "DocType")).toLong(),
                                     required(field(*rs, "DocDate")).toDate(),
                                     db.Name()};
    auto unit = com::make<RawDataUnitObject>(header, this);
    com::ComPtr<_MdbRawDataUnit> added(unit.get());
    rawDocuments_->addUnit(added);
    rawUnits_.add(added, std::to_string(header.id));
    indexRawSpectra(*rawSpectra, *unit);
    indexDatasetUnits(*docSpectra, *documents, *unit);
  }
}

void MdbIndexObject::indexRawSpectra(dao::QueryDef& query, RawDataUnitObject& unit) {
  auto rs = rowsOf(query, unit.header().id);
  for (long n = 1; !rs->Eof(); rs->MoveNext(), ++n) {
    SpectrumDatasetObject::Values values = spectrumValues(*rs, unit.header().id, n);
    std::string key = values.name;
    LONG id = values.id;
    rawSpectra_.add(unit.spectrumItems().addSpectrum(std::move(values), &unit, nullptr, key), std::to_string(id));
  }
}

void MdbIndexObject::indexDatasetUnits(dao::QueryDef& spectraQuery, dao::QueryDef& query, RawDataUnitObject& unit) {
  auto rs = rowsOf(query, unit.header().id);
  for (; !rs->Eof(); rs->MoveNext()) {
    DatasetUnitObject& document = unit.childItems().addDocument(required(field(*rs, "Project")).toString(),
                                                                required(field(*rs, "Experiment")).toString(),
                                                                required(field(*rs, "DocName")).toString(), &unit);
    LONG docId = field(*rs, "DocID").toLong();
    document.setId(docId);
    documents_.add(com::ComPtr<_MdbDatesetUnit>(&document), std::to_string(docId));
    auto spectra = rowsOf(spectraQuery, docId);
    for (long n = 1; !spectra->Eof(); spectra->MoveNext(), ++n) {
      SpectrumDatasetObject::Values values = spectrumValues(*spectra, docId, n);
      LONG id = values.id;
      docSpectra_.add(document.spectrumItems().addSpectrum(std::move(values), &unit, &document, {}),
                      std::to_string(id));
    }
  }
}

void MdbIndexObject::updateDb(Database* db) { serialize::UpdateDb(*databaseOf(db)); }
void MdbIndexObject::updateDocTables(Database* db) { serialize::UpdateDocTables(*databaseOf(db)); }
void MdbIndexObject::updatePeakList(Database* db) { serialize::UpdatePeakList(*databaseOf(db)); }

void MdbIndexObject::deleteOrphans_(Database* db, std::string_view primaryTable, std::string_view foreignTable,
                                    std::string_view primaryField, std::string_view foreignField) {
  serialize::deleteOrphans(*databaseOf(db), std::string(primaryTable), std::string(foreignTable),
                           std::string(primaryField), std::string(foreignField));
}

void MdbIndexObject::fixUpRawTblDoc(Database* db, Recordset* rs, _MdbRawDataUnit* ru, QueryDef* qryRawDoc) {
  auto database = databaseOf(db);
  auto row = dao::recordsetOf(rs);
  auto* unit = com::implementationOf<RawDataUnitObject>(ru);
  if (!row || !unit || !qryRawDoc) com::fail(DISP_E_TYPEMISMATCH);
  if (unit->header().id == 0) {
    COM_CHECK(qryRawDoc->put_Parameters(Variant("id"), field(*row, "DocID")));
    com::ComPtr<::Recordset> found;
    COM_CHECK(qryRawDoc->OpenRecordset(Variant::missing(), Variant::missing(), found.out()));
    auto stored = dao::recordsetOf(found.get());
    const auto& h = unit->header();
    unit->setId(!stored->Eof() ? field(*stored, "DocID").toLong()
                               : addRawUnit(*database,
                                            {0, h.project, h.experiment, field(*row, "DocDate"),
                                             required(field(*row, "GroupID")).toLong() % 100},
                                            Variant(h.comment)));
  }
  row->Edit();
  row->Fields("DocID")->Value(Variant(unit->header().id));
  row->Update();
}

com::ComPtr<_MdbRawDataUnitCollection> MdbIndexObject::rawDocuments() {
  return com::ComPtr<_MdbRawDataUnitCollection>(rawDocuments_.get());
}
com::Bstr MdbIndexObject::fileName() { return com::Bstr(fileName_); }

}  // namespace serialize
