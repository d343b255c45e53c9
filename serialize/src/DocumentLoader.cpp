/*
 * Rebuilds a document from a project database. One joined query yields a row per spectrum; the
 * first row also fills the document's header. For a reduced document, each spectrum then leads
 * down to its annotations, composition groups, peaks and constraints, through child queries
 * prepared once and run again for each parent key. A raw document stops at its spectra and has no
 * child queries.
 */
#include "DocumentLoader.h"

#include "FittingRows.h"
#include "schema/MdbUtils.h"
#include "PropertyAccess.h"
#include "SpectrumRows.h"

namespace serialize {
namespace {

using com::Variant;

// Each child query takes a single parameter, the parent's key. Its name differs between the
// queries, so rowsOf sets it by position.
constexpr char groupsSql[] =
    "PARAMETERS datasetId Long; SELECT CompositionGroups.*, CompositionGroups.DatasetID From CompositionGroups "
    "WHERE (((CompositionGroups.DatasetID)=[datasetid])); ";
// The type is part of the condition because keys of different tables can coincide: 0 selects
// spectrum annotations, as AnnotationParent numbers them.
constexpr char datasetAnnotationsSql[] =
    "PARAMETERS parentId Long; SELECT Annotations.* From Annotations WHERE (((Annotations.Parent)=[parentid]) AND "
    "((Annotations.Annotationtype)=0));";
constexpr char peaksSql[] =
    "PARAMETERS parentId Long; SELECT PeakList.*, PeakList.PeakGroupID From PeakList WHERE "
    "(((PeakList.PeakGroupID)=[parentId]));";
constexpr char peakAnnotationsSql[] =
    "PARAMETERS parentId Long; SELECT Annotations.* From Annotations WHERE (((Annotations.Parent)=[parentId]) AND "
    "((Annotations.Annotationtype)=1));";
constexpr char constraintsSql[] =
    "PARAMETERS parentId Long; SELECT PeakFitConstraints.* From PeakFitConstraints WHERE "
    "(((PeakFitConstraints.PeakID)=[parentId]));";

// The rows of a prepared child query for one parent.
std::shared_ptr<dao::Recordset> rowsOf(dao::QueryDef& query, LONG parent) {
  query.Parameters(0L)->Value(Variant(parent));
  return query.OpenRecordset(dao::dbOpenSnapshot);
}

// The result serves as the parent key of the child queries, so an object must already carry its
// stored ID when it gets here.
LONG idOf(IDispatch* object) { return com::getProperty(object, "ID").toLong(); }

// A collection member of an object, such as its "Datasets" or "Annotations".
IDispatch* collectionOf(IDispatch* object, const char* name) { return com::getProperty(object, name).pdispVal; }

// Only Null gives way to the fallback; an empty text that was stored is kept.
Variant textOr(const Variant& value, const Variant& fallback) { return value.isNull() ? fallback : value; }

}  // namespace

DocumentLoader::DocumentLoader(std::shared_ptr<dao::Database> db, bool raw, Report report)
    : db_(std::move(db)), raw_(raw), report_(std::move(report)) {
  UpgradeDatasetFieldsWhenBehind(*db_);
  // Leaves queries_ empty for raw data, so loadSpectrum has to return before it reaches them.
  if (raw_) return;
  // Filled by position: the order here must follow the members of ChildQueries.
  queries_ = ChildQueries{db_->CreateQueryDef("", groupsSql), db_->CreateQueryDef("", datasetAnnotationsSql),
                          db_->CreateQueryDef("", peaksSql), db_->CreateQueryDef("", peakAnnotationsSql),
                          db_->CreateQueryDef("", constraintsSql)};
}

void DocumentLoader::loadDocument(LONG id, std::optional<LONG> spectrumId, IEDoc& doc) {
  auto rows = openDocumentRows(id, spectrumId);
  // No row means no error, and the document stays as it was passed in. The inner join makes this
  // the result for a document without spectra too, as well as for a spectrum ID that belongs to
  // another document.
  if (rows->Eof()) return;
  // Reads the first row without moving on, so the loop below still starts with the first spectrum.
  loadHeader(*rows, doc);
  for (; !rows->Eof(); rows->MoveNext()) loadSpectrum(*rows, doc);
}

std::shared_ptr<dao::Recordset> DocumentLoader::openDocumentRows(LONG id, std::optional<LONG> spectrumId) {
  const std::string document = raw_ ? "RawtblDoc" : "tblDoc";
  const std::string datasets = raw_ ? "RawDataSets" : "DataSets";
  // DocID is a column of both tables; the aliases give the document's own key and date names that
  // loadHeader can ask for without ambiguity.
  std::string sql = "PARAMETERS id Long, sid Long; SELECT " + document + ".*, " + datasets + ".*, " + document +
                    ".DocID AS DocumentId, " + document + ".DocDate AS DocumentDate FROM " + document + " INNER JOIN " +
                    datasets + " ON " + document + ".DocID = " + datasets + ".DocID WHERE " + document + ".DocID=[id]";
  // For raw data and a given spectrum the statement ends in " AND RawDataSets.ID=[sid];",
  // otherwise the whole document is selected.
  auto query = db_->CreateQueryDef("", sql + (spectrumId ? " AND " + datasets + ".ID=[sid];" : ";"));
  query->Parameters("id")->Value(Variant(id));
  // Both forms of the statement declare sid, so it is given a value in both; the 0 has no effect
  // where the condition is absent.
  query->Parameters("sid")->Value(Variant(spectrumId.value_or(0)));
  return query->OpenRecordset(dao::dbOpenDynaset, dao::dbDenyWrite);
}

void DocumentLoader::loadHeader(dao::Recordset& rs, IEDoc& doc) {
  auto field = [&](const char* name) { return rs.Fields(name)->Value(); };
  IDispatch* target = &doc;
  com::putProperty(target, "DocID", field("DocumentId"));
  com::putProperty(target, "DocName", textOr(field("DocName"), Variant("")));
  com::putProperty(target, "DocDate", textOr(field("DocumentDate"), Variant::fromDate(0)));
  // Falls back in two steps: the document's description, then the experiment comment, then empty
  // text.
  com::putProperty(target, "DocDescription",
                   textOr(field("DocDesc"), textOr(field("Experiment Comment"), Variant(""))).changedTo(VT_BSTR));
  auto properties = PropertiesOf(doc);
  Variant experimentName = field("experiment name").changedTo(VT_BSTR);
  Variant projectName = field("Project Name").changedTo(VT_BSTR);
  // The names in the document's row come first; those in the spectrum's row stand in only where
  // the document has Null.
  COM_CHECK(properties->Add(com::Bstr("Experiment"), textOr(field("Experiment"), experimentName)));
  COM_CHECK(properties->Add(com::Bstr("Project"), textOr(field("Project"), projectName)));
  com::putProperty(target, "DocPath", Variant(db_->Name()));
  Variant copy = field("ScriptCopyID");
  // The property ends up as text either way: a stored 5 becomes "5" and Null becomes "-1".
  COM_CHECK(properties->Add(com::Bstr("ScriptCopyID"), copy.isNull() ? Variant("-1") : copy.changedTo(VT_BSTR)));
  COM_CHECK(properties->Add(com::Bstr("DocType"), textOr(field("DocType"), Variant(0))));
  if (raw_) COM_CHECK(properties->Add(com::Bstr("AggregateLink"), field("AggregateLink")));
  loadDocumentAnnotations(field("DocumentId"), doc);
}

// Annotations of type 2 are found by parent alone: a raw unit and a reduced document of the
// same key both get them. They load hidden.
void DocumentLoader::loadDocumentAnnotations(const Variant& docId, IEDoc& doc) {
  auto query = db_->CreateQueryDef("",
                                   "PARAMETERS id Long; SELECT Annotations.* From Annotations WHERE "
                                   "(((Annotations.Annotationtype)=2) AND ((Annotations.Parent)=[id]));");
  query->Parameters("id")->Value(docId);
  loadAnnotations(*query->OpenRecordset(dao::dbOpenSnapshot), &doc, false);
}

void DocumentLoader::loadAnnotations(dao::Recordset& rows, IDispatch* parent, std::optional<bool> visible) {
  IDispatch* annotations = collectionOf(parent, "Annotations");
  for (; !rows.Eof(); rows.MoveNext()) {
    auto annotation = ReadAnnotation(rows, packer_);
    // Without a value the annotation keeps the visibility it was read with, as peak annotations
    // do; spectrum annotations are shown and document annotations hidden.
    if (visible) com::putProperty(annotation.get(), "Visible", Variant(*visible));
    com::callMethod(annotations, "Add", {Variant(static_cast<IDispatch*>(annotation.get()))});
  }
}

void DocumentLoader::loadSpectrum(dao::Recordset& rs, IEDoc& doc) {
  auto spectrum = ReadSpectrum(rs, packer_);
  com::ComPtr<IDatasetCollection> datasets;
  COM_CHECK(doc.get_Datasets(datasets.out()));
  COM_CHECK(datasets->Add(spectrum.get()));
  // Raw spectra have no analysis to load, and queries_ is empty for them.
  if (raw_) return;
  loadAnnotations(*rowsOf(*queries_->datasetAnnotations, idOf(spectrum.get())), spectrum.get(), true);
  loadGroups(*spectrum);
}

void DocumentLoader::loadGroups(ISpectrumDataset& spectrum) {
  com::ComPtr<ICompositionGroupCollection> groups;
  COM_CHECK(spectrum.get_CompositionGroups(groups.out()));
  for (auto rows = rowsOf(*queries_->groups, idOf(&spectrum)); !rows->Eof(); rows->MoveNext()) {
    auto group = ReadCompositionGroup(*rows, packer_);
    COM_CHECK(groups->Add(group.get()));
    loadPeaks(*group);
  }
}

void DocumentLoader::loadPeaks(ICompositionGroup& group) {
  com::ComPtr<IPeakList> list;
  COM_CHECK(group.get_Peaks(list.out()));
  LONG groupId = idOf(&group);
  std::vector<com::ComPtr<IPeak>> peaks;
  for (auto rows = rowsOf(*queries_->peaks, groupId); !rows->Eof(); rows->MoveNext()) {
    auto peak = ReadPeak(*rows, groupId, packer_);
    COM_CHECK(list->Add(peak.get()));
    // Runs inside the loop over the peak rows; that is possible because the two use separate
    // prepared queries.
    loadAnnotations(*rowsOf(*queries_->peakAnnotations, idOf(peak.get())), peak.get(), std::nullopt);
    peaks.push_back(peak);
  }
  // Constraints stored for a group that was not fitted are not loaded. The call follows the loop
  // because a constraint may name a peak that is read later than its own.
  if (com::getProperty(&group, "WasFitted").toBool()) loadConstraints(peaks);
}

void DocumentLoader::loadConstraints(const std::vector<com::ComPtr<IPeak>>& peaks) {
  for (const auto& peak : peaks) {
    LONG peakId = idOf(peak.get());
    com::ComPtr<IPeakFitConstraintCollection> constraints;
    COM_CHECK(peak->get_Constraints(constraints.out()));
    for (auto rows = rowsOf(*queries_->constraints, peakId); !rows->Eof(); rows->MoveNext()) {
      auto constraint = ReadConstraint(*rows, packer_);
      COM_CHECK(constraints->Add(constraint.get()));
      // The constraint is already in the collection at this point, so it stays loaded even if no
      // master is found.
      linkMaster(*constraint, rows->Fields("MasterPeakID")->Value(), peaks, peakId);
    }
  }
}

// The master is looked up among the peaks of the constraint's own group. A stored id that
// names none of them leaves the constraint without a master and is reported.
void DocumentLoader::linkMaster(IPeakFitConstraint& constraint, const Variant& masterId,
                                const std::vector<com::ComPtr<IPeak>>& peaks, LONG peakId) {
  // Null, 0 and -1 all mean that there is no master to link, so a master the writer stored as -1
  // is not reported.
  if (masterId.isNull() || masterId.toLong() <= 0) return;
  LONG id = masterId.toLong();
  for (const auto& candidate : peaks)
    if (idOf(candidate.get()) == id) {
      COM_CHECK(constraint.put_MasterPeak(candidate.get()));
      return;
    }
  // Reached only for a positive ID without a match: with peaks 11 and 12 in the group, a stored 15
  // ends here.
  report_("Constraint " + std::to_string(idOf(&constraint)) + " of peak " + std::to_string(peakId) +
          " names master peak " + std::to_string(id) +
          ", which is not a peak of its composition group; it was loaded without its master peak.");
}

}  // namespace serialize
