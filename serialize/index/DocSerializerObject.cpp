/*
 * Carries out a client's calls on a project database: loading raw or reduced documents, saving raw
 * units, telling whether an experiment is stored and deleting it. Both kinds of load run through
 * one method, which keeps its DocumentLoader so that loadSpectrum can go on with it; a load must
 * therefore come first. Saving only checks and converts the arguments before handing over to
 * SaveRawDataUnit. Deleting runs inside one transaction, children before parents.
 */
#include "DocSerializerObject.h"

#include <optional>

#include "DatabaseArgument.h"
#include "DocumentStatements.h"
#include "DocumentUnits.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace serialize {
namespace {

using com::Variant;

// The error number by which a client can tell the refusal in deleteExperiment from other failures.
constexpr long reducedDataPresent = 6666;

bool anyStoredSpectrum(dao::Database& db, std::string_view prj, std::string_view exp) {
  auto query = db.QueryDefs("qryRawExperimentbyName");
  query->Parameters("pparm")->Value(Variant(prj));
  query->Parameters("eparm")->Value(Variant(exp));
  // The count is only compared with zero, because DAO need not have counted all the rows of a
  // snapshot that was just opened.
  return query->OpenRecordset(dao::dbOpenSnapshot)->RecordCount() > 0;
}

// The SQL must use the parameter names prj and exp. Binding the names as values keeps a quote in a
// project name out of the SQL text.
void executeWithNames(dao::Database& db, const char* sql, std::string_view prj, std::string_view exp) {
  auto statement = db.CreateQueryDef("", sql);
  statement->Parameters("prj")->Value(Variant(prj));
  statement->Parameters("exp")->Value(Variant(exp));
  statement->Execute();
}

// A number, or none for Empty, Null and text that is no number.
std::optional<LONG> spectrumIdOf(const VARIANT& spectrumId) {
  const Variant& id = static_cast<const Variant&>(spectrumId);
  // The text "12" passes and gives 12, while "abc" gives none instead of a conversion error.
  if (id.isEmpty() || id.isNull() || (id.vt == VT_BSTR && !vb::IsNumeric(id.toString()))) return std::nullopt;
  return id.toLong();
}

}  // namespace

DocSerializerObject::DocSerializerObject() : events_(&addConnectionPoint(DIID___EDocSerializer2)) {}

// What a load leaves out reaches the client as the text of OnUpdate.
com::ComPtr<IEDoc> DocSerializerObject::load(Database* db, bool raw, LONG id, const VARIANT& spectrumId) {
  auto database = databaseOf(db);
  // The report is kept by the loader and can be called again from loadSpectrum, after load has
  // returned. So it captures its own copy of the database handle; this stays valid because loader_
  // is a member.
  auto report = [this, database](const std::string& message) {
    VARIANT_BOOL abort = VARIANT_FALSE;
    COM_CHECK(__EDocSerializer2Fire::OnUpdate(*events_, dao::automationOf(database).get(), com::Bstr(message), &abort));
  };
  // The loader is replaced before the document is read, so after a failed load loadSpectrum goes
  // on with the new loader and not the earlier one.
  loader_ = std::make_unique<DocumentLoader>(database, raw, report);
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  loader_->loadDocument(id, spectrumIdOf(spectrumId), *doc);
  return doc;
}

com::ComPtr<IEDoc> DocSerializerObject::loadRawUnit(Database* db, LONG rawDocId, const VARIANT& spectrumId) {
  return load(db, true, rawDocId, spectrumId);
}

com::ComPtr<IEDoc> DocSerializerObject::loadDataUnit(Database* db, LONG docId, const VARIANT& spectrumId) {
  return load(db, false, docId, spectrumId);
}

// Goes on with the kind and the queries of the latest load; there is nothing to go on with
// before the first.
void DocSerializerObject::loadSpectrum(Recordset* rs, IEDoc* doc) {
  auto rows = dao::recordsetOf(rs);
  // The arguments are checked before the loader, so a missing recordset or document gives a type
  // mismatch even when nothing was loaded yet.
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
  // IDispatch derives from IUnknown, so punkVal can be read for both types. Any other type leaves
  // spectrum null, which is passed on as no spectrum.
  if (spec.vt == VT_DISPATCH || spec.vt == VT_UNKNOWN)
    spectrum = com::ComPtr<IUnknown>(spec.punkVal).query<ISpectrumDataset>();
  const Variant& group = static_cast<const Variant&>(GroupID);
  std::optional<LONG> groupId;
  // An argument left out or Empty means no group, whereas 0 is passed on as a group number.
  if (!group.isMissing() && !group.isEmpty()) groupId = group.toLong();
  return serialize::SaveRawDataUnit(
      *database, *doc,
      {std::string(com::view(*Project)), std::string(com::view(*Experiment)), std::string(com::view(*Description))},
      AppendOnly, spectrum.get(), groupId);
}

// Answers 0 when nothing is stored, 1 when there are spectra or raw units without reduced
// documents, and -1 when a raw unit has reduced documents too. Without a raw unit the spectra
// alone decide, so reduced documents are then not looked for.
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
  inTransaction(*database, [&] {
    auto documents = OpenReducedDocumentsOf(*database, prj, exp);
    // Tested before the first delete, so a refusal has nothing to undo.
    if (FailOnReducedData && !documents->Eof())
      throw com::vbError(reducedDataPresent, "EDocSerialize.DeleteExperiment", "Reduced data present");
    for (; !documents->Eof(); documents->MoveNext())
      DeleteReducedDocument(*database, documents->Fields(3L)->Value().toLong());
    // Prepared once and run again for each unit with another id.
    auto spectra =
        database->CreateQueryDef("",
                                 "PARAMETERS id Long; DELETE RawDataSets.*, RawDataSets.DocID From RawDataSets WHERE "
                                 "(((RawDataSets.DocID)=[id]));");
    // The units supply the ids for deleting their spectra, so this loop has to run before the
    // RawtblDoc rows are deleted.
    for (auto units = OpenRawUnits(*database, prj, exp); !units->Eof(); units->MoveNext()) {
      spectra->Parameters("id")->Value(units->Fields("DocID")->Value());
      spectra->Execute();
    }
    executeWithNames(*database,
                     "PARAMETERS prj Text ( 255 ), exp Text ( 255 ); DELETE RawtblDoc.* From RawtblDoc WHERE "
                     "(((RawtblDoc.Experiment)=[exp]) AND ((RawtblDoc.Project)=[prj]));",
                     prj, exp);
    // Removes spectrum rows that carry the two names but belong to none of the units found above.
    // The names are not declared here; Jet takes the unknown [prj] and [exp] as parameters.
    executeWithNames(*database,
                     "DELETE RawDataSets.*, RawDataSets.[Project Name], RawDataSets.[Experiment Name] From "
                     "RawDataSets WHERE (((RawDataSets.[Project Name])=[prj]) AND "
                     "((RawDataSets.[Experiment Name])=[exp]));",
                     prj, exp);
  });
}

}  // namespace serialize
