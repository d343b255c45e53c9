#include "MdbIndexObject.h"

#include <unordered_map>
#include <vector>

#include "DatabaseArgument.h"
#include "dao/Transaction.h"
#include "FieldTable.h"
#include "schema/MdbUtils.h"
#include "schema/ProjectDatabase.h"
#include "schema/SchemaMaintenance.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/JetError.h"
#include "trace/Trace.h"
#include "vb/Conversions.h"

namespace serialize {
namespace {

// A file that lost one of the tables the index reads names it before anything is read or upgraded.
void requireIndexedTables(dao::Database& db) {
  for (const char* table : kDocumentTables)
    if (!db.TableDefs().find(table)) dao::throwJetError(dao::jetInputTableNotFound, {table});
}

using com::Variant;

// 600 waits of 100 ms: a minute for another program's upgrade of the same file.
constexpr long upgradeLockRetries = 600;

std::string textOrEmpty(const Variant& value) { return value.isNull() ? std::string() : value.toString(); }

Variant field(dao::Recordset& rs, const char* name) { return rs.Fields(name)->Value(); }

constexpr char rawUnitsSql[] =
    "SELECT RawtblDoc.* FROM RawtblDoc ORDER BY RawtblDoc.Project, RawtblDoc.Experiment,RawtblDoc.DocID;";

}  // namespace

// The raw units an index holds: every one, or those of one project and experiment.
struct MdbIndexObject::Selection {
  std::string where;
  std::vector<Variant> values;

  static Selection all() { return {}; }
  static Selection experiment(std::string_view prj, std::string_view exp) {
    return {" WHERE RawtblDoc.Project = [prj] AND RawtblDoc.Experiment = [exp]",
            {Variant(std::string(prj)), Variant(std::string(exp))}};
  }

  bool wholeFile() const { return values.empty(); }

  // The DocIDs of the selected raw units, as a subquery.
  std::string unitIds() const { return "SELECT RawtblDoc.DocID FROM RawtblDoc" + where; }
  // The selected raw units in the index's order.
  std::string rawUnits() const {
    std::string sql = rawUnitsSql;
    return sql.insert(sql.find(" ORDER BY"), where);
  }

  std::shared_ptr<dao::Recordset> open(dao::Database& db, const std::string& sql) const {
    if (wholeFile()) return db.OpenRecordset(sql, dao::dbOpenSnapshot);
    auto query = db.CreateQueryDef("", "PARAMETERS prj Text, exp Text; " + sql);
    for (std::size_t i = 0; i < values.size(); ++i) query->Parameters(static_cast<long>(i))->Value(values[i]);
    return query->OpenRecordset(dao::dbOpenSnapshot);
  }
};

namespace {

using Selection = MdbIndexObject::Selection;

// The rows of a table whose parent key names a row of the parent table, read in one
// statement: the values of the named fields of each row, grouped by that key in the order
// they were stored. A parent without rows has an empty group.
class RowsByParent {
 public:
  using Row = std::vector<Variant>;

  RowsByParent(dao::Database& db, const Selection& selection, const std::string& table, const std::string& key,
               const std::string& order, const std::string& parents, std::initializer_list<const char*> fields) {
    std::string selected = table + "." + key;
    for (const char* name : fields) selected += ", " + table + ".[" + name + "]";
    auto rs = selection.open(db, "SELECT " + selected + " FROM " + table + " WHERE " + table + "." + key + " IN (" +
                                     parents + ") ORDER BY " + table + "." + key + ", " + table + "." + order + ";");
    std::shared_ptr<dao::Field> parent = rs->Fields(key);
    std::vector<std::shared_ptr<dao::Field>> columns;
    for (const char* name : fields) columns.push_back(rs->Fields(name));
    for (; !rs->Eof(); rs->MoveNext()) {
      Row row;
      row.reserve(columns.size());
      for (const auto& column : columns) row.push_back(column->Value());
      groups_[parent->Value().toLong()].push_back(std::move(row));
    }
  }

  const std::vector<Row>& of(LONG parent) const {
    static const std::vector<Row> none;
    auto found = groups_.find(parent);
    return found == groups_.end() ? none : found->second;
  }

 private:
  std::unordered_map<LONG, std::vector<Row>> groups_;
};

// The fields of a spectrum row the index keeps, in the order spectrumValues reads them.
RowsByParent spectrumRows(dao::Database& db, const Selection& selection, const char* table,
                          const std::string& parents) {
  return RowsByParent(db, selection, table, "DocID", "ID", parents,
                      {"name", "region", "id", "lbe", "ww", "NumScans", "npts"});
}

// A spectrum row's values for the index; its name by the naming rule with its position.
SpectrumDatasetObject::Values spectrumValues(const RowsByParent::Row& row, LONG docId, long position) {
  const Variant &name = row[0], &region = row[1];
  return {spectrumNameOf(name, region, position),
          required(row[2]).toLong(),
          docId,
          required(row[3]).toDouble(),
          required(row[4]).toDouble(),
          required(row[5]).toLong(),
          required(row[6]).toLong(),
          textOrEmpty(region)};
}

// A connection of the scan's own, on an engine that waits out another program's upgrade of the
// file; closed when the scan ends, also on failure. A file that is no project database is refused
// before it is opened for writing.
struct OwnConnection {
  explicit OwnConnection(std::string_view file) {
    engine.SetOption(dao::dbLockRetry, Variant(upgradeLockRetries));
    RequireProjectDatabase(engine, file);
    db = engine.OpenDatabase(file);
  }
  ~OwnConnection() {
    try {
      db->Close();
    } catch (const std::exception&) {
      // Closing a connection that failed already.
    }
  }
  OwnConnection(const OwnConnection&) = delete;
  OwnConnection& operator=(const OwnConnection&) = delete;

  dao::DBEngine engine;
  std::shared_ptr<dao::Database> db;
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
  trace::detail("MdbIndex: the whole of %.*s", static_cast<int>(FileName.size()), FileName.data());
  const Selection all = Selection::all();
  OwnConnection scan(FileName);
  if (!bringUpToDate(scan.db, all)) return;
  BuildIndex(*scan.db);
  fileName_ = FileName;
}

// Read on the client's connection, so that nothing is opened for it; a database whose schema
// is behind is first brought up to date as a scan of the file does it.
void MdbIndexObject::scanExperiment(Database* db, std::string_view prj, std::string_view exp) {
  auto database = databaseOf(db);
  const std::string& name = database->Name();
  trace::detail("MdbIndex: one experiment of %s", name.c_str());
  const Selection selection = Selection::experiment(prj, exp);
  requireIndexedTables(*database);
  if (!IsDataVersionCurrent(*database) || SchemaUpgradeNeeded(*database)) {
    OwnConnection upgrading(name);
    if (!bringUpToDate(upgrading.db, selection)) return;
  }
  buildIndex(*database, selection);
  fileName_ = name;
}

bool MdbIndexObject::bringUpToDate(const std::shared_ptr<dao::Database>& db, const Selection& selection) {
  requireIndexedTables(*db);
  bool asked = false;
  if (!AskUpdate(db, asked)) return false;
  upgrade(*db, asked, selection);
  return true;
}

// The upgrade is one transaction: another program scanning the file meanwhile waits and
// then finds it upgraded, and a failed upgrade leaves the file as it was. A database with
// nothing to upgrade or repair is only read. A scan of one experiment looks at the schema
// only: the rows to repair, found by a pass over every spectrum, are left to a scan of the file.
void MdbIndexObject::upgrade(dao::Database& db, bool asked, const Selection& selection) {
  dao::inTransaction(db, [&] {
    if (!asked && !(selection.wholeFile() ? UpgradeNeeded(db) : SchemaUpgradeNeeded(db))) return;
    serialize::UpdateDb(db, asked ? Repair::AfterAsking : Repair::WithoutDeleting);
    std::string version;
    if (asked && (!ReadDataVersionText(db, version) || CompareVersionStrings(version, "2.0.3") < 0))
      MergeDuplicateRawUnits(db);
    EnsureCurrentDataVersion(db);
  });
}

bool MdbIndexObject::AskUpdate(const std::shared_ptr<dao::Database>& db, bool& asked) {
  // A question no sink received is no answer: the upgrade then deletes and merges nothing.
  if (IsDataVersionCurrent(*db) || events_->sinks().empty()) return true;
  VARIANT_BOOL abort = VARIANT_FALSE;
  COM_CHECK(__MdbIndexFire::OnUpdateDb(*events_, dao::automationOf(db).get(), com::Bstr(updateQuestion(*db)), &abort));
  asked = true;
  return abort == VARIANT_FALSE;
}

struct MdbIndexObject::Rows {
  RowsByParent rawSpectra, documents, docSpectra;
};

// Each table is read in one statement; the units are then built in the order of their query.
void MdbIndexObject::buildIndex(dao::Database& db, const Selection& selection) {
  const std::string units = selection.unitIds();
  const Rows rows{
      spectrumRows(db, selection, "RawDataSets", units),
      RowsByParent(db, selection, "tblDoc", "ParentID", "DocID", units, {"Project", "Experiment", "DocName", "DocID"}),
      spectrumRows(db, selection, "DataSets",
                   "SELECT tblDoc.DocID FROM tblDoc WHERE tblDoc.ParentID IN (" + units + ")")};
  auto rs = selection.open(db, selection.rawUnits());
  for (; !rs->Eof(); rs->MoveNext()) {
    RawDataUnitObject::Header header{required(field(*rs, "DocID")).toLong(),
                                     required(field(*rs, "Project")).toString(),
                                     required(field(*rs, "Experiment")).toString(),
                                     textOrEmpty(field(*rs, "DocDesc")),
                                     required(field(*rs, "DocType")).toLong(),
                                     required(field(*rs, "DocDate")).toDate(),
                                     db.Name()};
    auto unit = com::make<RawDataUnitObject>(header);
    unit->OwnerIndex(this);
    com::ComPtr<_MdbRawDataUnit> added(unit.get());
    rawDocuments_->AddUnit(added);
    rawUnits_.add(added, std::to_string(header.id));
    IndexRawSpectra(rows, *unit);
    IndexDatasetUnits(rows, *unit);
  }
}

void MdbIndexObject::BuildIndex(dao::Database& db) { buildIndex(db, Selection::all()); }

void MdbIndexObject::IndexRawSpectra(const Rows& rows, RawDataUnitObject& unit) {
  long n = 0;
  for (const auto& row : rows.rawSpectra.of(unit.header().id)) {
    SpectrumDatasetObject::Values values = spectrumValues(row, unit.header().id, ++n);
    std::string key = values.name;
    LONG id = values.id;
    rawSpectra_.add(unit.spectrumItems().addSpectrum(std::move(values), &unit, nullptr, key), std::to_string(id));
  }
}

void MdbIndexObject::IndexDatasetUnits(const Rows& rows, RawDataUnitObject& unit) {
  for (const auto& row : rows.documents.of(unit.header().id)) {
    DatasetUnitObject& document = unit.childItems().addDocument(
        required(row[0]).toString(), required(row[1]).toString(), required(row[2]).toString(), &unit);
    LONG docId = row[3].toLong();
    document.setId(docId);
    documents_.add(com::ComPtr<_MdbDatesetUnit>(&document), std::to_string(docId));
    IndexDocSpectra(rows, document, unit);
  }
}

void MdbIndexObject::IndexDocSpectra(const Rows& rows, DatasetUnitObject& document, RawDataUnitObject& unit) {
  long n = 0;
  const LONG docId = document.id();
  for (const auto& spectrum : rows.docSpectra.of(docId)) {
    SpectrumDatasetObject::Values values = spectrumValues(spectrum, docId, ++n);
    LONG id = values.id;
    docSpectra_.add(document.spectrumItems().addSpectrum(std::move(values), &unit, &document, {}), std::to_string(id));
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
