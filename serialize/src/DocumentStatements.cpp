/*
 * Finds and deletes documents through fixed SQL whose variable parts are bound as query
 * parameters, so a quote in a project or experiment name cannot change a statement. The two open
 * functions differ only in their SQL and share openByName, which hands back a snapshot. Deletion
 * runs a list of statements keyed by one document id, and their order matters because the
 * annotation statements find their parents through rows that the last statement removes.
 */
#include "DocumentStatements.h"

namespace serialize {
namespace {

using com::Variant;

constexpr char rawUnitsSql[] =
    "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); SELECT RawtblDoc.DocID, RawtblDoc.Experiment, "
    "RawtblDoc.Project From RawtblDoc WHERE (((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));";

// Both tables have a DocID, so callers take the reduced document's key by position: 0 is the raw
// unit's DocID, 3 the reduced document's. Keep the select order when adding fields.
constexpr char reducedDocumentsSql[] =
    "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); SELECT RawtblDoc.DocID, RawtblDoc.Experiment, "
    "RawtblDoc.Project, tblDoc.DocID FROM tblDoc INNER JOIN RawtblDoc ON tblDoc.ParentID = RawtblDoc.DocID WHERE "
    "(((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));";

// The annotations of a reduced document's spectra, of the document and of its peaks.
constexpr char DatasetAnnotationDeleteSql[] =
    "PARAMETERS id Long; DELETE Annotations.*, Annotations.Parent, Annotations.Annotationtype From Annotations "
    "WHERE (((Annotations.Parent) In (SELECT DataSets.ID FROM tblDoc INNER JOIN DataSets ON tblDoc.DocID = "
    "DataSets.DocID where tblDoc.DocID=[id])) AND ((Annotations.Annotationtype)=0));";
constexpr char DocumentAnnotationDeleteSql[] =
    "PARAMETERS id Long; DELETE Annotations.* From Annotations WHERE (((Annotations.Parent)=[id]) AND "
    "((Annotations.Annotationtype)=2));";
// Peaks are reached from the document through its datasets and groups. The type test is needed
// because a spectrum or document can have the same number as a peak.
constexpr char PeakAnnotationDeleteSql[] =
    "PARAMETERS id Long; DELETE Annotations.* From Annotations WHERE (((Annotations.Parent) In (SELECT "
    "PeakList.PeakID FROM ((tblDoc INNER JOIN DataSets ON tblDoc.DocID = DataSets.DocID) INNER JOIN "
    "CompositionGroups ON DataSets.ID = CompositionGroups.DatasetID) INNER JOIN PeakList ON "
    "CompositionGroups.CompositionGroupID = PeakList.PeakGroupID Where (((tblDoc.docId) = [id])) )) AND "
    "((Annotations.Annotationtype)=1));";

// Annotations first (they hang on their parents by key only), then the document row,
// whose datasets, groups, peaks and constraints go with it.
constexpr const char* reducedDocumentDeletes[] = {
    DatasetAnnotationDeleteSql, DocumentAnnotationDeleteSql, PeakAnnotationDeleteSql,
    "PARAMETERS id Long; DELETE tblDoc.* From tblDoc WHERE (((tblDoc.DocID)=[id]));"};

std::shared_ptr<dao::Recordset> openByName(dao::Database& db, const char* sql, std::string_view prj,
                                           std::string_view exp) {
  auto query = db.CreateQueryDef("", sql);
  query->Parameters("prj")->Value(Variant(prj));
  query->Parameters("exp")->Value(Variant(exp));
  // A snapshot does not follow later changes, so the rows can be walked while documents are being
  // deleted.
  return query->OpenRecordset(dao::dbOpenSnapshot);
}

}  // namespace

std::shared_ptr<dao::Recordset> OpenRawUnits(dao::Database& db, std::string_view prj, std::string_view exp) {
  return openByName(db, rawUnitsSql, prj, exp);
}

std::shared_ptr<dao::Recordset> OpenReducedDocumentsOf(dao::Database& db, std::string_view prj, std::string_view exp) {
  return openByName(db, reducedDocumentsSql, prj, exp);
}

// Opens no transaction of its own; a caller that needs all the deletes or none must provide one.
void DeleteReducedDocument(dao::Database& db, long docId) {
  for (const char* sql : reducedDocumentDeletes) {
    auto statement = db.CreateQueryDef("", sql);
    statement->Parameters("id")->Value(Variant(docId));
    statement->Execute();
  }
}

}  // namespace serialize
