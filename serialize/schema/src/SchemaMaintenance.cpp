/*
 * Brings a project database to the current table layout and repairs its rows. UpgradeNeeded
 * decides whether there is work, and UpdateDb does it in a fixed order: fields, names, documents
 * for unattached spectra, then relations, since each step relies on the ones before. The check
 * helpers mirror the update helpers, so a condition changed on one side must change on the other.
 * MergeDuplicateRawUnits is a separate entry point that folds raw units of equal names into one.
 * Rows to be regrouped or renamed are first read into vectors and written back afterwards.
 */
#include "schema/SchemaMaintenance.h"

#include <vector>

#include "schema/MdbUtils.h"
#include "dao/JetError.h"

namespace serialize {
namespace {

using com::Variant;

// Serves both as the size of a new "XpsLine" field and as the limit below which an existing text
// field is replaced.
constexpr long xpsLineSize = 32;
// UpdatePeakList writes this text and describedForFutureUse compares it exactly, so changing it
// makes peakTablesCurrent report databases that carry the old text.
constexpr const char* chemicalIdDescription = "For future use";

// The shared definitions stand before rawDocFields and docFields because both arrays copy them,
// and objects in one source file are initialized in order of definition.
const FieldDefinition propertyListField{.name = "PropertyList",
                                        .type = dao::dbMemo,
                                        .description = "A string list in form of Key=Value with separator <;>",
                                        .size = 255};
const FieldDefinition docTypeField{.name = "DocType",
                                   .type = dao::dbLong,
                                   .description = "An enumeration that indicates type, e.g MRS, DPR",
                                   .size = 255,
                                   .required = true,
                                   .defaultValue = "0"};
// The inner quotes are part of the default: UpdateDocTables pastes it into SQL as it stands,
// giving SET [Project] = "Unknown Project".
const FieldDefinition projectField{
    .name = "Project", .size = 255, .required = true, .defaultValue = "\"Unknown Project\""};
const FieldDefinition experimentField{
    .name = "Experiment", .size = 255, .required = true, .defaultValue = "\"Unknown Experiment\""};
const FieldDefinition rawDocFields[] = {
    propertyListField,
    docTypeField,
    {.name = "AggregateLink",
     .type = dao::dbLong,
     .description = "Foreign key to Aggregate field for use with line scans, depth profiles",
     .size = 255,
     .required = true,
     .defaultValue = "0"},
    projectField,
    experimentField,
};
const FieldDefinition docFields[] = {
    propertyListField,
    docTypeField,
    {.name = "ParentID",
     .type = dao::dbLong,
     .description = "Foreign key to RawtblDoc table",
     .size = 255,
     .required = true,
     .defaultValue = "0"},
    projectField,
    experimentField,
};
const FieldDefinition xpsLineField{.name = "XpsLine",
                                   .type = dao::dbText,
                                   .description = "E.g. 'C 1s', 'S 2p'",
                                   .size = xpsLineSize,
                                   .allowZeroLength = true};

// A Null or unreadable value counts as undescribed. Looking up the property itself happens in the
// caller, outside this catch, so a missing property still throws there.
bool describedForFutureUse(dao::Property& description) {
  try {
    const Variant value = description.Value();
    return !value.isNull() && value.toString() == chemicalIdDescription;
  } catch (const std::exception&) { return false; }
}

const char* spectrumTable(bool raw) { return raw ? "RawDataSets" : "DataSets"; }

// Raises the Jet error for Null, so that no raw unit is stored without a date or type.
Variant nonNull(const Variant& value) {
  if (value.isNull()) dao::throwJetError(dao::jetInvalidUseOfNull);
  return value;
}

// Null and empty text become the same value, so spectra with either fall into the same run in
// forEachRun.
std::string textOf(const Variant& value) { return value.isNull() ? std::string() : value.toString(); }

// Runs a temporary statement with its parameters in order.
void runWith(dao::Database& db, const std::string& sql, const std::vector<Variant>& values) {
  auto q = db.CreateQueryDef("", sql);
  // Values are matched by position, so their order must follow the PARAMETERS clause of the
  // statement.
  for (std::size_t i = 0; i < values.size(); ++i) q->Parameters(static_cast<long>(i))->Value(values[i]);
  // Without dbFailOnError, Jet would pass over rows it cannot change and raise no error.
  q->Execute(dao::dbFailOnError);
}

std::shared_ptr<dao::Recordset> openWith(dao::Database& db, const std::string& sql,
                                         const std::vector<Variant>& values) {
  auto q = db.CreateQueryDef("", sql);
  for (std::size_t i = 0; i < values.size(); ++i) q->Parameters(static_cast<long>(i))->Value(values[i]);
  return q->OpenRecordset(dao::dbOpenSnapshot);
}

// Sets the document of each spectrum row.
void attachRows(dao::Database& db, bool raw, long docId, const std::vector<long>& rows) {
  auto q = db.CreateQueryDef("", std::string("PARAMETERS doc Long, row Long; UPDATE ") + spectrumTable(raw) +
                                     " SET DocID = [doc] WHERE ID = [row];");
  for (long row : rows) {
    q->Parameters("doc")->Value(Variant(docId));
    q->Parameters("row")->Value(Variant(row));
    q->Execute(dao::dbFailOnError);
  }
}

// Stores a child of a raw unit, copying its date, names and type. The unit must already have its
// id, which becomes ParentID.
long addReducedDocument(dao::Database& db, const RawUnit& unit) {
  auto rs = db.OpenRecordset("tblDoc", dao::dbOpenTable, dao::dbAppendOnly);
  rs->AddNew();
  // The id is read while the new row is still in the edit buffer, because Update does not make
  // that row current. The name needs it too: id 12 gives "DataReduction12".
  long id = rs->Fields("DocID")->Value().toLong();
  rs->Fields("DocName")->Value(Variant("DataReduction" + std::to_string(id)));
  rs->Fields("DocPath")->Value(Variant(db.Name()));
  rs->Fields("DocDate")->Value(unit.date);
  rs->Fields("Project")->Value(Variant(unit.project));
  rs->Fields("Experiment")->Value(Variant(unit.experiment));
  rs->Fields("DocType")->Value(Variant(unit.docType));
  rs->Fields("ParentID")->Value(Variant(unit.id));
  rs->Update();
  return id;
}

// One row of a run of spectra with equal names.
struct SpectrumRow {
  long id;
  std::string project;
  std::string experiment;
  // Date, group and comment stay Variants because a Null matters only when this row has to supply
  // a new raw unit, which rawUnitFor decides.
  Variant date;
  Variant groupId;
  Variant comment;
};

std::vector<SpectrumRow> readSpectra(dao::Recordset& rs) {
  std::vector<SpectrumRow> rows;
  for (; !rs.Eof(); rs.MoveNext())
    rows.push_back({rs.Fields("ID")->Value().toLong(), textOf(rs.Fields("Project Name")->Value()),
                    textOf(rs.Fields("Experiment Name")->Value()), rs.Fields("DocDate")->Value(),
                    rs.Fields("GroupID")->Value(), rs.Fields("Experiment Comment")->Value()});
  return rows;
}

// Calls `run` with each run of rows whose names are exactly equal.
template <class Row, class Run>
void forEachRun(const std::vector<Row>& rows, Run run) {
  // Only neighbouring rows are compared, so the query must sort by both names. Rows named A, A, B
  // give the runs 0 to 2 and 2 to 3, with the end excluded; an empty vector gives no call.
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first + 1;
    while (end < rows.size() && rows[end].project == rows[first].project &&
           rows[end].experiment == rows[first].experiment)
      ++end;
    // The end is reached by pointer arithmetic because rows[end] does not exist for the last run.
    run(&rows[first], &rows[0] + end);
    first = end;
  }
}

// A raw unit named after a spectrum row; its names may not be empty.
RawUnit namedAfter(const SpectrumRow& row) {
  // The id stays 0 until rawUnitFor fills it in. Null names arrive here as empty text and take the
  // fallback too, which matches the defaults of projectField and experimentField.
  return {0, row.project.empty() ? "Unknown Project" : row.project,
          row.experiment.empty() ? "Unknown Experiment" : row.experiment};
}

// The raw unit of these names: the first stored, or a new one made from the spectrum's header.
RawUnit rawUnitFor(dao::Database& db, const SpectrumRow& row) {
  RawUnit unit = namedAfter(row);
  auto rs = openWith(db,
                     "PARAMETERS prj Text(255), exp Text(255); SELECT DocID, DocDate, DocType FROM RawtblDoc "
                     "WHERE Project = [prj] AND Experiment = [exp] ORDER BY DocID;",
                     {Variant(unit.project), Variant(unit.experiment)});
  if (!rs->Eof()) {
    // A stored unit keeps its own date and type; those of the spectrum are ignored, and a Null in
    // its header does no harm here.
    unit.id = rs->Fields("DocID")->Value().toLong();
    unit.date = rs->Fields("DocDate")->Value();
    unit.docType = rs->Fields("DocType")->Value().toLong();
    return unit;
  }
  unit.date = nonNull(row.date);
  // The type is the last two decimal digits of the group id: 1203 gives 3.
  unit.docType = nonNull(row.groupId).toLong() % 100;
  unit.id = addRawUnit(db, unit, row.comment);
  return unit;
}

// Gives each run of spectra of one project and experiment the raw unit of those names, or a
// new reduced document under it.
void attachSpectra(dao::Database& db, bool raw, const std::string& where, const std::string& order) {
  // The names come first in the sort so that runs are contiguous. The order argument then decides
  // which row leads a run, and that row alone supplies the date, group and comment of a new unit.
  auto rs =
      db.OpenRecordset("SELECT ID, [Project Name], [Experiment Name], DocDate, GroupID, [Experiment Comment] FROM " +
                           std::string(spectrumTable(raw)) + " WHERE " + where + " ORDER BY [Project Name], " +
                           "[Experiment Name], " + order + ";",
                       dao::dbOpenSnapshot);
  // readSpectra has copied all rows before the first run is handled, so the updates made per run
  // cannot disturb the reading. Reduced rows 4, 7 and 9 of equal names lead to one new document
  // and three updates.
  forEachRun(readSpectra(*rs), [&](const SpectrumRow* first, const SpectrumRow* end) {
    RawUnit unit = rawUnitFor(db, *first);
    long doc = raw ? unit.id : addReducedDocument(db, unit);
    std::vector<long> ids;
    for (const SpectrumRow* row = first; row != end; ++row) ids.push_back(row->id);
    attachRows(db, raw, doc, ids);
  });
}

// Legacy acquired spectra (not obsolete, no unit) join the raw unit of their project and
// experiment; reduced spectra without a document (legacy rows and rows whose document is
// gone), unless obsolete, become one reduced document per project and experiment.
void attachLegacySpectra(dao::Database& db) {
  // Acquired spectra go first, so that units made from their headers are found again by name when
  // the reduced spectra follow.
  attachSpectra(db, true, "obsolete = No AND DocID = 0", "EndTime");
  // Null needs its own test because NOT IN yields Null for a Null DocID, which would leave the row
  // out.
  attachSpectra(db, false, "obsolete = No AND (DocID Is Null OR DocID NOT IN (SELECT DocID FROM tblDoc))", "ID");
}

// Annotationtype decides which table Parent refers to: 0 for DataSets, 1 for PeakList, 2 for
// tblDoc. Each LEFT JOIN leaves the parent's key Null where that row is gone, and those
// annotations are deleted.
void deleteOrphanedAnnotations(dao::Database& db) {
  db.Execute(
      "DELETE DataSets.ID, Annotations.Annotationtype, Annotations.* FROM Annotations LEFT JOIN DataSets ON "
      "Annotations.Parent = DataSets.ID WHERE (((DataSets.ID) Is Null) AND ((Annotations.Annotationtype)=0));");
  db.Execute(
      "DELETE Annotations.Annotationtype, PeakList.PeakID, Annotations.* FROM Annotations LEFT JOIN PeakList ON "
      "Annotations.Parent = PeakList.PeakID WHERE (((Annotations.Annotationtype)=1) AND ((PeakList.PeakID) Is "
      "Null));");
  db.Execute(
      "DELETE Annotations.Annotationtype, tblDoc.DocID, Annotations.* FROM Annotations LEFT JOIN tblDoc ON "
      "Annotations.Parent = tblDoc.DocID WHERE (((Annotations.Annotationtype)=2) AND ((tblDoc.DocID) Is Null));");
}

// A relation the upgrade makes: its name, primary and foreign table and fields.
struct Link {
  std::string name, table, foreignTable, field, foreignField;
};

// Kept apart from childLinks because UpdateDb may delete spectra to make this relation possible,
// whereas a refused child relation is simply left out.
const Link documentSpectra{"TblDocDatasets", "TblDoc", "Datasets", "DocId", "DocId"};

// The cascading relations below the spectra, of both the acquired and the reduced tables.
std::vector<Link> childLinks() {
  // The first pass links RawDataSets.ID to RawCompositionGroups.DatasetID and so on down to the
  // constraints; the second does the same for the tables without the prefix.
  std::vector<Link> links;
  for (std::string p : {"Raw", ""}) {
    links.push_back({p + "DatasetsCompositionGroups", p + "DataSets", p + "CompositionGroups", "ID", "DatasetID"});
    links.push_back({p + "CompositionGroupsPeakList", p + "CompositionGroups", p + "PeakList", "CompositionGroupID",
                     "PeakGroupID"});
    links.push_back({p + "PeakListPeakFitConstraints", p + "PeakList", p + "PeakFitConstraints", "PeakID", "PeakID"});
  }
  return links;
}

bool bothTablesExist(dao::Database& db, const Link& l) {
  return db.TableDefs().find(l.table) && db.TableDefs().find(l.foreignTable);
}

bool related(dao::Database& db, const Link& l) {
  return HasRelation(db, l.name, l.table, l.foreignTable, l.field, l.foreignField);
}

// A relation already made as it should be is left as it is.
void relate(dao::Database& db, const Link& l) {
  if (!related(db, l)) CreateRelation(db, l.name, l.table, l.foreignTable, l.field, l.foreignField);
}

// A database whose rows refuse one of the child relations keeps it unmade.
void relateChildTables(dao::Database& db) {
  for (const Link& l : childLinks()) {
    // relationsCurrent skips missing tables in the same way; otherwise a database without them
    // would be reported as outdated after every upgrade.
    if (!bothTablesExist(db, l)) continue;
    // The try sits inside the loop so that one refused relation does not keep the others from
    // being made. relationsCurrent goes on reporting it, so a later upgrade tries again.
    try {
      relate(db, l);
    } catch (const std::exception&) {
      // Rows without their parent: the relation waits until they are gone.
    }
  }
}

// DAO cannot resize a stored field, so a narrow one is replaced with its values kept: size 10 is
// replaced, size 32 stays. xpsLineWide must remain the exact opposite of this condition.
void widenXpsLine(dao::Database& db, const char* table) {
  auto t = db.TableDefs().find(table);
  if (!t) return;
  auto field = t->Fields().find("XpsLine");
  if (field && field->Type() == dao::dbText && field->Size() < xpsLineSize)
    ReplaceFieldKeepingValues(db, *t, xpsLineField);
}

void MakeDocNamesUnique(dao::Database& db, long primary) {
  struct Doc {
    long id;
    std::string name;
    bool renamed = false;
  };
  std::vector<Doc> docs;
  auto rs = openWith(db,
                     "PARAMETERS parent Long; SELECT tblDoc.DocID, tblDoc.DocName, tblDoc.ParentID From tblDoc "
                     "WHERE (((tblDoc.ParentID)=[parent])) ORDER BY tblDoc.DocID;",
                     {Variant(primary)});
  for (; !rs->Eof(); rs->MoveNext())
    docs.push_back({rs->Fields("DocID")->Value().toLong(), textOf(rs->Fields("DocName")->Value())});
  // A new name can collide with a document already passed, so passes repeat until one renames
  // nothing. With 5 "ADR8", 6 "A" and 8 "A", the first pass turns 8 into "ADR8" and the second
  // into "ADR8DR8".
  for (bool renamed = true; renamed;) {
    renamed = false;
    // Documents are in id order and only the later of two equals is renamed, so the lowest id
    // keeps its name.
    for (std::size_t a = 0; a < docs.size(); ++a)
      for (std::size_t b = a + 1; b < docs.size(); ++b)
        if (docs[b].name == docs[a].name) {
          docs[b].name = docs[a].name + "DR" + std::to_string(docs[b].id);
          docs[b].renamed = renamed = true;
        }
  }
  // Names are written only once they have settled, and only for documents that changed.
  for (const Doc& d : docs)
    if (d.renamed)
      runWith(db, "PARAMETERS n Text(255), id Long; UPDATE tblDoc SET DocName = [n] WHERE DocID = [id];",
              {Variant(d.name), Variant(d.id)});
}

bool anyRow(dao::Database& db, const std::string& sql) { return !db.OpenRecordset(sql, dao::dbOpenSnapshot)->Eof(); }

// Spectrum names that UpdateDb fills in or trims.
std::string namesToRepair() {
  // The text begins with OR, so it can only follow an existing condition. Null names match neither
  // test, because comparisons and Len give Null for them.
  std::string where;
  for (const char* field : {"[Project Name]", "[Experiment Name]"})
    where += std::string(" OR ") + field + " = '' OR Len(" + field + ") <> Len(Trim(" + field + "))";
  return where;
}

bool rowsNeedRepair(dao::Database& db) {
  // The tests on obsolete and DocID repeat those of attachLegacySpectra. If they drift apart, rows
  // are either never repaired or reported again after each upgrade.
  return anyRow(db, "SELECT TOP 1 ID FROM RawDataSets WHERE BeShift Is Null OR (obsolete = No AND DocID = 0)" +
                        namesToRepair() + ";") ||
         anyRow(db,
                "SELECT TOP 1 ID FROM DataSets WHERE BeShift Is Null OR (obsolete = No AND (DocID Is Null OR DocID "
                "NOT IN (SELECT DocID FROM tblDoc)))" +
                    namesToRepair() + ";");
}

// The array length is part of the type, so adding a field to rawDocFields or docFields means
// changing this signature as well.
bool hasFields(dao::Database& db, const char* name, const FieldDefinition (&fields)[5]) {
  auto table = db.TableDefs().find(name);
  if (!table) return false;
  for (const FieldDefinition& field : fields)
    if (!table->Fields().find(field.name)) return false;
  return true;
}

// A missing table, a missing field or one that is not text counts as wide, because widenXpsLine
// leaves all three alone.
bool xpsLineWide(dao::Database& db, const char* name) {
  auto table = db.TableDefs().find(name);
  if (!table) return true;
  auto field = table->Fields().find("XpsLine");
  return !field || field->Type() != dao::dbText || field->Size() >= xpsLineSize;
}

// What UpdatePeakList would change: a missing or narrow "XpsLine", an undescribed "ChemicalID".
bool peakTablesCurrent(dao::Database& db) {
  // The peak tables must have the field, since UpdatePeakList adds it there; a group table may
  // lack it and still pass.
  for (bool raw : {true, false}) {
    const char* peaks = raw ? "RawPeakList" : "PeakList";
    auto table = db.TableDefs().find(peaks);
    if (!table || !table->Fields().find("XpsLine") || !xpsLineWide(db, peaks) ||
        !xpsLineWide(db, raw ? "RawCompositionGroups" : "CompositionGroups"))
      return false;
  }
  // The tables are visited in the same order as in UpdatePeakList, where a failure on the first
  // also ends the work on the second. Returning false on such a failure would ask for an upgrade
  // that changes nothing.
  for (const char* peaks : {"RawPeakList", "PeakList"}) {
    try {
      if (!describedForFutureUse(*db.TableDefs(peaks)->Fields("ChemicalID")->Properties("Description"))) return false;
    } catch (const std::exception&) {
      // UpdatePeakList cannot describe it either.
      return true;
    }
  }
  return true;
}

// The relation between documents and spectra is required unconditionally, while child relations
// count only where both of their tables exist.
bool relationsCurrent(dao::Database& db) {
  if (!related(db, documentSpectra)) return false;
  for (const Link& l : childLinks())
    if (bothTablesExist(db, l) && !related(db, l)) return false;
  return true;
}

}  // namespace

bool SchemaUpgradeNeeded(dao::Database& db) {
  return !IsDataVersionCurrent(db) || !hasFields(db, "RawtblDoc", rawDocFields) ||
         !hasFields(db, "tblDoc", docFields) || !HasDatasetFields(db) || !peakTablesCurrent(db) ||
         !relationsCurrent(db);
}

// The rows are examined only when the schema is current, so these queries are not run on a
// database already known to be behind.
bool UpgradeNeeded(dao::Database& db) { return SchemaUpgradeNeeded(db) || rowsNeedRepair(db); }

// The id in the given unit is ignored; callers must take the returned one. Date and type must be
// set beforehand, and a Null comment is stored as empty text.
long addRawUnit(dao::Database& db, const RawUnit& unit, const Variant& comment) {
  auto rs = db.OpenRecordset("RawtblDoc", dao::dbOpenTable, dao::dbAppendOnly);
  rs->AddNew();
  rs->Fields("DocPath")->Value(Variant(db.Name()));
  rs->Fields("DocDate")->Value(unit.date);
  rs->Fields("Project")->Value(Variant(unit.project));
  rs->Fields("Experiment")->Value(Variant(unit.experiment));
  rs->Fields("DocDesc")->Value(Variant(textOf(comment)));
  rs->Fields("DocType")->Value(Variant(unit.docType));
  // Read before Update, after which the new row would not be the current one.
  long id = rs->Fields("DocID")->Value().toLong();
  rs->Update();
  return id;
}

// The removal announced here is the deleteOrphans step, which UpdateDb runs only for
// Repair::AfterAsking.
std::string updateQuestion(const dao::Database& db) {
  return "The database '" + db.Name() + "' is about to be updated." +
         "Some fields will be added to the tables, and spectra " + "marked obsolete will be removed.";
}

// Comparing lengths limits the update to rows that change: " Iron " has 6 characters against 4
// once trimmed. Null fields stay untouched. The table name is inserted without brackets, so it may
// not contain spaces.
std::string TrimFieldSql(const std::string& table, const std::string& field) {
  return "UPDATE " + table + " SET " + table + ".[" + field + "] = (Trim([" + field + "])) " + "WHERE(Len([" + field +
         "])<>Len(Trim([" + field + "])));";
}

// Empty and Null lines both reach the peaks as Null, since Len of Null is not greater than 0 and
// IIf then takes its last argument.
std::string XpsLineMoveSql(bool raw) {
  std::string groups = raw ? "RawCompositionGroups" : "CompositionGroups";
  std::string peaks = raw ? "RawPeakList" : "PeakList";
  return "UPDATE " + groups + " LEFT JOIN " + peaks + " ON " + groups + ".CompositionGroupID = " + peaks +
         ".PeakGroupID SET " + peaks + ".XpsLine = IIf(Len(" + groups + ".XPSLine) > 0, " + groups + ".XPSLine, Null);";
}

void UpdateDocTables(dao::Database& db) {
  // A required field must have a default, because it is dereferenced once the field has been
  // added. A new "DocType" gives UPDATE tblDoc SET [DocType] = 0 WHERE [DocType] Is Null.
  auto addFields = [&](const char* table, const auto& fields) {
    auto t = db.TableDefs(table);
    for (const FieldDefinition& field : fields) {
      // Rows stored before a required field existed take its default, so they can be edited.
      if (AddFieldIfMissing(*t, field) && field.required)
        db.Execute(std::string("UPDATE ") + table + " SET [" + field.name + "] = " + *field.defaultValue + " WHERE [" +
                   field.name + "] Is Null;");
    }
  };
  addFields("RawtblDoc", rawDocFields);
  addFields("tblDoc", docFields);
  UpgradeDatasetFields(db);
  // The version comes after the fields, so an exception in an earlier step leaves it unwritten.
  EnsureDataVersion(db, {2, 0, 2});
}

namespace {

// Copies each group's line to its peaks once, when the peaks' field is new.
void MoveXpsLine(dao::Database& db, bool raw) {
  try {
    db.Execute(XpsLineMoveSql(raw));
  } catch (const std::exception&) {
    // Peaks keep Null where their group's line cannot be copied.
  }
}

}  // namespace

void UpdatePeakList(dao::Database& db) {
  for (bool raw : {true, false}) {
    const char* table = raw ? "RawPeakList" : "PeakList";
    // The copy runs only when the field was just added; repeating it later would overwrite lines
    // stored with the peaks themselves.
    if (AddFieldIfMissing(*db.TableDefs(table), xpsLineField)) MoveXpsLine(db, raw);
    widenXpsLine(db, table);
    widenXpsLine(db, raw ? "RawCompositionGroups" : "CompositionGroups");
  }
  try {
    for (const char* table : {"RawPeakList", "PeakList"}) {
      auto description = db.TableDefs(table)->Fields("ChemicalID")->Properties("Description");
      if (!describedForFutureUse(*description)) description->Value(Variant(chemicalIdDescription));
    }
    // This shares the try with the descriptions and is skipped when one of them fails.
    EnsureDataVersion(db, {2, 0, 2});
  } catch (const std::exception&) {
    // A "ChemicalID" without its description ends this step.
  }
}

void deleteOrphans(dao::Database& db, const std::string& primaryTable, const std::string& foreignTable,
                   const std::string& primaryField, const std::string& foreignField) {
  // Both names are checked first, so a wrong table or field raises a clear error before any row is
  // deleted.
  for (const auto& [table, field] : {std::pair{primaryTable, primaryField}, std::pair{foreignTable, foreignField}}) {
    auto t = db.TableDefs().find(table);
    if (!t || !t->Fields().find(field)) dao::throwJetError(dao::jetItemNotFound);
  }
  // RIGHT JOIN keeps each foreign row and leaves the primary key Null where nothing matches. Rows
  // with an unknown key are deleted, and so are rows whose own key is Null.
  db.Execute("DELETE  [" + foreignTable + "].* " + "FROM [" + primaryTable + "] RIGHT JOIN [" + foreignTable +
             "] ON [" + foreignTable + "].[" + foreignField + "]=[" + primaryTable + "].[" + primaryField +
             "] WHERE ((([" + primaryTable + "].[" + primaryField + "]) Is Null));");
}

void UpdateDb(dao::Database& db, Repair repair) {
  // The statements below use columns and tables that these two steps bring up to date, so they
  // have to come first.
  UpdateDocTables(db);
  UpdatePeakList(db);
  // Null names are filled only in rows that attachLegacySpectra will pick up, but empty ones
  // everywhere. Reduced spectra are not filled here; namedAfter supplies their fallback.
  db.Execute(
      "UPDATE RawDataSets SET [Project Name] = 'Unknown Project' WHERE (obsolete = No AND DocID = 0 AND "
      "[Project Name] Is Null) OR [Project Name] = '';");
  db.Execute(
      "UPDATE RawDataSets SET [Experiment Name] = 'Unknown Experiment' WHERE (obsolete = No AND DocID = 0 AND "
      "[Experiment Name] Is Null) OR [Experiment Name] = '';");
  // Trimming has to precede attaching, because units are found by name: " Iron" would otherwise
  // get a unit apart from "Iron".
  for (const char* field : {"Project Name", "Experiment Name"})
    for (const char* table : {"RawDatasets", "Datasets"}) db.Execute(TrimFieldSql(table, field));
  // This must run before deleteOrphans, which does not look at the obsolete mark and would also
  // delete current spectra still waiting for a document.
  attachLegacySpectra(db);
  if (repair == Repair::AfterAsking) {
    // Orphans go first because the relation cannot be made while they exist. Annotations follow
    // last, so that those of the spectra just deleted are removed too.
    deleteOrphans(db, "TblDoc", "Datasets", "DocId", "DocId");
    relate(db, documentSpectra);
    deleteOrphanedAnnotations(db);
  } else {
    try {
      relate(db, documentSpectra);
    } catch (const std::exception&) {
      // Obsolete spectra without a document stay until the client agrees to their removal.
    }
  }
  relateChildTables(db);
}

namespace {

// The duplicate unit's acquired spectra and reduced documents move to the primary unit.
void MoveUnitRows(dao::Database& db, long primary, long duplicate) {
  const std::vector<Variant> ids{Variant(primary), Variant(duplicate)};
  // The name primary is bracketed because it is a reserved word in Jet SQL. Both statements take
  // the ids in the order primary, duplicate.
  runWith(db,
          "PARAMETERS [primary] Long, duplicate Long; UPDATE RawDataSets SET RawDataSets.DocID = [primary] "
          "WHERE (((RawDataSets.DocID)=[duplicate]));",
          ids);
  runWith(db,
          "PARAMETERS [primary] Long, duplicate Long; UPDATE tblDoc SET tblDoc.ParentID = [primary] WHERE "
          "(((tblDoc.ParentID)=[duplicate]));",
          ids);
}

}  // namespace

void MergeDuplicateRawUnits(dao::Database& db) {
  // Names that differ only in outer spaces become equal here, so their units fall into one run
  // below.
  for (const char* table : {"RawTblDoc", "TblDoc"})
    for (const char* field : {"Project", "Experiment"}) db.Execute(TrimFieldSql(table, field));
  struct Unit {
    long id;
    std::string project;
    std::string experiment;
  };
  std::vector<Unit> units;
  // DocID is the last sort key, which makes the lowest id of each run the primary unit.
  auto rs = db.OpenRecordset(
      "SELECT RawtblDoc.DocID, RawtblDoc.Project, RawtblDoc.Experiment From RawtblDoc ORDER BY RawtblDoc.Project, "
      "RawtblDoc.Experiment, RawtblDoc.DocID;",
      dao::dbOpenSnapshot);
  for (; !rs->Eof(); rs->MoveNext())
    units.push_back({rs->Fields("DocID")->Value().toLong(), textOf(rs->Fields("Project")->Value()),
                     textOf(rs->Fields("Experiment")->Value())});
  forEachRun(units, [&](const Unit* primary, const Unit* end) {
    // A unit without duplicates is left alone, including any equal names among its documents.
    if (end - primary == 1) return;
    for (const Unit* duplicate = primary + 1; duplicate != end; ++duplicate) {
      // The rows move before the unit is deleted, so none is left pointing to a missing unit. With
      // units 3, 8 and 9 of equal names, the rows of 8 and 9 go to 3, and 8 and 9 are removed.
      MoveUnitRows(db, primary->id, duplicate->id);
      runWith(db, "PARAMETERS duplicate Long; DELETE FROM RawtblDoc WHERE DocID = [duplicate];",
              {Variant(duplicate->id)});
    }
    // Runs once all duplicates are merged, since only then are all documents that may share a name
    // under the primary unit.
    MakeDocNamesUnique(db, primary->id);
  });
}

}  // namespace serialize
