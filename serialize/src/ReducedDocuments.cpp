/*
 * Saves an analysis as one tblDoc row, with a datasets row for each spectrum, under a raw unit
 * that this database holds. ParentUnitIn settles that unit first and may write it; its key and
 * names then go to write. The document row comes before the spectra, and each spectrum before its
 * groups and annotations, since a child row needs the key its parent got from UpdateNew. New keys,
 * clean flags and changed histories wait in updates_, so a caller commits the rows and then calls
 * applyToObjects.
 */
#include "ReducedDocuments.h"

#include "DocumentLoader.h"
#include "DocumentUnits.h"
#include "PropertyAccess.h"
#include "com/Dispatch.h"
#include "dao/DBEngine.h"

namespace serialize {
namespace {

using com::Variant;

Variant member(IDispatch* object, const char* name) { return com::getProperty(object, name); }

std::string textOr(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

// Searches by names because unit.id counts in the file the unit was indexed from and may be
// another unit's key here. With several matches the lowest DocID is taken.
std::optional<ParentUnit> storedUnit(dao::Database& db, const RawDataUnitObject::Header& unit) {
  auto query = db.CreateQueryDef("",
                                 "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); SELECT RawtblDoc.DocID, "
                                 "RawtblDoc.DocDate From RawtblDoc WHERE (((RawtblDoc.Experiment)=[exp]) AND "
                                 "((RawtblDoc.Project)=[prj])) ORDER BY RawtblDoc.DocID;");
  query->Parameters("prj")->Value(Variant(unit.project));
  query->Parameters("exp")->Value(Variant(unit.experiment));
  auto rs = query->OpenRecordset(dao::dbOpenSnapshot);
  if (rs->Eof()) return std::nullopt;
  Variant date = rs->Fields("DocDate")->Value();
  return ParentUnit{rs->Fields("DocID")->Value().toLong(), unit.project, unit.experiment,
                    date.isNull() ? unit.expDate : date.toDate()};
}

// The unit's spectra read from the database it was indexed from and saved as a unit here.
ParentUnit copiedUnit(dao::Database& db, const RawDataUnitObject::Header& unit) {
  dao::DBEngine engine;
  auto source = engine.OpenDatabase(unit.fileName);
  auto raw = com::createObject<IEDoc>("Spectrel.EDoc");
  DocumentLoader(source, true, [](const std::string&) {}).loadDocument(unit.id, std::nullopt, *raw);
  source->Close();
  // SaveRawDataUnit gets names, comment and group but no date as arguments, so the date has to be
  // on the document before the call.
  com::putProperty(raw.get(), "DocDate", Variant::fromDate(unit.expDate));
  LONG id = SaveRawDataUnit(db, *raw, {unit.project, unit.experiment, unit.comment}, false, nullptr, unit.groupId);
  return {id, unit.project, unit.experiment, unit.expDate};
}

}  // namespace

RawDataUnitObject* RawUnitIn(const Variant& value) {
  if (value.isEmpty() || value.isNull()) return nullptr;
  if (value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) com::fail(DISP_E_TYPEMISMATCH);
  if (!value.punkVal) return nullptr;
  auto* unit = com::implementationOf<RawDataUnitObject>(value.punkVal);
  if (!unit) com::fail(DISP_E_TYPEMISMATCH);
  return unit;
}

ParentUnit ParentUnitIn(dao::Database& db, const RawDataUnitObject& unit) {
  const auto& h = unit.header();
  // A unit of this database keeps its own key. For others the lookup comes before the copy, as
  // copying first would add a second unit of the same names.
  if (h.fileName == db.Name()) return {h.id, h.project, h.experiment, h.expDate};
  if (auto stored = storedUnit(db, h)) return *stored;
  return copiedUnit(db, h);
}

std::optional<LONG> FindReducedDocument(dao::Database& db, const std::string& docName, LONG parentId) {
  auto query = db.CreateQueryDef("",
                                 "PARAMETERS name Text ( 255 ), parent Long; SELECT tblDoc.DocID From tblDoc WHERE "
                                 "(((tblDoc.DocName)=[name]) AND ((tblDoc.ParentID)=[parent])) ORDER BY tblDoc.DocID;");
  query->Parameters("name")->Value(Variant(docName));
  query->Parameters("parent")->Value(Variant(parentId));
  auto rs = query->OpenRecordset(dao::dbOpenSnapshot);
  if (rs->Eof()) return std::nullopt;
  return rs->Fields(0L)->Value().toLong();
}

// Keeps two references and a bare pointer, so database, document and unit must outlive the writer.
// With a null unit, every spectrum that carries a raw unit counts as imported.
ReducedDocumentWriter::ReducedDocumentWriter(dao::Database& db, IEDoc& doc, const RawDataUnitObject* unit)
    : db_(db), doc_(doc), unit_(unit) {}

LONG ReducedDocumentWriter::write(const ParentUnit& parent) {
  auto spectra = SpectraOf(doc_);
  auto documents = db_.OpenRecordset("tblDoc", dao::dbOpenTable, dao::dbAppendOnly);
  documents->AddNew();
  documents->Fields("DocName")->Value(member(&doc_, "DocName"));
  documents->Fields("DocPath")->Value(Variant(db_.Name()));
  documents->Fields("DocDate")->Value(member(&doc_, "DocDate"));
  documents->Fields("DocDesc")->Value(member(&doc_, "DocDescription"));
  // Used when the document has no DocType property: with a first spectrum of GroupID 205 the type
  // is 205, and with no spectra it is 0.
  Variant firstGroup = spectra.empty() ? Variant(0) : member(spectra.front().get(), "GroupID");
  documents->Fields("DocType")->Value(GetPropertyOr(PropertiesOf(doc_).get(), "DocType", firstGroup));
  documents->Fields("parentId")->Value(Variant(parent.id));
  documents->Fields("Project")->Value(Variant(parent.project));
  documents->Fields("Experiment")->Value(Variant(parent.experiment));
  LONG docId = UpdateNew(*documents, "docId");

  AnalysisRowWriter analysis(db_, packer_, updates_);
  // A document and a spectrum may have the same number as key, so the kind passed here tells their
  // annotations apart.
  analysis.writeAnnotations(&doc_, docId, AnnotationParent::Document);
  auto rows = db_.OpenRecordset("datasets", dao::dbOpenTable, dao::dbAppendOnly);
  for (const auto& spectrum : spectra) WriteDatasetRow(*rows, *spectrum, docId, parent, analysis);
  updates_.set(&doc_, "DocID", Variant(docId));
  return docId;
}

void ReducedDocumentWriter::WriteDatasetRow(dao::Recordset& rs, ISpectrumDataset& spectrum, LONG docId,
                                            const ParentUnit& parent, AnalysisRowWriter& analysis) {
  rs.AddNew();
  rs.Fields("Project Name")->Value(Variant(parent.project));
  rs.Fields("experiment name")->Value(Variant(parent.experiment));
  rs.Fields("DocDate")->Value(Variant::fromDate(parent.expDate));
  rs.Fields("docId")->Value(Variant(docId));
  rs.Fields("History")->Value(Variant(textOr(historyOf(spectrum), "None")));
  std::string user = member(&spectrum, "SOperator").toString();
  // The member goes before the property of the same name; the textOr below still turns a property
  // that is present but empty into "None".
  if (user.empty()) user = GetPropertyOr(PropertiesOf(spectrum).get(), "SOperator", Variant("None")).toString();
  rs.Fields("User")->Value(Variant(textOr(user, "None")));
  WriteSpectrumFields(rs, spectrum, packer_);
  // Has to follow WriteSpectrumFields, which puts Method as it stands; here an empty text is
  // replaced.
  rs.Fields("Method")->Value(Variant(textOr(member(&spectrum, "Method").toString(), "Unknown")));
  Variant tag = member(&spectrum, "Tag");
  // The type is tested before the text, so a number or Null is stored unchanged and only Empty or
  // "" becomes "Not Entered".
  rs.Fields("Tag")->Value(tag.isEmpty() || (tag.vt == VT_BSTR && tag.toString().empty()) ? Variant("Not Entered")
                                                                                         : tag);
  LONG id = UpdateNew(rs, "id");
  updates_.set(&spectrum, "ID", Variant(id));
  updates_.markClean(&spectrum);
  for (const auto& group : ItemsOf(&spectrum, "CompositionGroups")) analysis.WriteCompositionGroup(group.get(), id);
  analysis.writeAnnotations(&spectrum, id, AnnotationParent::Spectrum);
}

// A spectrum taken from another raw unit keeps where it came from in its history.
std::string ReducedDocumentWriter::historyOf(ISpectrumDataset& spectrum) {
  std::string history = member(&spectrum, "History").toString();
  Variant source;
  if (!TryGetProperty(PropertiesOf(spectrum).get(), "RawDataUnit", source)) return history;
  const RawDataUnitObject* from = RawUnitIn(source);
  if (!from || from == unit_) return history;
  const auto& h = from->header();
  // For history "cut" from a.mdb, project P, experiment E, this gives
  // ImportedFrom<'a.mdb'Proj(P)Exp(E)>(cut). An empty history ends in "()", so the row no longer
  // gets "None".
  history =
      "ImportedFrom<'" + from->indexedFile() + "'Proj(" + h.project + ")Exp(" + h.experiment + ")>(" + history + ")";
  // Held back like the keys: set at once, a save that failed and was repeated would wrap the
  // marker around itself.
  updates_.set(&spectrum, "History", Variant(history));
  return history;
}

}  // namespace serialize
